// The Unicode consortium's own boundary tests (Debian's unicode-data), read from the installed
// files and run through TextBreaks: every grapheme and word case, and every line-break case but
// the deviations listed below with their reasons.
#include "richtext/unicode/TextBreaks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kAuxiliary = "/usr/share/unicode/auxiliary/";

// One case of a *BreakTest.txt file: its text and, per 16-bit unit boundary inside the text,
// whether the file has a break there (÷) or not (×). The boundaries at both ends are left out:
// a break after the last unit is implied, one before the first never checked.
struct BreakCase {
    int line = 0;
    std::string source; // the case as written, for messages
    std::vector<char32_t> code_points;
    std::u16string text;
    std::vector<bool> breaks_before; // per unit; false inside a surrogate pair
    std::vector<bool> checked;       // per unit: a code point starts there and it is not unit 0
};

void AppendUtf16(std::u16string& s, char32_t c) {
    if (c < 0x10000) {
        s.push_back(char16_t(c));
    } else {
        c -= 0x10000;
        s.push_back(char16_t(0xD800 + (c >> 10)));
        s.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    }
}

std::vector<BreakCase> ReadCases(const std::string& name) {
    std::vector<BreakCase> cases;
    std::ifstream in(kAuxiliary + name);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string body = line.substr(0, line.find('#'));
        std::istringstream words(body);
        std::string w;
        BreakCase c;
        c.line = number;
        c.source = body;
        bool pending = false; // the mark before the next code point
        bool first = true;
        while (words >> w) {
            if (w == "\xc3\xb7") { // ÷
                pending = true;
            } else if (w == "\xc3\x97") { // ×
                pending = false;
            } else {
                const char32_t cp = char32_t(std::stoul(w, nullptr, 16));
                const size_t at = c.text.size();
                AppendUtf16(c.text, cp);
                c.code_points.push_back(cp);
                c.breaks_before.resize(c.text.size(), false);
                c.checked.resize(c.text.size(), false);
                c.breaks_before[at] = pending;
                c.checked[at] = !first;
                first = false;
            }
        }
        if (!c.text.empty()) cases.push_back(std::move(c));
    }
    return cases;
}

// Runs every case; returns the cases whose boundaries differ, each with what was found.
struct Failure {
    const BreakCase* c;
    std::string found;
};
std::vector<Failure> Run(const std::vector<BreakCase>& cases, unsigned kind,
                         const std::function<bool(const unicode::TextBreaks&, int)>& is_break) {
    std::vector<Failure> failures;
    unicode::TextBreaks breaks;
    for (const BreakCase& c : cases) {
        breaks.Compute(c.text, {}, kind);
        bool ok = true;
        std::string found;
        for (size_t i = 0; i < c.text.size(); ++i) {
            const bool b = is_break(breaks, int(i));
            // Inside a pair nothing may break, whatever the file checks.
            if (!c.checked[i] && i > 0 && b) ok = false;
            if (c.checked[i] && b != c.breaks_before[i]) ok = false;
            if (i > 0) found += b ? " \xc3\xb7 " : " \xc3\x97 ";
            char hex[16];
            snprintf(hex, sizeof hex, "%04X", unsigned(c.text[i]));
            found += hex;
        }
        if (!ok) failures.push_back({&c, found});
    }
    return failures;
}

// A known difference between ICU's rules and the file: the cases it excuses and why.
struct Deviation {
    const char* what;
    std::function<bool(const std::vector<char32_t>&)> applies;
};

bool IsAsciiDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

// The code points with the files' combining mark U+0308 left out.
std::vector<char32_t> Bases(const std::vector<char32_t>& cps) {
    std::vector<char32_t> out;
    for (char32_t c : cps)
        if (c != 0x0308) out.push_back(c);
    return out;
}

void ExpectConformance(const std::string& file, unsigned kind,
                       const std::function<bool(const unicode::TextBreaks&, int)>& is_break,
                       const std::vector<Deviation>& deviations = {}) {
    const std::vector<BreakCase> cases = ReadCases(file);
    if (cases.empty()) GTEST_SKIP() << kAuxiliary << file << " is not installed (unicode-data)";
    EXPECT_GT(cases.size(), 500u);
    std::vector<int> excused(deviations.size(), 0);
    for (const Failure& f : Run(cases, kind, is_break)) {
        bool known = false;
        for (size_t d = 0; d < deviations.size() && !known; ++d)
            if (deviations[d].applies(f.c->code_points)) {
                ++excused[d];
                known = true;
            }
        if (!known)
            ADD_FAILURE() << file << ":" << f.c->line << "\n  expected " << f.c->source
                          << "\n  found    " << f.found;
    }
    for (size_t d = 0; d < deviations.size(); ++d)
        std::printf("%s: %d cases excused: %s\n", file.c_str(), excused[d], deviations[d].what);
}

TEST(UnicodeConformance, GraphemeBreakTest) {
    ExpectConformance("GraphemeBreakTest.txt", unicode::kGraphemes,
                      [](const unicode::TextBreaks& b, int i) { return b.IsGraphemeStart(i); });
}

// ICU follows the CLDR root tailoring, which takes the colon out of MidLetter (only Swedish and
// Finnish write words like "c:a" with it), so "a:b" is three segments here.
TEST(UnicodeConformance, WordBreakTest) {
    const std::vector<Deviation> deviations = {
        {"a colon between letters ends the word (CLDR root: U+003A is not MidLetter)",
         [](const std::vector<char32_t>& cps) {
             const auto b = Bases(cps);
             for (size_t i = 1; i + 1 < b.size(); ++i)
                 if (b[i] == 0x3A) return true;
             return false;
         }},
    };
    ExpectConformance(
        "WordBreakTest.txt", unicode::kWords,
        [](const unicode::TextBreaks& b, int i) { return b.IsWordBoundary(i); }, deviations);
}

// ICU tailors LB25 (numbers) the CLDR way: a full stop or comma directly before a digit is
// taken as the start or middle of a number (".35", "a.2", ",0") and keeps with it, and a
// hyphen-minus that starts the text is taken as a sign and keeps with what follows. The file
// has the untailored rules. Nothing else differs: no case of Thai, Khmer, CJK or emoji.
TEST(UnicodeConformance, LineBreakTest) {
    const std::vector<Deviation> deviations = {
        {"a hyphen-minus that starts the text keeps with what follows (a sign, CLDR LB25)",
         [](const std::vector<char32_t>& cps) { return !cps.empty() && cps[0] == 0x2D; }},
        {"a comma or full stop not after a digit and before one keeps with the number "
         "(CLDR LB25)",
         [](const std::vector<char32_t>& cps) {
             const auto b = Bases(cps);
             for (size_t i = 0; i + 1 < b.size(); ++i)
                 if ((b[i] == 0x2C || b[i] == 0x2E) && IsAsciiDigit(b[i + 1]) &&
                     (i == 0 || !IsAsciiDigit(b[i - 1])))
                     return true;
             return false;
         }},
    };
    ExpectConformance(
        "LineBreakTest.txt", unicode::kLines,
        [](const unicode::TextBreaks& b, int i) { return b.IsLineBreak(i); }, deviations);
}

} // namespace
