// Internal to draw/: the limits every producer of images shares, and small image helpers.
#pragma once

#include "draw/Color.h"
#include "draw/Image.h"
#include "draw/Limits.h"

namespace draw_internal {

// Pictures beyond this many pixels are refused before anything is allocated.
constexpr int64_t kMaxImagePixels = limits::kMaxImagePixels;
// Wider or taller than any real picture; decoders refuse such headers.
constexpr int kMaxImageDimension = limits::kMaxImageDimension;

// Dots (600 per inch) of `pixels` at `ppm` pixels per metre: pixels * 600 / (ppm * 0.0254),
// rounded half up; 0 when pixels or ppm is not positive or the result is absurd.
int DotsFromPixelsPerMetre(int pixels, int64_t ppm);

// The image with every pixel's colour replaced by `tint`, alpha kept; the image itself when
// the tint is null.
Image TintImage(const Image& image, Color tint);

} // namespace draw_internal
