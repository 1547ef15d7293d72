// Windows BMP: core (OS/2 1.x), OS/2 2.x and Windows headers of 40 to 124 bytes; 1, 2, 4 and 8
// bits through a palette, 16 and 32 bits with default or explicit bit fields (alpha only when a
// mask gives it), 24 bits; RLE8 and RLE4; bottom-up and top-down rows. JPEG, PNG, Huffman and
// RLE24 payloads are refused. Every read is checked against the input's end, and the
// dimensions are checked before any pixel memory is taken. Pixels an RLE stream skips or never
// reaches stay transparent.

#include "draw/ImageInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using draw_internal::DotsFromPixelsPerMetre;
constexpr int kMaxDimension = draw_internal::kMaxImageDimension;

enum Compression : uint32_t { RGB = 0, RLE8 = 1, RLE4 = 2, BITFIELDS = 3, ALPHABITFIELDS = 6 };

// Reads little-endian values at absolute offsets from the start of the data. A byte past the end
// reads as 0, so a header field can be fetched before its presence is known; At() has no such
// check and relies on an earlier Has().
class Bytes {
public:
    explicit Bytes(std::string_view d) : d_(d) {}
    bool Has(uint64_t offset, uint64_t length) const {
        // Comparing the offset first keeps the subtraction from wrapping, and offset + length,
        // which could overflow, is never formed.
        return offset <= d_.size() && length <= d_.size() - offset;
    }
    uint8_t U8(size_t o) const { return Has(o, 1) ? uint8_t(d_[o]) : 0; }
    uint16_t U16(size_t o) const { return uint16_t(U8(o) | U8(o + 1) << 8); }
    uint32_t U32(size_t o) const { return uint32_t(U16(o)) | uint32_t(U16(o + 2)) << 16; }
    int32_t S32(size_t o) const { return int32_t(U32(o)); }
    size_t Size() const { return d_.size(); }
    const uint8_t* At(size_t o) const { return reinterpret_cast<const uint8_t*>(d_.data()) + o; }

private:
    std::string_view d_;
};

// A channel given by a bit mask, widened or narrowed to 8 bits with rounding.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit Channel(uint32_t m = 0) : mask(m) {
        // A zero mask has no set bit to end the search below; shift and max stay 0 and Get()
        // answers 0.
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        // For the mask 0x7C00 the shift is 10 and max is 31, the largest value the channel can
        // hold.
        max = m >> shift;
    }
    // A run of ones plus one shares no bit with it: 31 & 32 is 0. A mask with a gap, such as 5,
    // gives 5 & 6 = 4 and is refused by ReadHeader.
    bool Contiguous() const { return !mask || (max & (max + 1)) == 0; }
    uint8_t Get(uint32_t pixel) const {
        if (!max) return 0;
        // 64 bits, because a wide mask times 255 does not fit in 32. For a 5-bit channel, 16
        // becomes (16 * 255 + 15) / 31 = 132.
        uint64_t v = (pixel & mask) >> shift;
        return uint8_t((v * 255 + max / 2) / max);
    }
};

// What ReadHeader learns from the file. The palette is filled only for depths up to 8 bits, the
// channels only for 16 and 32. After a failed read the contents are partial and must not be used.
struct Header {
    int width = 0;
    int height = 0; // positive
    bool top_down = false;
    int bits = 0;
    uint32_t compression = RGB;
    Channel r, g, b, a;
    bool has_alpha = false;
    std::vector<RGBA> palette;
    size_t pixel_offset = 0;
    Size dots;
};

