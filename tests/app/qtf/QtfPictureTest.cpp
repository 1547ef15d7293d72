// qtf png run as a process on what is taller than a picture can be: a picture painted band
// after band is the one picture painted whole, a document past the tallest picture is cut with
// a word, and an object far larger than the picture is shown as far as it is visible.
#include "draw/Draw.h"
#include "richtext/layout/PageFlow.h"
#include "richtext/layout/RichViewPaint.h"
#include "richtext/qtf/Qtf.h"
#include "tools/PayloadEncoding.h"
#include "topics/TopicStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Result {
    int code = -1;
    std::string err;
};

Result Qtf(const std::vector<std::string>& args, const std::string& input) {
    // The tests paint too, which wants a GUI application: let the drawing layer make it.
    ImageDraw(1, 1).End();
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "app_qtf_picture_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    QProcess p;
    p.start(QTF_BINARY, list);
    if (!p.waitForStarted(30000)) return {};
    p.write(input.data(), qint64(input.size()));
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        return {};
    }
    Result r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = p.readAllStandardError().toStdString();
    return r;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

uint32_t Big32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

// An 8-bit RGBA PNG file read row after row, on its own (the program's decoder refuses pictures
// this tall): its size, and the rows asked for, unfiltered.
struct PngRows {
    uint32_t width = 0, height = 0;
    std::map<uint32_t, std::vector<uint8_t>> rows;
};
PngRows ReadPngRows(const std::string& file, const std::vector<uint32_t>& wanted) {
    PngRows out;
    std::string idat;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t n = Big32(file, at);
        const std::string type = file.substr(at + 4, 4);
        if (type == "IHDR") {
            out.width = Big32(file, at + 8);
            out.height = Big32(file, at + 12);
        }
        if (type == "IDAT") idat += file.substr(at + 8, n);
        at += 12 + size_t(n);
    }
    const size_t stride = size_t(out.width) * 4;
    std::vector<uint8_t> prev(stride), line(stride + 1);
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(idat.data());
    z.avail_in = uInt(idat.size());
    for (uint32_t y = 0; y < out.height; ++y) {
        z.next_out = line.data();
        z.avail_out = uInt(line.size());
        while (z.avail_out > 0)
            if (inflate(&z, Z_SYNC_FLUSH) != Z_OK && z.avail_out > 0) {
                inflateEnd(&z);
                return out;
            }
        std::vector<uint8_t> row(line.begin() + 1, line.end());
        for (size_t x = 0; x < stride; ++x) {
            const int a = x >= 4 ? row[x - 4] : 0, b = prev[x], c = x >= 4 ? prev[x - 4] : 0;
            int add = 0;
            switch (line[0]) {
            case 1:
                add = a;
                break;
            case 2:
                add = b;
                break;
            case 3:
                add = (a + b) / 2;
                break;
            case 4: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            }
            row[x] = uint8_t(row[x] + add);
        }
        if (std::find(wanted.begin(), wanted.end(), y) != wanted.end()) out.rows[y] = row;
        prev = std::move(row);
    }
    inflateEnd(&z);
    return out;
}

// An "image" object of 2 x 2 pixels of one colour, claiming 99999999 x 99999999 dots.
std::string HugeObject() {
    std::string payload(1, char(3));
    for (int v : {2, 2, 0, 0, 0, 0}) payload += {char(v), char(0)};
    payload += ZlibCompress(std::string("\xc8\x1e\x1e\xc8\x1e\x1e\xc8\x1e\x1e\xc8\x1e\x1e", 12));
    return "@@image:99999999&99999999" + EncodeSevenBit(payload);
}

// The tallest picture is 2^26 pixels: at the width of 800, 83886 rows.
constexpr int kTallestAt800 = 67108864 / 800;

class QtfPictureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
    QTemporaryDir dir_;
};

} // namespace

