// The QTF reader's main loop: format blocks and their codes, paragraphs and text. Styles are
// in QtfStyles.cpp, tables in QtfTables.cpp, objects in QtfObjects.cpp.
//
// One left-to-right pass over a zero-terminated byte string, looking at most two bytes ahead.
// `term_` never moves past the terminating zero: every rule checks a byte before it consumes
// it, so the reader needs no length checks. Nesting lives on explicit stacks (format blocks,
// open tables); nothing recurses over the input. A syntax error is raised as Exc, caught in
// Parse, and turned into the red error line at the end of the document.
#include "richtext/qtf/QtfParser.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Bytes that continue a run of plain text: letters, digits, blank and . , ; ! ? % ( ) / < > #.
// Indexed by any byte, so that the scan needs no range check; bytes from 128 up are not plain.
struct PlainTable {
    bool is_plain[256] = {};
    PlainTable() {
        for (int c = 'a'; c <= 'z'; c++) is_plain[c] = true;
        for (int c = 'A'; c <= 'Z'; c++) is_plain[c] = true;
        for (int c = '0'; c <= '9'; c++) is_plain[c] = true;
        for (char c : std::string_view(" .,;!?%()/<>#")) is_plain[uint8_t(c)] = true;
    }
};
const PlainTable kPlain;

bool IsPlain(uint8_t b) {
    return kPlain.is_plain[b];
}

// The end of the run of plain bytes from `s`; four at a time, as most runs are words and blanks
// many bytes long.
const char* SkipPlain(const char* s) {
    for (;; s += 4) {
        if (!IsPlain(uint8_t(s[0]))) return s;
        if (!IsPlain(uint8_t(s[1]))) return s + 1;
        if (!IsPlain(uint8_t(s[2]))) return s + 2;
        if (!IsPlain(uint8_t(s[3]))) return s + 3;
    }
}

// The packed paragraph keeps text as UTF-8 in which bytes below 32 (but 9 and 30) are format
// codes and object marks, and units U+EE00..U+EEFF are written as their low byte alone. A unit
// that would come out as such a byte cannot be stored as text; it is dropped.
bool Storable(char16_t c) {
    unsigned b = c >= 0xEE00 && c <= 0xEEFF ? c & 0xFFu : c;
    return b >= 32 || b == 9 || b == 30;
}

const int kHeights[10] = {50, 67, 84, 100, 134, 167, 200, 234, 300, 400};

Color FixedColor(uint8_t c) {
    switch (c) {
    case '0':
    case 'k':
        return Color(0, 0, 0);
    case '1':
    case 'l':
        return Color(192, 192, 192);
    case '2':
        return Color(255, 255, 255);
    case '3':
    case 'r':
        return Color(128, 0, 0);
    case '4':
    case 'g':
        return Color(0, 128, 0);
    case '5':
    case 'b':
        return Color(0, 0, 128);
    case '6':
    case 'R':
        return Color(255, 0, 0);
    case '7':
    case 'w':
    case 'L':
        return Color(224, 224, 224);
    case '8':
    case 'C':
        return Color(0, 255, 255);
    case '9':
    case 'y':
        return Color(255, 255, 0);
    case 'c':
        return Color(0, 128, 128);
    case 'm':
        return Color(128, 0, 255);
    case 'o':
    case 'O':
        return Color(128, 128, 0);
    case 'B':
        return Color(0, 0, 255);
    case 'G':
        return Color(0, 255, 0);
    case 'K':
        return Color(128, 128, 128);
    case 'M':
        return Color(255, 0, 255);
    case 'Y':
        return Color(255, 255, 192);
    case 'n':
    case 'N':
        return Color::Null();
    default:
        break;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return Color(255, 255, 255);
    return Color(128, 0, 0);
}

// The system colour standing for a fixed colour code, when the caller asked for them. The
// drawing surface knows text, paper and face colours; dark blue and grey have no adjustable
// counterpart there and keep their fixed values.
Color SystemColor(uint8_t c, Color fixed) {
    switch (c) {
    case '0':
    case 'k':
        return SColorText();
    case '1':
    case 'l':
        return SColorFace();
    case 'b':
    case 'K':
        return fixed;
    case 'z':
    case 'Z':
        return fixed;
    default:
        break;
    }
    if (c == '2' ||
        (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && fixed == Color(255, 255, 255)))
        return SColorPaper();
    return fixed;
}

int LanguageLetter(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    return c >= 'A' && c <= 'Z' ? c - 64 : -1;
}

} // namespace