bool ReadHeader(const Bytes& in, Header& h) {
    if (!in.Has(0, 18) || in.U8(0) != 'B' || in.U8(1) != 'M') return false;
    h.pixel_offset = in.U32(10);
    uint32_t size = in.U32(14);
    bool core = size == 12;
    bool windows = size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
    bool os2 = size >= 16 && size <= 64 && size % 4 == 0 && !windows;
    if (!(core || windows || os2) || !in.Has(14, size)) return false;
    int64_t width, height;
    int planes;
    if (core) {
        width = in.U16(18);
        // The height is signed here too, so a negative one marks top-down rows as in the longer
        // headers.
        height = int16_t(in.U16(20));
        planes = in.U16(22);
        h.bits = in.U16(24);
    } else {
        width = in.S32(18);
        height = in.S32(22);
        planes = in.U16(26);
        h.bits = in.U16(28);
        // Short OS/2 headers may end before this field or the resolution, so each is read only if
        // the header's size covers it; otherwise the defaults of Header remain.
        if (size >= 20) h.compression = in.U32(30);
        // The dimensions are not validated yet, hence the clamping before they are narrowed to
        // int.
        if (size >= 32)
            h.dots = {
                DotsFromPixelsPerMetre(int(std::min<int64_t>(width, kMaxDimension)), in.S32(38)),
                DotsFromPixelsPerMetre(int(std::min<int64_t>(std::abs(height), kMaxDimension)),
                                       in.S32(42))};
        // A resolution known for one axis only counts as none.
        if (h.dots.cx == 0 || h.dots.cy == 0) h.dots = {};
    }
    if (planes != 1 || width <= 0 || height == 0 || height == INT32_MIN) return false;
    h.top_down = height < 0;
    height = std::abs(height);
    // Each side is limited before the product is formed, and the product is 64-bit.
    if (width > kMaxDimension || height > kMaxDimension ||
        width * height > draw_internal::kMaxImagePixels)
        return false;
    h.width = int(width);
    h.height = int(height);
    // OS/2 2.x uses 3 and 4 for Huffman and RLE24, which we do not read.
    if (os2 && h.compression != RGB && h.compression != RLE8 && h.compression != RLE4) return false;

    switch (h.compression) {
    case RGB:
        if (h.bits != 1 && h.bits != 2 && h.bits != 4 && h.bits != 8 && h.bits != 16 &&
            h.bits != 24 && h.bits != 32)
            return false;
        break;
    case RLE8:
        // ReadRle fills rows from the bottom only, so a top-down run-length file is refused here.
        if (h.bits != 8 || h.top_down) return false;
        break;
    case RLE4:
        if (h.bits != 4 || h.top_down) return false;
        break;
    case BITFIELDS:
    case ALPHABITFIELDS:
        if (h.bits != 16 && h.bits != 32) return false;
        break;
    default:
        return false; // JPEG, PNG and anything unknown
    }

    size_t palette_at = 14 + size;
    if (h.bits == 16 || h.bits == 32) {
        // Without explicit masks, 16 bits mean 5 bits per channel and 32 bits mean 8; the
        // remaining high bits are ignored and the pixel is opaque.
        uint32_t rm = h.bits == 16 ? 0x7C00 : 0xFF0000, gm = h.bits == 16 ? 0x3E0 : 0xFF00,
                 bm = h.bits == 16 ? 0x1F : 0xFF, am = 0;
        if (h.compression == BITFIELDS || h.compression == ALPHABITFIELDS) {
            size_t masks = 14 + 40; // inside a larger header, or just after a 40-byte one
            int count = h.compression == ALPHABITFIELDS ? 4 : 3;
            if (size == 40) palette_at += 4 * count;
            if (!in.Has(masks, 4 * count)) return false;
            rm = in.U32(masks), gm = in.U32(masks + 4), bm = in.U32(masks + 8);
            // A 52-byte header ends after three masks. From 56 bytes on the fourth lies inside the
            // header, whose full length was checked above.
            if (count == 4 || size >= 56) am = in.U32(masks + 12);
        }
        h.r = Channel(rm), h.g = Channel(gm), h.b = Channel(bm), h.a = Channel(am);
        h.has_alpha = am != 0;
        if (!h.r.Contiguous() || !h.g.Contiguous() || !h.b.Contiguous() || !h.a.Contiguous())
            return false;
    }
    if (h.bits <= 8) {
        uint32_t used = core ? 0 : size >= 36 ? in.U32(46) : 0;
        // A count of 0 stands for the full table, 16 colours at 4 bits.
        uint32_t entries = used ? used : 1u << h.bits;
        int entry_size = core ? 3 : 4;
        if (!in.Has(palette_at, uint64_t(std::min<uint32_t>(entries, 256)) * entry_size))
            return false;
        // A count larger than the depth can index is accepted only if the file really holds that
        // many entries; at most 256 are kept.
        if (used > (1u << h.bits) && !in.Has(palette_at, uint64_t(used) * entry_size)) return false;
        entries = std::min<uint32_t>(entries, 256);
        h.palette.resize(entries);
        for (uint32_t i = 0; i < entries; ++i) {
            size_t o = palette_at + size_t(i) * entry_size;
            // Entries are stored blue, green, red. The fourth byte of the longer form is ignored
            // and the colour is made opaque.
            h.palette[i] = {in.U8(o + 2), in.U8(o + 1), in.U8(o), 255};
        }
    }
    return true;
}

uint64_t RowStride(const Header& h) {
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 3 words or 12
    // bytes.
    return (uint64_t(h.width) * h.bits + 31) / 32 * 4;
}

RGBA PaletteColor(const Header& h, uint32_t index) {
    // A palette may be shorter than the depth allows; an index beyond it gives opaque black.
    return index < h.palette.size() ? h.palette[index] : RGBA{0, 0, 0, 255};
}

