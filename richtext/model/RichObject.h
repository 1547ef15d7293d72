// Embedded objects: the object value, the object-type interface and its process-wide registry,
// and the cached rendering through the shared image cache.
#pragma once

#include "draw/Draw.h"

#include <cstdint>
#include <string>
#include <variant>

// The decoded form of a "Drawing" object: a recorded drawing and the size the record reports.
struct RichDrawingRecord {
    Drawing drawing;
    Size size;
    friend bool operator==(const RichDrawingRecord&, const RichDrawingRecord&) = default;
};

// An object's payload as its type decoded it.
using RichObjectData = std::variant<std::monostate, std::string, Image, RichDrawingRecord>;

class RichObjectType;

// An embedded object. A value: copies share the serial, so they share cached renderings; every
// change takes a new serial.
class RichObject {
public:
    RichObjectData data;
    int ydelta = 0;     // how far the bottom edge lies below the baseline
    Size size;          // display size in dots
    Size physical_size; // natural size in dots, as the type reports it
    Size pixel_size;    // natural size in pixels, as the type reports it
    bool keep_ratio = true;
    const RichObjectType* type = nullptr;
    uint64_t serial = 0;
    std::string type_name; // kept only when no type is registered under the name

    RichObject(); // the empty object, with a new serial

    // Sets the object from a document; answers whether the type is registered. An unregistered
    // name keeps the payload as it is.
    bool SetPayload(const std::string& name, const std::string& payload, int width, int height);
    void SetDisplaySize(Size size);
    void Reset();
    std::string DisplayTypeName() const;
    // Paints the object into (0, 0, width, height) of `draw`.
    void PaintInto(Draw& draw, int width, int height) const;
    bool IsVoid() const; // data is empty
    // No type, no type name and no data: what an in-process object reference reads as.
    bool IsEmpty() const;
    // The payload as a document stores it (the type's encoding, or the kept payload).
    std::string GetPayload() const;

    static uint64_t NewSerial();
};

// The behaviour of one object type; each type is a single process-wide instance. The comments
// give the base behaviour.
class RichObjectType {
public:
    virtual ~RichObjectType();

    virtual std::string TypeNameOf(const RichObjectData& data) const = 0;
    virtual std::string GetTypeName() const { return {}; }
    // The physical size (or the pixel size at 96 dpi) divided by the first divisor that fits.
    virtual Size DefaultSizeFor(const RichObjectData& data, Size limit) const;
    virtual Size PhysicalSizeOf(const RichObjectData& data) const { return {}; }
    virtual Size PixelSizeOf(const RichObjectData& data) const { return {1, 1}; }
    virtual void PaintObject(const RichObjectData& data, Draw& draw, Size size) const {}
    // Paints into an ImageDraw of the size.
    virtual Image RenderImage(const RichObjectData& data, Size size) const;
    // The pixels PaintObject would leave on a clear surface of `size`, when the type has them
    // at hand without painting (an opaque picture of exactly that size); empty otherwise.
    virtual Image PaintedImage(const RichObjectData& data, Size size) const { return {}; }
    virtual RichObjectData ReadClipboard(const std::string& clipboard) const { return {}; }
    // The payload string itself.
    virtual RichObjectData DecodePayload(const std::string& payload) const;
    // String data as it is.
    virtual std::string EncodePayload(const RichObjectData& data) const;
    virtual bool AcceptsClipboard(const std::string& clipboard) const { return false; }
    virtual std::string ClipboardFormats() const { return {}; }
    virtual std::string ClipboardData(const RichObjectData& data, const std::string& format) const {
        return {};
    }
};

// Whether decoded data is empty: nothing, an empty string or an empty image.
bool IsVoidData(const RichObjectData& data);

// The grey box of an object nothing can paint: the system face colour, a one-pixel frame in the
// system text colour along its inside, and `text` (UTF-8) at (2, 2) in the standard font.
void PaintObjectPlaceholder(Draw& draw, Size size, const std::string& text);

// The registry: names compare exactly; registering a name again keeps the first entry.
void RegisterObjectType(const std::string& name, const RichObjectType& type);
const RichObjectType* FindObjectType(const std::string& name);
// Registers "image", "PNG" and "Drawing" in that order (idempotent; also run at static
// initialisation).
void RegisterStandardObjectTypes();

// A cached rendering of (object, device size) for the shared image cache. Key: the serial
// (8 bytes little-endian), then width and height (4 bytes each).
class RichObjectImageMaker : public ImageMaker {
public:
    RichObjectImageMaker(const RichObject& object, Size size) : object_(object), size_(size) {}
    std::string Key() const override;
    Image Make() const override;

private:
    RichObject object_;
    Size size_;
};
