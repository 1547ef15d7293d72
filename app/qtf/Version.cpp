#include "app/qtf/Version.h"

#include <QtGlobal>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>
#include <utf8proc.h>
#include <zlib.h>

#include <string>

namespace {

std::string Line(const char* name, const std::string& built, const std::string& running) {
    std::string line = "  ";
    line += name;
    line.resize(12, ' ');
    line += built;
    if (!running.empty()) line += " (running " + running + ")";
    return line + "\n";
}

std::string Number(int major, int minor, int patch) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::string FreeTypeRunning() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return "unknown";
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    FT_Done_FreeType(library);
    return Number(major, minor, patch);
}

} // namespace

std::string VersionText() {
    std::string text = "qtf (Vellumora) " VELLUMORA_VERSION "\n";
    text += "built with:\n";
    text += Line("Qt", QT_VERSION_STR, qVersion());
    text += Line("zlib", ZLIB_VERSION, zlibVersion());
    text += Line("libpng", PNG_LIBPNG_VER_STRING, png_get_libpng_ver(nullptr));
    text +=
        Line("FreeType", Number(FREETYPE_MAJOR, FREETYPE_MINOR, FREETYPE_PATCH), FreeTypeRunning());
    text += Line("utf8proc",
                 Number(UTF8PROC_VERSION_MAJOR, UTF8PROC_VERSION_MINOR, UTF8PROC_VERSION_PATCH),
                 utf8proc_version());
    // md4c has no call that tells its version: the one of its package at build time.
    text += Line("md4c", VELLUMORA_MD4C_VERSION, "");
    return text;
}
