// The pathological inputs and the pipelines that run them.

#include "fuzz/Pathological.h"

#include "draw/Draw.h"
#include "richtext/layout/PageFlow.h"
#include "richtext/layout/RichViewPaint.h"
#include "richtext/model/RichObjectTypes.h"
#include "richtext/model/RichText.h"
#include "richtext/qtf/Qtf.h"
#include "tools/PayloadEncoding.h"
#include "topics/TopicStore.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// The view of the browser: 800 x 600 pixels at 160/1000 (5000 x 3750 dots).
constexpr int kZoomM = 160, kZoomD = 1000;
constexpr int kViewWidth = 5000, kViewHeight = 3750;
// Narrower than any character: every line holds one character (or one word).
constexpr int kNarrowWidth = 12;

std::string Repeat(std::string_view unit, int count) {
    std::string out;
    out.reserve(unit.size() * size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) out += unit;
    return out;
}

std::string Hex32(uint32_t high, uint32_t low) {
    char id[33];
    std::snprintf(id, sizeof id, "%08x%08x%08x%08x", 0x5eed0000u, high, 0u, low);
    return id;
}

void Put16(std::string& out, uint32_t v) {
    out += char(v & 255);
    out += char(v >> 8 & 255);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}
void Put32Big(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char(v >> shift & 255);
}

// Paints the screen of the document that starts `top` dots down, as the view does.
void PaintScreen(const RichText& doc, const Rect& page, int top) {
    ImageDraw image(kViewWidth * kZoomM / kZoomD / 4, kViewHeight * kZoomM / kZoomD / 4);
    RichViewPaint view;
    view.zoom_m = kZoomM;
    view.zoom_d = kZoomD;
    view.top = top;
    view.bottom = top + kViewHeight;
    const RichPaintContext pc = ViewPaintContext(view);
    image.Offset(0, -int(int64_t(top) * kZoomM / kZoomD));
    SimplePageDraw pw(image);
    Paint(doc, pw, page, pc);
    image.End();
}

void RunQtfAtWidth(std::string_view qtf, int width) {
    RichText doc = ReadQtfDocument(qtf);
    doc.GetPlainText();
    const Rect page{0, 0, width, INT_MAX};
    const int height = GetHeight(doc, page).y;
    PaintScreen(doc, page, 0);
    PaintScreen(doc, page, std::max(height - kViewHeight, 0));
    ClearImageCache();
}

void RunQtfNarrow(std::string_view qtf) {
    RunQtfAtWidth(qtf, kNarrowWidth);
}

// An "image" payload: decoded, then shown as an object standing in a document.
void RunImagePayload(std::string_view payload) {
    DecodeImagePayload(payload);
    RunQtfInView("@@image:2000&2000" + EncodeSevenBit(payload) + "&");
}

// Image file bytes: decoded, then shown as a "PNG" object standing in a document.
void RunImageFile(std::string_view file) {
    DecodeImage(file);
    RunQtfInView("@@PNG:2000&2000" + EncodeSevenBit(file) + "&");
}

// A topic block: inflated as the store does, and the text shown.
void RunTopicBlock(std::string_view block) {
    const std::string text =
        InflateTopicBlock(reinterpret_cast<const unsigned char*>(block.data()), int(block.size()));
    RunQtfInView(text);
}

// ---- the inputs --------------------------------------------------------------------------------

