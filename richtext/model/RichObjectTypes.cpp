// The standard object types and the image payload format.
#include "richtext/model/RichObjectTypes.h"
#include "richtext/model/ByteStream.hh"

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// Bytes before the zlib stream: one byte of bytes per pixel plus six 16-bit fields, 1 + 6 * 2 =
// 13. The field offsets read below (1, 3, 5, 7, 9, 11) and the order of the Put16 calls in
// EncodeImagePayload depend on this layout.
constexpr size_t kImageHeaderSize = 13;

// Does no range check: the caller makes sure that at + 1 lies inside `s`. The cast through uint8_t
// matters where char is signed, since a byte 0xFF would otherwise widen to 0xFFFFFFFF and
// overwrite the upper bits.
uint32_t Get16(std::string_view s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8;
}

uint32_t Get32(std::string_view s, size_t at) {
    return Get16(s, at) | Get16(s, at + 2) << 16;
}

// Inflates a zlib stream into exactly `expected` bytes; false when the stream is damaged, ends
// early, or holds more. The output grows with what the stream really produces, so a header that
// lies about the size allocates no more than the data inflates to.
bool InflateExactly(std::string_view in, size_t expected, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(std::min<size_t>(in.size(), 0x7FFFFFFF));
    out.clear();
    constexpr size_t kChunk = 1 << 16;
    bool ok = false;
    for (;;) {
        // `have` never exceeds `expected` here, because the loop leaves once it does, so `room` is
        // at least 1. For expected = 100 the first round offers 101 bytes. If exactly 100 arrive
        // before the stream's end has been read, the next round still offers one byte, which lets
        // inflate reach Z_STREAM_END.
        size_t have = out.size();
        // One byte beyond the expected size tells a stream that holds too much.
        size_t room = std::min(kChunk, expected + 1 - have);
        out.resize(have + room);
        z.next_out = out.data() + have;
        z.avail_out = uInt(room);
        int rc = inflate(&z, Z_NO_FLUSH);
        // Cuts the buffer back to the bytes inflate really wrote, so that out.size() is the true
        // count for the checks below and for the next round's start.
        out.resize(have + (room - z.avail_out));
        // Leaves with ok still false. This comes before the end-of-stream test, so a stream that
        // ends one byte too long is refused as well.
        if (out.size() > expected) break;
        if (rc == Z_STREAM_END) {
            ok = out.size() == expected;
            break;
        }
        if (rc != Z_OK) break; // damaged, or ends before its end (Z_BUF_ERROR)
    }
    inflateEnd(&z);
    return ok;
}

void Put16(std::string& s, uint32_t v) {
    s += char(uint8_t(v));
    s += char(uint8_t(v >> 8));
}

void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Image payload

