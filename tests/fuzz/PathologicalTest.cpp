// Pathological inputs under a memory ceiling, and the deepest nesting the reader accepts laid
// out, painted and queried on a thread with a small stack.
//
// The ceiling counts what the program holds through operator new (AllocationCounter.cpp is
// linked into this test program only): the most held at once while an input is read and shown
// may not pass 32 MiB plus 64 bytes per byte of input. An allocation sized from a header's claim
// (a picture of four billion pixels) or a cost per unit that grows with the number of units
// breaks it at once.

#include "fuzz/Pathological.h"
#include "fuzz/AllocationCounter.h"
#include "fuzz/FuzzTargets.h"

#include "draw/Draw.h"
#include "draw/Limits.h"
#include "richtext/layout/PageFlow.h"
#include "richtext/model/RichObjectTypes.h"
#include "richtext/model/RichText.h"
#include "richtext/qtf/Qtf.h"
#include "tests/SmallStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <ostream>
#include <string>

namespace {

// What rendering needs whatever the input (fonts, a picture to paint into, caches).
constexpr int64_t kFixedAllowance = int64_t(32) << 20;
// Bytes held per byte of input at most: a paragraph or a cell costs a few dozen bytes stored and
// as much again once laid out, and each takes at least one byte of input.
constexpr int64_t kBytesPerInputByte = 64;

const PathologicalInput& Input(std::string_view name) {
    for (const PathologicalInput& input : GetPathologicalInputs())
        if (input.name == name) return input;
    ADD_FAILURE() << "no input " << name;
    return GetPathologicalInputs().front();
}

class Pathological : public testing::TestWithParam<PathologicalInput> {};

} // namespace

void PrintTo(const PathologicalInput& input, std::ostream* out) {
    *out << input.name;
}

