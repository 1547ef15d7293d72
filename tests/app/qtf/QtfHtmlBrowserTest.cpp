// qtf html in a browser: headless Chromium's picture of the page against qtf png of the same
// file at the same width. Fonts are hinted and smoothed differently, so the two are compared
// block by block: each is turned grey and averaged over blocks of 8 x 8 pixels, and the mean
// difference of the blocks must stay within 2 % of full scale, no block differing by more than
// half of it. A wrong size, spacing, wrapping or a missing line moves whole blocks and fails;
// the difference picture is written beside the test (html-vs-png-diff.png) when it does.
#include "tests/app/qtf/QtfRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>

using namespace qtf_run;

namespace {

// The page's text width: the printed page's 3968 dots at 96 pixels per inch, and the page's
// padding of 8 pixels around it.
constexpr int kWidth = 635, kPadding = 8;
constexpr double kMaxMeanDifference = 0.02, kMaxBlockDifference = 0.5;

// The normalised figure `compare -metric NAME` prints in parentheses, or -1.
double Metric(const std::string& name, const std::string& a, const std::string& b,
              const std::string& diff = "null:") {
    Result r = RunTool("compare", {"-metric", name, a, b, diff});
    std::smatch m;
    if (!std::regex_search(r.err, m, std::regex("\\(([0-9.e+-]+)\\)"))) return -1;
    return std::stod(m[1].str());
}

} // namespace

TEST(QtfHtmlBrowser, ChromiumShowsWhatQtfPngShows) {
    QTemporaryDir dir;
    auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
    const std::string fixture = VELLUMORA_SOURCE_DIR "/tests/app/qtf/fixtures/browser.qtf";
    ASSERT_EQ(Qtf({"html", fixture, "-o", path("page.html")}).code, 0);
    ASSERT_EQ(Qtf({"png", fixture, "-o", path("qtf.png"), "--width", std::to_string(kWidth)}).code,
              0);
    Result size = RunTool("identify", {"-format", "%h", path("qtf.png")});
    ASSERT_EQ(size.code, 0) << size.err;
    const int height = std::stoi(size.out);

    Result shot = RunTool("chromium",
                          {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                           "--force-device-scale-factor=1", "--user-data-dir=" + path("profile"),
                           "--window-size=" + std::to_string(kWidth + 2 * kPadding) + "," +
                               std::to_string(height + 2 * kPadding),
                           "--screenshot=" + path("chromium.png"), "file://" + path("page.html")});
    ASSERT_EQ(shot.code, 0) << "chromium (scripts/setup installs it): " << shot.err;
    const std::string geometry = std::to_string(kWidth) + "x" + std::to_string(height) + "+" +
                                 std::to_string(kPadding) + "+" + std::to_string(kPadding);
    ASSERT_EQ(RunTool("convert",
                      {path("chromium.png"), "-crop", geometry, "+repage", path("browser.png")})
                  .code,
              0);
    for (const char* name : {"qtf", "browser"}) {
        ASSERT_EQ(RunTool("convert", {path((std::string(name) + ".png").c_str()), "-colorspace",
                                      "gray", "-filter", "box", "-resize", "12.5%",
                                      path((std::string(name) + "-blocks.png").c_str())})
                      .code,
                  0);
    }
    const double mean = Metric("MAE", path("qtf-blocks.png"), path("browser-blocks.png"));
    const double peak = Metric("PAE", path("qtf-blocks.png"), path("browser-blocks.png"));
    EXPECT_GE(mean, 0);
    EXPECT_LE(mean, kMaxMeanDifference);
    EXPECT_LE(peak, kMaxBlockDifference);
    if (HasFailure()) {
        const std::string diff = TEST_BINARY_DIR "/html-vs-png-diff.png";
        Metric("AE", path("qtf.png"), path("browser.png"), diff);
        ADD_FAILURE() << "the difference picture: " << diff;
    }
}