std::string EncodeImagePayload(const Image& image) {
    if (image.IsEmpty()) return {};
    const RGBA* px = image.Pixels();
    size_t n = image.GetLength();
    // One pass decides both special cases: no visible pixel gives the empty payload, and full
    // opacity everywhere drops the alpha byte. A 2 x 2 opaque image packs 12 raw bytes; with one
    // pixel at alpha 254 it packs 16.
    bool any_visible = false, all_opaque = true;
    for (size_t i = 0; i < n; i++) {
        any_visible |= px[i].a != 0;
        all_opaque &= px[i].a == 255;
    }
    if (!any_visible) return {};
    int bpp = all_opaque ? 3 : 4;
    std::vector<uint8_t> raw;
    raw.reserve(n * size_t(bpp));
    for (size_t i = 0; i < n; i++) {
        raw.push_back(px[i].r);
        raw.push_back(px[i].g);
        raw.push_back(px[i].b);
        if (bpp == 4) raw.push_back(px[i].a);
    }
    // The worst-case size, used to make room before compressing. compress2 takes it as the
    // capacity and replaces it with the length written, which the second resize uses to trim the
    // string.
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::string out;
    out += char(bpp);
    Put16(out, uint32_t(image.GetWidth()));
    Put16(out, uint32_t(image.GetHeight()));
    Put16(out, uint32_t(image.GetHotSpot().x));
    Put16(out, uint32_t(image.GetHotSpot().y));
    Put16(out, uint32_t(image.GetDots().cx));
    Put16(out, uint32_t(image.GetDots().cy));
    out.resize(kImageHeaderSize + packed_size);
    // compress2 is deflate with a 15-bit window, memory level 8 and the default strategy.
    if (compress2(reinterpret_cast<Bytef*>(out.data() + kImageHeaderSize), &packed_size, raw.data(),
                  uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.resize(kImageHeaderSize + packed_size);
    return out;
}

Image DecodeImagePayload(std::string_view payload) {
    if (payload.size() < kImageHeaderSize) return {};
    int bpp = uint8_t(payload[0]);
    if (bpp != 3 && bpp != 4) return {};
    int cx = int(Get16(payload, 1)), cy = int(Get16(payload, 3));
    // Multiplied in 64 bits, because two 16-bit sides can give 65535 * 65535 = 4294836225, more
    // than an int holds. The limit is checked before the pixel vector is allocated.
    int64_t pixels = int64_t(cx) * cy;
    if (pixels == 0 || pixels > kMaxImagePayloadPixels) return {};
    std::vector<uint8_t> raw;
    // Success means `raw` holds exactly pixels * bpp bytes, so the loop below can step through it
    // without checking for its end.
    if (!InflateExactly(payload.substr(kImageHeaderSize), size_t(pixels) * size_t(bpp), raw))
        return {};
    std::vector<RGBA> px(static_cast<size_t>(pixels));
    const uint8_t* s = raw.data();
    for (RGBA& p : px) {
        p = {s[0], s[1], s[2], uint8_t(bpp == 4 ? s[3] : 255)};
        s += bpp;
    }
    return Image({cx, cy}, std::move(px), {int(Get16(payload, 5)), int(Get16(payload, 7))},
                 {int(Get16(payload, 9)), int(Get16(payload, 11))});
}

Size ImagePayloadPixelSize(std::string_view payload) {
    // The same bound as kImageHeaderSize: the last field read starts at 11 and uses byte 12, so 13
    // bytes are enough. Neither the bytes per pixel nor the stream is looked at, so a size can be
    // reported for a payload that does not decode.
    if (payload.size() <= 12) return {};
    return {int(Get16(payload, 1)), int(Get16(payload, 3))};
}

Size ImagePayloadPhysicalSize(std::string_view payload) {
    if (payload.size() <= 12) return {};
    return {int(Get16(payload, 9)), int(Get16(payload, 11))};
}

// ---------------------------------------------------------------------------------------------
// Device-independent bitmaps

std::string EncodeDib(const Image& image) {
    if (image.IsEmpty()) return {};
    int cx = image.GetWidth(), cy = image.GetHeight();
    std::string out;
    Put32(out, 40);
    Put32(out, uint32_t(cx));
    Put32(out, uint32_t(cy)); // positive: bottom-up
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0); // uncompressed
    // Size of the pixel data. At 4 bytes per pixel each row is already a multiple of 4 bytes, so
    // rows need no padding.
    Put32(out, uint32_t(cx) * uint32_t(cy) * 4);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // The positive height above promises bottom-up rows, so the last row is written first.
    // Channels go out as blue, green, red, alpha.
    for (int y = cy - 1; y >= 0; y--) {
        const RGBA* row = image.Row(y);
        for (int x = 0; x < cx; x++) {
            out += char(row[x].b);
            out += char(row[x].g);
            out += char(row[x].r);
            out += char(row[x].a);
        }
    }
    return out;
}

// Puts the 14-byte BMP file header that such a bitmap lacks in front of it and leaves the decoding
// to DecodeBMP. The work lies in finding where the pixels start, since the file header has to
// state that offset.
Image DecodeDib(std::string_view dib) {
    constexpr size_t kInfoHeaderSize = 40;
    if (dib.size() < kInfoHeaderSize) return {};
    uint32_t header = Get32(dib, 0), bits = Get16(dib, 14), compression = Get32(dib, 16),
             colors = Get32(dib, 32);
    if (header < kInfoHeaderSize || header > dib.size()) return {};
    // Up to 8 bits per pixel a colour table follows the header; a count of 0 means the full table.
    // With a 40-byte header, 8 bits and count 0 this is 256 entries, so the pixels start at 14 +
    // 40 + 256 * 4 = 1078.
    uint64_t palette = bits <= 8 ? (colors ? std::min<uint32_t>(colors, 256) : 1u << bits) : 0;
    // Compression 3 stores three 4-byte channel masks after a 40-byte header. Longer headers
    // contain the masks themselves, so nothing is added for them.
    uint64_t masks = header == kInfoHeaderSize && compression == 3 ? 12 : 0;
    uint64_t offset = 14 + header + palette * 4 + masks;
    std::string file = "BM";
    Put32(file, uint32_t(14 + dib.size()));
    Put32(file, 0);
    Put32(file, uint32_t(std::min<uint64_t>(offset, 0xFFFFFFFF)));
    file += dib;
    return DecodeBMP(file);
}

// ---------------------------------------------------------------------------------------------
// "image"

namespace {

// The view points into `data` and is valid only as long as that string is. Data of another kind
// reads as an empty payload, which the size functions answer with 0, 0 and DecodeImagePayload with
// an empty image.
std::string_view PayloadOf(const RichObjectData& data) {
    const std::string* s = std::get_if<std::string>(&data);
    return s ? std::string_view(*s) : std::string_view();
}

// Decoded pictures by payload bytes, shared by the whole process. Every reading of a document
// gives its objects new serials, so the serial-keyed image cache never sees a picture again
// when a topic is opened a second time; this cache does, and the Image it hands out shares its
// pixels. An entry is found by a hash and the length and confirmed by comparing the bytes.
// The most recently used entry comes first; the oldest are dropped past either bound.
class DecodedPictures {
public:
    using Decoder = Image (*)(std::string_view);

    // Looks up under the lock, decodes without it, then locks again to insert. The image is
    // returned by value, so a caller's copy does not depend on the entry staying in the list.
    Image Get(std::string_view payload, Decoder decode) {
        const size_t hash = std::hash<std::string_view>{}(payload);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (size_t i = 0; i < entries_.size(); i++) {
                const Entry& e = entries_[i];
                // The decoder is part of the key because the same bytes mean different things to
                // different decoders. The hash is compared before the payload, so a full byte
                // comparison is rarely made for an entry that does not match.
                if (e.decode == decode && e.hash == hash && e.payload == payload) {
                    // Moves entry i to the front and shifts the ones before it back by one: with i
                    // = 2, A B C becomes C A B. Afterwards `e` names slot i, which may hold
                    // another entry, so the result is taken from front().
                    std::rotate(entries_.begin(), entries_.begin() + ptrdiff_t(i),
                                entries_.begin() + ptrdiff_t(i) + 1);
                    return entries_.front().image;
                }
            }
        }
        // Decoded outside the lock: two threads may decode the same picture once each.
        Image image = decode(payload);
        const size_t bytes = Cost(payload, image);
        // Failed decodes are not remembered and are tried again on the next call. A picture over
        // the byte limit is handed out without being stored; inserting it would push out every
        // entry, itself included.
        if (image.IsEmpty() || bytes > kMaxBytes) return image;
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.insert(entries_.begin(), Entry{decode, hash, std::string(payload), image});
        bytes_ += bytes;
        // The new entry is at the front and fits the limit alone, so eviction from the back stops
        // before reaching it.
        while (entries_.size() > kMaxEntries || bytes_ > kMaxBytes) {
            // Must be the same Cost that was added on insertion, and taken before pop_back
            // destroys the entry; otherwise bytes_ drifts from what the list holds.
            bytes_ -= Cost(entries_.back().payload, entries_.back().image);
            entries_.pop_back();
        }
        return image;
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
        bytes_ = 0;
    }

private:
    // A help text holds a few pictures; more would only keep memory of pages left long ago.
    static constexpr size_t kMaxEntries = 8;
    // Pixels and payloads kept at most: a few pictures of a screen's size.
    static constexpr size_t kMaxBytes = size_t(32) << 20;

    struct Entry {
        Decoder decode;
        size_t hash;
        std::string payload;
        Image image;
    };

    static size_t Cost(std::string_view payload, const Image& image) {
        return payload.size() + image.GetLength() * sizeof(RGBA);
    }

    std::mutex mutex_;
    std::vector<Entry> entries_;
    size_t bytes_ = 0;
};

// A function-local static is built on first use, so the cache is ready even when a static
// initialiser in another source file asks for a picture.
DecodedPictures& Pictures() {
    static DecodedPictures cache;
    return cache;
}

Image DecodePicture(std::string_view payload, DecodedPictures::Decoder decode) {
    return Pictures().Get(payload, decode);
}

Image DecodeImageObject(std::string_view payload) {
    return DecodePicture(payload, DecodeImagePayload);
}

// A picture drawn at its own size onto a clear surface leaves its pixels as they are when it
// is opaque (its hot spot and dots stay with it; drawing ignores them).
Image UnscaledOpaque(const Image& image, Size size) {
    return image.GetSize() == size && image.IsOpaque() ? image : Image();
}

} // namespace

