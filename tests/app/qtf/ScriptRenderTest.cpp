// qtf png of one paragraph per script, compared with pictures kept beside this file. A picture
// that differs is written with a difference image into the test's build folder, so the change
// can be looked at; VELLUMORA_UPDATE_RENDER=1 writes the references instead (look at every one
// before committing it).
//
// Tolerance: a pixel counts as different when a channel moves by more than 48 levels. A
// rasteriser's own changes (another FreeType or Qt release) move the antialiased edges of glyphs
// by a few levels; a glyph that is missing, unshaped, drawn from another font or moved by one
// pixel turns pixels from paper to ink, which is far more. Every counted pixel fails the test.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kChannelTolerance = 48;
constexpr int kWidth = 640;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Row {
    std::string name; // file name of the reference, from the row's place and language
    std::string qtf;  // a page holding the row alone
};

// Every body paragraph of the fixture, each on a page of its own with the fixture's styles.
std::vector<Row> ScriptRows() {
    const std::string fixture =
        ReadFile(std::string(VELLUMORA_SOURCE_DIR) + "/tests/richtext/fixtures/scripts.qtf");
    const size_t body = fixture.find("[s1;");
    const std::string head = fixture.substr(0, body);
    std::vector<Row> rows;
    const std::regex para(R"(\[s2;%([A-Z]{2}-[A-Z]{2}) [^\n]*&\])");
    int n = 0;
    for (auto it = std::sregex_iterator(fixture.begin() + long(body), fixture.end(), para);
         it != std::sregex_iterator(); ++it) {
        std::string lang = (*it)[1].str();
        std::transform(lang.begin(), lang.end(), lang.begin(), ::tolower);
        ++n;
        const std::string place = (n < 10 ? "0" : "") + std::to_string(n) + "-";
        rows.push_back({place + lang, head + it->str() + "\n]"});
    }
    // Lines of both directions: Latin, Arabic and digits in a left-to-right paragraph, and
    // Hebrew with Latin, digits and brackets in a right-to-left one.
    rows.push_back({"mixed-1-ar", head + "[s2;%AR-EG abc \u0645\u0631\u062d\u0628\u0627 123 "
                                         "\u0628\u0627\u0644\u0639\u0627\u0644\u0645 def&]\n]"});
    rows.push_back({"mixed-2-he", head + "[s2;%HE-IL \u05e9\u05dc\u05d5\u05dd (abc) 123 "
                                         "\u05e2\u05d5\u05dc\u05dd.&]\n]"});
    return rows;
}

bool RenderPng(const std::string& qtf, const QString& out) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "script_render_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    QProcess p;
    p.start(QTF_BINARY, {"png", "-", "-o", out, "--width", QString::number(kWidth)});
    if (!p.waitForStarted(30000)) return false;
    p.write(qtf.data(), qint64(qtf.size()));
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Pixels that differ beyond the tolerance, marked red on a faded copy of the reference.
int CountDifferences(const QImage& got, const QImage& want, QImage* diff) {
    *diff = want.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            if (d > kChannelTolerance) {
                ++count;
                diff->setPixel(x, y, qRgb(255, 0, 0));
            } else {
                const int g = 192 + qGray(b) / 4;
                diff->setPixel(x, y, qRgb(g, g, g));
            }
        }
    return count;
}

TEST(ScriptRender, EveryScriptRowDrawsAsItsReference) {
    const std::vector<Row> rows = ScriptRows();
    ASSERT_GE(rows.size(), 15u) << "the fixture lost its rows";
    const QString refs = QString(VELLUMORA_SOURCE_DIR) + "/tests/app/qtf/render/";
    const QString out = QString(TEST_BINARY_DIR) + "/script-render/";
    QDir().mkpath(out);
    const bool update = std::getenv("VELLUMORA_UPDATE_RENDER") != nullptr;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromStdString(row.name);
        const QString got_path = out + name + ".png";
        ASSERT_TRUE(RenderPng(row.qtf, got_path));
        QImage got(got_path);
        ASSERT_FALSE(got.isNull());
        if (update) {
            ASSERT_TRUE(got.save(refs + name + ".png"));
            continue;
        }
        QImage want(refs + name + ".png");
        ASSERT_FALSE(want.isNull()) << "no reference " << (refs + name).toStdString() << ".png";
        ASSERT_EQ(got.size(), want.size()) << "lines wrap or stand differently";
        QImage diff;
        const int n = CountDifferences(got, want, &diff);
        if (n) diff.save(out + name + "-diff.png");
        EXPECT_EQ(n, 0) << n << " pixels differ; see " << (out + name).toStdString() << "-diff.png";
    }
}

} // namespace
