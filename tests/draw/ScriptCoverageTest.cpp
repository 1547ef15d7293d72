// Every script of the help's languages end to end through the pieces the layout will use:
// clusters and runs (richtext/unicode), a fallback font per cluster, HarfBuzz per run of one
// script, direction and font. With the Noto fonts installed nothing may come out as the
// missing glyph (glyph 0), and the per-unit widths must add up to the glyphs' advances.
#include "bench/corpus/ScriptSentences.h"
#include "draw/FontFallback.h"
#include "draw/Shaper.h"
#include "richtext/unicode/TextBreaks.h"
#include "richtext/unicode/TextRuns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

namespace {

std::u16string Utf16(std::string_view s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < n && i + size_t(k) < s.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        i += size_t(n);
        if (c >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

TEST(ScriptCoverage, EverySentenceShapesWithRealGlyphs) {
    for (const char* path : {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                             "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                             "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"})
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
    const Font font(Font::SANSSERIF, 100);
    unicode::TextBreaks breaks;
    std::vector<unicode::TextRun> runs;
    Shaper shaper;
    for (const corpus::ScriptSentence& s : corpus::kScriptSentences) {
        SCOPED_TRACE(s.script);
        const std::u16string text = Utf16(s.text);
        const int n = int(text.size());
        breaks.Compute(text, s.language, unicode::kGraphemes);
        std::vector<const FontFileId*> files(size_t(n), nullptr);
        for (int i = 0; i < n;) {
            const int next = breaks.NextGrapheme(i);
            const FontFileId* f = GetClusterFont(
                font, s.language, std::u16string_view(text).substr(size_t(i), size_t(next - i)));
            ASSERT_NE(f, nullptr);
            for (int k = i; k < next; ++k) files[size_t(k)] = f;
            i = next;
        }
        unicode::Itemize(text, unicode::ParagraphDirection::FirstStrong, runs);
        std::vector<int> widths(size_t(n), 0);
        int64_t advances = 0;
        for (const unicode::TextRun& r : runs)
            for (int i = r.start, end = r.start + r.length; i < end;) {
                int j = i + 1;
                while (j < end && files[size_t(j)] == files[size_t(i)]) ++j;
                ShapeRequest request;
                request.file = files[size_t(i)];
                request.height = 100;
                request.script = r.script;
                request.right_to_left = r.IsRightToLeft();
                request.language = s.language;
                std::vector<ShapedGlyph> glyphs;
                ASSERT_TRUE(shaper.Shape(request, text, i, j - i, glyphs, widths.data() + i));
                for (const ShapedGlyph& g : glyphs) {
                    EXPECT_NE(g.glyph, 0u)
                        << "unit " << g.cluster << " U+" << std::hex << int(text[size_t(g.cluster)])
                        << " in " << request.file->family;
                    EXPECT_GE(g.cluster, i);
                    EXPECT_LT(g.cluster, j);
                    advances += g.x_advance;
                }
                i = j;
            }
        EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), int64_t(0)), advances);
        EXPECT_GT(advances, 0);
    }
}

} // namespace