void ClearDecodedPictures() {
    Pictures().Clear();
}

std::string RichImage::TypeNameOf(const RichObjectData&) const {
    return "image";
}

Size RichImage::PhysicalSizeOf(const RichObjectData& data) const {
    Size dots = ImagePayloadPhysicalSize(PayloadOf(data));
    // Both sides must be set; if either is 0 the size is derived from the pixels instead.
    if (dots.cx && dots.cy) return dots;
    Size px = ImagePayloadPixelSize(PayloadOf(data));
    // Multiplies before dividing to keep the precision: 10 pixels give 6000 / 96 = 62, where 600 /
    // 96 taken first would give 60. The largest side, 65535, stays well inside an int.
    return {px.cx * 600 / 96, px.cy * 600 / 96};
}

Size RichImage::PixelSizeOf(const RichObjectData& data) const {
    return ImagePayloadPixelSize(PayloadOf(data));
}

void RichImage::PaintObject(const RichObjectData& data, Draw& draw, Size size) const {
    Image image = DecodeImageObject(PayloadOf(data));
    // A payload that does not decode paints nothing, not even a placeholder.
    if (!image.IsEmpty()) draw.DrawImage(0, 0, size.cx, size.cy, image);
}

// Scales the decoded pixels directly instead of painting them into an ImageDraw as the base class
// does.
Image RichImage::RenderImage(const RichObjectData& data, Size size) const {
    return Rescale(DecodeImageObject(PayloadOf(data)), size);
}

