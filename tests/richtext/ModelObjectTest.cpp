// Embedded objects and the three object types: serials, payloads, sizes, painting.
#include "richtext/model/RichObjectTypes.h"
#include "richtext/model/RichParagraph.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <random>
#include <sstream>

// Fontconfig keeps its parsed configuration for the life of the process; the sanitizer build's
// leak check would count it against the tests that measure real fonts.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// Records what is drawn, one line per call.
class RecordingDraw : public Draw {
public:
    std::vector<std::string> calls;

    void DrawRect(int x, int y, int cx, int cy, Color c) override {
        Add("rect", x, y, cx, cy, c.GetRaw());
    }
    void DrawEllipse(int x, int y, int cx, int cy, Color c) override {
        Add("ellipse", x, y, cx, cy, c.GetRaw());
    }
    void DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                  const int*) override {
        std::string s;
        for (int i = 0; i < n; i++) s += char(text[i]);
        calls.push_back("text " + std::to_string(x) + " " + std::to_string(y) + " '" + s +
                        "' face " + std::to_string(font.face) + " height " +
                        std::to_string(font.height) + " ink " + std::to_string(ink.GetRaw()));
    }
    void DrawGlyphs(int x, int y, const GlyphRun& run, Color ink) override {
        calls.push_back("glyphs " + std::to_string(x) + " " + std::to_string(y) + " count " +
                        std::to_string(run.count) + " height " + std::to_string(run.height) +
                        " ink " + std::to_string(ink.GetRaw()));
    }
    void DrawImage(int x, int y, const Image& image, Color) override {
        Add("image", x, y, image.GetWidth(), image.GetHeight(), 0);
    }
    void DrawImage(int x, int y, int cx, int cy, const Image&) override {
        Add("stretched", x, y, cx, cy, 0);
    }
    void DrawDrawing(int x, int y, int cx, int cy, const Drawing& d) override {
        Add("drawing", x, y, cx, cy, uint32_t(d.data.size()));
    }
    void Clipoff(int, int, int, int) override {}
    void Offset(int, int) override {}
    void End() override {}
    bool IsPainting(int, int, int, int) const override { return true; }

private:
    // The line is the word, the rectangle and one value: a white fill of 60 x 40 reads "rect 0 0
    // 60 40 16777215", the value being 0xFFFFFF.
    void Add(const char* what, int x, int y, int cx, int cy, uint32_t v) {
        calls.push_back(std::string(what) + " " + std::to_string(x) + " " + std::to_string(y) +
                        " " + std::to_string(cx) + " " + std::to_string(cy) + " " +
                        std::to_string(v));
    }
};

// The calls expected for an object that cannot show its content: a filled background, the top,
// bottom, left and right edges one unit thick, then the text. Tests compare the whole list, so the
// order counts. For 300 x 200 the bottom edge is at y 199 and the right edge at x 299. The two
// colours are asked for at run time because they are system colours.
std::vector<std::string> Placeholder(int cx, int cy, const std::string& text) {
    std::string face = std::to_string(SColorFace().GetRaw()),
                ink = std::to_string(SColorText().GetRaw());
    auto rect = [](int x, int y, int w, int h, const std::string& c) {
        return "rect " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
               " " + std::to_string(h) + " " + c;
    };
    return {rect(0, 0, cx, cy, face),    rect(0, 0, cx, 1, ink),
            rect(0, cy - 1, cx, 1, ink), rect(0, 0, 1, cy, ink),
            rect(cx - 1, 0, 1, cy, ink), "text 2 2 '" + text + "' face 0 height 0 ink 0"};
}

Image Filled(int cx, int cy, RGBA px) {
    // Both sides are widened before the product, so that it is formed in size_t and not in int.
    return Image({cx, cy}, std::vector<RGBA>(size_t(cx) * size_t(cy), px));
}

