// Image decoders against files made by other people's tools (PngSuite and BMP Suite), the
// physical size from pixels per metre, and the limits on absurd dimensions.

#include "draw/Draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const fs::path kData = VELLUMORA_TESTDATA;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<fs::path> Files(const fs::path& dir, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == extension) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A flat JSON array of numbers.
std::vector<int> ReadNumbers(const fs::path& path) {
    std::vector<int> out;
    std::string text = ReadFile(path);
    int value = -1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (value >= 0) {
            out.push_back(value);
            value = -1;
        }
    }
    return out;
}

// Pixels equal within `tolerance` per channel; the colour of fully transparent pixels does not
// matter.
::testing::AssertionResult SamePixels(const Image& a, const Image& b, int tolerance = 0) {
    if (a.GetSize() != b.GetSize())
        return ::testing::AssertionFailure() << "size " << a.GetWidth() << "x" << a.GetHeight()
                                             << " vs " << b.GetWidth() << "x" << b.GetHeight();
    auto near = [&](int p, int q) { return std::abs(p - q) <= tolerance; };
    for (size_t i = 0; i < a.GetLength(); ++i) {
        RGBA p = a.Pixels()[i], q = b.Pixels()[i];
        if (p.a == 0 && q.a == 0) continue;
        if (!near(p.r, q.r) || !near(p.g, q.g) || !near(p.b, q.b) || !near(p.a, q.a))
            return ::testing::AssertionFailure()
                   << "pixel " << i << ": " << int(p.r) << "," << int(p.g) << "," << int(p.b) << ","
                   << int(p.a) << " vs " << int(q.r) << "," << int(q.g) << "," << int(q.b) << ","
                   << int(q.a);
    }
    return ::testing::AssertionSuccess();
}

// PngSuite names give the bit depth in characters 6 and 7.
bool Is16Bit(const std::string& name) {
    return name.size() >= 8 && name.substr(6, 2) == "16";
}

TEST(PngSuite, EveryFileDecodesToItsPixelsAndCorruptFilesAreRejected) {
    int compared = 0, rejected = 0;
    for (const fs::path& file : Files(kData / "pngsuite/png", ".png")) {
        std::string name = file.stem().string();
        SCOPED_TRACE(name);
        std::string data = ReadFile(file);
        Image image = DecodePNG(data);
        if (name[0] == 'x') {
            EXPECT_TRUE(image.IsEmpty());
            EXPECT_TRUE(DecodeImage(data).IsEmpty());
            ++rejected;
            continue;
        }
        ASSERT_FALSE(image.IsEmpty());
        fs::path json = kData / "pngsuite/json" / (name + "_to8.json");
        if (!fs::exists(json)) json = kData / "pngsuite/json" / (name + ".json");
        ASSERT_TRUE(fs::exists(json));
        std::vector<int> values = ReadNumbers(json);
        ASSERT_EQ(values.size(), image.GetLength() * 4);
        // Twins of 16-bit files without an 8-bit variant hold 16-bit samples.
        bool wide = *std::max_element(values.begin(), values.end()) > 255;
        for (int& v : values)
            if (wide) v = (v * 255 + 32767) / 65535;
        std::vector<RGBA> expected(image.GetLength());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = {uint8_t(values[4 * i]), uint8_t(values[4 * i + 1]),
                           uint8_t(values[4 * i + 2]), uint8_t(values[4 * i + 3])};
        // We scale 16-bit samples to 8 with rounding; the twins were made by converters that
        // truncate or round differently, so they may differ by one there.
        EXPECT_TRUE(SamePixels(image, Image(image.GetSize(), expected), Is16Bit(name) ? 1 : 0));
        ++compared;
    }
    // The suite's 175 files, 14 of them corrupt ("x..."): a missing folder fails here.
    EXPECT_EQ(compared, 161);
    EXPECT_EQ(rejected, 14);
}

TEST(PngSuite, EveryProperPrefixOfAFileIsRejected) {
    for (const char* name : {"basn6a16", "basi3p04", "tbrn2c08"}) {
        std::string data = ReadFile(kData / "pngsuite/png" / (std::string(name) + ".png"));
        ASSERT_FALSE(DecodePNG(data).IsEmpty()) << name;
        for (size_t n = 0; n < data.size(); ++n)
            ASSERT_TRUE(DecodePNG(std::string_view(data).substr(0, n)).IsEmpty()) << name << n;
    }
}

TEST(PngSuite, BmpTwinsDecodeToThePixelsOfTheirPngs) {
    int compared = 0;
    for (const fs::path& file : Files(kData / "pngsuite/bmp", ".bmp")) {
        SCOPED_TRACE(file.filename().string());
        Image bmp = DecodeImage(ReadFile(file));
        Image png = DecodePNG(ReadFile(kData / "pngsuite/png" / (file.stem().string() + ".png")));
        ASSERT_FALSE(bmp.IsEmpty());
        EXPECT_TRUE(SamePixels(bmp, png, Is16Bit(file.stem().string()) ? 1 : 0));
        ++compared;
    }
    EXPECT_EQ(compared, 161) << "every twin";
}

