// What the reader tells a checker (QtfDiagnostics in Qtf.h): the problems it reads past, each
// noted where the code at fault starts. Only a reader given a sink comes here.
#include "richtext/model/RichObject.h"
#include "richtext/model/RichObjectTypes.h"
#include "richtext/qtf/QtfParser.h"

#include <cstdio>
#include <string_view>
#include <variant>

namespace {

// A font taller than this (2 inches, 144 points; the largest size code gives 400) is a slip
// such as "+9999": one line of it is taller than a printed page is wide.
constexpr int kMaxCheckedHeight = 1200;
// Margins, indents, spaces and tab positions beyond the width of the printed page (3968 dots)
// leave a page no room for the text.
constexpr int kMaxCheckedLength = 3968;

// Problems, labels and links noted for one text, each: a text of 64 MiB of one faulty code could
// otherwise hold millions of notes, gigabytes of messages. Past the limit one more note says so.
constexpr size_t kMaxNotes = 10000;

// The colour letters and digits the colour table names; any other byte gives white or dark red.
constexpr std::string_view kColorCodes = "0123456789klrgbRwLCycmoOBGKMYnN";

const char* CodeMeaning(char code) {
    switch (code) {
    case '+':
        return "a font height";
    case 'l':
        return "a left margin";
    case 'r':
        return "a right margin";
    case 'i':
        return "a first-line indent";
    case 'b':
        return "a space before";
    case 'a':
        return "a space after";
    case 't':
        return "a tab size";
    default:
        return "a tab stop";
    }
}

} // namespace

void RichQtfParser::Note(const char* at, QtfSeverity severity, std::string message,
                         std::optional<size_t> related) {
    std::vector<QtfDiagnostic>& problems = diagnostics->problems;
    if (problems.size() > kMaxNotes) return;
    if (problems.size() == kMaxNotes) {
        problems.push_back(
            {size_t(at - text_), QtfSeverity::Warning,
             "more than " + std::to_string(kMaxNotes) + " problems: the rest are not listed",
             std::nullopt});
        return;
    }
    diagnostics->problems.push_back({size_t(at - text_), severity, std::move(message), related});
}

void RichQtfParser::NoteRange(const char* at, char code, int value) {
    const int high = code == '+' ? kMaxCheckedHeight : kMaxCheckedLength;
    const int low = code == 'i' ? -kMaxCheckedLength : 0;
    if (value >= low && value <= high) return;
    Note(at, QtfSeverity::Warning,
         std::string(CodeMeaning(code)) + " of " + std::to_string(value) + " dots (\"" + code +
             "\") is out of range: " + std::to_string(low) + " to " + std::to_string(high));
}

void RichQtfParser::NoteColor(const char* at, uint8_t code, const int* values, int count) {
    if (!values) {
        if (kColorCodes.find(char(code)) != std::string_view::npos) return;
        char shown[16];
        if (code > 32 && code < 127)
            std::snprintf(shown, sizeof shown, "'%c'", char(code));
        else
            std::snprintf(shown, sizeof shown, "byte 0x%02X", unsigned(code));
        const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
        Note(at, QtfSeverity::Warning,
             std::string("unknown colour code ") + shown + ": " + (letter ? "white" : "dark red") +
                 " is used");
        return;
    }
    for (int i = 0; i < count; ++i)
        if (values[i] < 0 || values[i] > 255) {
            Note(at, QtfSeverity::Warning,
                 "colour value " + std::to_string(values[i]) + " is out of range: 0 to 255 (" +
                     std::to_string(values[i] & 255) + " is used)");
            return;
        }
}

void RichQtfParser::NoteObject(const char* at, const RichObject& object, const std::string& name,
                               bool registered) {
    if (!registered)
        Note(at, QtfSeverity::Error,
             name.empty() ? std::string("an object without a type name: shown as a grey box")
                          : "no object type \"" + name + "\" is known: shown as a grey box");
    else if (const std::string* kept = std::get_if<std::string>(&object.data);
             object.IsVoid() ||
             (kept && (object.type != FindObjectType("image") ||
                       DecodeImagePayload(*kept).IsEmpty()))) // "image" decodes when painted
        Note(at, QtfSeverity::Error,
             "the \"" + name + "\" object's data cannot be decoded: shown as an empty picture");
}

void RichQtfParser::NoteOpenBlocks() {
    for (size_t offset : open_blocks_)
        Note(text_ + offset, QtfSeverity::Error,
             "'[' is never closed: its block runs to the end of the text");
    for (size_t i = 0; i < open_tables_.size(); ++i) {
        const bool old_form = old_table_mode_ && i + 1 == open_tables_.size();
        Note(text_ + open_tables_[i].start, QtfSeverity::Error,
             old_form ? "'++' is never closed by another '++': the table ends with the text"
                      : "'{{' is never closed by '}}': the table ends with the text");
    }
}

void RichQtfParser::NoteMark(std::vector<QtfMark>& marks, const char* at, const std::string& text) {
    if (marks.size() < kMaxNotes) {
        marks.push_back({size_t(at - text_), text});
        return;
    }
    const bool links = &marks == &diagnostics->links;
    const uint8_t bit = links ? 1 : 2;
    if (marks_full_ & bit) return;
    marks_full_ |= bit;
    Note(at, QtfSeverity::Warning,
         "more than " + std::to_string(kMaxNotes) + (links ? " links" : " labels") +
             ": the rest are not checked");
}