// A file that cannot be opened gives an empty string and no error, so a caller that needs the file
// has to check for that.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An image payload header followed by the zlib stream of `pixels`.
std::string Payload(int bpp, int cx, int cy, const std::string& pixels, int dots_cx = 0,
                    int dots_cy = 0) {
    // The header is 13 bytes: the bytes per pixel, then six 16-bit numbers with the low byte
    // first. Width and height come first and the physical size last; the two between them stay
    // zero here. A width of 96 becomes 60 00. A value above 65535 would lose its upper bits.
    std::string out(1, char(bpp));
    for (int v : {cx, cy, 0, 0, dots_cx, dots_cy}) {
        out += char(v & 255);
        out += char(v >> 8 & 255);
    }
    // compress2 needs room for the worst case and puts the length it used back into n, so the
    // buffer starts at the bound and is cut to n afterwards.
    uLongf n = compressBound(uLong(pixels.size()));
    std::string z(n, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(pixels.data()),
              uLong(pixels.size()), 6);
    z.resize(n);
    return out + z;
}

// A type with a fixed natural size, for the base behaviour.
class FixedType : public RichObjectType {
public:
    // Both sizes are returned whatever the data is, so a test can choose them freely.
    FixedType(Size dots, Size pixels) : dots_(dots), pixels_(pixels) {}
    std::string TypeNameOf(const RichObjectData&) const override { return "fixed"; }
    Size PhysicalSizeOf(const RichObjectData&) const override { return dots_; }
    Size PixelSizeOf(const RichObjectData&) const override { return pixels_; }

private:
    Size dots_, pixels_;
};

} // namespace

TEST(RichObject, DefaultSizeFor) {
    // The size is divided by 1, 2, 3 and so on until it fits the limit: 2000 x 1000 against 900 x
    // 900 fails at 1000 x 500 and fits at 666 x 333. Without a physical size the pixels are
    // converted at 96 per inch to 600 dots per inch, so 96 x 48 becomes 600 x 300. The search ends
    // at divisor 9999 even if nothing fits: 2000000000 / 9999 is 200020 and 10 / 9999 is 0.
    struct Case {
        const char* name;
        Size dots, pixels, limit, expected;
    } cases[] = {
        {"divisor 3", {2000, 1000}, {}, {900, 900}, {666, 333}},
        {"fits at once", {800, 100}, {}, {900, 900}, {800, 100}},
        {"pixels at 96 per inch", {0, 0}, {96, 48}, {10000, 10000}, {600, 300}},
        {"nothing fits", {2000000000, 10}, {}, {1, 1000}, {200020, 0}},
    };
    for (const Case& c : cases) {
        FixedType type(c.dots, c.pixels);
        EXPECT_EQ(type.DefaultSizeFor(std::string("data"), c.limit), c.expected) << c.name;
    }
    FixedType type({2000, 1000}, {});
    EXPECT_EQ(type.DefaultSizeFor(std::string(), {900, 900}), Size{}); // empty data
    RichObjectType& base = type;
    // The qualified calls go past the overrides in FixedType and reach the defaults of the base
    // class.
    EXPECT_EQ(base.RichObjectType::PixelSizeOf(std::string("x")), (Size{1, 1}));
    EXPECT_EQ(base.RichObjectType::PhysicalSizeOf(std::string("x")), Size{});
}

TEST(RichObject, SerialsAndStates) {
    RichObject fresh;
    EXPECT_TRUE(fresh.IsEmpty());
    EXPECT_TRUE(fresh.IsVoid());
    EXPECT_TRUE(fresh.keep_ratio);
    EXPECT_GT(fresh.serial, 0u);

    RichObject a, b;
    std::string payload = EncodeImagePayload(Filled(2, 2, {1, 2, 3, 255}));
    a.SetPayload("image", payload, 100, 100);
    b.SetPayload("image", payload, 100, 100);
    // Equal content does not make equal serials: each SetPayload takes a new one.
    EXPECT_NE(a.serial, b.serial);
    // A copy has the same content and keeps the serial. Changing its size takes a new one, larger
    // than b's, which was the latest handed out until then. A picture keyed by serial is thus not
    // mistaken for one of the changed object.
    RichObject copy = a;
    EXPECT_EQ(copy.serial, a.serial);
    copy.SetDisplaySize({50, 50});
    EXPECT_NE(copy.serial, a.serial);
    EXPECT_GT(copy.serial, b.serial);
    uint64_t before = a.serial;
    // Reset counts as a change too, so the emptied object does not keep the serial of its old
    // content.
    a.Reset();
    EXPECT_GT(a.serial, before);
    EXPECT_TRUE(a.IsEmpty());
}

