// QTF objects: the header variants and the 7-bit payload encoding.
#include "QtfTest.h"

#include "richtext/model/RichObjectTypes.h"
#include "tools/PayloadEncoding.h"

#include <gtest/gtest.h>

namespace {

using qtf_test::Parts;
using qtf_test::ReadWithoutError;
using Strings = std::vector<std::string>;

// Only the first paragraph is searched. ASSERT cannot be used in a function that returns a value,
// so a missing object is recorded as a failure and an empty object lets the test go on.
RichObject FirstObject(const RichText& text) {
    for (const RichRun& run : text.GetPara(0).runs)
        if (run.IsObject()) return run.object;
    ADD_FAILURE() << "no object";
    return RichObject();
}

std::string AllBytes() {
    std::string s;
    for (int i = 0; i < 256; i++) s += char(i);
    return s;
}

// The payload of an object of a type nobody registered: the decoded bytes as they are.
std::string RawPayload(const std::string& qtf) {
    // A payload held as anything but a string gives the marker text instead, so "" as a result
    // means an object that really has an empty string.
    RichText text = ReadWithoutError(qtf);
    RichObject o = FirstObject(text);
    const std::string* s = std::get_if<std::string>(&o.data);
    return s ? *s : "<not a string>";
}

TEST(QtfObject, ImageObjectWithTextAround) {
    Image image(Size{2, 1}, {RGBA{255, 0, 0, 255}, RGBA{0, 0, 255, 255}}, Point{}, Size{40, 20});
    std::string payload = EncodeImagePayload(image);
    // The payload has no end mark: the "a" of "after", a byte below 0x80, ends it, and the later
    // "&" ends the paragraph.
    RichText text =
        ReadWithoutError("before @@image:4005&3633" + EncodeSevenBit(payload) + "after&next");
    EXPECT_EQ(Parts(text), (Strings{"before |@|after", "next"}));
    RichObject o = FirstObject(text);
    EXPECT_EQ(o.DisplayTypeName(), "image");
    // The size comes from the header, while the physical and pixel sizes come from the image
    // inside the payload.
    EXPECT_EQ(o.size, (Size{4005, 3633}));
    EXPECT_EQ(o.physical_size, (Size{40, 20}));
    EXPECT_EQ(o.pixel_size, (Size{2, 1}));
    EXPECT_TRUE(o.keep_ratio);
    EXPECT_EQ(o.ydelta, 0);
    EXPECT_EQ(o.GetPayload(), payload);
    Image decoded = DecodeImagePayload(o.GetPayload());
    ASSERT_EQ(decoded.GetSize(), (Size{2, 1}));
    EXPECT_EQ(decoded.Pixels()[1], (RGBA{0, 0, 255, 255}));
}

TEST(QtfObject, HeaderVariants) {
    // "&" between width and height keeps the ratio and "*" does not; a number after "/" is the
    // signed ydelta.
    struct {
        const char* header;
        Size size;
        bool keep_ratio;
        int ydelta;
    } cases[] = {
        {"@@raw:4005&3633", {4005, 3633}, true, 0},
        {"@@raw:4005*3633", {4005, 3633}, false, 0},
        {"@@raw_2:10&20/5", {10, 20}, true, 5},
        {"@@raw:10*20/-7", {10, 20}, false, -7},
        {"@@:10&20", {10, 20}, true, 0}, // an empty type name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        RichText text = ReadWithoutError(std::string(c.header) + EncodeSevenBit("xyz") + "!");
        EXPECT_EQ(Parts(text), Strings{"@|!"});
        RichObject o = FirstObject(text);
        EXPECT_EQ(o.size, c.size);
        EXPECT_EQ(o.keep_ratio, c.keep_ratio);
        EXPECT_EQ(o.ydelta, c.ydelta);
        EXPECT_EQ(o.GetPayload(), "xyz");
    }
    // With a ":" after it, a type name may contain digits and an underscore.
    EXPECT_EQ(FirstObject(ReadQtfDocument("@@raw_2:1&1")).DisplayTypeName(), "raw_2");
    // Without ":" the digits of the width belong to the type name, which leaves no width.
    for (const auto& [qtf, offset] :
         {std::pair<const char*, size_t>{"@@raw4005&3633", 9}, {"@@raw:4005&x", 11}}) {
        std::optional<QtfError> error;
        ReadQtfDocument(qtf, error);
        // The offset points at the character where a number was due: the "&" after "raw4005" at 9,
        // and the "x" at 11.
        EXPECT_EQ(error, (QtfError{"Expected number", offset})) << qtf;
    }
}

TEST(QtfObject, PayloadDecoding) {
    // The example group: bytes 03 C8 02 86 02 00 00 behind the lead byte 8A.
    EXPECT_EQ(RawPayload("@@raw:1&1\x8A\x83\xC8\x82\x86\x82\x80\x80"),
              std::string("\x03\xC8\x02\x86\x02\x00\x00", 7));
    EXPECT_EQ(
        EncodeSevenBit(std::string("\x03\xC8\x02\x86\x02\x00\x00\xFF", 8)),
        std::string(
            "\x8A\x83\xC8\x82\x86\x82\x80\x80\x81\xFF")); // 8 bytes: a group of 7 and one of 1

    const std::string all = AllBytes();
    EXPECT_EQ(RawPayload("@@raw:1&1" + EncodeSevenBit(all)), all);
    // Line breaks and other control bytes between encoded bytes change nothing.
    EXPECT_EQ(RawPayload("@@raw:1&1" + EncodeSevenBit(all, 3)), all);
    std::string noisy;
    // The control bytes also fall between a lead byte and its group, so the decoder has to skip
    // them in the middle of a group.
    for (char c : EncodeSevenBit(all)) noisy += std::string("\r\n\t") + c;
    EXPECT_EQ(RawPayload("@@raw:1&1" + noisy), all);
    // A truncated payload is what was decoded before the end.
    std::string encoded = EncodeSevenBit(all);
    // Twelve encoded bytes are a full group of 8, giving 7 bytes, then a lead byte and 3 of its
    // group: 10 in all.
    EXPECT_EQ(RawPayload("@@raw:1&1" + encoded.substr(0, 12)), all.substr(0, 10));
    EXPECT_EQ(RawPayload("@@raw:1&1" + encoded.substr(0, 12) + "x"), all.substr(0, 10));
    EXPECT_EQ(RawPayload("@@raw:1&1" + encoded.substr(0, 12) + "\n\n"), all.substr(0, 10));
    // A lead byte with nothing behind it gives an empty payload, yet the object is still there.
    EXPECT_EQ(RawPayload("@@raw:1&1\x81"), "");
}

TEST(QtfObject, PayloadEndingAtAnAmpersandEndsTheParagraph) {
    RichText text = ReadQtfDocument("@@raw:1&1" + EncodeSevenBit("abc") + "&x");
    // The "&" in the header separates width from height; the one after the payload ends the
    // paragraph, so "x" starts the next.
    EXPECT_EQ(Parts(text), (Strings{"@", "x"}));
    EXPECT_EQ(FirstObject(text).GetPayload(), "abc");
}

TEST(QtfObject, ReferenceGivesAnEmptyObject) {
    RichText text = ReadWithoutError("a@@#12;b&c");
    RichParagraph p = text.GetPara(0);
    EXPECT_EQ(qtf_test::Utf8(p.GetPlainText()), "ab");
    EXPECT_EQ(Parts(text).back(), "c");
    // A run with an empty object is no object run: nothing is left between the letters, and
    // the reference takes no position.
    EXPECT_EQ(qtf_test::Runs(p), "ab");
    EXPECT_EQ(p.Length(), 2);
    ReadWithoutError("@@#");
}

TEST(QtfObject, DumpNamesObjectFields) {
    RichText text = ReadQtfDocument("@@raw:30&40/2" + EncodeSevenBit("12345"));
    std::string json = DumpRichTextJson(text);
    // For this unregistered type the physical and pixel sizes equal the header's size. The payload
    // length 5 counts decoded bytes; encoded there are 6, with the lead byte. The search text
    // stops at the font, leaving the rest of the format open.
    EXPECT_NE(json.find("{\"object\":{\"type_name\":\"raw\",\"size\":{\"cx\":30,\"cy\":40},"
                        "\"physical_size\":{\"cx\":30,\"cy\":40},"
                        "\"pixel_size\":{\"cx\":30,\"cy\":40},\"keep_ratio\":true,"
                        "\"ydelta\":2,\"payload_length\":5},\"format\":{\"font\":"),
              std::string::npos)
        << json;
}

} // namespace
