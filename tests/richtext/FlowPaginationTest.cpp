// Printed-style pagination with the Liberation fonts: a long generated document with tables,
// painted page by page on 3968 x 6074 pages into images, the way printing does (one call per
// page, top and bottom bracketing it). Every word of the document is unique, so a word painted
// on two pages, or on none, shows up when the pages' words are compared with the words the
// document was generated from.
#include "richtext/qtf/Qtf.h"
#include "tests/richtext/FlowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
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

// ---------------------------------------------------------------------------------------------
// Headings kept with the next paragraph, on paper pages, with the layout test face: every line
// is as high as its font, every letter as wide.

class KeptHeadingTest : public ::testing::Test {
protected:
    ScopedTestFace face{LayoutTestFace()};
};

// Where one paragraph went: the walk's start and end, and the tops of its lines as the
// page-by-page painting drew them.
struct Placed {
    PagePos start, end;
    std::vector<PagePos> painted;
};

// The paragraph a painted text belongs to: every word of paragraph i reads "p<i>" and letters.
int ParagraphOf(const std::u16string& text) {
    size_t k = text.find(u'p');
    if (k == std::u16string::npos) return -1;
    int n = 0, digits = 0;
    while (++k < text.size() && text[k] >= u'0' && text[k] <= u'9')
        n = n * 10 + (text[k] - u'0'), ++digits;
    return digits ? n : -1;
}

// Walks the document's parts and paints it one paper page at a time, as printing does.
std::vector<Placed> Place(const RichText& doc, const Rect& page) {
    std::vector<Placed> out(size_t(doc.GetPartCount()));
    RichPageContext ctx{&doc.styles, page, {0, page.top}};
    for (int i = 0; i < doc.GetPartCount(); ++i) {
        out[size_t(i)].start = ctx.pos;
        ctx.pos = GetNextPagePos(doc, i, ctx);
        out[size_t(i)].end = ctx.pos;
    }
    const int pages = GetHeight(doc, page).page + 1;
    for (int p = 0; p < pages; ++p) {
        PagesDraw pw;
        RichPaintContext pc;
        pc.top = {p, 0};
        pc.bottom = {p + 1, 0};
        Paint(doc, pw, page, pc);
        for (const DrawCall& c : pw.pages[p].Of(DrawCall::TEXT)) {
            const int i = ParagraphOf(c.text);
            EXPECT_TRUE(i >= 0 && i < doc.GetPartCount()) << "page " << p;
            if (i >= 0 && i < doc.GetPartCount()) out[size_t(i)].painted.push_back({p, c.y});
        }
    }
    return out;
}

// The first position of every part.
std::vector<int> PartStarts(const RichText& doc) {
    std::vector<int> starts;
    int pos = 0;
    for (int i = 0; i < doc.GetPartCount(); ++i) {
        starts.push_back(pos);
        pos += doc.GetPartLength(i) + 1;
    }
    return starts;
}

// Painting, carets, hit tests and the walk agree on every paragraph, and no paragraph kept with
// the next one ends a page while the next one begins the following page. Answers how many kept
// paragraphs the walk had to carry to a new page.
int CheckKeptTogether(const RichText& doc, const Rect& page) {
    const std::vector<Placed> placed = Place(doc, page);
    const std::vector<int> starts = PartStarts(doc);
    int carried = 0;
    for (int i = 0; i < doc.GetPartCount(); ++i) {
        SCOPED_TRACE("paragraph " + std::to_string(i));
        const Placed& p = placed[size_t(i)];
        if (p.painted.empty()) {
            ADD_FAILURE() << "not painted";
            continue;
        }
        // Painted inside the stretch the walk gives it, in order.
        for (size_t k = 0; k < p.painted.size(); ++k) {
            EXPECT_FALSE(p.painted[k] < p.start) << "line " << k << " above where the walk starts";
            EXPECT_TRUE(p.painted[k] < p.end) << "line " << k << " below where the walk ends";
            if (k > 0) {
                EXPECT_TRUE(p.painted[k - 1] < p.painted[k]) << "line " << k;
            }
        }
        // The caret of its first position stands on its first painted line; a click there hits
        // that position.
        const RichCaret caret = GetCaret(doc, starts[size_t(i)], page);
        EXPECT_EQ((PagePos{caret.page, caret.top}), p.painted.front());
        EXPECT_EQ(GetPosition(doc, page.left + 10,
                              {p.painted.front().page, p.painted.front().y + 1}, page),
                  starts[size_t(i)]);
        if (!doc.GetPara(i).format.keep_with_next || i + 1 >= doc.GetPartCount()) continue;
        if (p.painted.front().page > p.start.page) ++carried;
        const Placed& next = placed[size_t(i) + 1];
        if (next.painted.empty()) continue;
        EXPECT_EQ(p.painted.back().page, next.painted.front().page)
            << "kept paragraph alone at the foot of page " << p.painted.back().page;
    }
    return carried;
}