TEST(RichObject, RegisteredAndUnregisteredTypes) {
    RichObject o;
    // Set before the payload to show that an unregistered type leaves both as they are, while a
    // registered one puts them back to their defaults further down.
    o.keep_ratio = false;
    o.ydelta = 5;
    // The result says whether the type is registered. If it is not, the object keeps the name and
    // the raw bytes, so that they can be written back, and the size passed in stands for the
    // physical and pixel sizes as well.
    EXPECT_FALSE(o.SetPayload("Chart", "payload bytes", 300, 200));
    EXPECT_EQ(o.DisplayTypeName(), "Chart");
    EXPECT_EQ(o.GetPayload(), "payload bytes");
    EXPECT_EQ(o.size, (Size{300, 200}));
    EXPECT_EQ(o.physical_size, (Size{300, 200}));
    EXPECT_EQ(o.pixel_size, (Size{300, 200}));
    EXPECT_FALSE(o.keep_ratio);
    EXPECT_EQ(o.ydelta, 5);
    EXPECT_EQ(o.type, nullptr);
    RecordingDraw w;
    o.PaintInto(w, 300, 200);
    EXPECT_EQ(w.calls, Placeholder(300, 200, "Chart"));

    EXPECT_TRUE(o.SetPayload("image", EncodeImagePayload(Filled(96, 48, {0, 0, 0, 255})), 10, 20));
    // Once a registered type is found the type pointer answers for the name, and the stored name
    // is emptied.
    EXPECT_EQ(o.type_name, "");
    EXPECT_EQ(o.DisplayTypeName(), "image");
    EXPECT_TRUE(o.keep_ratio); // reset
    EXPECT_EQ(o.ydelta, 0);
    // The payload has no physical size, so it comes from the pixels: 96 / 96 * 600 is 600 and 48 /
    // 96 * 600 is 300.
    EXPECT_EQ(o.physical_size, (Size{600, 300}));
    EXPECT_EQ(o.pixel_size, (Size{96, 48}));
    EXPECT_EQ(o.size, (Size{10, 20}));
}

TEST(RichObject, Registry) {
    const RichObjectType* image = FindObjectType("image");
    ASSERT_NE(image, nullptr);
    EXPECT_NE(FindObjectType("PNG"), nullptr);
    EXPECT_NE(FindObjectType("Drawing"), nullptr);
    EXPECT_EQ(FindObjectType("png"), nullptr); // names compare exactly
    EXPECT_EQ(FindObjectType(""), nullptr);
    // The registry hands back the address of this very object, so it has to outlive the test.
    static FixedType other({1, 1}, {1, 1});
    RegisterObjectType("image", other); // the first registration stays
    EXPECT_EQ(FindObjectType("image"), image);
    RegisterObjectType("fixed test type", other);
    EXPECT_EQ(FindObjectType("fixed test type"), &other);
}

TEST(RichObject, ImageMakerKeyAndImage) {
    RichObject o;
    o.SetPayload("image", EncodeImagePayload(Filled(4, 4, {255, 0, 0, 255})), 40, 40);
    RichObjectImageMaker maker(o, {0x01020304, 7});
    std::string key = maker.Key();
    ASSERT_EQ(key.size(), 16u);
    // The key is the serial in eight bytes and then width and height in four each, all with the
    // low byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 8; i++) EXPECT_EQ(uint8_t(key[size_t(i)]), uint8_t(o.serial >> (8 * i)));
    // The length is given because the text has zero bytes in it, at which a plain literal would
    // end.
    EXPECT_EQ(key.substr(8), std::string("\x04\x03\x02\x01\x07\x00\x00\x00", 8));

    Image made = RichObjectImageMaker(o, {8, 6}).Make();
    ASSERT_EQ(made.GetSize(), (Size{8, 6}));
    EXPECT_EQ(made.Row(3)[4], (RGBA{255, 0, 0, 255}));
    // A size with a zero side makes an empty picture.
    EXPECT_TRUE(RichObjectImageMaker(o, {0, 6}).Make().IsEmpty());
}

