// The QTF reader's own declarations: the parser and its helpers. Only the reader's sources
// include this; everybody else reads QTF through Qtf.h.
#pragma once

#include "draw/Limits.h"
#include "richtext/model/PlaceIndex.h"
#include "richtext/model/RichText.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The table being built for one open "{{" or "++" (see QtfTables.cpp).
struct QtfTableBuilder {
    RichCell cell;              // template of the next cell; its text collects the cell being read
    RichCellFormat cell_format; // the format of the next cell
    RichTable table;            // the table being filled
    int cell_count = 0;         // cells stored so far (grid form)
    std::vector<int> row_cells; // cells stored in each row (old form)
    size_t start = 0;           // the offset of its "{{" or "++"

    QtfTableBuilder();
};

class RichQtfParser {
public:
    // Raised inside the reader on a syntax error and caught by Parse; carries nothing (the
    // message is kept by the parser).
    struct Exc {};

    RichQtfParser(bool use_system_colors, uint8_t access_key);

    // Reads `text` (zero-terminated; the zero byte is its end) into `target`. Never throws.
    void Parse(const char* text);

    // The document read. Starts as a fresh RichText holding the "Default" style.
    RichText target;
    // The error that stopped reading, if one did; offsets count from the text given to Parse.
    std::optional<QtfError> error;
    // When set (before Parse), told of the problems read past and of labels and links.
    QtfDiagnostics* diagnostics = nullptr;

private:
    // Main loop pieces.
    void MainLoop();
    void FormatBlockStart();
    void FormatBlockEnd();
    void StyleDefinition();
    void CharacterByCode();
    void Field();
    void RawText();
    void PlainText();
    void EndOfText();
    void OnError();

    // Paragraphs and text.
    void Flush();
    void EndPara();
    void AppendChar(char16_t c);
    void AppendCodePoint(char32_t c);
    void StorePendingTableBeforeContent();
    RichTxt& Container();
    bool ReadUtf8Char();

    // Format codes.
    void ReadFormatCodes();
    void ReadTabStop();
    void ReadNumbering();
    void SetFace(int face);

    // Arguments.
    bool IsDigit() const { return uint8_t(*term_ - '0') < 10; }
    int ReadNumber(bool* had_digits = nullptr);
    int ReadStrictNumber();
    // The bytes up to `terminator` (consumed), a backquote taking the next byte literally; the
    // end of the text ends them too, and then `terminated`, when given, is set false.
    std::string ReadTextUpTo(char terminator, bool* terminated = nullptr);
    Color ReadColor();
    uint32_t ReadLanguage();
    void ReadCharset();

    // Styles (QtfStyles.cpp).
    void ApplyStyle();
    int DefineStyle(const StyleId& id, const RichStyle& style); // the style's place
    StyleId StyleByName(const std::string& name) const;
    StyleId StyleByNumber(int n) const;
    void FixStyleChain();

    // Tables (QtfTables.cpp).
    void TableStart();
    void TableEnd();
    void OldTable();
    void NextCell();
    void CellWithFormat();
    void NewRow();
    void ReadTableFormatCodes(bool old_form);
    void FinishGridTable();
    void FinishOldTable();

    // Objects (QtfObjects.cpp).
    void Object();

    [[noreturn]] void Error(const char* message);
    // Checking, only with `diagnostics` (QtfCheck.cpp).
    void Note(const char* at, QtfSeverity severity, std::string message,
              std::optional<size_t> related = std::nullopt);
    void NoteRange(const char* at, char code, int value);
    void NoteColor(const char* at, uint8_t code, const int* values, int count);
    void NoteObject(const char* at, const RichObject& object, const std::string& name,
                    bool registered);
    void NoteOpenBlocks();
    void NoteMark(std::vector<QtfMark>& marks, const char* at, const std::string& text);
    std::vector<size_t> open_blocks_;              // offsets of the open "[", with diagnostics
    std::optional<size_t> outer_open_, outer_end_; // the last block closed at the outermost level
    uint8_t marks_full_ = 0; // bit 1: links, bit 2: labels past the limit, noted once

