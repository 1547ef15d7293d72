// PNG through libpng: every colour type and depth becomes 8-bit straight RGBA. Sixteen-bit
// samples are scaled to eight with rounding; no gamma correction is applied (documents show
// the stored values, as the platform decoder they were made for did). libpng reports errors by
// longjmp; everything that must be freed lives outside the setjmp frame.

#include "draw/ImageInternal.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using draw_internal::kMaxImageDimension;
using draw_internal::kMaxImagePixels;
constexpr png_alloc_size_t kMaxChunk = png_alloc_size_t(limits::kMaxPngChunkBytes);

struct Input {
    std::string_view data;
    size_t pos = 0;
};

void ReadData(png_structp png, png_bytep out, png_size_t length) {
    auto* in = static_cast<Input*>(png_get_io_ptr(png));
    if (length > in->data.size() - in->pos) png_error(png, "truncated");
    std::memcpy(out, in->data.data() + in->pos, length);
    in->pos += length;
}

size_t InputSize(png_structp png) {
    return static_cast<const Input*>(png_get_io_ptr(png))->data.size();
}

void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

struct Decoded {
    uint32_t width = 0, height = 0;
    Size dots;
    std::vector<RGBA> pixels;
    std::vector<png_bytep> rows;
};

// Returns false on any libpng error. Kept apart so that no C++ object with a destructor lives
// in the frame that longjmp leaves.
bool Run(png_structp png, png_infop info, Decoded& out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, kMaxImageDimension, kMaxImageDimension);
    png_set_chunk_malloc_max(png, kMaxChunk);
    png_read_info(png, info);
    int bit_depth = 0, color_type = 0, interlace = 0;
    png_get_IHDR(png, info, &out.width, &out.height, &bit_depth, &color_type, &interlace, nullptr,
                 nullptr);
    if (out.width == 0 || out.height == 0 || int64_t(out.width) * out.height > kMaxImagePixels)
        return false;
    // The rows as stored must be able to come out of the file's compressed data; a header that
    // claims more gets no memory for its pixels.
    if (!limits::CanInflateTo(int64_t(InputSize(png)),
                              int64_t(png_get_rowbytes(png, info)) * int64_t(out.height)))
        return false;
    png_uint_32 xppm = 0, yppm = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER)
        out.dots = {draw_internal::DotsFromPixelsPerMetre(int(out.width), xppm),
                    draw_internal::DotsFromPixelsPerMetre(int(out.height), yppm)};
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bit_depth == 16) png_set_scale_16(png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(out.width) * 4) return false;
    out.pixels.resize(size_t(out.width) * out.height);
    out.rows.resize(out.height);
    for (uint32_t y = 0; y < out.height; ++y)
        out.rows[y] = reinterpret_cast<png_bytep>(out.pixels.data() + size_t(y) * out.width);
    png_read_image(png, out.rows.data());
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool IsPNGData(std::string_view data) {
    return data.size() >= 8 &&
           png_sig_cmp(reinterpret_cast<png_const_bytep>(data.data()), 0, 8) == 0;
}

Image DecodePNG(std::string_view data) {
    if (!IsPNGData(data)) return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    Input input{data};
    png_set_read_fn(png, &input, ReadData);
    Decoded out;
    bool ok = Run(png, info, out);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return {};
    return Image({int(out.width), int(out.height)}, std::move(out.pixels), {}, out.dots);
}

namespace {

void WriteData(png_structp png, png_bytep bytes, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(bytes), length);
}

// As Run: false on any libpng error, with nothing to destroy in this frame.
bool Write(png_structp png, png_infop info, const Image& image, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, png_uint_32(image.GetWidth()), png_uint_32(image.GetHeight()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    Size dots = image.GetDots();
    if (dots.cx > 0 && dots.cy > 0)
        png_set_pHYs(png, info,
                     png_uint_32(std::lround(image.GetWidth() * 600.0 / (dots.cx * 0.0254))),
                     png_uint_32(std::lround(image.GetHeight() * 600.0 / (dots.cy * 0.0254))),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::string EncodePNG(const Image& image) {
    if (image.IsEmpty()) return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(size_t(image.GetHeight()));
    for (int y = 0; y < image.GetHeight(); ++y)
        rows[y] = const_cast<png_bytep>(reinterpret_cast<png_const_bytep>(image.Row(y)));
    std::string out;
    png_set_write_fn(png, &out, WriteData, nullptr);
    bool ok = info && Write(png, info, image, rows.data());
    png_destroy_write_struct(&png, &info);
    return ok ? out : std::string();
}

struct PngBandEncoder::Impl {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string out;
    int width = 0, height = 0, written = 0;
    bool ok = false;
};

PngBandEncoder::PngBandEncoder(int width, int height) : impl_(std::make_unique<Impl>()) {
    Impl& e = *impl_;
    if (width <= 0 || height <= 0) return;
    e.width = width;
    e.height = height;
    e.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!e.png) return;
    e.info = png_create_info_struct(e.png);
    if (!e.info) return;
    png_set_write_fn(e.png, &e.out, WriteData, nullptr);
    if (setjmp(png_jmpbuf(e.png))) return;
    png_set_IHDR(e.png, e.info, png_uint_32(width), png_uint_32(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(e.png, e.info);
    e.ok = true;
}

PngBandEncoder::~PngBandEncoder() {
    if (impl_->png) png_destroy_write_struct(&impl_->png, &impl_->info);
}

namespace {

bool WriteRows(png_structp png, const Image& band, int rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (int y = 0; y < rows; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(band.Row(y)));
    return true;
}

bool WriteEnd(png_structp png) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool PngBandEncoder::Add(const Image& band, int rows) {
    Impl& e = *impl_;
    rows = std::min({rows, band.GetHeight(), e.height - e.written});
    if (!e.ok || rows < 0 || (rows > 0 && band.GetWidth() != e.width)) return e.ok = false;
    e.ok = WriteRows(e.png, band, rows);
    e.written += rows;
    return e.ok;
}

std::string PngBandEncoder::Finish() {
    Impl& e = *impl_;
    if (!e.ok || e.written != e.height || !WriteEnd(e.png)) return {};
    e.ok = false;
    return std::move(e.out);
}
