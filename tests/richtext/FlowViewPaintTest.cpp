// The paint context a view paints with: the theme's paper and the view's own deciding between
// light and dark, the fills of found text and of the highlight on each, and what the view shows
// of a document through it.
#include "richtext/layout/RichViewPaint.h"
#include "tests/richtext/FlowTestSupport.h"

#include <gtest/gtest.h>

namespace {

const Rect kEndless{0, 0, 1000, 30000};
const Color kWhite(255, 255, 255);
const Color kGrey36(36, 36, 36);

class FlowViewPaintTest : public ::testing::Test {
protected:
    ScopedTestFace face{LayoutTestFace()};
};

struct ThemeCase {
    const char* name;
    Color system_paper, paper;
    Color dark_paper; // Null: light
};

// A theme is dark when its paper's grey level (77 R + 151 G + 28 B) / 256 is below 100; the view
// is dark when the theme is and the view paints on a dark paper too (its own or the theme's).
const ThemeCase kThemes[] = {
    {"light theme", kWhite, Color::Null(), Color::Null()},
    {"light theme, dark paper of the view's own", kWhite, kGrey36, Color::Null()},
    {"dark theme", kGrey36, Color::Null(), kGrey36},
    {"dark theme, light paper of the view's own", kGrey36, kWhite, Color::Null()},
    {"dark theme, darker paper of the view's own", kGrey36, Color(10, 10, 10), Color(10, 10, 10)},
    {"theme at grey 99", Color(99, 99, 99), Color::Null(), Color(99, 99, 99)},
    {"theme at grey 100", Color(100, 100, 100), Color::Null(), Color::Null()},
};

TEST(ViewPaintContext, ThemesPickTheirPaperAndFills) {
    const Color light_match(255, 226, 110), light_current(255, 150, 40), light_high(255, 255, 0);
    const Color dark_match(110, 90, 0), dark_current(170, 70, 0), dark_high(90, 80, 0);
    for (const ThemeCase& c : kThemes) {
        SCOPED_TRACE(c.name);
        RichViewPaint view;
        view.system_paper = c.system_paper;
        view.paper = c.paper;
        const RichPaintContext pc = ViewPaintContext(view);
        const bool dark = !c.dark_paper.IsNull();
        EXPECT_EQ(IsDarkView(c.system_paper, c.paper), dark);
        EXPECT_EQ(pc.dark_paper, c.dark_paper);
        EXPECT_FALSE(pc.system_colors);
        EXPECT_EQ(pc.match_color, dark ? dark_match : light_match);
        EXPECT_EQ(pc.current_match_color, dark ? dark_current : light_current);
        EXPECT_EQ(pc.highlight_color, dark ? dark_high : light_high);

        // Colours the view was given win on either paper.
        view.match_color = Color(1, 2, 3);
        view.current_match_color = Color(4, 5, 6);
        const RichPaintContext own = ViewPaintContext(view);
        EXPECT_EQ(own.match_color, Color(1, 2, 3));
        EXPECT_EQ(own.current_match_color, Color(4, 5, 6));
        EXPECT_EQ(own.highlight_color, pc.highlight_color);
    }
}

TEST(ViewPaintContext, CarriesTheViewsState) {
    const std::vector<RichRange> found = {{2, 4}, {8, 9}};
    RichViewPaint view;
    view.zoom_m = 160;
    view.zoom_d = 1000;
    view.top = 625;
    view.bottom = 5625;
    view.selection_start = 3;
    view.selection_end = 7;
    view.highlight_pos = 12;
    view.matches = found;
    view.current_match = {8, 9};
    view.objects_as_boxes = true;
    view.object_pixel_ratio = 2;
    const RichPaintContext pc = ViewPaintContext(view);
    EXPECT_EQ(pc.zoom_m, 160);
    EXPECT_EQ(pc.zoom_d, 1000);
    EXPECT_EQ(pc.top, (PagePos{0, 625}));
    EXPECT_EQ(pc.bottom, (PagePos{0, 5625}));
    EXPECT_EQ(pc.selection_start, 3);
    EXPECT_EQ(pc.selection_end, 7);
    EXPECT_EQ(pc.highlight_pos, 12);
    EXPECT_EQ(pc.matches.data(), found.data());
    EXPECT_EQ(pc.matches.size(), 2u);
    EXPECT_EQ(pc.current_match, (RichRange{8, 9}));
    EXPECT_EQ(pc.match_origin, 0);
    // The screen marks no index entries, shows links in the link colour, and paints objects
    // through the cache (as boxes while resizing) at the device's pixel ratio.
    EXPECT_TRUE(pc.index_entry_color.IsNull());
    EXPECT_EQ(pc.link_color, Color(0, 0, 255));
    EXPECT_TRUE(pc.code_color.IsNull());
    EXPECT_TRUE(pc.use_object_cache);
    EXPECT_TRUE(pc.objects_as_boxes);
    EXPECT_EQ(pc.object_pixel_ratio, 2);

    // An empty or reversed selection selects nothing.
    for (auto [start, end] : {std::pair{5, 5}, std::pair{7, 3}}) {
        view.selection_start = start;
        view.selection_end = end;
        const RichPaintContext none = ViewPaintContext(view);
        EXPECT_EQ(none.selection_start, 0) << start << ".." << end;
        EXPECT_EQ(none.selection_end, 0) << start << ".." << end;
    }
}

// A dark view of a navy paragraph holding an index entry, highlighted, with found text: the fills
// are the dark ones, the text is mapped for the paper and the index entry is not marked.
TEST_F(FlowViewPaintTest, DarkViewPaintsMappedTextOnDarkFills) {
    RichParaFormat f;
    f.run_format.text_color = Color(0, 0, 128);
    f.run_format.index_entry = u"key";
    const RichText doc = MakeDoc({TestPara(u"abcdef", f)});
    const std::vector<RichRange> found = {{1, 3}};
    RichViewPaint view;
    view.system_paper = kGrey36;
    view.highlight_pos = 0;
    view.matches = found;
    view.current_match = {4, 5};
    PagesDraw pw;
    Paint(doc, pw, kEndless, ViewPaintContext(view));
    const RecordingDraw& w = pw.pages[0];
    const std::vector<DrawCall> highlight = w.Rects(Color(90, 80, 0));
    ASSERT_EQ(highlight.size(), 1u);
    EXPECT_EQ(highlight[0].x, 0);
    EXPECT_EQ(highlight[0].cx, 1000);
    EXPECT_EQ(highlight[0].cy, 100);
    const std::vector<DrawCall> match = w.Rects(Color(110, 90, 0));
    ASSERT_EQ(match.size(), 1u);
    EXPECT_EQ(match[0].x, 100);
    EXPECT_EQ(match[0].cx, 200);
    const std::vector<DrawCall> current = w.Rects(Color(170, 70, 0));
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0].x, 400);
    EXPECT_EQ(current[0].cx, 100);
    EXPECT_TRUE(w.Rects(Color(0, 255, 0)).empty());
    const std::vector<DrawCall> text = w.Of(DrawCall::TEXT);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, u"abcdef");
    EXPECT_EQ(text[0].color, DarkInk(Color(0, 0, 128), kGrey36));
    EXPECT_NE(text[0].color, Color(0, 0, 128));
}

// The slice: parts that end before its top and parts from its bottom on are not painted.
TEST_F(FlowViewPaintTest, PaintsOnlyTheSlice) {
    const RichText doc = MakeDoc({TestPara(u"abc"), TestPara(u"def"), TestPara(u"ghi")});
    struct Case {
        int top, bottom;
        std::u16string text;
    };
    const Case cases[] = {
        {0, INT_MAX, u"abcdefghi"}, {100, 200, u"abcdef"}, {101, 200, u"def"},
        {101, 201, u"defghi"},      {301, 400, u""},
    };
    for (const Case& c : cases) {
        RichViewPaint view;
        view.top = c.top;
        view.bottom = c.bottom;
        PagesDraw pw;
        Paint(doc, pw, kEndless, ViewPaintContext(view));
        EXPECT_EQ(pw.pages[0].AllText(), c.text) << c.top << ".." << c.bottom;
    }
}

} // namespace