// Reads through raw pointers without checks: the caller must have made sure that stride * height
// bytes follow pixel_offset and that `out` holds width * height pixels.
bool ReadRows(const Bytes& in, const Header& h, std::vector<RGBA>& out) {
    uint64_t stride = RowStride(h);
    for (int row = 0; row < h.height; ++row) {
        const uint8_t* src = in.At(h.pixel_offset + stride * row);
        int y = h.top_down ? row : h.height - 1 - row;
        RGBA* dst = out.data() + size_t(y) * h.width;
        for (int x = 0; x < h.width; ++x) {
            switch (h.bits) {
            case 1:
            case 2:
            case 4:
            case 8: {
                int bit = x * h.bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8
                // and shifts byte 1 by 4; x = 3 starts at bit 12 and shifts it by 0.
                uint32_t index = (src[bit >> 3] >> (8 - h.bits - (bit & 7))) & ((1u << h.bits) - 1);
                dst[x] = PaletteColor(h, index);
                break;
            }
            case 24:
                dst[x] = {src[x * 3 + 2], src[x * 3 + 1], src[x * 3], 255};
                break;
            case 16:
            case 32: {
                uint32_t p = h.bits == 16 ? uint32_t(src[x * 2] | src[x * 2 + 1] << 8)
                                          : uint32_t(src[x * 4]) | uint32_t(src[x * 4 + 1]) << 8 |
                                                uint32_t(src[x * 4 + 2]) << 16 |
                                                uint32_t(src[x * 4 + 3]) << 24;
                dst[x] = {h.r.Get(p), h.g.Get(p), h.b.Get(p),
                          h.has_alpha ? h.a.Get(p) : uint8_t(255)};
                break;
            }
            }
        }
    }
    return true;
}

// RLE8 and RLE4, bottom-up. A stream that ends early leaves the rest transparent.
bool ReadRle(const Bytes& in, const Header& h, std::vector<RGBA>& out) {
    size_t pos = h.pixel_offset;
    // Pixel data that starts past the end fails the decode, unlike a stream that merely stops
    // early.
    if (pos >= in.Size()) return false;
    bool four = h.compression == RLE4;
    int x = 0, y = 0; // y counts rows from the bottom
    auto put = [&](uint32_t index) {
        if (x < h.width && y < h.height)
            out[size_t(h.height - 1 - y) * h.width + x] = PaletteColor(h, index);
        // x stops at the width, so the excess of an overlong run is dropped instead of spilling
        // into the next row.
        x = std::min(x + 1, h.width);
    };
    while (pos + 1 < in.Size() && y < h.height) {
        uint8_t count = in.U8(pos), value = in.U8(pos + 1);
        pos += 2;
        if (count) {
            // In RLE4 the two halves of the byte alternate: count 5 with value 0x12 gives 1, 2, 1,
            // 2, 1.
            for (int i = 0; i < count; ++i) put(four ? (i & 1 ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0, ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (pos + 1 >= in.Size()) break;
            // The move can take y past the top row; the loop condition then ends the decoding.
            x = std::min(x + in.U8(pos), h.width), y += in.U8(pos + 1);
            pos += 2;
        } else { // literal run, padded to 16 bits
            size_t bytes = four ? (value + 1) / 2 : value;
            // A literal run cut off by the end of the data is dropped whole.
            if (!in.Has(pos, bytes)) break;
            for (int i = 0; i < value; ++i) {
                uint8_t b = in.U8(pos + (four ? i / 2 : i));
                put(four ? (i & 1 ? b & 15 : b >> 4) : b);
            }
            // Five 4-bit pixels take 3 bytes, and the position moves on by 4.
            pos += (bytes + 1) & ~size_t(1);
        }
    }
    return true;
}

} // namespace

bool IsBMPData(std::string_view data) {
    // Only the signature and the minimum length ReadHeader needs are tested, so recognised data
    // can still fail to decode.
    return data.size() >= 18 && data[0] == 'B' && data[1] == 'M';
}

// Validates in order: header, then the amount of pixel data against the claimed size, and only
// then allocates and decodes. Any failure gives an empty image.
Image DecodeBMP(std::string_view data) {
    Bytes in(data);
    Header h;
    if (!ReadHeader(in, h)) return {};
    bool rle = h.compression == RLE8 || h.compression == RLE4;
    // ReadRows depends on this check. It includes the padding of the last row, so a file lacking
    // only that is refused.
    if (!rle && !in.Has(h.pixel_offset, RowStride(h) * h.height)) return {};
    // A run-length file can describe many pixels per byte, but not without bound: a header alone
    // does not get a picture's worth of memory.
    if (rle && int64_t(h.width) * h.height > limits::kMaxRlePixelsPerByte * int64_t(data.size()))
        return {};
    std::vector<RGBA> pixels(size_t(h.width) * h.height, rle ? RGBA{} : RGBA{0, 0, 0, 255});
    if (!(rle ? ReadRle(in, h, pixels) : ReadRows(in, h, pixels))) return {};
    return Image({h.width, h.height}, std::move(pixels), {}, h.dots);
}