RichText ReadQtfDocument(std::string_view text, std::optional<QtfError>& error,
                         QtfColors use_system_colors, uint8_t access_key) {
    // The reader relies on the terminating zero; the text ends at its first zero byte, so
    // whatever follows one (a block of zeros, say) is not copied.
    const std::string buffer(text.substr(0, text.find('\0')));
    return ReadQtfZeroTerminated(buffer.c_str(), error, use_system_colors, access_key);
}

RichText ReadQtfZeroTerminated(const char* text, std::optional<QtfError>& error,
                               QtfColors use_system_colors, uint8_t access_key) {
    RichQtfParser parser(use_system_colors == QtfColors::System, access_key);
    parser.Parse(text);
    error = std::move(parser.error);
    return std::move(parser.target);
}

RichText ReadQtfDocument(std::string_view text, std::optional<QtfError>& error,
                         QtfDiagnostics* diagnostics) {
    const std::string buffer(text.substr(0, text.find('\0')));
    RichQtfParser parser(false, kNoAccessKey);
    parser.diagnostics = diagnostics;
    parser.Parse(buffer.c_str());
    error = std::move(parser.error);
    return std::move(parser.target);
}

RichText ReadQtfDocument(std::string_view text, QtfColors use_system_colors, uint8_t access_key) {
    std::optional<QtfError> error;
    return ReadQtfDocument(text, error, use_system_colors, access_key);
}

QtfTableBuilder::QtfTableBuilder() {
    cell.text = RichTxt(); // the template collects paragraphs from empty
}

RichQtfParser::RichQtfParser(bool use_system_colors, uint8_t access_key)
    : use_system_colors_(use_system_colors), access_key_(access_key) {
    format_.run_format.font = Font(Font::SANSSERIF, 100);
    format_.run_format.language = 0;
    para_format_ = format_;
    for (int i = 0; i < target.styles.GetCount(); i++) name_places_.Add(target.styles, i);
}

void RichQtfParser::Parse(const char* text) {
    text_ = term_ = text;
    // Buckets for every style the text may define, so that thousands of definitions do not
    // rehash the indexes step by step.
    size_t definitions = 0;
    for (const char* p = text; (p = std::strchr(p, '$')) != nullptr; ++p)
        if (p[1] == '$') ++definitions, ++p;
    target.styles.Reserve(definitions);
    name_places_.Reserve(definitions);
    style_numbers_.Reserve(definitions);
    try {
        MainLoop();
        EndOfText();
    } catch (const Exc&) {
        OnError();
    }
}

void RichQtfParser::Error(const char* message) {
    error_message_ = message;
    throw Exc{};
}

