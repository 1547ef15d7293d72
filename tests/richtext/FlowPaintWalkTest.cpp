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