// A picture made at its own size without painting gives what painting it would: for opaque
// pictures of every kind ("image" and "PNG"), and never for translucent ones or other sizes.
TEST(RichObject, ImageMakerGivesOwnSizePicturesAsPaintingWould) {
    // The 35 pixels all differ in red, so a shifted or swapped pixel shows up in the comparison.
    // The products are cut to eight bits: 16 * 16 gives 0.
    std::vector<RGBA> pixels;
    for (int i = 0; i < 7 * 5; i++)
        pixels.push_back({uint8_t(i * 7), uint8_t(255 - i * 3), uint8_t(i * i), 255});
    const Image opaque({7, 5}, pixels);
    std::vector<RGBA> see_through = pixels;
    // One pixel that is not opaque is enough to rule out the short way.
    see_through[3].a = 128;
    const Image translucent({7, 5}, see_through);
    // The last member says whether PaintedImage is expected to give a picture. An empty result
    // means that the object has to be painted.
    struct Case {
        const char* type;
        std::string payload;
        Size size;
        bool fast;
    } cases[] = {
        {"image", EncodeImagePayload(opaque), {7, 5}, true},
        {"PNG", EncodePNG(opaque), {7, 5}, true},
        {"image", EncodeImagePayload(opaque), {6, 5}, false},
        {"image", EncodeImagePayload(translucent), {7, 5}, false},
        {"PNG", EncodePNG(translucent), {7, 5}, false},
    };
    for (const Case& c : cases) {
        RichObject o;
        o.SetPayload(c.type, c.payload, 100, 80);
        EXPECT_EQ(!o.type->PaintedImage(o.data, c.size).IsEmpty(), c.fast) << c.type;
        // Paints the object the ordinary way as the reference for the picture from the maker.
        ImageDraw w(c.size);
        o.PaintInto(w, c.size.cx, c.size.cy);
        const Image painted = w.GetImage(), made = RichObjectImageMaker(o, c.size).Make();
        // The sizes must agree before the pixels are compared, since the comparison takes its
        // length from one picture alone.
        ASSERT_EQ(made.GetSize(), painted.GetSize()) << c.type;
        EXPECT_TRUE(std::equal(made.Pixels(), made.Pixels() + made.GetLength(), painted.Pixels()))
            << c.type << " " << c.size.cx;
    }
}

// ---------------------------------------------------------------------------------------------
// "image"

