// Embedded objects: the object value, the base behaviour of object types, the registry and the
// cached rendering.
#include "richtext/model/RichObject.h"

#include "richtext/model/Utf8.h"

#include <map>

namespace {

// The last serial given out. It is incremented before use, so the first serial is 1 and 0 is never
// issued.
uint64_t serial_counter = 0;

// The map is created on first use, so types can be registered from static initializers of other
// files whatever their order. It holds pointers only; a registered type must live as long as
// lookups may return it.
std::map<std::string, const RichObjectType*, std::less<>>& Registry() {
    static std::map<std::string, const RichObjectType*, std::less<>> registry;
    return registry;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// RichObject

uint64_t RichObject::NewSerial() {
    return ++serial_counter;
}

RichObject::RichObject() {
    Reset();
}

// Takes a new serial even though the object becomes empty, because renderings cached under the old
// serial show the former content.
void RichObject::Reset() {
    serial = NewSerial();
    type = nullptr;
    keep_ratio = true;
    data = std::monostate{};
    ydelta = 0;
    size = physical_size = pixel_size = Size{};
    type_name.clear();
}

// Answers whether the name belongs to a registered type. If so, that type decodes the payload and
// measures it; if not, the payload is kept as it came.
bool RichObject::SetPayload(const std::string& name, const std::string& payload, int width,
                            int height) {
    serial = NewSerial();
    type_name = name;
    if (const RichObjectType* found = FindObjectType(name)) {
        // Also clears the type_name set above: for a known type DisplayTypeName asks the type
        // instead. keep_ratio and ydelta go back to their defaults too, so a caller must set its
        // own values after this call.
        Reset();
        type = found;
        data = found->DecodePayload(payload);
        physical_size = found->PhysicalSizeOf(data);
        pixel_size = found->PixelSizeOf(data);
        // The given size is only the display size; the physical and pixel sizes were measured from
        // the decoded data.
        size = {width, height};
        return true;
    }
    data = payload;
    // Nothing can measure an undecoded payload, so the given size stands for all three.
    size = physical_size = pixel_size = Size{width, height};
    return false;
}

void RichObject::SetDisplaySize(Size sz) {
    size = sz;
    // A new size counts as a change of the object, so images cached for it are made again.
    serial = NewSerial();
}

std::string RichObject::DisplayTypeName() const {
    return type ? type->TypeNameOf(data) : type_name;
}

void RichObject::PaintInto(Draw& draw, int width, int height) const {
    if (type)
        type->PaintObject(data, draw, {width, height});
    else
        PaintObjectPlaceholder(draw, {width, height}, type_name);
}

bool RichObject::IsVoid() const {
    return IsVoidData(data);
}

// Stricter than IsVoid: an object with a known type or just a type name is not empty even when it
// carries no data.
bool RichObject::IsEmpty() const {
    return !type && type_name.empty() && IsVoid();
}

std::string RichObject::GetPayload() const {
    if (type) return type->EncodePayload(data);
    if (const std::string* s = std::get_if<std::string>(&data)) return *s;
    return {};
}

// An empty string, an empty image and no value at all count as void; a value of another kind never
// does.
bool IsVoidData(const RichObjectData& data) {
    if (const std::string* s = std::get_if<std::string>(&data)) return s->empty();
    if (const Image* image = std::get_if<Image>(&data)) return image->IsEmpty();
    return std::holds_alternative<std::monostate>(data);
}

void PaintObjectPlaceholder(Draw& draw, Size size, const std::string& text) {
    int cx = size.cx, cy = size.cy;
    if (cx <= 0 || cy <= 0) return;
    // The face is painted first, since it covers the whole area and would hide the one-pixel frame
    // and the text.
    draw.DrawRect(0, 0, cx, cy, SColorFace());
    Color frame = SColorText();
    draw.DrawRect(0, 0, cx, 1, frame);
    draw.DrawRect(0, cy - 1, cx, 1, frame);
    draw.DrawRect(0, 0, 1, cy, frame);
    draw.DrawRect(cx - 1, 0, 1, cy, frame);
    draw.DrawText(2, 2, Utf8ToWide(text), Font(Font::STDFONT, 0), Color(0, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// RichObjectType: the base behaviour

RichObjectType::~RichObjectType() = default;

// Finds a display size within `limit` by dividing both sides by the same whole number, which keeps
// the proportions up to truncation. A 3000 by 1500 object with a limit of 1000 by 1000 fails for 1
// and 2 and gets 1000 by 500 for 3. An object that fits already keeps its size.
Size RichObjectType::DefaultSizeFor(const RichObjectData& data, Size limit) const {
    if (IsVoidData(data)) return {};
    Size s = PhysicalSizeOf(data);
    if (s.cx == 0 && s.cy == 0) {
        Size px = PixelSizeOf(data);
        // Used only when the type knows no physical size: 100 pixels become 625 dots. The product
        // is 64-bit so that large pixel counts do not overflow before the division.
        s = {int(int64_t(px.cx) * 625 / 100), int(int64_t(px.cy) * 625 / 100)};
    }
    // The largest divisor tried; an object that does not fit even then takes s / 9999.
    constexpr int kMaxDivisor = 9999;
    for (int i = 1; i <= kMaxDivisor; i++) {
        Size d = {s.cx / i, s.cy / i};
        if (d.cx <= limit.cx && d.cy <= limit.cy) return d;
    }
    return {s.cx / kMaxDivisor, s.cy / kMaxDivisor};
}

// Renders through the virtual PaintObject, so a type that implements only painting gets images as
// well.
Image RichObjectType::RenderImage(const RichObjectData& data, Size size) const {
    if (size.cx <= 0 || size.cy <= 0) return {};
    ImageDraw w(size);
    PaintObject(data, w, size);
    return w.GetImage();
}

// By default the payload itself is the data, and EncodePayload hands the same string back; a type
// that overrides one of them must keep the pair matching.
RichObjectData RichObjectType::DecodePayload(const std::string& payload) const {
    return payload;
}

std::string RichObjectType::EncodePayload(const RichObjectData& data) const {
    if (const std::string* s = std::get_if<std::string>(&data)) return *s;
    return {};
}

// ---------------------------------------------------------------------------------------------
// Registry

void RegisterObjectType(const std::string& name, const RichObjectType& type) {
    // The first registration of a name stays: emplace ignores a later one with the same name.
    Registry().emplace(name, &type);
}

const RichObjectType* FindObjectType(const std::string& name) {
    RegisterStandardObjectTypes(); // the standard types come first, whatever runs first
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// RichObjectImageMaker

std::string RichObjectImageMaker::Key() const {
    // The cache key is 16 raw bytes: the serial, then width and height, lowest byte first, so a
    // width of 300 is stored as 2C 01 00 00. It contains zero bytes and must be handled by length.
    // The content enters only through the serial, so whatever changes an object's data must renew
    // the serial, or an old image would be found.
    std::string key(16, '\0');
    auto put = [&](size_t at, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; i++) key[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    };
    put(0, object_.serial, 8);
    put(8, uint32_t(size_.cx), 4);
    put(12, uint32_t(size_.cy), 4);
    return key;
}

// Makes the image that Key identifies, so it may depend only on the object and the size.
Image RichObjectImageMaker::Make() const {
    if (size_.cx <= 0 || size_.cy <= 0) return {};
    // A picture shown at its own size paints its pixels unchanged: skip the surface.
    if (object_.type) {
        Image painted = object_.type->PaintedImage(object_.data, size_);
        // An empty answer means the type has no ready picture at this size, and painting goes on
        // below.
        if (!painted.IsEmpty()) return painted;
    }
    ImageDraw w(size_);
    // PaintInto also covers objects without a type, which come out as the placeholder with their
    // type name.
    object_.PaintInto(w, size_.cx, size_.cy);
    return w.GetImage();
}