// "p<paragraph>" filled up with x to `length` letters.
std::u16string Word(int paragraph, int length) {
    std::u16string w;
    for (char c : "p" + std::to_string(paragraph)) w += char16_t(c);
    while (int(w.size()) < length) w += u'x';
    return w;
}

// A paragraph of `words` words of `length` letters, each marked with the paragraph's number.
RichParagraph MarkedPara(int paragraph, int words, int length, const RichParaFormat& f) {
    std::u16string text;
    for (int k = 0; k < words; ++k) text += (k ? u" " : u"") + Word(paragraph, length);
    return TestPara(text, f);
}

// Sixty headings (180 high, kept with the next paragraph) each followed by a paragraph of 100
// high lines, six words to the line, of lengths that put headings at every height of the page.
TEST_F(KeptHeadingTest, SixtyHeadingsOnPaperStayWithTheirParagraphs) {
    for (int space_after : {100, 600, 1500}) {
        SCOPED_TRACE("space after " + std::to_string(space_after));
        RichParaFormat heading;
        heading.run_format.font.height = 180;
        heading.keep_with_next = true;
        heading.space_before = 120;
        heading.space_after = space_after;
        RichParaFormat body;
        body.space_after = 40;
        std::vector<RichParagraph> paras;
        for (int section = 0; section < 60; ++section) {
            paras.push_back(MarkedPara(int(paras.size()), 1, 6, heading));
            paras.push_back(MarkedPara(int(paras.size()), 5 + section * 37 % 90, 6, body));
        }
        const RichText doc = MakeDoc(paras);
        ASSERT_GE(GetHeight(doc, kPaper).page, 10);
        // Headings do fall at the foot of pages: some must be carried over.
        EXPECT_GT(CheckKeptTogether(doc, kPaper), 0);
    }
}

// Exact places on the paper page (6074 high): a one-line filler whose space before puts the
// heading's top at y0, the heading (one line of 180, `after` below it) kept with a body of four
// lines of 100 (one 30-letter word each).
TEST_F(KeptHeadingTest, ExactPlacesOnPaper) {
    struct Case {
        const char* name;
        int y0, after;
        PagePos heading, body; // the tops of the heading and of the body's first line
    } cases[] = {
        // 5700 + 180 + 100 + 100 fits: without the space after the heading would stay.
        {"the space after leaves no room for the first line", 5700, 100, {1, 0}, {1, 280}},
        // 5650 + 180 + 100 + 100 fits, but the body's first line may not stay alone.
        {"the body's first two lines do not fit", 5650, 100, {1, 0}, {1, 280}},
        {"the heading and two body lines fit", 5550, 100, {0, 5550}, {0, 5830}},
        {"exactly to the bottom", 5594, 100, {0, 5594}, {0, 5874}},
        {"one dot more", 5595, 100, {1, 0}, {1, 280}},
        {"the space after runs past the bottom", 5400, 600, {1, 0}, {1, 780}},
        {"a large space after", 4300, 1500, {1, 0}, {1, 1680}},
        {"a large space after that fits", 4194, 1500, {0, 4194}, {0, 5874}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichParaFormat filler;
        filler.space_before = c.y0 - 100;
        RichParaFormat heading;
        heading.run_format.font.height = 180;
        heading.keep_with_next = true;
        heading.space_after = c.after;
        const RichText doc = MakeDoc(
            {MarkedPara(0, 1, 6, filler), MarkedPara(1, 1, 6, heading), MarkedPara(2, 4, 30, {})});
        const std::vector<Placed> placed = Place(doc, kPaper);
        ASSERT_EQ(placed[1].painted.size(), 1u);
        ASSERT_EQ(placed[2].painted.size(), 4u);
        EXPECT_EQ(placed[1].start, (PagePos{0, c.y0}));
        EXPECT_EQ(placed[1].painted[0], c.heading);
        EXPECT_EQ(placed[1].end, c.body);
        EXPECT_EQ(placed[2].painted[0], c.body);
        CheckKeptTogether(doc, kPaper);
    }
}

// The saved input: headings stranded on the paper page by their space after (600, 1500) and by
// the first two lines of their paragraph (100), read from QTF.
TEST_F(KeptHeadingTest, SavedInputKeepsItsHeadings) {
    const std::string path =
        VELLUMORA_SOURCE_DIR "/fuzz/regressions/qtf_layout/kept-heading-space-after";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::optional<QtfError> error;
    const RichText doc = ReadQtfDocument(bytes.str(), error);
    ASSERT_FALSE(error) << error->message;
    ASSERT_EQ(doc.GetPartCount(), 9);
    EXPECT_EQ(CheckKeptTogether(doc, kPaper), 3);
    EXPECT_EQ(GetHeight(doc, kPaper).page, 5);
}

} // namespace