TEST(RichImage, PayloadSizes) {
    const RichObjectType& type = *FindObjectType("image");
    // Both sizes are read from the 13-byte header, so a stream of no pixels does not matter.
    // Twelve bytes are one too few and give empty sizes, although width and height are already
    // there. A physical size with one side missing counts as none, and 96 x 48 pixels then give
    // 600 x 300.
    struct Case {
        const char* name;
        std::string payload;
        Size pixels, dots;
    } cases[] = {
        {"empty", "", {}, {}},
        {"twelve bytes",
         std::string("\x03\x60\x00\x30\x00\x00\x00\x00\x00\x10\x00\x10", 12),
         {},
         {}},
        {"no physical size",
         Payload(3, 96, 48, std::string(96 * 48 * 3, 'x')),
         {96, 48},
         {600, 300}},
        {"physical size", Payload(3, 96, 48, "", 1000, 500), {96, 48}, {1000, 500}},
        {"half a physical size", Payload(3, 96, 48, "", 1000, 0), {96, 48}, {600, 300}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(type.PixelSizeOf(c.payload), c.pixels) << c.name;
        EXPECT_EQ(type.PhysicalSizeOf(c.payload), c.dots) << c.name;
    }
}

TEST(RichImage, PayloadRoundTrip) {
    EXPECT_EQ(EncodeImagePayload(Image()), "");
    // A picture with nothing visible in it is written like an empty one.
    EXPECT_EQ(EncodeImagePayload(Filled(5, 5, {9, 9, 9, 0})), ""); // all transparent

    Image opaque = Filled(3, 2, {10, 20, 30, 255});
    std::string payload = EncodeImagePayload(opaque);
    ASSERT_GT(payload.size(), 13u);
    // An opaque picture takes three bytes per pixel; its alpha is not stored and comes back as
    // 255.
    EXPECT_EQ(payload[0], 3);
    EXPECT_EQ(payload.substr(1, 4), std::string("\x03\x00\x02\x00", 4));
    Image back = DecodeImagePayload(payload);
    ASSERT_EQ(back.GetSize(), (Size{3, 2}));
    EXPECT_EQ(back.Pixels()[5], (RGBA{10, 20, 30, 255}));

    // Alphas of 0, 1, 128 and 255 with colours of their own: the colour must survive even where
    // alpha is 0, and must not be scaled by alpha.
    std::vector<RGBA> px = {{1, 2, 3, 0}, {4, 5, 6, 128}, {7, 8, 9, 255}, {200, 100, 50, 1}};
    Image partial({2, 2}, px, {1, 1}, {120, 90});
    payload = EncodeImagePayload(partial);
    // One pixel that is not opaque moves the whole picture to four bytes per pixel.
    EXPECT_EQ(payload[0], 4);
    back = DecodeImagePayload(payload);
    ASSERT_EQ(back.GetSize(), (Size{2, 2}));
    EXPECT_EQ(std::vector<RGBA>(back.Pixels(), back.Pixels() + 4), px); // channels unchanged
    EXPECT_EQ(back.GetHotSpot(), (Point{1, 1}));
    EXPECT_EQ(back.GetDots(), (Size{120, 90}));
}

TEST(RichImage, BadPayloadsDecodeEmpty) {
    // The exact number of bytes for 4 x 3 pixels at three bytes each, which is 36.
    std::string pixels(4 * 3 * 3, '\x7f');
    // The stream must inflate to exactly width * height * bytes per pixel, so 35 and 37 bytes are
    // both refused. A header of 8192 x 8192 at four bytes claims 268435456 bytes that a stream of
    // 36 cannot supply.
    struct Case {
        const char* name;
        std::string payload;
    } cases[] = {
        {"one byte short", Payload(3, 4, 3, pixels.substr(1))},
        {"one byte over", Payload(3, 4, 3, pixels + "x")},
        {"bytes per pixel 5", Payload(5, 4, 3, pixels)},
        {"bytes per pixel 0", Payload(0, 4, 3, "")},
        {"no pixels", Payload(3, 0, 3, "")},
        {"above the pixel limit", Payload(4, 65535, 65535, pixels)},
        {"huge header, tiny stream", Payload(4, 8192, 8192, pixels)},
        {"stream cut short", Payload(3, 4, 3, pixels).substr(0, 20)},
        {"not zlib",
         std::string("\x03\x04\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00garbage", 20)},
        {"header only", std::string("\x03\x04\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00", 13)},
    };
    for (const Case& c : cases) EXPECT_TRUE(DecodeImagePayload(c.payload).IsEmpty()) << c.name;
    // The same pixels with a true header do decode, so each refusal above comes from the part that
    // was changed.
    EXPECT_FALSE(DecodeImagePayload(Payload(3, 4, 3, pixels)).IsEmpty());
}

TEST(RichImage, PayloadInflatingPastItsSizeStops) {
    // 64 MB of zeros claimed as a 2 x 2 image: inflating stops just past 12 bytes.
    std::string bomb = Payload(3, 2, 2, std::string(64 << 20, '\0'));
    // Deflate shrinks a run of zeros about a thousandfold, so a small payload can stand for a very
    // large output.
    EXPECT_LT(bomb.size(), 200000u);
    EXPECT_TRUE(DecodeImagePayload(bomb).IsEmpty());
}

TEST(RichImage, RandomPayloadsAndHeaders) {
    // The fixed seed makes a failing payload come back on the next run.
    std::mt19937 rng(3);
    // These 192 bytes fit 8 x 8 pixels at three bytes or 6 x 8 at four, so some of the random
    // headers match the stream and decode.
    std::string pixels(64 * 3, '\x40');
    for (int i = 0; i < 3000; i++) {
        std::string payload;
        if (i % 2) {
            payload.resize(rng() % 40);
            for (char& c : payload) c = char(rng());
        } else {
            // A plausible header over a real stream, then a few bytes changed anywhere.
            payload = Payload(3 + int(rng() % 2), int(rng() % 20), int(rng() % 20), pixels);
            for (int k = int(rng() % 4); k > 0; k--) payload[rng() % payload.size()] = char(rng());
        }
        Image image = DecodeImagePayload(payload);
        // A payload may decode or not. What is checked is that a decoded picture has as many
        // pixels as its size says.
        if (!image.IsEmpty()) {
            EXPECT_EQ(image.GetLength(), size_t(image.GetWidth()) * size_t(image.GetHeight()));
        }
        // Every payload is also set and painted, each third one as a Drawing, with nothing
        // asserted but that the calls return.
        RichObject o;
        o.SetPayload(i % 3 ? "image" : "Drawing", payload, 10, 10);
        RecordingDraw w;
        o.PaintInto(w, 10, 10);
    }
}

TEST(RichImage, Painting) {
    RichObject o;
    o.SetPayload("image", EncodeImagePayload(Filled(4, 2, {1, 1, 1, 255})), 100, 50);
    RecordingDraw w;
    // The picture fills the area it is given, 30 x 40, without regard to the object's own 100 x 50
    // or to the ratio of its sides.
    o.PaintInto(w, 30, 40);
    EXPECT_EQ(w.calls, (std::vector<std::string>{"stretched 0 0 30 40 0"}));
    Image rendered = o.type->RenderImage(o.data, {8, 4});
    EXPECT_EQ(rendered.GetSize(), (Size{8, 4}));

    RichObject bad;
    bad.SetPayload("image", "garbage that is long enough", 10, 10);
    RecordingDraw none;
    bad.PaintInto(none, 10, 10);
    // An "image" payload that does not decode draws nothing at all, not even a placeholder.
    EXPECT_TRUE(none.calls.empty());
}

// Each reading of a document makes new objects; the picture behind one payload is decoded once.
TEST(RichImage, ReadingsOfOnePayloadShareTheDecodedPicture) {
    const std::string payload = EncodeImagePayload(Filled(6, 4, {5, 6, 7, 255}));
    RichObject a, b;
    a.SetPayload("image", payload, 100, 50);
    b.SetPayload("image", payload, 100, 50);
    // The serials differ, so the sharing checked below must rest on the payload.
    ASSERT_NE(a.serial, b.serial);
    const Image first = a.type->RenderImage(a.data, {6, 4});
    ASSERT_EQ(first.GetSize(), (Size{6, 4}));
    // Equal ids mean the same picture, not just equal pixels.
    EXPECT_EQ(b.type->RenderImage(b.data, {6, 4}).GetId(), first.GetId());

    // A payload differing in one pixel is a picture of its own.
    const std::string other = EncodeImagePayload(Filled(6, 4, {5, 6, 8, 255}));
    RichObject c;
    c.SetPayload("image", other, 100, 50);
    const Image second = c.type->RenderImage(c.data, {6, 4});
    EXPECT_NE(second.GetId(), first.GetId());
    EXPECT_EQ(second.Pixels()[0], (RGBA{5, 6, 8, 255}));

    // "PNG" payloads are decoded once too.
    const std::string png = EncodePNG(Filled(3, 3, {1, 2, 3, 255}));
    RichObject p, q;
    p.SetPayload("PNG", png, 100, 100);
    q.SetPayload("PNG", png, 100, 100);
    // A "PNG" is decoded while its payload is set, so the shared picture is already in the
    // object's data.
    EXPECT_EQ(std::get<Image>(p.data).GetId(), std::get<Image>(q.data).GetId());

    // The cache is bounded: after many other pictures the first is decoded anew.
    for (int i = 0; i < 64; i++) {
        RichObject o;
        o.SetPayload("image", EncodeImagePayload(Filled(2, 2, {uint8_t(i), 0, 0, 255})), 10, 10);
        EXPECT_FALSE(o.type->RenderImage(o.data, {2, 2}).IsEmpty());
    }
    const Image again = a.type->RenderImage(a.data, {6, 4});
    // The id is new because the picture was decoded again; the pixels are still the same.
    EXPECT_NE(again.GetId(), first.GetId());
    EXPECT_EQ(again.Pixels()[0], (RGBA{5, 6, 7, 255}));
}

TEST(RichImage, Clipboard) {
    const RichObjectType& type = *FindObjectType("image");
    // Red beside blue shows up both swapped colour channels and swapped pixels.
    Image image({2, 1}, {{255, 0, 0, 255}, {0, 0, 255, 255}});
    std::string payload = EncodeImagePayload(image);
    std::string dib = type.ClipboardData(payload, "dib");
    ASSERT_FALSE(dib.empty());
    EXPECT_TRUE(type.AcceptsClipboard(dib));
    EXPECT_FALSE(type.AcceptsClipboard("not a bitmap"));
    RichObjectData read = type.ReadClipboard(dib);
    // What is read from the clipboard is an encoded "image" payload, not a decoded picture.
    Image back = DecodeImagePayload(std::get<std::string>(read));
    ASSERT_EQ(back.GetSize(), (Size{2, 1}));
    EXPECT_EQ(back.Pixels()[0], (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(back.Pixels()[1], (RGBA{0, 0, 255, 255}));
    EXPECT_TRUE(IsPNGData(type.ClipboardData(payload, "png")));
}

// ---------------------------------------------------------------------------------------------
// "PNG"

TEST(RichPNG, DecodedPNGWithoutResolution) {
    RichObject o;
    o.SetPayload("PNG", EncodePNG(Filled(100, 50, {0, 128, 0, 255})), 1000, 1000);
    // Setting the payload decodes it, and from then on the object holds a picture and calls itself
    // "image".
    EXPECT_TRUE(std::holds_alternative<Image>(o.data));
    EXPECT_EQ(o.DisplayTypeName(), "image");
    EXPECT_EQ(o.physical_size, Size{});
    EXPECT_EQ(o.pixel_size, (Size{100, 50}));
    RecordingDraw w;
    o.PaintInto(w, 1000, 1000);
    // The picture is drawn at no more than four times its pixels: 100 x 50 stays at 400 x 200 in
    // an area of 1000 x 1000. The smaller area below is filled as it is, because 150 x 70 lies
    // under that bound.
    EXPECT_EQ(w.calls, (std::vector<std::string>{"stretched 0 0 400 200 0"}));
    RecordingDraw small;
    o.PaintInto(small, 150, 70);
    EXPECT_EQ(small.calls, (std::vector<std::string>{"stretched 0 0 150 70 0"}));
    EXPECT_EQ(o.type->RenderImage(o.data, {1000, 1000}).GetSize(), (Size{400, 200}));
    // Written back, a decoded image takes the image payload format.
    EXPECT_EQ(DecodeImagePayload(o.GetPayload()).GetSize(), (Size{100, 50}));
}

TEST(RichPNG, NotAnImage) {
    RichObject o;
    // True means that the type is registered, not that the bytes could be decoded. They are kept
    // as they came, and painting falls back to a placeholder with a fixed text.
    EXPECT_TRUE(o.SetPayload("PNG", "this is no picture", 200, 100));
    EXPECT_EQ(o.DisplayTypeName(), "PNG");
    EXPECT_EQ(o.GetPayload(), "this is no picture");
    EXPECT_EQ(o.physical_size, Size{});
    RecordingDraw w;
    o.PaintInto(w, 200, 100);
    EXPECT_EQ(w.calls, Placeholder(200, 100, "plugin/png missing!"));
}

TEST(RichPNG, RealFiles) {
    std::string dir = VELLUMORA_TESTDATA;
    // The BMP files show that the type takes other picture formats too. Their dots follow from the
    // resolution in the file: at about 72 pixels per inch 127 pixels are 127 / 72 * 600 = 1058
    // dots. Files without a resolution have an empty physical size.
    struct Case {
        const char* file;
        Size pixels, dots;
    } cases[] = {
        {"/pngsuite/png/basn2c08.png", {32, 32}, {}},
        {"/pngsuite/png/basn6a08.png", {32, 32}, {}},
        {"/pngsuite/png/basi3p02.png", {32, 32}, {}},
        {"/pngsuite/png/cdun2c08.png", {32, 32}, {756, 756}},
        {"/bmpsuite/g/rgb24.bmp", {127, 64}, {1058, 533}},
        {"/bmpsuite/g/pal8.bmp", {127, 64}, {1058, 533}},
    };
    for (const Case& c : cases) {
        std::string bytes = ReadFile(dir + c.file);
        // Tells a test file that is not there from one that does not decode.
        ASSERT_FALSE(bytes.empty()) << c.file;
        RichObject o;
        o.SetPayload("PNG", bytes, 500, 500);
        ASSERT_TRUE(std::holds_alternative<Image>(o.data)) << c.file;
        EXPECT_EQ(o.pixel_size, c.pixels) << c.file;
        EXPECT_EQ(o.physical_size, c.dots) << c.file;
    }
    for (const char* bad : {"/pngsuite/png/xcsn0g01.png", "/pngsuite/png/xd0n2c08.png",
                            "/pngsuite/png/xhdn0g08.png"}) {
        RichObject o;
        o.SetPayload("PNG", ReadFile(dir + bad), 10, 10);
        // The name stays "PNG" when decoding fails; a decoded file would be called "image".
        EXPECT_EQ(o.DisplayTypeName(), "PNG") << bad;
    }
}

// ---------------------------------------------------------------------------------------------
// "Drawing"

TEST(RichDrawing, PayloadAndPainting) {
    const RichObjectType& type = *FindObjectType("Drawing");
    // The inner 300 x 200 belongs to the drawing, the outer 600 x 400 is the physical size of the
    // object.
    RichDrawingRecord record{{{300, 200}, std::string(200, 'c')}, {600, 400}};
    std::string payload = type.EncodePayload(record);
    // A header of 20 bytes, the length of the drawing data in 5 and the data itself. The length is
    // FF followed by 200 in four bytes, low byte first.
    ASSERT_EQ(payload.size(), 20u + 5u + 200u);
    EXPECT_EQ(payload.substr(0, 4), std::string("\x01\x00\x00\x00", 4));
    EXPECT_EQ(payload.substr(20, 5), std::string("\xFF\xC8\x00\x00\x00", 5));

    RichObject o;
    o.SetPayload("Drawing", payload, 60, 40);
    ASSERT_TRUE(std::holds_alternative<RichDrawingRecord>(o.data));
    EXPECT_TRUE(std::get<RichDrawingRecord>(o.data) == record);
    EXPECT_EQ(o.physical_size, (Size{600, 400}));
    // A drawing has no pixels of its own, so its pixel size is the same as its physical size.
    EXPECT_EQ(o.pixel_size, (Size{600, 400}));
    EXPECT_EQ(o.DisplayTypeName(), "Drawing");
    EXPECT_EQ(o.GetPayload(), payload);
    RecordingDraw w;
    o.PaintInto(w, 60, 40);
    EXPECT_EQ(w.calls,
              (std::vector<std::string>{"rect 0 0 60 40 16777215", "drawing 0 0 60 40 200"}));

    // The cuts fall at nothing, inside the first number, one byte short of the header, inside the
    // data length and one byte short of the data. In each case the object is void, yet the white
    // background is still painted.
    for (size_t n : {size_t(0), size_t(3), size_t(19), size_t(24), payload.size() - 1}) {
        RichObject cut;
        cut.SetPayload("Drawing", payload.substr(0, n), 60, 40);
        EXPECT_TRUE(cut.IsVoid()) << n;
        RecordingDraw white;
        cut.PaintInto(white, 60, 40);
        EXPECT_EQ(white.calls, (std::vector<std::string>{"rect 0 0 60 40 16777215"})) << n;
    }
}