std::string MakeStyleDefinitions(int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) {
        const std::string number = std::to_string(i);
        out.append("[ $$").append(number).append(",").append(number).append("#");
        out.append(Hex32(0, uint32_t(i))).append(":S").append(number).append("]");
    }
    return out + "x&";
}
// Each style defined between paragraphs and used by name by the next one.
std::string MakeStylesAndParagraphs(int n) {
    std::string out;
    for (int i = 1; i <= n; ++i) {
        const std::string number = std::to_string(i);
        out.append("[ $$").append(number).append("#").append(Hex32(1, uint32_t(i)));
        out.append(":S").append(number).append("]");
        out.append("[s\"S").append(number).append("\" x&]");
    }
    return out;
}
std::string MakeWideTable(int n) {
    return "{{1" + Repeat(":1", n - 1) + " " + Repeat("x||", n) + "}}";
}
std::string MakeLongTable(int n) {
    return "{{1 " + Repeat("x||", n) + "}}";
}
// A cell spanning every row below the first of a one-column table: each of those rows but the
// last holds no cell that ends in it and merges away.
std::string MakeRowSpan(int n) {
    return "{{1 x::|" + std::to_string(n) + " y" + Repeat("||z", n) + "}}";
}
// A cell spanning every column right of the first of a one-row table: each of those columns but
// the first merges away.
std::string MakeColumnSpan(int n) {
    return "{{1" + Repeat(":1", n - 1) + " x::-" + std::to_string(n) + " y" + Repeat("||z", n - 2) +
           "}}";
}
// An old-form table whose rows hold 1, 2, 3, ... equal cells, n cells in all: every distinct
// boundary becomes a column of every row, so the grid would grow with the square of the text.
std::string MakeOldTableGrid(int n) {
    std::string out = "++";
    for (int row = 1, written = 0; written < n; row++) {
        if (row > 1) out += "--";
        for (int c = 0; c < row && written < n; c++, written++) out += c ? "||x" : "x";
    }
    return out + "++";
}
// Two cells spanning every row of a two-column table, the second block overlapping the first.
std::string MakeOverlappingSpans(int n) {
    const std::string rows = std::to_string(n);
    return "{{1:1 x::|" + rows + " y::-1|" + rows + " z" + Repeat("||w", 2 * n) + "}}";
}
// A square table of about n cells whose anti-diagonal cells span to the bottom right corner:
// every block overlaps all those laid before it.
std::string MakeStaircaseSpans(int n) {
    int side = 1;
    while ((side + 1) * (side + 1) <= n) side++;
    std::string out = "{{1" + Repeat(":1", side - 1) + " ";
    for (int r = 0; r < side; r++)
        for (int c = 0; c < side; c++) {
            if (r || c) out += c == side - 1 - r ? "::-9999|9999 " : "||";
            out += "x";
        }
    return out + "}}";
}
std::string MakeCellParagraphs(int n) {
    return "{{1 " + Repeat("&", n) + "}}";
}
std::string MakeCells(int n) {
    return "{{1:1:1 " + Repeat("||", n) + "}}";
}
std::string MakeLongWord(int n) {
    return std::string(size_t(std::max(n, 0)), 'a');
}
// A picture header claiming 65535 x 65535 pixels, then a few bytes of zlib.
std::string MakeHugeImageHeader(int n) {
    std::string out(1, char(4));
    for (uint32_t v : {65535u, 65535u, 0u, 0u, 1000u, 1000u}) Put16(out, v);
    return out + ZlibCompress(std::string(size_t(std::max(n, 0)), '\0'));
}
std::string PngChunk(const char* type, const std::string& data) {
    std::string out;
    Put32Big(out, uint32_t(data.size()));
    std::string body = type + data;
    uint32_t crc =
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    out += body;
    Put32Big(out, crc);
    return out;
}
std::string MakeHugePngHeader(int n) {
    std::string ihdr;
    Put32Big(ihdr, 65535);
    Put32Big(ihdr, 65535);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) +
           PngChunk("IDAT", ZlibCompress(std::string(size_t(std::max(n, 0)), '\0'))) +
           PngChunk("IEND", "");
}
// An 8-bit BMP, n pixels wide and one row high, whose header claims 2^31 - 1 palette entries
// while two follow, and whose pixels use every index.
std::string MakeLyingBmp(int n) {
    const uint32_t row = (uint32_t(n) + 3) & ~3u;
    const uint32_t offset = 14 + 40 + 8;
    std::string out = "BM";
    Put32(out, offset + row);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, uint32_t(n));
    Put32(out, 1);
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, 0);
    Put32(out, row);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0x7fffffff);
    Put32(out, 0x7fffffff);
    Put32(out, 0x00ff0000);
    Put32(out, 0x000000ff);
    for (uint32_t i = 0; i < row; ++i) out += char(i & 255);
    return out;
}
// Picture objects of 2 x 2 pixels, each claiming 50000 x 50000 dots: at the view's zoom each is
// 8000 pixels on a side (a raster of 256 MB, within the limits of a picture), to be shown as far
// as it is visible.
std::string MakeHugeObjects(int n) {
    std::string payload(1, char(3));
    for (uint32_t v : {2u, 2u, 0u, 0u, 0u, 0u}) Put16(payload, v);
    payload += ZlibCompress(std::string(12, char(200)));
    return Repeat("@@image:50000&50000" + EncodeSevenBit(payload) + "&", n);
}
std::string MakeZlibZeros(int n) {
    return ZlibCompress(std::string(size_t(std::max(n, 0)), '\0'));
}
// QTF text after a zlib stream of zeros, as a topic block of text then nothing.
std::string MakeZlibZerosAfterText(int n) {
    return ZlibCompress("[* Title&]" + std::string(size_t(std::max(n, 0)), '\0'));
}

} // namespace