Image RichImage::PaintedImage(const RichObjectData& data, Size size) const {
    return UnscaledOpaque(DecodeImageObject(PayloadOf(data)), size);
}

RichObjectData RichImage::ReadClipboard(const std::string& clipboard) const {
    std::string payload = EncodeImagePayload(DecodeDib(clipboard));
    // Returns data without a value rather than an empty string when the clipboard holds no
    // readable bitmap or only transparent pixels.
    if (payload.empty()) return {};
    return payload;
}

bool RichImage::AcceptsClipboard(const std::string& clipboard) const {
    return !DecodeDib(clipboard).IsEmpty();
}

std::string RichImage::ClipboardFormats() const {
    return "dib;png";
}

std::string RichImage::ClipboardData(const RichObjectData& data, const std::string& format) const {
    Image image = DecodeImageObject(PayloadOf(data));
    if (format == "dib") return EncodeDib(image);
    if (format == "png" && !image.IsEmpty()) return EncodePNG(image);
    return {};
}

// ---------------------------------------------------------------------------------------------
// "PNG"

std::string RichPNG::TypeNameOf(const RichObjectData& data) const {
    // Has to agree with EncodePayload: a decoded picture is stored in the "image" payload format,
    // so it must be stored under that name to be readable again. Bytes no decoder accepted are
    // kept as they are and stay "PNG".
    return std::holds_alternative<Image>(data) ? "image" : "PNG";
}

Size RichPNG::PhysicalSizeOf(const RichObjectData& data) const {
    const Image* image = std::get_if<Image>(&data);
    return image ? image->GetDots() : Size{};
}

Size RichPNG::PixelSizeOf(const RichObjectData& data) const {
    const Image* image = std::get_if<Image>(&data);
    return image ? image->GetSize() : Size{};
}

void RichPNG::PaintObject(const RichObjectData& data, Draw& draw, Size size) const {
    const Image* image = std::get_if<Image>(&data);
    if (!image) {
        PaintObjectPlaceholder(draw, size, "plugin/png missing!");
        return;
    }
    // Each axis is capped on its own and the picture stays at the top left. An image 16 pixels
    // wide painted into a width of 100 covers 4 * 16 = 64; the rest of the area is left untouched.
    draw.DrawImage(0, 0, std::min(size.cx, kMaxGrowth * image->GetWidth()),
                   std::min(size.cy, kMaxGrowth * image->GetHeight()), *image);
}

Image RichPNG::PaintedImage(const RichObjectData& data, Size size) const {
    const Image* image = std::get_if<Image>(&data);
    // Needs no growth cap: a size equal to the image's own is always below it, so PaintObject
    // would draw unscaled too.
    return image ? UnscaledOpaque(*image, size) : Image();
}

