// The engine's UTF-8: one rule for malformed input (each byte that starts no well-formed
// sequence is one U+FFFD, and reading goes on at the next byte), and encoding that decoding
// undoes.
#include "richtext/model/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::u16string R = u"\uFFFD";

std::u16string Rs(int n) {
    std::u16string out;
    for (int i = 0; i < n; i++) out += R;
    return out;
}

TEST(Utf8, DecodingWellFormedAndMalformedSequences) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string wide;
    };
    const Case cases[] = {
        {"well-formed, one to four bytes", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         u"a\u00E9\u20AC\U0001F600"},
        {"the edges of each length",
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80"
         "\xF4\x8F\xBF\xBF",
         u"\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF"},
        {"overlong two bytes", "\xC0\xAF\xC1\xBFx", Rs(4) + u"x"},
        {"overlong three bytes", "\xE0\x80\xAF\xE0\x9F\xBFx", Rs(6) + u"x"},
        {"overlong four bytes", "\xF0\x80\x80\xAF\xF0\x8F\xBF\xBFx", Rs(8) + u"x"},
        {"encoded surrogates", "\xED\xA0\x80\xED\xBF\xBFx", Rs(6) + u"x"},
        {"an encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", Rs(6)},
        {"above U+10FFFF", "\xF4\x90\x80\x80\xF5\x80\x80\x80\xF7\xBF\xBF\xBFx", Rs(12) + u"x"},
        {"five- and six-byte leads", "\xF8\x88\x80\x80\x80\xFC\x84\x80\x80\x80\x80x",
         Rs(11) + u"x"},
        {"FE and FF", "\xFE\xFFx", Rs(2) + u"x"},
        {"stray continuation bytes",
         "a\x80"
         "b\xBF\x80\xBF"
         "c",
         u"a" + R + u"b" + Rs(3) + u"c"},
        {"cut by a byte that does not continue", "\xC3x\xE2\x82y\xF0\x9F\x98z",
         R + u"x" + Rs(2) + u"y" + Rs(3) + u"z"},
        {"a cut sequence never swallows the next character", "\xE2\x82\xC3\xA9\xF0\xE2\x82\xAC",
         Rs(2) + u"\u00E9" + R + u"\u20AC"},
        {"truncated two bytes at the end", "a\xC3", u"a" + R},
        {"truncated three bytes at the end", "a\xE2\x82", u"a" + Rs(2)},
        {"truncated four bytes at the end", "a\xF0\x9F\x98", u"a" + Rs(3)},
        {"zero bytes are characters", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToWide(c.bytes), c.wide);
        // Encoding what was decoded and decoding it again gives the same text: U+FFFD is
        // written as itself.
        EXPECT_EQ(Utf8ToWide(WideToUtf8(c.wide)), c.wide);
    }
}

TEST(Utf8, EncodeAndDecodeRoundTrip) {
    // Every scalar value: its shortest form, read back whole and alone.
    for (char32_t c = 0; c <= 0x10FFFF; c++) {
        if (c >= 0xD800 && c < 0xE000) continue;
        std::string bytes;
        AppendUtf8(bytes, c);
        const size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        ASSERT_EQ(bytes.size(), length) << std::hex << uint32_t(c);
        size_t pos = 0;
        ASSERT_EQ(DecodeUtf8(bytes, pos), c) << std::hex << uint32_t(c);
        ASSERT_EQ(pos, length);
    }
    // Whole texts: well-formed UTF-8 survives decoding and encoding byte for byte, and 16-bit
    // text with its pairs intact survives encoding and decoding.
    const std::string utf8 = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF";
    EXPECT_EQ(WideToUtf8(Utf8ToWide(utf8)), utf8);
    const std::u16string wide = u"x\u00E9\uD7FF\uE000\uFFFF\U00010000\U0010FFFF";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(wide)), wide);
    // What encoding refuses: halves without their partner and values that are no scalar.
    const std::string r = "\xEF\xBF\xBD"; // U+FFFD
    EXPECT_EQ(WideToUtf8(u"\xD800x\xDC00\xDC00\xD800"), r + "x" + r + r + r);
    std::string out;
    AppendUtf8(out, 0xD800);
    AppendUtf8(out, 0x110000);
    EXPECT_EQ(out, r + r);
}

} // namespace