// The reference renderings of each BMP, as the suite's page pairs them (the pictures before
// each BMP; the first is the preferred one).
std::vector<std::pair<std::string, std::vector<std::string>>> BmpReferences() {
    std::string html = ReadFile(kData / "bmpsuite/html/bmpsuite.html");
    std::vector<std::pair<std::string, std::vector<std::string>>> pairs;
    std::vector<std::string> references;
    for (size_t pos = 0; (pos = html.find("src=\"", pos)) != std::string::npos;) {
        pos += 5;
        std::string src = html.substr(pos, html.find('"', pos) - pos);
        if (src.size() > 4 && src.substr(src.size() - 4) == ".bmp") {
            if (!references.empty()) pairs.push_back({src, references});
            references.clear();
        } else {
            references.push_back(src);
        }
    }
    return pairs;
}

TEST(BmpSuite, GoodFilesDecodeToTheirReferenceRenderings) {
    int compared = 0;
    for (const auto& [bmp, references] : BmpReferences()) {
        if (bmp.rfind("../g/", 0) != 0) continue;
        SCOPED_TRACE(bmp);
        Image image = DecodeImage(ReadFile(kData / "bmpsuite/html" / bmp));
        ASSERT_FALSE(image.IsEmpty());
        // A non-square-pixel file also has a stretched rendering; ours is the unstretched one.
        ::testing::AssertionResult same = ::testing::AssertionFailure();
        for (const std::string& reference : references) {
            Image expected = DecodePNG(ReadFile(kData / "bmpsuite/html" / reference));
            ASSERT_FALSE(expected.IsEmpty()) << reference;
            same = SamePixels(image, expected);
            if (same) break;
        }
        EXPECT_TRUE(same);
        ++compared;
    }
    EXPECT_EQ(compared, int(Files(kData / "bmpsuite/g", ".bmp").size()));
    EXPECT_EQ(compared, 27) << "the suite's good files";
}

TEST(BmpSuite, QuestionableFilesWeReadMatchTheirReferenceRenderings) {
    // Refused on purpose: RLE24 and Huffman (OS/2), JPEG and PNG payloads, 64-bit pixels.
    const std::set<std::string> refused = {"rgb24rle24.bmp", "pal1huffmsb.bmp", "rgb24jpeg.bmp",
                                           "rgb24png.bmp", "rgba64.bmp"};
    // Read, but its colour profile is not applied, so it differs from the managed rendering.
    const std::string unmanaged = "rgb24prof2.bmp";
    int compared = 0;
    for (const auto& [bmp, references] : BmpReferences()) {
        if (bmp.rfind("../q/", 0) != 0) continue;
        std::string name = fs::path(bmp).filename().string();
        SCOPED_TRACE(name);
        Image image = DecodeImage(ReadFile(kData / "bmpsuite/html" / bmp));
        EXPECT_EQ(image.IsEmpty(), refused.count(name) == 1);
        if (image.IsEmpty() || name == unmanaged) continue;
        Image expected = DecodePNG(ReadFile(kData / "bmpsuite/html" / references[0]));
        // 10- and 11-bit channels round to 8 bits one way or the other.
        EXPECT_TRUE(SamePixels(image, expected, 1));
        ++compared;
    }
    EXPECT_EQ(compared, 37) << "the suite's 43 questionable files but the refused and unmanaged";
}

TEST(BmpSuite, QuestionableAndBadFilesDecodeOrAreRejectedCleanly) {
    int decoded = 0, refused = 0;
    for (const char* dir : {"bmpsuite/q", "bmpsuite/b"})
        for (const fs::path& file : Files(kData / dir, ".bmp")) {
            std::string data = ReadFile(file);
            Image image = DecodeImage(data);
            (image.IsEmpty() ? refused : decoded)++;
            if (!image.IsEmpty()) {
                EXPECT_LE(image.GetLength(), size_t(1) << 26) << file;
                EXPECT_EQ(image.GetLength(), size_t(image.GetWidth()) * image.GetHeight());
            }
            // Every truncation of the file is safe as well.
            for (size_t n = 0; n < data.size(); n += 1 + data.size() / 64)
                DecodeBMP(std::string_view(data).substr(0, n));
        }
    // Of the 63 files: the five questionable ones refused on purpose and eight of the bad ones;
    // the other bad ones are read as far as they make sense.
    EXPECT_EQ(decoded, 50);
    EXPECT_EQ(refused, 13);
    // Files that must be refused for their dimensions or structure.
    for (const char* name : {"badbitcount", "badplanes", "badwidth", "reallybig", "shortfile",
                             "rletopdown", "badheadersize"})
        EXPECT_TRUE(
            DecodeImage(ReadFile(kData / "bmpsuite/b" / (std::string(name) + ".bmp"))).IsEmpty())
            << name;
}

