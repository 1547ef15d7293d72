// Image values and rescaling.

#include "draw/ImageInternal.h"
#include "draw/QtImage.h"

#include <algorithm>
#include <cstring>

// Puts checked pixels into a shared block and carries them to and from Qt for scaling and
// painting. The constructor leaves the image empty when a side is not positive or the pixel count
// is not cx * cy. The two wrappers lend the pixels to Qt without a copy, while FromQImage copies
// rows back into a new image; Rescale runs through both.
Image::Image(Size size, std::vector<RGBA> pixels, Point hot_spot, Size dots) {
    if (size.cx <= 0 || size.cy <= 0 || pixels.size() != size_t(size.cx) * size_t(size.cy)) return;
    auto data = std::make_shared<Data>();
    data->size = size;
    data->hot_spot = hot_spot;
    data->dots = dots;
    data->pixels = std::move(pixels);
    data_ = std::move(data);
}

bool Image::IsOpaque() const {
    if (IsEmpty()) return false;
    // Negative means not yet known; the result of the scan is kept for later calls. Relaxed order
    // is enough because threads that race here reach the same answer and the flag publishes no
    // other data.
    int8_t known = data_->opaque.load(std::memory_order_relaxed);
    if (known < 0) {
        known = std::all_of(data_->pixels.begin(), data_->pixels.end(),
                            [](const RGBA& p) { return p.a == 255; });
        data_->opaque.store(known, std::memory_order_relaxed);
    }
    return known != 0;
}

Image Rescale(const Image& image, Size size) {
    if (image.IsEmpty() || size.cx <= 0 || size.cy <= 0 ||
        int64_t(size.cx) * size.cy > draw_internal::kMaxImagePixels)
        return {};
    // The same size returns the image itself, hot spot and dots included; a scaled result comes
    // from FromQImage, which sets neither.
    if (image.GetSize() == size) return image;
    // Smooth scaling mixes neighbours, which is only right on premultiplied colours.
    QImage scaled = draw_internal::WrapImage(image)
                        .convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                        .scaled(size.cx, size.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return draw_internal::FromQImage(scaled);
}

namespace draw_internal {

Image TintImage(const Image& image, Color tint) {
    if (tint.IsNull() || image.IsEmpty()) return image;
    std::vector<RGBA> pixels(image.Pixels(), image.Pixels() + image.GetLength());
    for (RGBA& p : pixels)
        p = {uint8_t(tint.GetR()), uint8_t(tint.GetG()), uint8_t(tint.GetB()), p.a};
    return Image(image.GetSize(), std::move(pixels), image.GetHotSpot(), image.GetDots());
}

// The QImage borrows the pixels, so the image must outlive it. The stride of width * 4 relies on
// RGBA being four packed bytes in that order.
QImage WrapImage(const Image& image) {
    if (image.IsEmpty()) return {};
    return QImage(reinterpret_cast<const uchar*>(image.Pixels()), image.GetWidth(),
                  image.GetHeight(), image.GetWidth() * 4, QImage::Format_RGBA8888);
}

QImage WrapImageToDraw(const Image& image) {
    if (image.IsEmpty()) return {};
    // Qt copies an image without alpha where it would blend one with alpha, pixel by pixel.
    return QImage(reinterpret_cast<const uchar*>(image.Pixels()), image.GetWidth(),
                  image.GetHeight(), image.GetWidth() * 4,
                  image.IsOpaque() ? QImage::Format_RGBX8888 : QImage::Format_RGBA8888);
}

Image FromQImage(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    int w = rgba.width(), h = rgba.height();
    std::vector<RGBA> pixels(size_t(w) * size_t(h));
    // Rows are copied one at a time because a QImage's stride may exceed w * 4, while the vector
    // is packed.
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + size_t(y) * w, rgba.constScanLine(y), size_t(w) * 4);
    return Image({w, h}, std::move(pixels));
}

} // namespace draw_internal
