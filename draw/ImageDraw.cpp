// ImageDraw: a PainterDraw over a premultiplied QImage that starts fully transparent.

#include "draw/FontInternal.h"
#include "draw/ImageInternal.h"
#include "draw/PainterDraw.h"
#include "draw/QtImage.h"
#include "draw/Surfaces.h"

// A surface beyond the image limits stays empty and draws nothing, like an undecodable image.
struct ImageDraw::Impl {
    QImage image;
    // Declared after the image it paints on and before the surface that refers to it, so that
    // members are destroyed users first.
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<PainterDraw> draw;
    NilDraw nil;
    // The inner surface is missing when the constructor returned early; the calls then go to the
    // nil surface and the methods below need no test of their own.
    Draw& Surface() { return draw ? static_cast<Draw&>(*draw) : nil; }
};

ImageDraw::ImageDraw(int cx, int cy) : impl_(std::make_unique<Impl>()) {
    if (cx <= 0 || cy <= 0 || int64_t(cx) * cy > draw_internal::kMaxImagePixels) return;
    draw_internal::EnsureGuiApplication();
    impl_->image = QImage(cx, cy, QImage::Format_ARGB32_Premultiplied);
    if (impl_->image.isNull()) return;
    // QImage leaves new pixels uninitialised, so the transparent start has to be written.
    impl_->image.fill(Qt::transparent);
    impl_->painter = std::make_unique<QPainter>(&impl_->image);
    impl_->draw = std::make_unique<PainterDraw>(*impl_->painter, 96);
}

ImageDraw::~ImageDraw() {
    // The surface goes first because its destructor ends open Clipoff and Offset levels by
    // restoring the painter, which must still be active.
    impl_->draw.reset();
    if (impl_->painter) impl_->painter->end();
}

Image ImageDraw::GetImage() const {
    // A copy converted from premultiplied to straight alpha, so later drawing does not change it;
    // without a surface the result is empty.
    return draw_internal::FromQImage(impl_->image);
}

void ImageDraw::DrawRect(int x, int y, int cx, int cy, Color color) {
    impl_->Surface().DrawRect(x, y, cx, cy, color);
}
void ImageDraw::DrawEllipse(int x, int y, int cx, int cy, Color color) {
    impl_->Surface().DrawEllipse(x, y, cx, cy, color);
}
void ImageDraw::DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                         const int* dx) {
    impl_->Surface().DrawText(x, y, text, n, font, ink, dx);
}
void ImageDraw::DrawGlyphs(int x, int y, const GlyphRun& run, Color ink) {
    impl_->Surface().DrawGlyphs(x, y, run, ink);
}
void ImageDraw::DrawImage(int x, int y, const Image& image, Color tint) {
    impl_->Surface().DrawImage(x, y, image, tint);
}
void ImageDraw::DrawImage(int x, int y, int cx, int cy, const Image& image) {
    impl_->Surface().DrawImage(x, y, cx, cy, image);
}
void ImageDraw::DrawDrawing(int x, int y, int cx, int cy, const Drawing& drawing) {
    PlayDrawing(*this, Rect::FromSize(x, y, cx, cy), drawing);
}
void ImageDraw::Clipoff(int x, int y, int cx, int cy) {
    impl_->Surface().Clipoff(x, y, cx, cy);
}
void ImageDraw::Offset(int x, int y) {
    impl_->Surface().Offset(x, y);
}
void ImageDraw::End() {
    impl_->Surface().End();
}
bool ImageDraw::IsPainting(int x, int y, int cx, int cy) const {
    return impl_->Surface().IsPainting(x, y, cx, cy);
}
