// Painting pages one after another from where the walk stopped paints what painting each page
// from the top of the document paints: numbering, selections and tables carried over pages.
#include "draw/Draw.h"
#include "richtext/layout/PageFlow.h"
#include "richtext/qtf/Qtf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr Rect kPage{0, 0, 3968, 6074};

// Paints page n into a small picture and every other page nowhere, as printing does.
class OnePageDraw : public PageDraw {
public:
    OnePageDraw(int page, ImageDraw& image) : page_(page), image_(image) {}
    Draw& InfoDraw() override { return image_; }
    Draw& Page(int n) override { return n == page_ ? static_cast<Draw&>(image_) : nil_; }

private:
    int page_;
    ImageDraw& image_;
    NilDraw nil_;
};

Image PaintPage(const RichText& text, int page, RichPaintWalk* walk) {
    // A tenth of the printed size keeps the pictures small.
    ImageDraw image(kPage.Width() / 10, kPage.Height() / 10);
    image.DrawRect(0, 0, kPage.Width(), kPage.Height(), Color(255, 255, 255));
    OnePageDraw pw(page, image);
    RichPaintContext pc;
    pc.zoom_m = 1;
    pc.zoom_d = 10;
    pc.top = {page, 0};
    pc.bottom = {page + 1, 0};
    pc.selection_start = 3000;
    pc.selection_end = 9000;
    if (walk)
        Paint(text, pw, kPage, pc, *walk);
    else
        Paint(text, pw, kPage, pc);
    image.End();
    return image.GetImage();
}

bool SamePixels(const Image& a, const Image& b) {
    if (a.GetSize() != b.GetSize()) return false;
    for (size_t i = 0; i < a.GetLength(); ++i) {
        const RGBA p = a.Pixels()[i], q = b.Pixels()[i];
        if (p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a) return false;
    }
    return true;
}

} // namespace

TEST(FlowPaintWalk, ResumedPagesAreThePagesPaintedFromTheTop) {
    std::string qtf;
    for (int i = 0; i < 120; ++i) {
        qtf += "[N1 numbered paragraph " + std::to_string(i) + "&]";
        if (i % 30 == 0) {
            qtf += "{{1:1 ";
            for (int r = 0; r < 40; ++r) qtf += (r ? "||" : "") + std::string("cell||text");
            qtf += "}}";
        }
        if (i % 17 == 0) qtf += "[ " + std::string(2000, 'w') + "&]";
    }
    const RichText text = ReadQtfDocument(qtf);
    const int last = GetHeight(text, kPage).page;
    ASSERT_GE(last, 4);
    // In order, then back to an earlier page (the walk starts again from the top), then on.
    std::vector<int> order;
    for (int p = 0; p <= last; ++p) order.push_back(p);
    order.insert(order.end(), {1, 2, last});
    RichPaintWalk walk;
    for (int p : order)
        EXPECT_TRUE(SamePixels(PaintPage(text, p, &walk), PaintPage(text, p, nullptr)))
            << "page " << p;
}

namespace {

// Paints page n as printing does, with found text; the paint's slice begins at `top`: the top
// of the page, or the top of the document (a paint that walks every row and part from the top,
// drawing what lies above the page on no page).
Image PaintFrom(const RichText& text, int page, PagePos top, RichRange selection,
                const std::vector<RichRange>& matches) {
    ImageDraw image(kPage.Width() / 10, kPage.Height() / 10);
    image.DrawRect(0, 0, kPage.Width(), kPage.Height(), Color(255, 255, 255));
    OnePageDraw pw(page, image);
    RichPaintContext pc;
    pc.zoom_m = 1;
    pc.zoom_d = 10;
    pc.top = top;
    pc.bottom = {page + 1, 0};
    pc.selection_start = selection.begin;
    pc.selection_end = selection.end;
    pc.matches = matches;
    pc.current_match = matches[matches.size() / 2];
    Paint(text, pw, kPage, pc);
    image.End();
    return image.GetImage();
}

// Cell text of a few words, some of them long enough to wrap.
std::string Words(int seed) {
    std::string out = "w" + std::to_string(seed);
    for (int k = 0; k < seed * 7 % 13; ++k) out += k % 5 == 4 ? " longerword" : " word";
    return out;
}

} // namespace

// Painting a page of a long table begins at the first row that reaches the page, and inside a
// long cell at the first part near it: the page is the page painted by walking every row and
// every part from the top. The tables span pages with a repeated header, blocks spanning rows
// over page breaks, a cell of hundreds of numbered paragraphs and nested tables, and a cell of
// many paragraphs beside a short one; the paint selects text and shows found text in them all.
TEST(FlowPaintWalk, PagesOfLongTablesAreThePagesPaintedFromTheTop) {
    std::string qtf = "[ Before the tables&]";
    qtf += "{{1:2:1h1 Head A||Head B||Head C";
    for (int r = 0; r < 300; ++r) {
        qtf += r % 23 == 7 ? "::|4 " : "||";
        qtf += Words(r);
        qtf += r % 31 == 11 ? "::|2 " : "||";
        qtf += Words(r + 1) + "||" + Words(r + 2);
    }
    qtf += "}}[ Between&]{{1 ";
    for (int i = 0; i < 400; ++i) {
        qtf += "[N1 numbered item " + std::to_string(i) + "&]";
        if (i % 80 == 40) qtf += "{{1:1 nested||table||" + Words(i) + "||end}}";
    }
    qtf += "}}{{1:1 ";
    for (int i = 0; i < 300; ++i) qtf += (i ? "&" : "") + Words(i);
    qtf += "||short";
    for (int r = 0; r < 20; ++r) qtf += "||" + Words(r) + "||" + Words(r + 3);
    qtf += "}}[ After the tables&]";
    const RichText text = ReadQtfDocument(qtf);
    const int last = GetHeight(text, kPage).page;
    ASSERT_GE(last, 20);
    std::vector<RichRange> matches;
    for (int p = 100; p < text.GetLength(); p += 337) matches.push_back({p, p + 4});
    // Inside the third table's long cell (a selection reaching into a table from before it
    // selects the table whole).
    int third = 0, tables = 0, i = 0;
    for (; i < text.GetPartCount() && !(text.IsTable(i) && ++tables == 3); ++i)
        third += text.GetPartLength(i) + 1;
    ASSERT_EQ(tables, 3);
    const int length = text.GetTable(i).GetCell(0, 0).text.GetLength();
    const RichRange selection{third + length * 2 / 5, third + length * 3 / 5};
    for (int p = 0; p <= last; ++p)
        EXPECT_TRUE(SamePixels(PaintFrom(text, p, {p, 0}, selection, matches),
                               PaintFrom(text, p, {0, 0}, selection, matches)))
            << "page " << p;
}
