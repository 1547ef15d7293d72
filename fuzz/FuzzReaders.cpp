// Fuzz targets of the binary readers: packed paragraphs, topic blocks, object payloads, image
// files and recorded drawings.

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTargets.h"

#include "draw/Draw.h"
#include "draw/Limits.h"
#include "richtext/layout/RichLayout.h"
#include "richtext/model/RichObjectTypes.h"
#include "richtext/model/RichText.h"
#include "topics/TopicStore.h"

#include <string>

namespace {

// Paints the object into a small image, the way a view shows it at the browser's zoom.
void PaintSmall(const RichObject& object) {
    ImageDraw image(48, 36);
    object.PaintInto(image, 48, 36);
    image.GetImage();
}

// Exercises what a document asks of an object once it holds it.
void UseObject(const RichObject& object) {
    object.DisplayTypeName();
    object.GetPayload();
    if (object.type) {
        object.type->DefaultSizeFor(object.data, {900, 900});
        object.type->RenderImage(object.data, {30, 20});
    }
    PaintSmall(object);
}

// The objects a packed paragraph's marks refer to: one of each kind a document can hold.
const std::vector<RichObject>& MarkedObjects() {
    static const std::vector<RichObject> objects = [] {
        std::vector<RichObject> list(3);
        std::vector<RGBA> pixels(4, RGBA{10, 20, 30, 255});
        list[0].SetPayload("image", EncodeImagePayload(Image({2, 2}, pixels)), 120, 90);
        list[0].ydelta = 20;
        list[1].SetPayload("no such type", "payload", 300, 200);
        return list; // the third stays empty, as an in-process reference reads
    }();
    return objects;
}

// Units 0 to 8, 10 to 29 and 31 start codes in the packed form and cannot be stored as text.
// Unpacking makes them from malformed UTF-8; what storing them does is a known fault (see
// fuzz/regressions/unpack).
bool StorableText(const std::vector<RichRun>& runs) {
    for (const RichRun& run : runs) {
        for (char16_t c : run.text)
            if (c < 32 && c != 9 && c != 30) return false;
        if (!StorableText(run.field_runs())) return false;
    }
    return true;
}

} // namespace

void FuzzUnpack(std::string_view data) {
    // The first byte gives the length of a packed style that comes next; the rest is the
    // paragraph, unpacked against that style's format.
    size_t style_length = data.empty() ? 0 : std::min<size_t>(uint8_t(data[0]), data.size() - 1);
    std::string_view style_bytes = data.substr(data.empty() ? 0 : 1, style_length);
    std::string_view content = data.substr(std::min(data.size(), 1 + style_length));

    RichParagraph style;
    style.Unpack(style_bytes, {}, RichParaFormat());
    RichParagraph para;
    para.Unpack(content, MarkedObjects(), style.format);
    FUZZ_CHECK(para.Length() >= 0);
    para.GetPlainText();
    para.HasLabelOrIndex();
    SingleLineWidth(para);
    RichParaLayout layout = FormatLines(para, 2000);
    FUZZ_CHECK(!layout.lines.empty());
    LayoutHeight(layout);

    std::vector<RichObject> objects;
    std::string packed = para.Pack(style.format, objects);
    RichParagraph again;
    again.Unpack(packed, objects, style.format);
    // Stored again, a paragraph keeps its text and its positions, as long as it holds only
    // units the packed form can hold (see StorableText).
    if (StorableText(para.runs)) {
        FUZZ_CHECK(again.GetPlainText() == para.GetPlainText());
        FUZZ_CHECK(again.Length() == para.Length());
    }

    para.TrimBack(para.Length() / 2);
    para.TrimFront(para.Length() / 3);
    para.ApplyZoom(160, 1000);
}

void FuzzTopicInflate(std::string_view data) {
    std::string text =
        InflateTopicBlock(reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    FUZZ_CHECK(text.size() <= size_t(limits::MaxInflatedSize(int64_t(data.size()))));
    TopicAddress address = ParseTopicAddress(std::string(data));
    TopicAddressText(address);
}

void FuzzImagePayload(std::string_view data) {
    Image image = DecodeImagePayload(data);
    ImagePayloadPixelSize(data);
    ImagePayloadPhysicalSize(data);
    if (!image.IsEmpty()) {
        // A decoded payload written again reads back as the same picture.
        std::string again = EncodeImagePayload(image);
        if (!again.empty()) {
            Image back = DecodeImagePayload(again);
            FUZZ_CHECK(back.GetSize() == image.GetSize());
            FUZZ_CHECK(std::equal(back.Pixels(), back.Pixels() + back.GetLength(), image.Pixels()));
            FUZZ_CHECK(back.GetHotSpot() == image.GetHotSpot());
            FUZZ_CHECK(back.GetDots() == image.GetDots());
        }
    }
    RichObject object;
    object.SetPayload("image", std::string(data), 300, 200);
    UseObject(object);
}

namespace {

// Image file bytes as the decoders and a "PNG" object see them.
void FuzzImageFile(std::string_view data) {
    Image image = DecodeImage(data);
    FUZZ_CHECK(int64_t(image.GetWidth()) * image.GetHeight() <= limits::kMaxImagePixels);
    FUZZ_CHECK(image.GetLength() == size_t(image.GetWidth()) * size_t(image.GetHeight()));
    RichObject object;
    object.SetPayload("PNG", std::string(data), 400, 300);
    UseObject(object);
}

} // namespace

void FuzzPng(std::string_view data) {
    DecodePNG(data);
    FuzzImageFile(data);
}

void FuzzBmp(std::string_view data) {
    DecodeBMP(data);
    FuzzImageFile(data);
    // A clipboard bitmap is a BMP file without its 14-byte file header.
    if (data.size() > 14) DecodeDib(data.substr(14));
}

void FuzzDrawing(std::string_view data) {
    RichObject object;
    object.SetPayload("Drawing", std::string(data), 500, 400);
    UseObject(object);
    // The same bytes as a bare command stream, replayed into a picture, a recording and nothing.
    Drawing drawing{{1000, 800}, std::string(data)};
    ImageDraw image(40, 32);
    PlayDrawing(image, Rect{0, 0, 40, 32}, drawing);
    DrawingDraw recording(40, 32);
    PlayDrawing(recording, Rect{2, 2, 38, 30}, drawing);
    NilDraw nil;
    PlayDrawing(nil, Rect{0, 0, 40, 32}, drawing);
    // What was recorded replays as well.
    PlayDrawing(image, Rect{0, 0, 40, 32}, recording.GetResult());
}
