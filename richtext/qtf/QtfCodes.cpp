// The reference of QTF's codes (see QtfCodes.h).
#include "richtext/qtf/QtfCodes.h"

#include <cstdio>

namespace {

using K = QtfCodeKind;
using F = RichField;

// clang-format off
const QtfCode kCodes[] = {
    // Character format.
    {"*", K::RunFormat, "", "run_format.font bold", F::Bold, "Toggles bold.", "[* bold] plain"},
    {"/", K::RunFormat, "", "run_format.font italic", F::Italic, "Toggles italic.", "[/ italic] plain"},
    {"_", K::RunFormat, "", "run_format.font underline", F::Underline, "Toggles underline.", "[_ underlined]"},
    {"-", K::RunFormat, "", "run_format.font strikeout", F::Strikeout, "Toggles strikeout.", "[- struck out]"},
    {"`", K::RunFormat, "", "run_format.script", F::Script, "Superscript, or back to normal from it.", "x[` 2]"},
    {",", K::RunFormat, "", "run_format.script", F::Script, "Subscript, or back to normal from it.", "H[, 2]O"},
    {"c", K::RunFormat, "", "run_format.small_caps", F::SmallCaps, "Toggles small capitals.", "[c Small Capitals]"},
    {"d", K::RunFormat, "", "run_format.dashed", F::Dashed, "Toggles a dashed underline.", "[d dashed]"},
    {"+", K::RunFormat, "number", "run_format.font height", F::Height, "Font height in dots (600 to the inch).", "[+200 large]"},
    {"0", K::RunFormat, "", "run_format.font height", F::Height, "Height 50 dots.", "[0 tiny]"},
    {"1", K::RunFormat, "", "run_format.font height", F::Height, "Height 67 dots.", "[1 small]"},
    {"2", K::RunFormat, "", "run_format.font height", F::Height, "Height 84 dots.", "[2 smaller]"},
    {"3", K::RunFormat, "", "run_format.font height", F::Height, "Height 100 dots, the usual.", "[+200 big [3 usual]]"},
    {"4", K::RunFormat, "", "run_format.font height", F::Height, "Height 134 dots.", "[4 larger]"},
    {"5", K::RunFormat, "", "run_format.font height", F::Height, "Height 167 dots.", "[5 large]"},
    {"6", K::RunFormat, "", "run_format.font height", F::Height, "Height 200 dots.", "[6 larger]"},
    {"7", K::RunFormat, "", "run_format.font height", F::Height, "Height 234 dots.", "[7 big]"},
    {"8", K::RunFormat, "", "run_format.font height", F::Height, "Height 300 dots.", "[8 bigger]"},
    {"9", K::RunFormat, "", "run_format.font height", F::Height, "Height 400 dots.", "[9 huge]"},
    {"G", K::RunFormat, "", "run_format.font face", F::Face, "The standard interface face (0).", "[G interface]"},
    {"R", K::RunFormat, "", "run_format.font face", F::Face, "The serif face (4).", "[R serif]"},
    {"A", K::RunFormat, "", "run_format.font face", F::Face, "The sans-serif face (5), the usual.", "[R [A sans serif]]"},
    {"C", K::RunFormat, "", "run_format.font face", F::Face, "The monospaced face (6).", "[C monospaced]"},
    {"S", K::RunFormat, "", "run_format.font face", F::Face, "The symbol face (7).", "[S symbol]"},
    {".", K::RunFormat, "number", "run_format.font face", F::Face,
     "Face by its index; one the drawing surface does not know is an error.", "[.6 monospaced]"},
    {"!", K::RunFormat, "text up to !", "run_format.font face", F::Face,
     "Face by its name; a name no installed face has gives the sans-serif face.", "[!Liberation Serif! serif]"},
    {"@", K::RunFormat, "colour", "run_format.text_color", F::TextColor,
     "Text colour: a colour letter or digit, or (n) grey, or (r.g.b).", "[@(0.128.0) green]"},
    {"$", K::RunFormat, "colour", "run_format.background", F::Background,
     "Background colour of the text, as for @.", "[$Y highlighted]"},
    {"^", K::RunFormat, "text up to ^", "run_format.link_target", F::LinkTarget,
     "Makes the text a link to the target.", "[^topic://vellumora/app/help$en-us^ Help]"},
    {"I", K::RunFormat, "text up to ;", "run_format.index_entry", F::IndexEntry,
     "Attaches an index entry (UTF-8) to the text.", "[Ikeyword; indexed]"},
    {"%", K::RunFormat, "five bytes", "run_format.language", F::Language,
     "Language, as two letters, a separator and two letters.", "[%EN-US English]"},
    {"{", K::Reader, "text up to }", "", std::nullopt,
     "Character set of what follows until the block ends: _ UTF-8, a letter or digit, or a name.",
     "[{iso8859-1} caf\xE9]"},

    // Paragraph format.
    {"<", K::ParaFormat, "", "align", F::Align, "Aligns left, the usual; left on the page in every direction.", "[= [< left]]"},
    {">", K::ParaFormat, "", "align", F::Align, "Aligns right; what right-to-left paragraphs (Arabic, Hebrew) want.", "[> right]"},
    {"=", K::ParaFormat, "", "align", F::Align, "Centres.", "[= centred]"},
    {"#", K::ParaFormat, "", "align", F::Align, "Justifies.", "[# justified]"},
    {"l", K::ParaFormat, "number", "left_margin", F::LeftMargin, "Left margin in dots.", "[l300 indented]"},
    {"r", K::ParaFormat, "number", "right_margin", F::RightMargin, "Right margin in dots.", "[r300 narrower]"},
    {"i", K::ParaFormat, "number", "first_indent", F::FirstIndent,
     "Indent of the first line in dots (negative hangs it).", "[i150 indented first line]"},
    {"b", K::ParaFormat, "number", "space_before", F::SpaceBefore, "Space before in dots.", "[b100 spaced]"},
    {"a", K::ParaFormat, "number", "space_after", F::SpaceAfter, "Space after in dots.", "[a100 spaced]"},
    {"t", K::ParaFormat, "strict number", "tab_size", F::TabSize,
     "Distance of the default tab stops in dots; 0 none.", "[t600 a-|b]"},
    {"~", K::ParaFormat, "tab stop", "tab_stops", F::TabStops,
     "Adds a tab stop: optional <, > or =, optional ., - or _ fill, then its position; ~~ clears them.",
     "[~>.2000 Chapter-|12]"},
    {"O", K::ParaFormat, "one byte", "bullet", F::Bullet,
     "Bullet: _ none, 1 ring, 2 square, 3 hollow square, 9 text, any other a disc.", "[O2 item]"},
    {"o", K::ParaFormat, "", "bullet, first_indent", F::Bullet,
     "A disc bullet with a first indent of 150.", "[o item]"},
    {"p", K::ParaFormat, "one byte", "line_spacing", F::LineSpacing,
     "Line spacing: d double, h one and a half, any other single.", "[pd double spaced]"},
    {"P", K::ParaFormat, "", "page_break_before", F::PageBreakBefore,
     "Toggles a page break before the paragraph.", "[P new page]"},
    {"k", K::ParaFormat, "", "keep_together", F::KeepTogether,
     "Toggles keeping the paragraph's lines on one page.", "[k kept together]"},
    {"K", K::ParaFormat, "", "keep_with_next", F::KeepWithNext,
     "Toggles keeping the paragraph on the page of the next one.", "[K heading]"},
    {"Q", K::ParaFormat, "", "allow_orphans", F::AllowOrphans,
     "Toggles allowing a lone first or last line on a page.", "[Q lines]"},
    {"n", K::ParaFormat, "text up to ;", "numbering.number_prefix", F::Numbering,
     "Text before the paragraph's number.", "[nChapter ;N1 first]"},
    {"m", K::ParaFormat, "text up to ;", "numbering.number_suffix", F::Numbering,
     "Text after the paragraph's number.", "[m.;N1 first]"},
    {"N", K::ParaFormat, "level letters", "numbering.number_levels, number_restart", F::Numbering,
     "Number styles of the levels (- none, 1 from one, 0 from zero, a, A, i, I), ! restarts.",
     "[N1a! first]"},
    {":", K::ParaFormat, "text up to :", "label", F::Label,
     "Labels the paragraph, the target of topic links ending in #label.", "[:intro: Introduction]"},
    {"s", K::ParaFormat, "style number, \"name\" or 'name'", "style_id (and the style's format)",
     F::StyleId, "Applies a style defined with $$.",
     "[+200* $$1,0#11111111111111111111111111111111:Heading][s1 A heading]"},

    // Table and cell formats: after "{{" and the column widths (1:2 is two columns, the second
    // twice as wide), or after "::" for the next cell; a blank ends them.
    {";", K::Table, "", "", std::nullopt, "Separates codes; does nothing.", "{{1K;k a}}"},
    {"<", K::Table, "strict number", "table format.left_margin", std::nullopt,
     "Left margin of the table in dots.", "{{1<300 a}}"},
    {">", K::Table, "strict number", "table format.right_margin", std::nullopt,
     "Right margin of the table in dots.", "{{1>300 a}}"},
    {"B", K::Table, "strict number", "table format.space_before", std::nullopt,
     "Space before the table in dots.", "{{1B100 a}}"},
    {"A", K::Table, "strict number", "table format.space_after", std::nullopt,
     "Space after the table in dots.", "{{1A100 a}}"},
    {"f", K::Table, "strict number", "table format.frame_width", std::nullopt,
     "Width of the frame around the table.", "{{1f20 a}}"},
    {"F", K::Table, "colour", "table format.frame_color", std::nullopt, "Colour of the frame.",
     "{{1FR a}}"},
    {"_", K::Table, "colour", "table format.frame_color", std::nullopt, "Colour of the frame, as F.",
     "{{1_R a}}"},
    {"g", K::Table, "strict number", "table format.grid_width", std::nullopt,
     "Width of the lines between cells.", "{{1:1g8 a||b}}"},
    {"G", K::Table, "colour", "table format.grid_color", std::nullopt,
     "Colour of the lines between cells.", "{{1:1GB a||b}}"},
    {"h", K::Table, "number", "table format.header_rows", std::nullopt,
     "Rows repeated at the top of every page the table continues on.", "{{1h1 head||body}}"},
    {"~", K::Table, "", "table format.frame_width, grid_width", std::nullopt,
     "No frame and no grid.", "{{1:1~ a||b}}"},
    {"K", K::Table, "", "table format.keep_together", std::nullopt,
     "Keeps the whole table on one page.", "{{1K a}}"},
    {"k", K::Table, "", "cell format.keep_together", std::nullopt,
     "Keeps the cell on one page.", "{{1k a}}"},
    {"^", K::Table, "", "cell format.valign", std::nullopt, "Text at the top of the cell.",
     "{{1:1^ a||b}}"},
    {"v", K::Table, "", "cell format.valign", std::nullopt, "Text at the bottom of the cell.",
     "{{1:1v a||b}}"},
    {"=", K::Table, "", "cell format.valign", std::nullopt, "Text in the middle of the cell.",
     "{{1:1= a||b}}"},
    {"l", K::Table, "[border][/margin]", "cell format.border, margin", std::nullopt,
     "Border width and margin of the cell's left side.", "{{1l10/50 a}}"},
    {"t", K::Table, "[border][/margin]", "cell format.border, margin", std::nullopt,
     "Border width and margin of the cell's top side.", "{{1t10/50 a}}"},
    {"r", K::Table, "[border][/margin]", "cell format.border, margin", std::nullopt,
     "Border width and margin of the cell's right side.", "{{1r10/50 a}}"},
    {"b", K::Table, "[border][/margin]", "cell format.border, margin", std::nullopt,
     "Border width and margin of the cell's bottom side.", "{{1b10/50 a}}"},
    {"a", K::Table, "[border][/margin]", "cell format.border, margin", std::nullopt,
     "Border width and margin of all four sides of the cell.", "{{1a10/50 a}}"},
    {"H", K::Table, "strict number", "cell format.min_height", std::nullopt,
     "Least height of the cell in dots.", "{{1H300 a}}"},
    {"@", K::Table, "colour", "cell format.background", std::nullopt, "Background of the cell.",
     "{{1:1@Y a::@W b}}"},
    {"R", K::Table, "colour", "cell format.border_color", std::nullopt,
     "Colour of the cell's border.", "{{1a10RB a}}"},
    {"!", K::Table, "", "cell format", std::nullopt, "The cell format back to the default.",
     "{{1:1@Y a::! b}}"},
    {"-", K::Table, "number", "cell extra_columns", std::nullopt,
     "The cell spans that many more columns.", "{{1:1-1 wide}}"},
    {"+", K::Table, "number", "cell extra_rows", std::nullopt,
     "The cell spans that many more rows.", "{{1:1+1 tall||a||b}}"},
    {"|", K::Table, "number", "cell extra_rows", std::nullopt, "The cell spans rows, as +.",
     "{{1:1|1 tall||a||b}}"},

    // Sequences of the main loop.
    {"[", K::Sequence, "codes, a blank", "", std::nullopt,
     "Starts a format block: its codes, a blank or line break, then text and blocks up to ].",
     "[* bold]"},
    {"]", K::Sequence, "", "", std::nullopt, "Ends a format block, restoring the format before it.",
     "[/ italic] plain"},
    {"&", K::Sequence, "", "", std::nullopt, "Ends the paragraph.", "one&two"},
    {"^^", K::Sequence, "", "page_break_before", F::PageBreakBefore,
     "Ends the paragraph; the next one starts a new page.", "one^^two"},
    {"$$", K::Sequence, "number[,next][#32 hex digits][:name]", "the document's styles", std::nullopt,
     "Defines a style from the current format.", "[ $$0,0#00000000000000000000000000000000:Default]"},
    {"_", K::Sequence, "", "", std::nullopt, "A no-break space.", "10_km"},
    {"-|", K::Sequence, "", "", std::nullopt, "A tab.", "a-|b"},
    {"@$", K::Sequence, "hexadecimal digits, ;", "", std::nullopt,
     "The character of that code (32 and up).", "@$20AC; euro"},
    {"@@", K::Sequence, "object", "", std::nullopt,
     "An embedded object: its type, size and encoded payload.", ""},
    {"{:", K::Sequence, "id:parameter:}", "", std::nullopt,
     "A field; no field type is registered, so it is read and dropped.", "a{:date::}b"},
    {"\\1", K::Sequence, "bytes up to byte 1", "", std::nullopt,
     "Raw text, taken literally; each line feed in it ends a paragraph.", "\1[raw]\1"},
    {"`", K::Sequence, "one byte", "", std::nullopt, "Takes the next byte as text (so does \\).",
     "`[not a block`]"},
    {"{{", K::Sequence, "table codes, cells", "", std::nullopt, "Starts a table.", "{{1:1 a||b}}"},
    {"}}", K::Sequence, "", "", std::nullopt, "Ends a table.", "{{1 a}}"},
    {"||", K::Sequence, "", "", std::nullopt, "Next cell.", "{{1:1 a||b}}"},
    {"::", K::Sequence, "cell codes", "", std::nullopt, "Next cell, with a cell format.",
     "{{1:1 a::@Y b}}"},
    {"--", K::Sequence, "", "", std::nullopt, "Next cell and a new row of a ++ table.",
     "++a||b--c||d++"},
    {"++", K::Sequence, "", "", std::nullopt, "Starts or ends an old-style table.", "++a||b++"},
};
// clang-format on

} // namespace

std::span<const QtfCode> QtfCodes() {
    return kCodes;
}

std::string QtfPackedCode(const QtfCode& code) {
    if (code.kind == QtfCodeKind::Table) return "stored with the table";
    if (!code.field) return "not a format field";
    const RichFieldInfo& info = FieldInfo(*code.field);
    char text[64];
    if (info.header_bit)
        std::snprintf(text, sizeof text, "header bit 0x%04X", unsigned(info.header_bit));
    else if (info.packed == RichPacked::OffOnStyle)
        std::snprintf(text, sizeof text, "run codes %d, %d, %d", info.run_code, info.run_code + 1,
                      info.run_code + 2);
    else if (info.run_code)
        std::snprintf(text, sizeof text, "run code %d", info.run_code);
    else
        return "stored beside the packed content";
    return text;
}
