// Internal to draw/: conversions between Image and QImage.
#pragma once

#include "draw/Image.h"

#include <QImage>

namespace draw_internal {

// A QImage viewing the image's pixels (straight RGBA, no copy); valid while `image` lives.
QImage WrapImage(const Image& image);
// The same for drawing: an opaque image is shown to Qt as one without alpha, which it copies
// instead of blending (the same pixels, faster).
QImage WrapImageToDraw(const Image& image);
// An Image of the QImage's pixels (any format; converted to straight RGBA).
Image FromQImage(const QImage& image);

} // namespace draw_internal
