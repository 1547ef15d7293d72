// Raster images: the Image value, rescaling, the decoders of BMP and PNG data and the PNG
// encoders. Part of the drawing surface layer (draw/Draw.h is its chief header).
#pragma once

#include "draw/Geometry.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Image: a raster image with its hot spot and physical size in dots (0, 0 = not given).
// Pixels are straight (not premultiplied) RGBA, rows top to bottom. A cheap-to-copy value:
// copies share the pixels, which are never changed after creation.

struct RGBA {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const RGBA&, const RGBA&) = default;
};

class Image {
public:
    Image() = default;
    // pixels.size() must be size.cx * size.cy.
    Image(Size size, std::vector<RGBA> pixels, Point hot_spot = {}, Size dots = {});

    bool IsEmpty() const { return !data_ || data_->size.cx <= 0 || data_->size.cy <= 0; }
    Size GetSize() const { return data_ ? data_->size : Size{}; }
    int GetWidth() const { return GetSize().cx; }
    int GetHeight() const { return GetSize().cy; }
    Point GetHotSpot() const { return data_ ? data_->hot_spot : Point{}; }
    Size GetDots() const { return data_ ? data_->dots : Size{}; }
    const RGBA* Pixels() const { return data_ ? data_->pixels.data() : nullptr; }
    const RGBA* Row(int y) const { return Pixels() + size_t(y) * size_t(GetWidth()); }
    size_t GetLength() const { return data_ ? data_->pixels.size() : 0; }
    // Identity of the shared pixel buffer (0 for an empty image).
    uintptr_t GetId() const { return reinterpret_cast<uintptr_t>(data_.get()); }
    // Whether every pixel has full alpha (false for an empty image). Found once per pixel
    // buffer, on first asking.
    bool IsOpaque() const;

private:
    struct Data {
        Size size;
        Point hot_spot;
        Size dots;
        std::vector<RGBA> pixels;
        mutable std::atomic<int8_t> opaque{-1}; // -1 not known yet, else 0 or 1
    };
    std::shared_ptr<const Data> data_;
};

// The image rescaled (smoothly) to `size`; an empty image or size gives an empty image.
Image Rescale(const Image& image, Size size);

// ---------------------------------------------------------------------------------------------
// Image decoders, offered in registration order: BMP first, then PNG. A decoder answers whether
// it recognises the data; decoding failure gives an empty image. The physical size in dots
// comes from the file's resolution in pixels per metre: pixels * 600 / (ppm * 0.0254), rounded
// half up; 0, 0 when the file gives none.

struct ImageDecoder {
    const char* name;
    bool (*recognises)(std::string_view data);
    Image (*decode)(std::string_view data);
};
const std::vector<ImageDecoder>& GetImageDecoders();
Image DecodePNG(std::string_view data);
Image DecodeBMP(std::string_view data);
bool IsPNGData(std::string_view data);
bool IsBMPData(std::string_view data);
// Tries every decoder in order; empty image when none recognises the data or decoding fails.
Image DecodeImage(std::string_view data);
// PNG file bytes of the image (for tests and tools).
std::string EncodePNG(const Image& image);

// A PNG file of width x height pixels written band after band, each band's rows compressed as
// they come, so that a tall picture is never held whole.
class PngBandEncoder {
public:
    PngBandEncoder(int width, int height);
    ~PngBandEncoder();
    PngBandEncoder(const PngBandEncoder&) = delete;
    PngBandEncoder& operator=(const PngBandEncoder&) = delete;

    // Appends the first `rows` rows of the band (as wide as the file; fewer when the file needs
    // fewer); false once anything failed.
    bool Add(const Image& band, int rows);
    // The file bytes once every row is in; empty when rows are missing or writing failed.
    std::string Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
