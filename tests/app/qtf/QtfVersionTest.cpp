// qtf --version names the program's version and every library's, as built and as running.
#include "tests/app/qtf/QtfRun.h"

#include <QtGlobal>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>
#include <utf8proc.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <sstream>

using namespace qtf_run;

namespace {

std::string Dotted(int a, int b, int c) {
    std::ostringstream s;
    s << a << '.' << b << '.' << c;
    return s.str();
}

} // namespace

TEST(QtfVersion, NamesTheProgramAndEveryLibrary) {
    Result r = Qtf({"--version"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::istringstream lines(r.out);
    std::string first;
    std::getline(lines, first);
    EXPECT_EQ(first, "qtf (Vellumora) " EXPECTED_PROGRAM_VERSION);

    struct Case {
        const char* name;
        std::string built, running; // running empty: the library cannot tell
    };
    const Case cases[] = {
        {"Qt", QT_VERSION_STR, qVersion()},
        {"zlib", ZLIB_VERSION, zlibVersion()},
        {"libpng", PNG_LIBPNG_VER_STRING, png_get_libpng_ver(nullptr)},
        {"FreeType", Dotted(FREETYPE_MAJOR, FREETYPE_MINOR, FREETYPE_PATCH), ""},
        {"utf8proc", Dotted(UTF8PROC_VERSION_MAJOR, UTF8PROC_VERSION_MINOR, UTF8PROC_VERSION_PATCH),
         utf8proc_version()},
        {"md4c", EXPECTED_MD4C_VERSION, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t at = r.out.find(std::string("\n  ") + c.name + " ");
        ASSERT_NE(at, std::string::npos) << r.out;
        std::string line = r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
        std::istringstream words(line);
        std::string name, built;
        words >> name >> built;
        EXPECT_EQ(built, c.built) << line;
        if (!c.running.empty()) {
            EXPECT_NE(line.find("(running " + c.running + ")"), std::string::npos) << line;
        }
    }
    // FreeType tells its running version through a library instance; it is a dotted number.
    size_t ft = r.out.find("FreeType");
    ASSERT_NE(ft, std::string::npos);
    std::string ft_line = r.out.substr(ft, r.out.find('\n', ft) - ft);
    EXPECT_TRUE(ft_line.find("(running 2.") != std::string::npos) << ft_line;
}

TEST(QtfVersion, IsInTheHelpAndTakesPrecedenceOverACommand) {
    Result help = Qtf({"--help"});
    ASSERT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    Result r = Qtf({"text", "--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("qtf (Vellumora) ", 0), 0u) << r.out;
}