namespace {

// The sanitizer build runs each input at a quarter of its size: the ceiling is per byte, and the
// instrumented engine is many times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kCountDivisor = 4;
#else
constexpr int kCountDivisor = 1;
#endif

TEST_P(Pathological, RunsInBoundedMemory) {
    const PathologicalInput& input = GetParam();
    const std::string text = input.make(std::max(input.base_count / kCountDivisor, 1));
    // A small input first fills what stays for the program's life (font metrics, Qt's caches).
    input.run(input.make(2));
    allocation_counter::ResetPeak();
    const int64_t before = allocation_counter::Current();
    input.run(text);
    const int64_t peak = allocation_counter::Peak() - before;
    EXPECT_LE(peak, kFixedAllowance + kBytesPerInputByte * int64_t(text.size()))
        << input.name << ": " << input.description << ", " << text.size() << " bytes of input";
    // Nothing is kept once the document is gone, but the packing buffer (at most 1 MiB) and
    // the caches of a few pictures.
    EXPECT_LE(allocation_counter::Current() - before, int64_t(2) << 20) << input.name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, Pathological, testing::ValuesIn(GetPathologicalInputs()),
                         [](const testing::TestParamInfo<PathologicalInput>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// What the reader makes of the inputs: limits are reader errors, large but sound inputs are read
// whole, and claims the bytes do not back give nothing.
TEST(PathologicalReading, LimitsAndClaims) {
    auto plain = [](std::string_view name) {
        const PathologicalInput& input = Input(name);
        return ReadQtfDocument(input.make(input.base_count)).GetPlainText();
    };
    auto error = [](std::string_view name) {
        const PathologicalInput& input = Input(name);
        std::optional<QtfError> error;
        ReadQtfDocument(input.make(input.base_count), error);
        return error ? error->message : std::string("<none>");
    };
    for (const char* name : {"format-blocks", "grid-tables-text"})
        EXPECT_EQ(error(name), "Too deeply nested") << name;
    EXPECT_EQ(error("block-codes"), "Unexpected end of text");
    // "{" is no table format code.
    EXPECT_EQ(error("grid-tables"), "Invalid cell format");
    EXPECT_EQ(plain("escapes"), std::u16string(size_t(Input("escapes").base_count), u'['));

    const RichText wide = ReadQtfDocument(Input("wide-table").make(10000));
    ASSERT_EQ(wide.GetPartCount(), 1);
    ASSERT_TRUE(wide.IsTable(0));
    EXPECT_EQ(wide.GetTable(0).GetColumnCount(), 10000);
    const RichText tall = ReadQtfDocument(Input("long-table").make(10000));
    ASSERT_TRUE(tall.IsTable(0));
    EXPECT_GE(tall.GetTable(0).GetRowCount(), 10000);
    // Rows no cell ends in and columns no cell starts in merge away: two cells remain.
    const RichText rows = ReadQtfDocument(Input("row-span").make(10000));
    ASSERT_TRUE(rows.IsTable(0));
    EXPECT_EQ(rows.GetTable(0).GetRowCount(), 2);
    EXPECT_EQ(rows.GetTable(0).GetColumnCount(), 1);
    const RichText columns = ReadQtfDocument(Input("column-span").make(10000));
    ASSERT_TRUE(columns.IsTable(0));
    EXPECT_EQ(columns.GetTable(0).GetRowCount(), 1);
    EXPECT_EQ(columns.GetTable(0).GetColumnCount(), 2);
    EXPECT_EQ(rows.GetPlainText(), u"x\r\ny");
    EXPECT_EQ(columns.GetPlainText(), u"x\r\ny");
    // An old-form table whose grid would outgrow the text is refused; a smaller one is read.
    EXPECT_EQ(error("old-table-grid"), "Table too large");
    const RichText grid = ReadQtfDocument(Input("old-table-grid").make(300));
    ASSERT_TRUE(grid.IsTable(0));
    EXPECT_EQ(grid.GetTable(0).GetRowCount(), 24);
    // The allowance is the whole text's: a few such tables are read, a hundred in a row are
    // refused once their grids together outgrow it, those before kept.
    EXPECT_EQ(error("old-table-grids"), "Table too large");
    const RichText few = ReadQtfDocument(Input("old-table-grids").make(3));
    ASSERT_EQ(few.GetPartCount(), 4); // three tables, then the last paragraph
    EXPECT_EQ(few.GetTable(2).GetRowCount(), 24);
    const RichText many = ReadQtfDocument(Input("old-table-grids").make(100));
    EXPECT_GT(many.GetTableCount(), 3);
    EXPECT_LT(many.GetTableCount(), 100);
    // Overlapping blocks: a small table is merged a row at a time, a large one in one pass; here
    // both leave the same two rows.
    for (int n : {100, 10000}) {
        const RichText overlapping = ReadQtfDocument(Input("overlapping-spans").make(n));
        ASSERT_TRUE(overlapping.IsTable(0)) << n;
        EXPECT_EQ(overlapping.GetTable(0).GetRowCount(), 2) << n;
        EXPECT_EQ(overlapping.GetTable(0).GetColumnCount(), 2) << n;
        EXPECT_EQ(overlapping.GetPlainText(), u"x\r\ny\r\nz") << n;
    }
    // The last "&" ends a paragraph and leaves an empty one after it.
    EXPECT_EQ(ReadQtfDocument(Input("paragraphs").make(1000)).GetPartCount(), 1001);

    EXPECT_TRUE(DecodeImagePayload(Input("image-header").make(4096)).IsEmpty());
    EXPECT_TRUE(DecodeImage(Input("png-header").make(4096)).IsEmpty());
    EXPECT_TRUE(DecodeImage(Input("bmp-palette").make(4096)).IsEmpty());
}

// ---- the deepest nesting on a small stack ------------------------------------------------------

// Tables nested as deep as the reader accepts, each cell holding a word and the next table, with
// every format block open that the reader accepts around the innermost word.
std::string DeepestQtf() {
    std::string qtf;
    for (int i = 0; i < limits::kMaxTableDepth; ++i) qtf += "{{1 t" + std::to_string(i) + " ";
    for (int i = 0; i < limits::kMaxFormatDepth - 1; ++i) qtf += "[* ";
    qtf += "core";
    for (int i = 0; i < limits::kMaxFormatDepth - 1; ++i) qtf += "]";
    for (int i = 0; i < limits::kMaxTableDepth; ++i) qtf += "}}";
    return qtf + "&end";
}

TEST(PathologicalNesting, DeepestNestingReadsLaysOutPaintsAndAnswersOnASmallStack) {
    const std::string qtf = DeepestQtf();
    struct Result {
        std::u16string text;
        int tables = 0;
        PagePos end;
        size_t painted = 0;
        int core = -1, hit = -1;
        std::u16string copied;
        std::optional<QtfError> error;
    } r;
    OnSmallStack([&] {
        RichText doc = ReadQtfDocument(qtf, r.error);
        r.text = doc.GetPlainText();
        r.tables = doc.GetTableCount();
        // Each level takes its margins from the width: 30000 dots leave the innermost cell room.
        const Rect page{0, 0, 30000, INT_MAX};
        r.end = GetHeight(doc, page);
        // The view's paths: a screen painted at its zoom, a caret, a click, a copy. The screen
        // is recorded: Qt paints on the thread that owns the window only.
        DrawingDraw image(800, 600);
        RichPaintContext pc;
        pc.zoom_m = 160;
        pc.zoom_d = 1000;
        pc.top = {0, 0};
        pc.bottom = {0, 3750};
        pc.selection_start = 0;
        pc.selection_end = doc.GetLength();
        SimplePageDraw pw(image);
        Paint(doc, pw, page, pc);
        r.painted = image.GetResult().data.size();
        // Each line break of the plain text stands for one position (a paragraph or cell end).
        const size_t at = r.text.find(u"core");
        r.core = int(at);
        for (size_t k = r.text.find(u"\r\n"); k < at; k = r.text.find(u"\r\n", k + 2)) --r.core;
        const RichCaret caret = GetCaret(doc, r.core, page);
        r.hit = GetPosition(doc, caret.left + 1,
                            PagePos{caret.page, (caret.top + caret.bottom) / 2}, page);
        r.copied = doc.Copy(r.core, 4).GetPlainText();
        doc.ApplyZoom(160, 1000);
        GetHeight(doc, page);
    });
    EXPECT_EQ(r.error, std::nullopt);
    EXPECT_EQ(r.tables, limits::kMaxTableDepth);
    EXPECT_GT(r.end.y, 0);
    EXPECT_GT(r.painted, 0u);
    EXPECT_GT(r.core, 0);
    EXPECT_EQ(r.hit, r.core);
    EXPECT_EQ(r.copied, u"core");
}

// A libFuzzer program runs a million inputs in one process, so what an input leaves behind in
// global state has to stay bounded however many distinct inputs come, and an input run again
// has to find all of it (libFuzzer takes memory held after a repeated run for state that keeps
// growing, and after a thousand such runs stops checking for leaks). Each input here draws its
// text at a font size of its own, which the metrics cache and the painter's raw fonts keep.
TEST(FuzzInputState, DrawingInputsLeaveBoundedState) {
    const FuzzTarget* drawing = FindFuzzTarget("drawing");
    ASSERT_NE(drawing, nullptr);
    auto input = [](int i) {
        DrawingDraw d(1000, 800);
        d.DrawText(10, 10, u"Hello", Font(Font::SANSSERIF, int16_t(20 + i)), Color(0, 0, 0));
        return d.GetResult().data;
    };
    auto run = [&](int from, int to) {
        for (int i = from; i < to; ++i) RunFuzzInput(drawing->function, input(i));
    };
    run(0, 1000);
    const size_t fonts = GetFontMetricsCount();
    const int64_t held = allocation_counter::Current();
    run(1000, 3000);
    // A font's metrics take about 3 kB and each input brings two or more new fonts: keeping
    // them all would hold 12 MB more. What is kept varies a little with the sizes.
    EXPECT_EQ(GetFontMetricsCount(), fonts);
    EXPECT_LT(allocation_counter::Current() - held, int64_t(1) << 20);

    const std::string last = input(2999);
    RunFuzzInput(drawing->function, last);
    const int64_t before = allocation_counter::Current();
    RunFuzzInput(drawing->function, last);
    EXPECT_EQ(allocation_counter::Current(), before);
}

} // namespace
