// Pictures wider than the view: drawn whole, scaled to the view's width with their aspect kept,
// rendered from the source picture (at twice the resolution on a desktop at scale 2), with the
// layout, carets and hit tests at the scaled size; printing's layout keeps their own size; a
// click on one opens it at its own size in a window of its own.
//
// Built twice: PICTURE_FIT_SCALE=2 runs the program as on a desktop at scale 2.
#include "viewer/PictureWindow.h"
#include "viewer/RichTextView.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/RichObjectTypes.h"
#include "toolkit/Toolkit.h"
#include "tools/PayloadEncoding.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#ifndef PICTURE_FIT_SCALE
#define PICTURE_FIT_SCALE 1
#endif

namespace {

constexpr int kScale = PICTURE_FIT_SCALE;
constexpr int kWaitMs = 20000;

// Before the application exists: the desktop's scale.
const bool scale_set = [] {
    if (kScale != 1) qputenv("QT_SCALE_FACTOR", QByteArray::number(kScale));
    return true;
}();

using PixelFn = std::function<QRgb(int x, int y, int w, int h)>;

QImage Source(int w, int h, const PixelFn& fn) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) image.setPixel(x, y, fn(x, y, w, h));
    return image;
}

Image ToImage(const QImage& q) {
    std::vector<RGBA> pixels;
    for (int y = 0; y < q.height(); y++)
        for (int x = 0; x < q.width(); x++) {
            const QRgb p = q.pixel(x, y);
            pixels.push_back(RGBA{uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)), 255});
        }
    return Image(Size{q.width(), q.height()}, std::move(pixels));
}

// The share of pixels of `got` (at `origin`) whose channels differ from `want`'s by more than
// `tolerance`.
double Mismatch(const QImage& got, QPoint origin, const QImage& want, int tolerance) {
    int bad = 0;
    for (int y = 0; y < want.height(); y++)
        for (int x = 0; x < want.width(); x++) {
            const QRgb a = got.pixel(origin.x() + x, origin.y() + y), b = want.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            bad += d > tolerance;
        }
    return double(bad) / (double(want.width()) * want.height());
}

// A smooth picture: red across, green down.
QRgb Gradient(int x, int y, int w, int h) {
    return qRgb(x * 255 / std::max(w - 1, 1), y * 255 / std::max(h - 1, 1), 96);
}
// Columns of one pixel, black and white, with green down: all detail is lost at half size.
QRgb Stripes(int x, int y, int, int h) {
    const int v = x % 2 ? 0 : 255;
    return qRgb(v, y * 255 / std::max(h - 1, 1), v);
}

// The text width an object is fitted to: the width less the margins and a positive indent.
TEST(FitObjectsToWidth, ScalesWiderObjectsToTheTextWidth) {
    const Image pixels(Size{4, 2}, std::vector<RGBA>(8, RGBA{0, 0, 255, 255}));
    struct Case {
        int width, left, right, indent;
        Size size;
        int ydelta;
        Size fitted;
        int fitted_ydelta;
    };
    const Case cases[] = {
        {1000, 100, 100, 0, {2000, 1000}, 100, {800, 400}, 40},
        {1000, 100, 100, -50, {2000, 1000}, 100, {800, 400}, 40}, // a hanging indent
        {1000, 100, 100, 200, {2000, 1000}, -100, {600, 300}, -30},
        {1000, 0, 0, 0, {1000, 500}, 0, {1000, 500}, 0}, // fits already
        {1000, 0, 0, 0, {999, 500}, 0, {999, 500}, 0},
        {150, 100, 100, 0, {2000, 1000}, 0, {2000, 1000}, 0}, // no text width left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width * 100000 + c.indent);
        RichParagraph para;
        para.format.left_margin = c.left;
        para.format.right_margin = c.right;
        para.format.first_indent = c.indent;
        RichRun run;
        ASSERT_TRUE(
            run.object.SetPayload("image", EncodeImagePayload(pixels), c.size.cx, c.size.cy));
        run.object.ydelta = c.ydelta;
        const uint64_t serial = run.object.serial;
        para.runs.push_back(run);
        RichRun text;
        text.text = u"text";
        para.runs.push_back(text);
        FitObjectsToWidth(para, c.width);
        EXPECT_EQ(para.runs[0].object.size, c.fitted);
        EXPECT_EQ(para.runs[0].object.ydelta, c.fitted_ydelta);
        EXPECT_EQ(para.runs[0].object.serial, serial) << "renderings are keyed by size too";
        EXPECT_EQ(para.runs[1].text, u"text");
    }
}

class PictureFitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    // Opens a window `width` pixels wide, then shows a picture of 10000 x 5000 dots (1600 x
    // 800 units once the document is at 160/1000, so wider than the view), made of a source
    // of twice the layout width in pixels, then a paragraph, then a small picture of 400 x 200
    // dots (64 x 32 units).
    void Open(int width, const PixelFn& fn) {
        ASSERT_TRUE(scale_set);
        view.SetZoom(1, 1);
        window.Add(view.SizePos());
        window.Sizeable();
        window.SetRect(0, 0, width, 400);
        window.Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        L = view.LayoutWidth(); // pixels: a unit is a pixel at 1/1
        H = L / 2;              // 800 * L / 1600
        source = Source(2 * L, 2 * H, fn);
        const Image small(Size{4, 2}, std::vector<RGBA>(8, RGBA{0, 0, 255, 255}));
        view.SetQtf("@@image:10000&5000" + EncodeSevenBit(EncodeImagePayload(ToImage(source))) +
                        "&After the picture&@@image:400&200" +
                        EncodeSevenBit(EncodeImagePayload(small)),
                    160, 1000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.IsResizing(); }, kWaitMs));
    }
    QImage Grab() { return view.grab().toImage(); }
    QPoint ViewOrigin() const { return QPoint(view.GetView().left, view.GetView().top); }

    TopWindow window;
    RichTextView view;
    QImage source;
    int L = 0, H = 0;
};

TEST_F(PictureFitTest, WidePictureIsScaledToTheViewWidthFromItsSource) {
    if (kScale != 1) GTEST_SKIP() << "at scale 1 only";
    Open(300, Gradient);
    ASSERT_GT(L, 100);
    ASSERT_LT(L, 1600) << "the picture is wider than the view";
    const QImage shown = Grab();
    const QImage want = source.scaled(L, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(Mismatch(shown, ViewOrigin(), want, 12), 0.02) << "the whole picture, scaled";
    // Its last column is in view, and below it the paper: the aspect is kept.
    const QImage right = want.copy(L - 1, 0, 1, H);
    EXPECT_LT(Mismatch(shown, ViewOrigin() + QPoint(L - 1, 0), right, 12), 0.02);
    const QRgb below = shown.pixel(ViewOrigin() + QPoint(L - 3, H + 2));
    EXPECT_EQ(qRed(below) + qGreen(below) + qBlue(below), 3 * 255) << "paper under the picture";

    // Carets and hit tests at the scaled size.
    EXPECT_EQ(view.GetPositionCaret(1).left, L) << "after the picture";
    const int after_top = view.GetPositionCaret(2).top;
    EXPECT_GE(after_top, H);
    EXPECT_LT(after_top, H + 40);
    EXPECT_LE(view.GetPointPosition(Point{L - 2, H / 2}), 1);
    const Rect text = view.GetPositionRect(4);
    EXPECT_EQ(
        view.GetPointPosition(Point{(text.left + text.right) / 2, (text.top + text.bottom) / 2}),
        4);

    // Printing lays the document out as given: the picture keeps its 800 units of height.
    const RichText& doc = view.GetDocument();
    EXPECT_GE(GetCaret(doc, 2, Rect{0, 0, L, INT_MAX}).top, 800);
    EXPECT_GE(GetCaret(doc, 2, Rect{0, 0, L, 6000}).top, 800);
    EXPECT_EQ(GetCaret(doc, 1, Rect{0, 0, L, 6000}).left, 1600);
    // And the view still agrees with itself after that.
    EXPECT_EQ(view.GetPositionCaret(2).top, after_top);
}

TEST_F(PictureFitTest, AtScaleTwoThePictureIsDrawnAtTwiceTheResolution) {
    if (kScale != 2) GTEST_SKIP() << "on a desktop at scale 2 only";
    Open(300, Stripes);
    ASSERT_EQ(view.devicePixelRatio(), 2);
    const QImage shown = Grab();
    ASSERT_EQ(shown.width(), 2 * view.width());
    // The device pixels of the picture are its source's, one for one.
    const QImage want =
        source.scaled(2 * L, 2 * H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(Mismatch(shown, 2 * ViewOrigin(), want, 24), 0.05);
}

TEST_F(PictureFitTest, ClickOnAScaledPictureShowsItAtItsOwnSize) {
    if (kScale != 1) GTEST_SKIP() << "at scale 1 only";
    Open(300, Gradient);
    // The small picture is shown at its size: a click on it opens nothing.
    const Rect small = view.GetPositionRect(view.GetDocument().GetLength() - 1);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier,
                      QPoint(small.left + 4, small.bottom - 4) + ViewOrigin());
    EXPECT_EQ(view.GetPictureWindow(), nullptr);

    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(L / 2, H / 2) + ViewOrigin());
    PictureWindow* shown = view.GetPictureWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->IsOpen());
    EXPECT_EQ(shown->parentWidget(), &window) << "owned by the view's window";
    EXPECT_EQ(shown->GetImage().GetSize(), (Size{2 * L, 2 * H}));
    const QImage canvas = shown->GetScrollArea().widget()->grab().toImage();
    EXPECT_LT(Mismatch(canvas, QPoint(0, 0), source, 2), 0.001) << "its own pixels";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    QTest::keyClick(shown->GetScrollArea().viewport(), Qt::Key_Escape);
    EXPECT_FALSE(shown->IsOpen()) << "Esc closes it";
}

} // namespace