void RichQtfParser::MainLoop() {
    while (*term_) {
        const char c = term_[0], d = term_[1]; // term_[1] exists: term_[0] is not the end
        switch (c) {
        case '[':
            term_++;
            FormatBlockStart();
            continue;
        case ']':
            term_++;
            FormatBlockEnd();
            continue;
        case '{':
            if (d == '{') {
                term_ += 2;
                TableStart();
                continue;
            }
            if (d == ':') {
                term_ += 2;
                Field();
                continue;
            }
            break;
        case '}':
            if (d == '}') {
                term_ += 2;
                TableEnd();
                continue;
            }
            break;
        case '+':
            if (d == '+') {
                term_ += 2;
                OldTable();
                continue;
            }
            break;
        case '|':
            if (d == '|') {
                term_ += 2;
                NextCell();
                continue;
            }
            break;
        case '-':
            if (d == '-') {
                term_ += 2;
                NewRow();
                continue;
            }
            if (d == '|') {
                term_ += 2;
                StorePendingTableBeforeContent();
                para_.AddAscii("\t", 1);
                continue;
            }
            break;
        case ':':
            if (d == ':') {
                term_ += 2;
                CellWithFormat();
                continue;
            }
            break;
        case '^':
            if (d == '^') {
                term_ += 2;
                EndPara();
                page_break_pending_ = true;
                continue;
            }
            break;
        case '@':
            if (d == '@') {
                term_ += 2;
                Object();
                continue;
            }
            if (d == '$') {
                term_ += 2;
                CharacterByCode();
                continue;
            }
            break;
        case '&':
            term_++;
            EndPara();
            continue;
        case '$':
            if (d == '$') {
                term_ += 2;
                StyleDefinition();
                continue;
            }
            break;
        case '_':
            term_++;
            StorePendingTableBeforeContent();
            para_.AddUnit(u'\u00A0');
            continue;
        case '\1':
            term_++;
            RawText();
            continue;
        default:
            break;
        }
        PlainText();
    }
}

// ---------------------------------------------------------------------------------------------
// Paragraphs

RichTxt& RichQtfParser::Container() {
    return open_tables_.empty() ? static_cast<RichTxt&>(target) : open_tables_.back().cell.text;
}

void RichQtfParser::Flush() {
    if (!para_.HasPending()) return;
    para_format_follows_ = true;
    para_.EndText(format_.run_format);
}

void RichQtfParser::EndPara() {
    RichTxt& container = Container();
    if (table_pending_) {
        // A finished table takes the place of the paragraph. Content read since it closed
        // cannot occur: every content rule stores the table first.
        if (!para_.HasPending() && !para_.HasRuns())
            container.SetTable(container.GetPartCount(), std::move(pending_table_));
        para_.Clear();
        pending_table_ = RichTable();
        table_pending_ = false;
        return;
    }
    Flush();
    CaptureParaFormat();
    if (page_break_pending_) {
        const bool own = para_format_.page_break_before;
        para_format_.page_break_before = true;
        container.SetPara(container.GetPartCount(), para_, para_format_, target.styles);
        para_format_.page_break_before = own;
    } else {
        container.SetPara(container.GetPartCount(), para_, para_format_, target.styles);
    }
    para_.Clear();
    para_format_follows_ = true;
    page_break_pending_ = false;
}

// A table closed by "}}" waits for the next paragraph end; content that follows it directly
// must come after it, so the table is stored first.
void RichQtfParser::StorePendingTableBeforeContent() {
    if (table_pending_) EndPara();
}

void RichQtfParser::AppendChar(char16_t c) {
    if (!Storable(c)) return;
    StorePendingTableBeforeContent();
    if (access_key_ && c <= 2047 && ToUpper(QtfBaseLetter(c)) == access_key_) {
        Flush();
        CaptureParaFormat();
        format_.run_format.font.flags ^= Font::UNDERLINE;
        para_.AddUnit(c);
        Flush();
        CaptureParaFormat();
        format_.run_format.font.flags ^= Font::UNDERLINE;
        access_key_ = 0;
        return;
    }
    para_.AddUnit(c);
}