// A minimal 24-bit BMP with the given header fields.
std::string Bmp24(int32_t width, int32_t height, int32_t xppm, int32_t yppm, size_t pixel_bytes) {
    std::string d(54, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = char(v >> (8 * i));
    };
    d[0] = 'B', d[1] = 'M';
    put32(2, uint32_t(54 + pixel_bytes));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    d[26] = 1, d[28] = 24;
    put32(38, uint32_t(xppm));
    put32(42, uint32_t(yppm));
    d.append(pixel_bytes, '\x7f');
    return d;
}

TEST(Decoders, PhysicalSizeComesFromPixelsPerMetreRoundedHalfUp) {
    struct Case {
        int width, height, xppm, yppm;
        Size dots;
    };
    const Case cases[] = {
        {96, 48, 3780, 3780, {600, 300}}, // 96 dpi: 599.87 and 299.94
        {100, 10, 2835, 2835, {833, 83}}, // 72 dpi: 833.39 and 83.34
        {1, 1, 23622, 23622, {1, 1}},     // 600 dpi: 1.00
        {127, 1, 3000, 1000, {1000, 24}}, // 1000.0 exactly, 23.62
        {10, 10, 0, 3780, {0, 0}},        // not given
        {10, 10, -5, 3780, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " px at " + std::to_string(c.xppm));
        size_t stride = (size_t(c.width) * 3 + 3) / 4 * 4;
        Image bmp = DecodeImage(Bmp24(c.width, c.height, c.xppm, c.yppm, stride * c.height));
        ASSERT_FALSE(bmp.IsEmpty());
        EXPECT_EQ(bmp.GetDots(), c.dots);
    }
    // PngSuite's cdun2c08 gives 1000 pixels per metre for its 32 x 32 pixels: 755.9 dots.
    Image png = DecodeImage(ReadFile(kData / "pngsuite/png/cdun2c08.png"));
    EXPECT_EQ(png.GetDots(), (Size{756, 756}));
    // An aspect ratio without unit gives no physical size.
    EXPECT_EQ(DecodeImage(ReadFile(kData / "pngsuite/png/cdfn2c08.png")).GetDots(), (Size{}));
}

TEST(Decoders, AbsurdDimensionsAreRefusedBeforeAnythingIsAllocated) {
    // Headers that claim huge pictures over a few bytes of data.
    EXPECT_TRUE(DecodeBMP(Bmp24(8193, 8193, 0, 0, 16)).IsEmpty()); // over 2^26 pixels
    EXPECT_TRUE(DecodeBMP(Bmp24(100000, 1, 0, 0, 16)).IsEmpty());  // over the width limit
    EXPECT_TRUE(DecodeBMP(Bmp24(4, 4, 0, 0, 10)).IsEmpty());       // pixel data cut short
    EXPECT_TRUE(DecodeBMP(Bmp24(4, INT32_MIN, 0, 0, 64)).IsEmpty());
    // Top-down rows are read as such.
    EXPECT_FALSE(DecodeBMP(Bmp24(4, -4, 0, 0, 48)).IsEmpty());

    Image small({2, 2}, std::vector<RGBA>(4, RGBA{1, 2, 3, 255}));
    std::string png = EncodePNG(small);
    ASSERT_GT(png.size(), 33u);
    for (uint32_t width : {70000u, 9000u}) { // beyond the width limit; 9000 x 9000 > 2^26
        std::string big = png;
        for (int i = 0; i < 4; ++i) {
            big[16 + i] = char(width >> (24 - 8 * i)); // IHDR width, big-endian
            big[20 + i] = char((width == 9000u ? 9000u : 2u) >> (24 - 8 * i));
        }
        EXPECT_TRUE(DecodePNG(big).IsEmpty()) << width; // the CRC is wrong as well
    }
}

TEST(Decoders, EncodePngRoundTripsPixelsAndPhysicalSize) {
    std::vector<RGBA> pixels;
    for (int i = 0; i < 96 * 48; ++i)
        pixels.push_back({uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * i), uint8_t(i * 3)});
    Image image({96, 48}, pixels, {}, {600, 300}); // 96 pixels to the inch
    Image back = DecodePNG(EncodePNG(image));
    ASSERT_EQ(back.GetSize(), (Size{96, 48}));
    for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(back.Pixels()[i], pixels[i]);
    EXPECT_EQ(back.GetDots(), (Size{600, 300}));
    EXPECT_TRUE(EncodePNG(Image()).empty());
}

TEST(Decoders, AreOfferedBmpFirstThenPng) {
    const auto& decoders = GetImageDecoders();
    ASSERT_EQ(decoders.size(), 2u);
    EXPECT_STREQ(decoders[0].name, "BMP");
    EXPECT_STREQ(decoders[1].name, "PNG");
    EXPECT_TRUE(DecodeImage("").IsEmpty());
    EXPECT_TRUE(DecodeImage("not an image at all").IsEmpty());
    EXPECT_TRUE(DecodeImage("BM").IsEmpty());
    EXPECT_TRUE(DecodeImage(std::string("\x89PNG\r\n\x1a\n", 8)).IsEmpty());
}

} // namespace