    // Reader state, in the order of its description.
    const char* text_ = nullptr; // the start of the text
    const char* term_ = nullptr; // the cursor
    bool use_system_colors_ = false;
    // The paragraph being read: its runs and pending text, and its format (the format in
    // force at its last flush of text or block codes). That format is taken when it is due to
    // change, not at every flush: while para_format_follows_ is set, the paragraph's format is
    // format_ as it stands, and CaptureParaFormat copies it before format_ changes or the
    // paragraph is stored.
    RichParaWriter para_;
    RichParaFormat para_format_;
    bool para_format_follows_ = false;
    void CaptureParaFormat() {
        if (para_format_follows_) para_format_ = format_;
        para_format_follows_ = false;
    }
    RichTable pending_table_;
    bool table_pending_ = false;
    bool page_break_pending_ = false;
    uint8_t access_key_ = 0;
    RichParaFormat format_;
    uint8_t charset_ = 255;
    std::vector<std::pair<RichParaFormat, uint8_t>> format_stack_;
    // Style numbers of this text: number -> (id, number of the next style, place in the style
    // table). Numbers below the count of definitions the text holds (the usual 0, 1, 2, ...) sit
    // in a vector indexed by number, any other in a map, so that "$$2000000000" costs one entry,
    // not gigabytes. Numbers never defined read as the null id with next 0, as unfilled slots.
    struct StyleNumber {
        StyleId id;
        int next = 0;
        int place = -1; // -1: not defined
    };
    class StyleNumbers {
    public:
        void Reserve(size_t definitions);
        void Set(int n, const StyleNumber& entry);
        const StyleNumber* Find(int n) const;
        bool IsEmpty() const { return dense_.empty() && sparse_.empty(); }
        int Last() const; // the highest number defined
        // f(number, entry) for every number defined, in ascending order.
        template <class F> void ForEach(F&& f) const {
            for (size_t n = 0; n < dense_.size(); n++)
                if (dense_[n].place >= 0) f(int(n), dense_[n]);
            for (const auto& [n, entry] : sparse_) f(n, entry);
        }

    private:
        std::vector<StyleNumber> dense_;
        size_t dense_limit_ = 0;
        std::map<int, StyleNumber> sparse_;
    };
    StyleNumbers style_numbers_;
    std::vector<QtfTableBuilder> open_tables_;
    bool old_table_mode_ = false;
    // Cells the grids of the old-form tables read so far hold beyond the cells their text
    // writes (limited by limits::kOldTableGridExtra).
    int64_t old_grid_extra_cells_ = 0;

    // Per name, the places in the style table of the styles bearing it, so that "s" with a name
    // finds the first such style without scanning the table (a text that defines many styles
    // and names them often would otherwise be quadratic): the first place of every name, and all
    // places of the names that several styles share (few texts have any).
    class StyleNames {
    public:
        // The style at `place` joins (Add) or leaves (Remove) the index under its name.
        void Add(const RichStyles& styles, int place);
        void Remove(const RichStyles& styles, int place);
        // The first place of the name, -1 when none.
        int Find(const RichStyles& styles, const std::string& name) const;
        void Reserve(size_t count) { first_.Reserve(count); }

    private:
        PlaceIndex first_; // by the name the table holds at each place
        std::unordered_map<std::string, std::set<int>> shared_;
    };
    StyleNames name_places_;

    const char* error_message_ = "";
    std::map<std::string, int> face_names_; // faces looked up by name in this text
};

// Hexadecimal digits, as "@$" codes and style ids write them.
inline bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline int HexValue(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Character sets of the reader: 255 is UTF-8, 0 the default set (UTF-8 in this program),
// 1..26 the 8-bit sets named by QtfCharsetName.
constexpr uint8_t kQtfCharsetUtf8 = 255;
constexpr int kQtfCharsetCount = 27;
// Registered name of set `index` (0..26), "" otherwise.
const char* QtfCharsetName(int index);
// The set a "{...}" name selects, or -1 when the name selects none.
int QtfCharsetByName(std::string_view name);
// The character an 8-bit set gives a byte; U+FFFD where the set defines none.
char16_t QtfCharsetToUnicode(int charset, uint8_t byte);
// ASCII base letter of an accented Latin letter (up to U+07FF), otherwise the character itself.
char16_t QtfBaseLetter(char16_t c);
