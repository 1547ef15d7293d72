// The three object types registered at start-up: "image" (RichImage), "PNG" (RichPNG) and
// "Drawing" (RichObjectTypeDrawingCls), with the image payload format they share.
#pragma once

#include "draw/Limits.h"
#include "richtext/model/RichObject.h"

#include <string>
#include <string_view>

// The largest image an "image" payload may hold, in pixels.
constexpr int64_t kMaxImagePayloadPixels = limits::kMaxImagePixels;

// Image payload: bytes per pixel (3 or 4), width, height, hot spot x and y, physical width and
// height (16 bits each, little-endian), then a zlib stream of the pixels, rows top to bottom.
// An image without pixels, or whose pixels are all transparent, is the empty payload.
std::string EncodeImagePayload(const Image& image);
// Any failure (short header, bad bytes per pixel, more than kMaxImagePayloadPixels, a stream
// that does not inflate to exactly width * height * bytes per pixel) gives an empty image.
Image DecodeImagePayload(std::string_view payload);
// Header fields without decoding: 0, 0 for payloads of 12 bytes or fewer.
Size ImagePayloadPixelSize(std::string_view payload);
Size ImagePayloadPhysicalSize(std::string_view payload);

// Pictures decoded from payloads are kept (a few, by their bytes) so that a topic opened again
// does not decode them again; this forgets them, for measurements and tests.
void ClearDecodedPictures();

// "image": data is the payload string; it is decoded whenever it is painted or rendered.
class RichImage : public RichObjectType {
public:
    std::string TypeNameOf(const RichObjectData& data) const override;
    Size PhysicalSizeOf(const RichObjectData& data) const override;
    Size PixelSizeOf(const RichObjectData& data) const override;
    void PaintObject(const RichObjectData& data, Draw& draw, Size size) const override;
    Image RenderImage(const RichObjectData& data, Size size) const override;
    Image PaintedImage(const RichObjectData& data, Size size) const override;
    // The clipboard holds a device-independent bitmap (a BMP file without its file header).
    RichObjectData ReadClipboard(const std::string& clipboard) const override;
    bool AcceptsClipboard(const std::string& clipboard) const override;
    std::string ClipboardFormats() const override; // "dib;png"
    std::string ClipboardData(const RichObjectData& data, const std::string& format) const override;
};

// "PNG": data is the decoded Image, or the payload string when no decoder accepts it.
class RichPNG : public RichObjectType {
public:
    // The image never grows beyond this many times its pixel size when painted.
    static constexpr int kMaxGrowth = 4;

    std::string TypeNameOf(const RichObjectData& data) const override;
    Size PhysicalSizeOf(const RichObjectData& data) const override;
    Size PixelSizeOf(const RichObjectData& data) const override;
    void PaintObject(const RichObjectData& data, Draw& draw, Size size) const override;
    Image RenderImage(const RichObjectData& data, Size size) const override;
    Image PaintedImage(const RichObjectData& data, Size size) const override;
    RichObjectData DecodePayload(const std::string& payload) const override;
    std::string EncodePayload(const RichObjectData& data) const override;
};

// "Drawing": data is a RichDrawingRecord, or empty when the payload cannot be read.
class RichObjectTypeDrawingCls : public RichObjectType {
public:
    using Data = RichDrawingRecord;

    std::string TypeNameOf(const RichObjectData& data) const override;
    Size PhysicalSizeOf(const RichObjectData& data) const override;
    Size PixelSizeOf(const RichObjectData& data) const override;
    void PaintObject(const RichObjectData& data, Draw& draw, Size size) const override;
    RichObjectData DecodePayload(const std::string& payload) const override;
    std::string EncodePayload(const RichObjectData& data) const override;
};

// Device-independent bitmap of the image (BITMAPINFOHEADER, 32 bits per pixel, bottom-up).
std::string EncodeDib(const Image& image);
// The image of a device-independent bitmap; empty when the data is not one.
Image DecodeDib(std::string_view dib);
