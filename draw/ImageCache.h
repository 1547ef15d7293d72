// The shared image cache of renderings (objects drawn at a size), least recently used out.
// Part of the drawing surface layer (draw/Draw.h is its chief header).
#pragma once

#include "draw/Image.h"

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------------------------
// The shared image cache: renderings keyed by the maker's kind and key, least recently used out.
// An entry costs its pixel count + 20000; the limit grows with use up to 4,000,000 units.

// A rendering of more pixels than the cache keeps in all: made for one paint, it would push out
// everything else and hold a raster of the whole object, most of it out of sight. Painters draw
// such objects straight onto the surface, which draws only what is visible.
constexpr int64_t kMaxCachedRenderingPixels = 4000000;

class ImageMaker {
public:
    virtual ~ImageMaker();
    virtual std::string Key() const = 0;
    virtual Image Make() const = 0;
};

// The cached rendering of the maker, made now when it is not cached. The cache is trimmed after
// every lookup; the image returned stays valid whatever happens to the cache later.
Image MakeImage(const ImageMaker& maker);
void ClearImageCache();
// Entries held and their total cost (for tests and measurements).
size_t GetImageCacheCount();
int64_t GetImageCacheCost();