Image RichPNG::RenderImage(const RichObjectData& data, Size size) const {
    const Image* image = std::get_if<Image>(&data);
    // Without a decoded image the base class renders by way of PaintObject, which gives the
    // placeholder box.
    if (!image) return RichObjectType::RenderImage(data, size);
    // Uses the same caps as PaintObject, so the result can be smaller than `size`; callers must
    // not take the requested size for that of the image.
    return Rescale(*image, {std::min(size.cx, kMaxGrowth * image->GetWidth()),
                            std::min(size.cy, kMaxGrowth * image->GetHeight())});
}

RichObjectData RichPNG::DecodePayload(const std::string& payload) const {
    Image image = DecodePicture(payload, DecodeImage);
    // Keeps the undecodable bytes as string data, which EncodePayload later writes back unchanged.
    if (image.IsEmpty()) return payload;
    return image;
}

std::string RichPNG::EncodePayload(const RichObjectData& data) const {
    if (const Image* image = std::get_if<Image>(&data)) return EncodeImagePayload(*image);
    return RichObjectType::EncodePayload(data);
}

// ---------------------------------------------------------------------------------------------
// "Drawing"

std::string RichObjectTypeDrawingCls::TypeNameOf(const RichObjectData&) const {
    return "Drawing";
}

Size RichObjectTypeDrawingCls::PhysicalSizeOf(const RichObjectData& data) const {
    const Data* record = std::get_if<Data>(&data);
    return record ? record->size : Size{};
}

Size RichObjectTypeDrawingCls::PixelSizeOf(const RichObjectData& data) const {
    return PhysicalSizeOf(data);
}

void RichObjectTypeDrawingCls::PaintObject(const RichObjectData& data, Draw& draw,
                                           Size size) const {
    // The white ground is painted first and covers the whole area, also when there is no record to
    // draw on it.
    draw.DrawRect(0, 0, size.cx, size.cy, Color(255, 255, 255));
    if (const Data* record = std::get_if<Data>(&data))
        draw.DrawDrawing(0, 0, size.cx, size.cy, record->drawing);
}

RichObjectData RichObjectTypeDrawingCls::DecodePayload(const std::string& payload) const {
    ByteReader r(payload);
    uint32_t version, cx, cy, dcx, dcy;
    Data record;
    // The reads follow the order EncodePayload writes: version, record size, drawing size, drawing
    // bytes. Any short read gives empty data, never a half-filled record. The version only moves
    // the reader on; its value is not compared.
    if (!r.U32(version) || !r.U32(cx) || !r.U32(cy) || !r.U32(dcx) || !r.U32(dcy) ||
        !r.Bytes(record.drawing.data))
        return {};
    record.size = {int(cx), int(cy)};
    record.drawing.size = {int(dcx), int(dcy)};
    return record;
}

std::string RichObjectTypeDrawingCls::EncodePayload(const RichObjectData& data) const {
    const Data* record = std::get_if<Data>(&data);
    if (!record) return {};
    ByteWriter w;
    w.U32(1);
    // Sizes travel as 32-bit patterns, so a negative value survives: -1 is written as 0xFFFFFFFF
    // and the cast to int on reading gives -1 again.
    w.U32(uint32_t(record->size.cx));
    w.U32(uint32_t(record->size.cy));
    w.U32(uint32_t(record->drawing.size.cx));
    w.U32(uint32_t(record->drawing.size.cy));
    w.Bytes(record->drawing.data);
    // The move is needed: `w.out` is a member, not a local variable, so a plain return would copy
    // the string.
    return std::move(w.out);
}

// ---------------------------------------------------------------------------------------------
// Registration

void RegisterStandardObjectTypes() {
    // The initialiser runs once, even with several threads calling. RegisterObjectType must not
    // call back into this function, because re-entering a static's initialisation is undefined
    // behaviour.
    static const bool registered = [] {
        // Static, because the registry hands out pointers to these instances and they have to
        // outlive this call.
        static const RichImage image;
        static const RichPNG png;
        static const RichObjectTypeDrawingCls drawing;
        RegisterObjectType("image", image);
        RegisterObjectType("PNG", png);
        RegisterObjectType("Drawing", drawing);
        return true;
    }();
    (void)registered;
}

namespace {
// Registered before main; FindObjectType also makes sure of it, so the order holds whichever
// static initialiser runs first.
[[maybe_unused]] const int standard_types_registered = (RegisterStandardObjectTypes(), 0);
} // namespace