// A character above U+FFFF goes in as its surrogate pair, both halves by the character path
// (neither half is ever an access key, which is a letter up to 2047).
void RichQtfParser::AppendCodePoint(char32_t c) {
    if (c < 0x10000) {
        AppendChar(char16_t(c));
        return;
    }
    AppendChar(char16_t(0xD800 + ((c - 0x10000) >> 10)));
    AppendChar(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
}

// One character at the cursor in UTF-8. The markup decides how many bytes it takes and which
// are errors: a lead byte below 224 takes one more byte, one below 240 two more, those bytes must
// be 128 or above; a lead byte cut by the end of the text is dropped. A lead byte from 240 up is
// an error unless it starts a well-formed four-byte character (U+10000..U+10FFFF in its
// shortest form), which is kept as its surrogate pair; overlong four-byte forms, values beyond
// U+10FFFF and the leads F5..FF stay errors. What the shorter sequences read as is the engine's
// one decoder's business (Utf8.h), as everywhere else: a well-formed character, or one U+FFFD
// per byte that starts none. False when nothing was read (the end came first).
bool RichQtfParser::ReadUtf8Char() {
    const uint8_t b = uint8_t(term_[0]);
    if (b < 128) { // ASCII, the common case, needs no decoding
        term_++;
        AppendChar(char16_t(b));
        return true;
    }
    size_t length = 1;
    if (b >= 240) {
        // DecodeUtf8 stops at a zero byte and at any byte that cannot continue the sequence.
        size_t pos = 0;
        const char32_t c = DecodeUtf8(std::string_view(term_, 4), pos);
        if (pos != 4) Error("Invalid UTF-8 sequence");
        term_ += 4;
        AppendCodePoint(c);
        return true;
    } else if (b >= 224) {
        if (uint8_t(term_[1]) < 128 || uint8_t(term_[2]) < 128) Error("Invalid UTF-8 sequence");
        length = 3;
    } else if (b >= 128) {
        const uint8_t b2 = uint8_t(term_[1]);
        if (b2 == 0) {
            term_++;
            return false;
        }
        if (b2 < 128) Error("Invalid UTF-8 sequence");
        length = 2;
    }
    const std::string_view bytes(term_, length);
    term_ += length;
    for (size_t i = 0; i < bytes.size();) AppendChar(char16_t(DecodeUtf8(bytes, i)));
    return true;
}

void RichQtfParser::PlainText() {
    if (*term_ == '`' || *term_ == '\\') term_++; // one escaped byte
    uint8_t b = uint8_t(*term_);
    if (b < 32) {
        if (b) term_++; // line breaks and other control bytes carry no meaning
        return;
    }
    const bool utf8 = charset_ == kQtfCharsetUtf8 || charset_ == 0;
    for (;;) {
        StorePendingTableBeforeContent();
        if (!utf8)
            AppendChar(QtfCharsetToUnicode(charset_, uint8_t(*term_++)));
        else if (uint8_t(*term_) < 128 && access_key_ == 0) {
            // Printable here, no check to make; the common case, a run of plain ASCII after
            // it, goes in with it as it stands.
            const char* s = SkipPlain(term_ + 1);
            para_.AddAscii(term_, size_t(s - term_));
            term_ = s;
        } else if (!ReadUtf8Char()) {
            return; // a lead byte cut by the end
        } else if (utf8 && access_key_ == 0) {
            // Plain ASCII after a character in UTF-8.
            const char* s = SkipPlain(term_);
            para_.AddAscii(term_, size_t(s - term_));
            term_ = s;
        }
        b = uint8_t(*term_);
        if (b < 128 && !kPlain.is_plain[b]) return;
    }
}

void RichQtfParser::RawText() {
    StorePendingTableBeforeContent();
    const bool utf8 = charset_ == kQtfCharsetUtf8 || charset_ == 0;
    for (;;) {
        const char* start = term_;
        while (*term_ && *term_ != '\1' && *term_ != '\n') term_++;
        std::string_view bytes(start, size_t(term_ - start));
        if (utf8) {
            for (char16_t c : Utf8ToWide(bytes))
                if (Storable(c)) para_.AddUnit(c);
        } else {
            for (char ch : bytes) {
                char16_t c = QtfCharsetToUnicode(charset_, uint8_t(ch));
                if (Storable(c)) para_.AddUnit(c);
            }
        }
        if (*term_ != '\n') break;
        term_++;
        EndPara();
    }
    if (*term_ == '\1') term_++;
}

// A code from U+10000 to U+10FFFF is its surrogate pair; one beyond U+10FFFF is no character
// and reads as U+FFFD. The digits saturate just above U+10FFFF, so a long run of them cannot
// wrap into a valid code. A surrogate half by code is kept as it is: two of them written one
// after the other make the pair.
void RichQtfParser::CharacterByCode() {
    constexpr uint32_t kBeyondUnicode = 0x110000;
    uint32_t code = 0;
    while (IsHex(*term_)) {
        code = code * 16 + uint32_t(HexValue(*term_++));
        if (code > kBeyondUnicode) code = kBeyondUnicode;
    }
    if (code >= kBeyondUnicode)
        AppendChar(u'\uFFFD');
    else if (code >= 32)
        AppendCodePoint(char32_t(code));
    if (*term_ == ';') term_++;
}

// Fields are read and dropped: no field type is registered in this program, and the model's
// field registry is keyed by number, so there is nothing a field name could select. A field
// whose identifier or parameter the text ends in, its ":" never come, is an error: read as a
// field it would swallow the rest of the text unseen. Reading stops where the field's contents
// begin, so the error line shows what was not read.
void RichQtfParser::Field() {
    Flush();
    const char* contents = term_;
    bool closed = false;
    ReadTextUpTo(':');          // identifier
    ReadTextUpTo(':', &closed); // parameter; not closed either when the identifier was not
    if (!closed) {
        term_ = contents;
        Error("Unclosed field");
    }
    if (*term_ == '}') term_++;
}

// ---------------------------------------------------------------------------------------------
// Format blocks

// The paragraph takes the format in force at its last flush of text and at the end of each
// block's codes. A flush here is followed by the codes' own capture, so the text goes out
// alone; only when the codes fail is the format of the flush (the one pushed) captured.
void RichQtfParser::FormatBlockStart() {
    const bool flushed = para_.HasPending();
    para_.EndText(format_.run_format);
    if (int(format_stack_.size()) >= limits::kMaxFormatDepth) {
        if (flushed) para_format_follows_ = true;
        Error("Too deeply nested");
    }
    format_stack_.emplace_back(format_, charset_);
    if (diagnostics) open_blocks_.push_back(size_t(term_ - 1 - text_));
    CaptureParaFormat(); // the codes change format_
    try {
        ReadFormatCodes();
    } catch (const Exc&) {
        if (flushed) para_format_ = format_stack_.back().first;
        throw;
    }
    para_format_follows_ = true;
}

void RichQtfParser::FormatBlockEnd() {
    Flush();
    if (format_stack_.empty()) {
        if (diagnostics && outer_end_)
            Note(text_ + *outer_end_, QtfSeverity::Warning,
                 "this ']' already closed the outermost block, opened at", outer_open_);
        Error("Unmatched ']'");
    }
    CaptureParaFormat();
    format_ = std::move(format_stack_.back().first);
    charset_ = format_stack_.back().second;
    format_stack_.pop_back();
    if (diagnostics && !open_blocks_.empty()) {
        if (open_blocks_.size() == 1) {
            outer_open_ = open_blocks_.back();
            outer_end_ = size_t(term_ - 1 - text_);
        }
        open_blocks_.pop_back();
    }
}

void RichQtfParser::SetFace(int face) {
    format_.run_format.font.face = uint16_t(face);
}

void RichQtfParser::ReadFormatCodes() {
    RichRunFormat& rf = format_.run_format;
    Font& font = rf.font;
    for (;;) {
        const uint8_t c = uint8_t(*term_);
        if (c == 0) Error("Unexpected end of text");
        const char* at = term_++;
        switch (c) {
        case ' ':
        case '\n':
            return;
        // Run format.
        case '*':
            font.flags ^= Font::BOLD;
            break;
        case '/':
            font.flags ^= Font::ITALIC;
            break;
        case '_':
            font.flags ^= Font::UNDERLINE;
            break;
        case '-':
            font.flags ^= Font::STRIKEOUT;
            break;
        case '`':
            rf.script = rf.script == RichScript::Super ? RichScript::Normal : RichScript::Super;
            break;
        case ',':
            rf.script = rf.script == RichScript::Sub ? RichScript::Normal : RichScript::Sub;
            break;
        case 'c':
            rf.small_caps = !rf.small_caps;
            break;
        case 'd':
            rf.dashed = !rf.dashed;
            break;
        case '+':
            // A height beyond 16 bits becomes the nearest one a font holds, not its low bits.
            font.height = int16_t(std::clamp(ReadNumber(), int(INT16_MIN), int(INT16_MAX)));
            if (diagnostics) NoteRange(at, '+', font.height);
            break;
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            font.height = int16_t(kHeights[c - '0']);
            break;
        case 'G':
            SetFace(Font::STDFONT);
            break;
        case 'R':
            SetFace(Font::SERIF);
            break;
        case 'A':
            SetFace(Font::SANSSERIF);
            break;
        case 'C':
            SetFace(Font::MONOSPACE);
            break;
        case 'S':
            SetFace(Font::SYMBOL);
            break;
        case '.': {
            int face = ReadNumber();
            if (face < 0 || face >= GetFaceCount()) Error("Invalid face number");
            SetFace(face);
            break;
        }
        case '!': {
            std::string name = ReadTextUpTo('!');
            auto it = face_names_.find(name);
            if (it == face_names_.end()) {
                int face = FindFaceByName(name);
                if (diagnostics && face < 0)
                    Note(at, QtfSeverity::Warning,
                         "no installed face is named \"" + name +
                             "\": the sans-serif face is used");
                it = face_names_.emplace(std::move(name), face < 0 ? Font::SANSSERIF : face).first;
            }
            SetFace(it->second);
            break;
        }
        case '@':
            rf.text_color = ReadColor();
            break;
        case '$':
            rf.background = ReadColor();
            break;
        case '^':
            rf.link_target = ReadTextUpTo('^');
            if (diagnostics && !rf.link_target.empty())
                NoteMark(diagnostics->links, at + 1, rf.link_target);
            break;
        case 'I':
            rf.index_entry = Utf8ToWide(ReadTextUpTo(';'));
            break;
        case '%':
            rf.language = ReadLanguage();
            break;
        case '{':
            ReadCharset();
            break;
        // Paragraph format.
        case '<':
            format_.align = RichAlign::Left;
            break;
        case '>':
            format_.align = RichAlign::Right;
            break;
        case '=':
            format_.align = RichAlign::Center;
            break;
        case '#':
            format_.align = RichAlign::Justify;
            break;
        case 'l':
            format_.left_margin = ReadNumber();
            if (diagnostics) NoteRange(at, 'l', format_.left_margin);
            break;
        case 'r':
            format_.right_margin = ReadNumber();
            if (diagnostics) NoteRange(at, 'r', format_.right_margin);
            break;
        case 'i':
            format_.first_indent = ReadNumber();
            if (diagnostics) NoteRange(at, 'i', format_.first_indent);
            break;
        case 'b':
            format_.space_before = ReadNumber();
            if (diagnostics) NoteRange(at, 'b', format_.space_before);
            break;
        case 'a':
            format_.space_after = ReadNumber();
            if (diagnostics) NoteRange(at, 'a', format_.space_after);
            break;
        case 't':
            format_.tab_size = ReadStrictNumber();
            if (diagnostics) NoteRange(at, 't', format_.tab_size);
            break;
        case '~':
            ReadTabStop();
            if (diagnostics && at[1] != '~') NoteRange(at, '~', format_.tab_stops.back().position);
            break;
        case 'O': {
            const char b = *term_;
            if (b == 0) Error("Unexpected end of text");
            term_++;
            format_.bullet = b == '_'   ? RichBullet::None
                             : b == '1' ? RichBullet::Ring
                             : b == '2' ? RichBullet::Square
                             : b == '3' ? RichBullet::HollowSquare
                             : b == '9' ? RichBullet::Text
                                        : RichBullet::Disc;
            break;
        }
        case 'o':
            format_.bullet = RichBullet::Disc;
            format_.first_indent = 150;
            break;
        case 'p': {
            const char b = *term_;
            if (b == 0) Error("Unexpected end of text");
            term_++;
            format_.line_spacing = b == 'd'   ? RichLineSpacing::Double
                                   : b == 'h' ? RichLineSpacing::OneAndHalf
                                              : RichLineSpacing::Single;
            break;
        }
        case 'P':
            format_.page_break_before = !format_.page_break_before;
            break;
        case 'k':
            format_.keep_together = !format_.keep_together;
            break;
        case 'K':
            format_.keep_with_next = !format_.keep_with_next;
            break;
        case 'Q':
            format_.allow_orphans = !format_.allow_orphans;
            break;
        case 'n':
            format_.numbering.number_prefix = ReadTextUpTo(';');
            break;
        case 'm':
            format_.numbering.number_suffix = ReadTextUpTo(';');
            break;
        case 'N':
            ReadNumbering();
            break;
        case ':':
            format_.label = ReadTextUpTo(':');
            if (diagnostics && !format_.label.empty())
                NoteMark(diagnostics->labels, at + 1, format_.label);
            break;
        case 's':
            ApplyStyle();
            break;
        case ';':
            break; // the usual separator of codes
        default:
            // Not a code: ignored, "[" and "]" included. A carriage return before the line feed
            // that ends the codes is a line end written as CR LF.
            if (diagnostics && !(c == '\r' && *term_ == '\n')) {
                char shown[32];
                if (c == ']' || c == '[')
                    std::snprintf(shown, sizeof shown, "'%c'", char(c));
                else if (c > 32 && c < 127)
                    std::snprintf(shown, sizeof shown, "'%c'", char(c));
                else
                    std::snprintf(shown, sizeof shown, "byte 0x%02X", unsigned(c));
                Note(at, QtfSeverity::Warning,
                     std::string("unknown code ") + shown +
                         (c == ']' ? " in a block's codes: they end only at a blank" : "") +
                         " (ignored)");
            }
            break;
        }
    }
}

void RichQtfParser::ReadTabStop() {
    if (*term_ == '~') {
        term_++;
        format_.tab_stops.clear();
        return;
    }
    RichTabStop stop; // left, no fill
    if (*term_ == '<') term_++;
    if (*term_ == '>') {
        term_++;
        stop.align = RichTabAlign::Right;
    }
    if (*term_ == '=') {
        term_++;
        stop.align = RichTabAlign::Center;
    }
    if (*term_ == '.') {
        term_++;
        stop.fill = RichTabFill::Dots;
    }
    if (*term_ == '-') {
        term_++;
        stop.fill = RichTabFill::Dashes;
    }
    if (*term_ == '_') {
        term_++;
        stop.fill = RichTabFill::Underline;
    }
    stop.position = ReadStrictNumber();
    format_.tab_stops.push_back(stop);
}

void RichQtfParser::ReadNumbering() {
    RichNumbering& n = format_.numbering;
    n.number_levels.fill(0);
    n.number_restart = false;
    for (int i = 0; i < 8; i++) {
        int level;
        switch (*term_) {
        case '-':
            level = 0;
            break;
        case '1':
            level = 1;
            break;
        case '0':
            level = 2;
            break;
        case 'a':
            level = 3;
            break;
        case 'A':
            level = 4;
            break;
        case 'i':
            level = 5;
            break;
        case 'I':
            level = 6;
            break;
        default:
            level = -1;
            break;
        }
        if (level < 0) break;
        term_++;
        n.number_levels[size_t(i)] = uint8_t(level);
    }
    if (*term_ == '!') {
        term_++;
        n.number_restart = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Arguments

int RichQtfParser::ReadNumber(bool* had_digits) {
    bool negative = false;
    if (*term_ == '-') {
        negative = true;
        term_++;
    }
    int64_t value = 0;
    bool digits = false;
    while (IsDigit()) {
        if (value <= INT_MAX) value = value * 10 + (*term_ - '0'); // saturates below
        term_++;
        digits = true;
    }
    if (had_digits) *had_digits = digits;
    value = std::min<int64_t>(value, INT_MAX);
    return int(negative ? -value : value);
}

int RichQtfParser::ReadStrictNumber() {
    if (!IsDigit()) Error("Expected number");
    return ReadNumber();
}

std::string RichQtfParser::ReadTextUpTo(char terminator, bool* terminated) {
    std::string text;
    if (terminated) *terminated = false;
    // The bytes that stop the copy (the zero byte always does).
    const char stops[3] = {'`', terminator, 0};
    for (;;) {
        const char* s = term_ + std::strcspn(term_, stops);
        text.append(term_, s);
        term_ = s;
        const char c = *term_;
        if (c == 0) break;
        term_++;
        if (c == terminator) {
            if (terminated) *terminated = true;
            break;
        }
        if (*term_ == 0) break; // a backquote at the end
        text += *term_++;
    }
    return text;
}

Color RichQtfParser::ReadColor() {
    const uint8_t c = uint8_t(*term_);
    if (c == 0) return Color(128, 0, 0); // the end is not consumed
    const char* at = term_++;
    if (c == '(') {
        int r = ReadNumber();
        int g = r, b = r;
        bool three = false;
        if (*term_ == '.') {
            term_++;
            g = ReadNumber();
            if (*term_ == '.') term_++;
            b = ReadNumber();
            three = true;
        }
        if (*term_ == ')') term_++;
        if (diagnostics) {
            const int values[3] = {r, g, b};
            NoteColor(at, c, values, three ? 3 : 1);
        }
        return Color(r & 255, g & 255, b & 255);
    }
    if (diagnostics) NoteColor(at, c, nullptr, 0);
    Color fixed = FixedColor(c);
    return use_system_colors_ ? SystemColor(c, fixed) : fixed;
}

uint32_t RichQtfParser::ReadLanguage() {
    char s[5] = {};
    int n = 0;
    while (n < 5 && *term_) s[n++] = *term_++;
    if (n < 4) return 0;
    int a = LanguageLetter(s[0]), b = LanguageLetter(s[1]);
    int c = LanguageLetter(s[2]), d = LanguageLetter(s[3]);
    if (c < 0) { // a separator
        if (n < 5) return 0;
        c = LanguageLetter(s[3]);
        d = LanguageLetter(s[4]);
    }
    if (a < 0 || b < 0 || c < 0 || d < 0) return 0;
    return uint32_t(a) << 15 | uint32_t(b) << 10 | uint32_t(c) << 5 | uint32_t(d);
}

void RichQtfParser::ReadCharset() {
    std::string name = ReadTextUpTo('}');
    if (name.size() == 1) {
        const char c = name[0];
        if (c == '_')
            charset_ = kQtfCharsetUtf8;
        else if (c >= '0' && c <= '8')
            charset_ = uint8_t(15 + (c - '0'));
        else if (c >= 'A' && c <= 'Z')
            charset_ = uint8_t(c - 64);
        return;
    }
    if (name.size() > 1) {
        int index = QtfCharsetByName(name);
        if (index >= 0) charset_ = uint8_t(index);
    }
}

// ---------------------------------------------------------------------------------------------
// The end

void RichQtfParser::EndOfText() {
    if (diagnostics) NoteOpenBlocks();
    if (!para_.HasRuns()) para_format_follows_ = true;
    if (old_table_mode_) FinishOldTable();
    while (!open_tables_.empty()) FinishGridTable();
    EndPara();
    FixStyleChain();
}

void RichQtfParser::OnError() {
    error = QtfError{error_message_, size_t(term_ - text_)};
    std::string excerpt;
    for (int i = 0; i < 20 && term_[i]; i++)
        if (uint8_t(term_[i]) >= 32) excerpt += term_[i];
    para_.DropPending();
    for (char16_t c : Utf8ToWide(std::string("ERROR: ") + error_message_ + ": " + excerpt))
        if (Storable(c)) para_.AddUnit(c);
    RichRunFormat error_format;
    error_format.font = Font(Font::SANSSERIF, 84);
    error_format.font.flags = Font::BOLD | Font::UNDERLINE;
    error_format.text_color = Color(128, 0, 0);
    para_.EndText(error_format);
    CaptureParaFormat();
    target.SetPara(target.GetPartCount(), para_, para_format_, target.styles);
    FixStyleChain();
    open_tables_.clear();
    old_table_mode_ = false;
    pending_table_ = RichTable();
    table_pending_ = false;
}