// The help topic is several bands tall at these widths: every seam between bands must vanish.
TEST_F(QtfPictureTest, BandsMakeTheOnePicturePaintedWhole) {
    const std::string qtf = FindTopicPage("topic://vellumora/app/help$en-us").text;
    const RichText text = ReadQtfDocument(qtf);
    for (int width : {800, 333}) {
        Result r = Qtf({"png", "-", "-o", Path("help.png"), "--width", std::to_string(width)}, qtf);
        ASSERT_EQ(r.code, 0) << r.err;
        const Image png = DecodePNG(ReadFile(Path("help.png")));
        const int height = GetHeight(text, 160, 1000, width);
        ASSERT_GT(height, 3 * (1 << 20) / width) << "fewer than three bands";
        // The same view painted in one piece.
        ImageDraw whole(width, height);
        whole.DrawRect(0, 0, width, height, Color(255, 255, 255));
        RichViewPaint view;
        view.zoom_m = 160;
        view.zoom_d = 1000;
        SimplePageDraw pw(whole);
        Paint(text, pw, Rect{0, 0, width * 1000 / 160, INT_MAX}, ViewPaintContext(view));
        const Image expected = whole.GetImage();
        ASSERT_EQ(png.GetWidth(), width);
        ASSERT_EQ(png.GetHeight(), height);
        int wrong = 0, first = -1;
        for (size_t i = 0; i < png.GetLength(); ++i) {
            const RGBA a = png.Pixels()[i], b = expected.Pixels()[i];
            if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) {
                if (first < 0) first = int(i);
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "width " << width << ", first at row " << first / width;
    }
}

// Seventeen rows of objects 2^24 dots tall reach past 2^28 dots, where the table's rows went on
// to a second page of the height measure and the picture came out one pixel tall, unannounced.
TEST_F(QtfPictureTest, ADocumentTallerThanThePictureIsCutWithAWord) {
    std::string qtf = "{{1 ";
    for (int i = 0; i < 17; ++i) qtf += (i ? "||" : "") + HugeObject();
    qtf += "}}";
    Result r = Qtf({"png", "-", "-o", Path("tall.png")}, qtf);
    ASSERT_EQ(r.code, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.err, m, std::regex("cut at (\\d+) of its (\\d+) pixels")))
        << r.err;
    EXPECT_EQ(std::stoi(m[1]), kTallestAt800);
    // Each row is at least its object: 16777215 dots, 2684354 pixels at 160/1000.
    const long long full = std::stoll(m[2]);
    EXPECT_GE(full, 17LL * 2684354);
    EXPECT_LE(full, 17LL * (2684354 + 100));
    const std::string file = ReadFile(Path("tall.png"));
    ASSERT_GT(file.size(), 24u);
    EXPECT_EQ(Big32(file, 16), 800u);
    EXPECT_EQ(Big32(file, 20), uint32_t(kTallestAt800));
}

// The object covers the whole picture: its colour must reach every corner, painted from its
// four pixels and not from a raster of its full size (which no surface holds).
TEST_F(QtfPictureTest, AnObjectFarLargerThanThePictureShowsWhereItIsVisible) {
    Result r = Qtf({"png", "-", "-o", Path("object.png"), "--width", "200"}, HugeObject());
    ASSERT_EQ(r.code, 0) << r.err;
    const uint32_t height = 67108864 / 200;
    const PngRows png = ReadPngRows(ReadFile(Path("object.png")), {0, 200000, height - 1});
    ASSERT_EQ(png.width, 200u);
    ASSERT_EQ(png.height, height);
    ASSERT_EQ(png.rows.size(), 3u);
    for (const auto& [y, row] : png.rows)
        for (uint32_t x : {0u, 100u, 199u}) {
            EXPECT_EQ(row[x * 4], 200) << x << "," << y;
            EXPECT_EQ(row[x * 4 + 1], 30) << x << "," << y;
            EXPECT_EQ(row[x * 4 + 2], 30) << x << "," << y;
        }
}
