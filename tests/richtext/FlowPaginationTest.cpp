// Printed-style pagination with the Liberation fonts: a long generated document with tables,
// painted page by page on 3968 x 6074 pages into images, the way printing does (one call per
// page, top and bottom bracketing it). Every word of the document is unique, so a word painted
// on two pages, or on none, shows up when the pages' words are compared with the words the
// document was generated from.
#include "tests/richtext/FlowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

// Fontconfig keeps its parsed configuration for the life of the process; the sanitizer build's
// leak check would count it against the tests that measure real fonts.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

const Rect kPaper{0, 0, 3968, 6074};
constexpr int kZoomD = 8; // pages painted at 1/8: 496 x 759 pixels

void AddWords(std::vector<std::u16string>& words, std::u16string_view text) {
    std::u16string word;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] > 32) {
            word += text[i];
            continue;
        }
        if (!word.empty()) words.push_back(word);
        word.clear();
    }
}

// Paints into an image and notes every word drawn.
class WordsDraw : public ImageDraw {
public:
    using ImageDraw::ImageDraw;
    std::vector<std::u16string> words;

    void DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                  const int* dx) override {
        ImageDraw::DrawText(x, y, text, n, font, ink, dx);
        AddWords(words, {text, size_t(n)});
    }
};

// Routes page `page` to one surface and every other page nowhere, as a printer job does.
class OnePageDraw : public PageDraw {
public:
    OnePageDraw(int page, Draw& w) : page_(page), w_(w) {}
    Draw& InfoDraw() override { return w_; }
    Draw& Page(int n) override { return n == page_ ? w_ : nil_; }

private:
    int page_;
    Draw& w_;
    NilDraw nil_;
};

// `count` new words ("w0", "w1", ...), also noted in `generated`.
std::u16string Words(std::vector<std::u16string>& generated, int count) {
    std::u16string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += u' ';
        std::u16string word;
        for (char c : "w" + std::to_string(generated.size())) word += char16_t(c);
        text += word;
        generated.push_back(word);
    }
    return text;
}

// The document, and in `generated` every word it holds.
RichText LongDocument(std::vector<std::u16string>& generated) {
    RichText doc;
    RichParaFormat body;
    body.run_format.font = Font(Font::SERIF, 100);
    body.space_after = 40;
    RichParaFormat heading = body;
    heading.run_format.font = Font(Font::SANSSERIF, 180);
    heading.keep_with_next = true;
    heading.space_before = 120;
    // Kept with the next paragraph, with space after it: painting must put the heading on the
    // page the page walk chose for it.
    heading.space_after = 60;
    for (int section = 0; section < 30; ++section) {
        doc.SetPara(doc.GetPartCount(), TestPara(Words(generated, 3), heading));
        for (int k = 0; k < 3; ++k) {
            RichParaFormat f = body;
            f.keep_together = k == 1;
            doc.SetPara(doc.GetPartCount(), TestPara(Words(generated, 60 + 70 * k), f));
        }
        std::vector<std::vector<RichTxt>> cells;
        for (int r = 0; r < 5; ++r) {
            std::vector<RichTxt> row;
            for (int c = 0; c < 3; ++c)
                row.push_back(
                    MakeTxt({TestPara(Words(generated, 5 + (r * 7 + c * 13) % 40), body)}));
            cells.push_back(row);
        }
        RichTableFormat tf;
        tf.space_before = 60;
        tf.space_after = 60;
        tf.keep_together = section % 5 == 0;
        RichCellFormat cf;
        cf.keep_together = section % 3 == 0;
        doc.SetTable(doc.GetPartCount(), MakeTable(cells, tf, cf));
    }
    return doc;
}

TEST(FlowPaginationTest, PagesShowEveryWordExactlyOnce) {
    std::vector<std::u16string> generated;
    const RichText doc = LongDocument(generated);
    const int pages = GetHeight(doc, kPaper).page + 1;
    ASSERT_GE(pages, 8);

    RichPaintContext pc;
    pc.zoom_d = kZoomD;
    std::vector<std::u16string> paged;
    for (int p = 0; p < pages; ++p) {
        WordsDraw w(kPaper.Width() / kZoomD, kPaper.Height() / kZoomD);
        OnePageDraw pw(p, w);
        pc.top = {p, 0};
        pc.bottom = {p + 1, 0};
        Paint(doc, pw, kPaper, pc);
        EXPECT_FALSE(w.words.empty()) << "page " << p;
        // Something visible was painted, inside the page.
        const Image img = w.GetImage();
        const int ink = int(std::count_if(img.Pixels(), img.Pixels() + img.GetLength(),
                                          [](const RGBA& px) { return px.a != 0; }));
        EXPECT_GT(ink, 1000) << "page " << p;
        paged.insert(paged.end(), w.words.begin(), w.words.end());
    }

    std::sort(paged.begin(), paged.end());
    std::sort(generated.begin(), generated.end());
    EXPECT_EQ(std::adjacent_find(paged.begin(), paged.end()), paged.end()) << "a word twice";
    EXPECT_EQ(paged.size(), generated.size());
    std::vector<std::u16string> lost;
    std::set_difference(generated.begin(), generated.end(), paged.begin(), paged.end(),
                        std::back_inserter(lost));
    std::string names;
    for (const std::u16string& w : lost) names += std::string(w.begin(), w.end()) + " ";
    EXPECT_TRUE(lost.empty()) << "lost between pages: " << names;
    EXPECT_TRUE(paged == generated) << "the pages show words the document does not hold";
}

} // namespace