void RunQtfInView(std::string_view qtf) {
    RunQtfAtWidth(qtf, kViewWidth);
}

bool IsQtfInput(const PathologicalInput& input) {
    return input.run == RunQtfInView || input.run == RunQtfNarrow;
}

const std::vector<PathologicalInput>& GetPathologicalInputs() {
    static const std::vector<PathologicalInput> inputs = {
        {"format-blocks", "unclosed \"[\" blocks with codes and text", 20000,
         [](int n) { return Repeat("[*/ x", n); }, RunQtfInView},
        {"block-codes", "\"[\" repeated: one block whose codes never end", 50000,
         [](int n) { return Repeat("[", n); }, RunQtfInView},
        {"grid-tables", "unclosed \"{{\"", 20000, [](int n) { return Repeat("{{", n); },
         RunQtfInView},
        {"grid-tables-text", "unclosed \"{{\" with a cell text each", 20000,
         [](int n) { return Repeat("{{1 x", n); }, RunQtfInView},
        {"old-tables", "\"++\" repeated: old-form tables opened and closed", 20000,
         [](int n) { return Repeat("++", n); }, RunQtfInView},
        {"fields", "unclosed \"{:\" fields", 20000, [](int n) { return Repeat("{:", n); },
         RunQtfInView},
        {"object-headers", "\"@@\" object headers without payload", 20000,
         [](int n) { return Repeat("@@image:100&100", n); }, RunQtfInView},
        {"style-definitions", "style definitions, each with its own number and id", 20000,
         MakeStyleDefinitions, RunQtfInView},
        {"styles-and-paragraphs", "a style defined, then used by name, per paragraph", 20000,
         MakeStylesAndParagraphs, RunQtfInView},
        {"escapes", "escaped brackets", 50000, [](int n) { return Repeat("`[", n); }, RunQtfInView},
        {"wide-table", "a table of one row and that many columns", 10000, MakeWideTable,
         RunQtfInView},
        {"long-table", "a table of one column and that many rows", 10000, MakeLongTable,
         RunQtfInView},
        {"row-span", "a cell spanning every row of a one-column table but one", 10000, MakeRowSpan,
         RunQtfInView},
        {"column-span", "a cell spanning every column of a one-row table but one", 10000,
         MakeColumnSpan, RunQtfInView},
        {"old-table-grid", "an old-form table of rows of 1, 2, 3, ... cells", 20000,
         MakeOldTableGrid, RunQtfInView},
        {"old-table-grids",
         "small old-form tables of 24 rows of 1, 2, ... 24 cells, one after "
         "another",
         100, [](int n) { return Repeat(MakeOldTableGrid(300), n); }, RunQtfInView},
        {"overlapping-spans", "two blocks spanning every row, one overlapping the other", 10000,
         MakeOverlappingSpans, RunQtfInView},
        {"staircase-spans", "a square table of blocks each overlapping those before it", 40000,
         MakeStaircaseSpans, RunQtfInView},
        {"cells", "empty cells of a three-column table", 100000, MakeCells, RunQtfInView},
        {"paragraphs", "one-character paragraphs", 500000, [](int n) { return Repeat("x&", n); },
         RunQtfInView},
        {"cell-paragraphs", "empty paragraphs in one table cell", 500000, MakeCellParagraphs,
         RunQtfInView},
        {"narrow-paragraph", "one paragraph of one-letter words, one per line", 1 << 19,
         [](int n) { return Repeat("a ", n); }, RunQtfNarrow},
        {"long-word", "one paragraph of one word, one letter per line", 1 << 20, MakeLongWord,
         RunQtfNarrow},
        {"huge-objects", "picture objects of 2 x 2 pixels claiming 50000 x 50000 dots", 2000,
         MakeHugeObjects, RunQtfInView},
        {"image-header", "an \"image\" payload claiming 65535 x 65535 pixels", 1 << 16,
         MakeHugeImageHeader, RunImagePayload},
        {"png-header", "a PNG file claiming 65535 x 65535 pixels", 1 << 16, MakeHugePngHeader,
         RunImageFile},
        {"bmp-palette", "a BMP claiming 2^31 palette entries, with two", 1 << 16, MakeLyingBmp,
         RunImageFile},
        {"zlib-zeros", "a topic block of zeros", 1 << 24, MakeZlibZeros, RunTopicBlock},
        {"zlib-text-zeros", "a topic block of a title, then zeros", 1 << 24, MakeZlibZerosAfterText,
         RunTopicBlock},
    };
    return inputs;
}
