// Character sets of the QTF reader and the letter folding of the access key.
//
// The 8-bit sets are tables of 256 characters built once, on first use, through iconv. The set
// "mjk" (index 26) is ours: the Kamenicky code page (Czech and Slovak letters in 0x80..0xAF,
// the rest as code page 437), which iconv does not know; its upper part comes from iconv's
// IBM437. A byte a set leaves undefined reads as U+FFFD.
#include "richtext/qtf/QtfParser.h"

#include <iconv.h>

#include <array>
#include <cstring>

namespace {

const char* const kNames[kQtfCharsetCount] = {
    "NONE",         "iso8859-1",    "iso8859-2",    "iso8859-3",    "iso8859-4",    "iso8859-5",
    "iso8859-6",    "iso8859-7",    "iso8859-8",    "iso8859-9",    "iso8859-10",   "iso8859-13",
    "iso8859-14",   "iso8859-15",   "iso8859-16",   "windows-1250", "windows-1251", "windows-1252",
    "windows-1253", "windows-1254", "windows-1255", "windows-1256", "windows-1257", "windows-1258",
    "koi8-r",       "cp852",        "mjk",
};

// iconv's names for the sets; index 0 and 26 are not iconv's.
const char* const kIconvNames[kQtfCharsetCount] = {
    nullptr,        "ISO-8859-1",   "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",   "ISO-8859-5",
    "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-9",   "ISO-8859-10",  "ISO-8859-13",
    "ISO-8859-14",  "ISO-8859-15",  "ISO-8859-16",  "WINDOWS-1250", "WINDOWS-1251", "WINDOWS-1252",
    "WINDOWS-1253", "WINDOWS-1254", "WINDOWS-1255", "WINDOWS-1256", "WINDOWS-1257", "WINDOWS-1258",
    "KOI8-R",       "CP852",        nullptr,
};

const char16_t kKamenicky[48] = {
    0x010C, 0x00FC, 0x00E9, 0x010F, 0x00E4, 0x010E, 0x0164, 0x010D, // 80
    0x011B, 0x011A, 0x0139, 0x00CD, 0x013E, 0x013A, 0x00C4, 0x00C1, // 88
    0x00C9, 0x017E, 0x017D, 0x00F4, 0x00F6, 0x00D3, 0x016F, 0x00DA, // 90
    0x00FD, 0x00D6, 0x00DC, 0x0160, 0x013D, 0x00DD, 0x0158, 0x0165, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0148, 0x0147, 0x016E, 0x00D4, // A0
    0x0161, 0x0159, 0x0155, 0x0154, 0x00BC, 0x00A7, 0x00AB, 0x00BB, // A8
};

using CharsetTable = std::array<char16_t, 256>;

CharsetTable FromIconv(const char* name) {
    CharsetTable table;
    for (int b = 0; b < 256; b++) table[size_t(b)] = b < 128 ? char16_t(b) : u'\uFFFD';
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == iconv_t(-1)) return table;
    for (int b = 0; b < 256; b++) {
        char in = char(b);
        unsigned char out[8];
        char* ip = &in;
        char* op = reinterpret_cast<char*>(out);
        size_t il = 1, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0 && sizeof out - ol == 2)
            table[size_t(b)] = char16_t(out[0] | out[1] << 8);
    }
    iconv_close(cd);
    return table;
}

struct CharsetTables {
    std::array<CharsetTable, kQtfCharsetCount> tables;
    CharsetTables() {
        for (int i = 0; i < kQtfCharsetCount; i++)
            if (kIconvNames[i]) tables[size_t(i)] = FromIconv(kIconvNames[i]);
        CharsetTable& none = tables[0];
        for (int b = 0; b < 256; b++) none[size_t(b)] = b < 128 ? char16_t(b) : u'\uFFFD';
        CharsetTable& mjk = tables[26];
        mjk = FromIconv("IBM437");
        for (int b = 0; b < 48; b++) mjk[size_t(0x80 + b)] = kKamenicky[b];
    }
};

const CharsetTables& Tables() {
    static const CharsetTables tables;
    return tables;
}

// Base letters of U+00C0..U+017F; '*' keeps the character itself.
const char kFold[] = "AAAAAAACEEEEIIII"
                     "DNOOOOO*OUUUUY*s"
                     "aaaaaaaceeeeiiii"
                     "dnooooo*ouuuuy*y"
                     "AaAaAaCcCcCcCcDd"
                     "DdEeEeEeEeEeGgGg"
                     "GgGgHhHhIiIiIiIi"
                     "IiIiJjKkkLlLlLlL"
                     "lLlNnNnNnnNnOoOo"
                     "OoOoRrRrRrSsSsSs"
                     "SsTtTtTtUuUuUuUu"
                     "UuUuWwYyYZzZzZzs";
static_assert(sizeof kFold == 0x180 - 0xC0 + 1);

} // namespace

const char* QtfCharsetName(int index) {
    return index >= 0 && index < kQtfCharsetCount ? kNames[index] : "";
}

int QtfCharsetByName(std::string_view name) {
    for (int i = 0; i < kQtfCharsetCount; i++) {
        std::string_view known = kNames[i];
        if (known.size() != name.size()) continue;
        bool same = true;
        for (size_t k = 0; k < known.size() && same; k++) {
            char a = known[k], b = name[k];
            if (a >= 'A' && a <= 'Z') a = char(a + 32);
            if (b >= 'A' && b <= 'Z') b = char(b + 32);
            same = a == b;
        }
        if (same) return i;
    }
    return -1;
}

char16_t QtfCharsetToUnicode(int charset, uint8_t byte) {
    if (charset < 0 || charset >= kQtfCharsetCount) charset = 0;
    return Tables().tables[size_t(charset)][byte];
}

char16_t QtfBaseLetter(char16_t c) {
    if (c < 0xC0 || c >= 0x180) return c;
    const char base = kFold[c - 0xC0];
    return base == '*' ? c : char16_t(base);
}
