// The keyword index: its entries (order, folding, filtering) as a plain value, over a fixture
// and over the compiled-in topics; then the index pane in the browser, as real widgets on Qt's
// offscreen platform: typing filters, Enter and a click open the topic at the entry, scrolled
// there and highlighted, and the tabs switch the side panes.
#include "viewer/IndexPane.h"
#include "viewer/HelpWindow.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/qtf/Qtf.h"
#include "toolkit/Toolkit.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<IndexTopic> Topics(const std::vector<std::pair<std::string, std::string>>& qtf) {
    std::vector<IndexTopic> topics;
    for (const auto& [link, text] : qtf)
        topics.push_back({link, link + " title", ReadQtfDocument(text)});
    return topics;
}

// Each entry as "text | link | position | section".
std::vector<std::string> Listed(const KeywordIndex& index, const std::vector<int>& which) {
    std::vector<std::string> out;
    for (int i : which) {
        const KeywordIndex::Entry& e = index.GetEntries()[size_t(i)];
        out.push_back(e.text + " | " + e.link + " | " + std::to_string(e.pos) + " | " + e.section);
    }
    return out;
}
std::vector<int> All(const KeywordIndex& index) {
    std::vector<int> all;
    for (int i = 0; i < int(index.GetEntries().size()); ++i) all.push_back(i);
    return all;
}

// Positions by hand: "one" has paragraphs at 0 ("Start heading"), 14 ("Some zebra text": the
// entry after "Some " at 19), 30, 36 (a blank entry), 42, 49. "two" has its first paragraph at
// 0, a table at 11 with cells at 11 ("in a cell") and 21 ("banana"), 9 + 1 + 6 = 16
// positions long, then "Fruit" at 28 and a paragraph at 34 whose second entry follows
// "elan in two and " (16 characters) at 50.
const std::vector<std::pair<std::string, std::string>> kFixture = {
    {"one", "[:start: Start heading]&Some [Izebra; zebra] text&[I  Apple ; apple]&[I   ; blank]&"
            "[IStraße; street]&[Ielan; Elan first]"},
    {"two", "[IÉlan; Élan again]&{{1:1 [Icell entry; in a cell]:: [Ibanana split; banana]}}&"
            "[:fruit: Fruit]&[Ielan; elan in two] and [Iapple pie; pie]"},
};

TEST(KeywordIndex, SortsFoldedThenByTopicAndPosition) {
    KeywordIndex index(Topics(kFixture));
    EXPECT_EQ(Listed(index, All(index)), (std::vector<std::string>{
                                             "Apple | one | 30 | Start heading",
                                             "apple pie | two | 50 | Fruit",
                                             "banana split | two | 21 | ",
                                             "cell entry | two | 11 | ",
                                             "elan | one | 49 | Start heading",
                                             "Élan | two | 0 | ",
                                             "elan | two | 34 | Fruit",
                                             "Straße | one | 42 | Start heading",
                                             "zebra | one | 19 | Start heading",
                                         }));
    EXPECT_EQ(index.GetEntries()[0].title, "one title");
    EXPECT_EQ(index.GetEntries()[0].folded, "apple");
    EXPECT_EQ(index.GetEntries()[1].topic, 1);
    EXPECT_TRUE(KeywordIndex().GetEntries().empty());
    EXPECT_TRUE(KeywordIndex(Topics({{"plain", "No entries&at all"}})).GetEntries().empty());
}

TEST(KeywordIndex, FiltersByPrefixFirstThenByWhatTheEntriesHold) {
    KeywordIndex index(Topics(kFixture));
    const struct {
        const char* typed;
        std::vector<int> shown;
    } cases[] = {
        {"", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"   ", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"e", {4, 5, 6, 0, 1, 3, 7, 8}}, // elan, Élan, elan; then the others with an "e"
        {"ÉLAN ", {4, 5, 6}},
        {" elan", {4, 5, 6}},
        {"STRASSE", {7}},
        {"straß", {7}},
        {"pl", {0, 1, 2}},
        {"apple p", {1}},
        {"zzz", {}},
        {"\xff", {}}, // bad UTF-8: U+FFFD, which no entry holds
    };
    for (const auto& c : cases) EXPECT_EQ(index.Filter(c.typed), c.shown) << c.typed;
}

// The compiled-in document's index: at least thirty entries in every topic, among them the
// help's subjects, each in a section of the help.
TEST(KeywordIndex, TheCompiledInTopicsHaveARealIndex) {
    std::vector<IndexTopic> topics;
    for (const char* name : {"main", "help", "about", "internetsites"}) {
        TopicPage page = FindTopicPage(std::string("topic://vellumora/app/") + name + "$en-us");
        ASSERT_FALSE(page.text.empty()) << name;
        topics.push_back({page.link, page.title, ReadQtfDocument(page.text)});
    }
    KeywordIndex index(topics);
    ASSERT_GE(index.GetEntries().size(), 30u);
    std::map<std::string, std::string> help; // entry -> section, in the help topic
    std::set<int> topics_with_entries;
    for (const KeywordIndex::Entry& e : index.GetEntries()) {
        topics_with_entries.insert(e.topic);
        if (e.topic != 1) continue;
        EXPECT_FALSE(e.section.empty()) << e.text;
        help[e.text] = e.section;
    }
    EXPECT_EQ(topics_with_entries.size(), 4u) << "every topic has entries";
    const std::map<std::string, std::string> expected = {
        {"Ctrl+I", "Keys and mouse actions"},
        {"Ctrl+P", "Printing"},
        {"F9", "Keys and mouse actions"},
        {"copying text", "Selecting and copying text"},
        {"finding text", "Finding text"},
        {"history", "History"},
        {"index", "The index"},
        {"keys", "Keys and mouse actions"},
        {"links", "Links"},
        {"menus", "The menus"},
        {"printing", "Printing"},
        {"search pane", "Finding text"},
        {"text size", "Text size"},
        {"topics pane", "The main window"},
    };
    for (const auto& [entry, section] : expected) {
        auto it = help.find(entry);
        ASSERT_NE(it, help.end()) << entry;
        EXPECT_EQ(it->second, section) << entry;
    }
    // Typing a subject finds it first.
    ASSERT_FALSE(index.Filter("print").empty());
    EXPECT_EQ(index.GetEntries()[size_t(index.Filter("print")[0])].text, "print dialog");
}

// --- The pane in the browser -----------------------------------------------------------------

// A long page with entries near its start and far down, and a short one.
std::string LongPage() {
    std::string qtf;
    for (int i = 0; i < 240; ++i) {
        if (i) qtf += "&";
        qtf += "Line " + std::to_string(i);
        if (i == 5) qtf += " [Iapple; an apple]";
        if (i == 200) qtf += " [Iapricot; an apricot]";
        if (i == 230) qtf += " [Ibanana; a banana]";
    }
    return qtf;
}

class Pages : public HelpWindow {
public:
    TopicPage ReadPage(const std::string& link) override {
        TopicPage page;
        page.link = link;
        if (auto it = pages.find(link); it != pages.end()) {
            page.title = link;
            page.text = it->second;
        }
        return page;
    }
    std::vector<std::string> GetSearchLinks() override { return {"long", "short"}; }
    std::map<std::string, std::string> pages = {{"long", LongPage()},
                                                {"short", "Short&[Iavocado; an avocado] here"}};
};

class IndexPaneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
    void SetUp() override {
        window.SetRect(0, 0, 800, 500);
        window.OpenLink("short");
        window.Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    IndexPane& Pane() { return window.GetIndexPane(); }
    QLineEdit* Edit() { return Pane().GetEdit().GetQLineEdit(); }
    RichTextView& View() { return window.GetView(); }
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (int i = 0; i < Pane().GetList().GetCount(); ++i)
            out.push_back(Pane().GetList().Get(i)[0].text);
        return out;
    }
    // The position of "an apricot" in the long page: 200 paragraphs "Line i" before it, each
    // with its separator and line 5 with " an apple", then "Line 200 ".
    static int ApricotPos() {
        int pos = 0;
        for (int i = 0; i < 200; ++i) pos += int(("Line " + std::to_string(i)).size()) + 1;
        return pos + int(std::string(" an apple").size()) + int(std::string("Line 200 ").size());
    }
    // How many pixels of the highlight colour the view's top text line shows.
    int HighlightPixelsAtTop() {
        QImage shot = View().grab().toImage();
        int y = 2 + 4; // the top margin, and into the line
        int n = 0;
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == QColor(255, 255, 0)) ++n;
        return n;
    }

    Pages window;
};

TEST_F(IndexPaneTest, TypingFiltersAndEnterOpensTheTopicAtTheEntryHighlighted) {
    window.ShowIndex(true);
    EXPECT_EQ(window.GetSidePane(), &Pane());
    EXPECT_TRUE(window.IsIndexShown());
    EXPECT_TRUE(Pane().GetEdit().HasFocus());
    EXPECT_LE(Pane().GetScreenView().right, View().GetScreenView().left) << "left of the view";
    EXPECT_EQ(Shown(), (std::vector<std::string>{"apple", "apricot", "avocado", "banana"}));
    EXPECT_EQ(Pane().GetList().Get(0)[1].text, "long");

    QTest::keyClicks(Edit(), "ap");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"apple", "apricot"}));
    EXPECT_EQ(Pane().GetList().GetCursor(), 0);
    QTest::keyClick(Edit(), Qt::Key_Down);
    EXPECT_EQ(Pane().GetList().GetCursor(), 1);
    EXPECT_EQ(HighlightPixelsAtTop(), 0);
    QTest::keyClick(Edit(), Qt::Key_Return);

    const int pos = ApricotPos();
    EXPECT_EQ(window.GetCurrentLink(), "long");
    ASSERT_EQ(window.GetBackHistory().size(), 1u);
    EXPECT_EQ(window.GetBackHistory().back().link, "short");
    const Rect page{0, 0, View().LayoutWidth(), INT_MAX};
    EXPECT_EQ(View().ScrollPosition(), GetCaret(View().GetDocument(), pos, page).top)
        << "the entry's line at the top";
    EXPECT_EQ(View().GetHighlightPos(), pos);
    EXPECT_GT(HighlightPixelsAtTop(), 100) << "the entry's paragraph is highlighted";
    EXPECT_TRUE(View().HasFocus());
    EXPECT_EQ(window.GetSidePane(), &Pane()) << "the index stays open";

    // The same entry again, after scrolling away: back at the entry, without another visit.
    View().SetScrollPosition(0);
    window.ShowIndex(true);
    EXPECT_EQ(Pane().GetFilter(), "ap") << "the filter is kept";
    EXPECT_TRUE(Pane().GetEdit().IsSelectedAll());
    QTest::keyClick(Edit(), Qt::Key_Down);
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(View().ScrollPosition(), GetCaret(View().GetDocument(), pos, page).top);
    EXPECT_EQ(window.GetBackHistory().size(), 1u);

    // Another entry is another visit; Go Back returns to the place before it.
    window.ShowIndex(true);
    QTest::keyClicks(Edit(), "banana");
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(window.GetBackHistory().size(), 2u);
    EXPECT_NE(View().GetHighlightPos(), pos);
    window.GoBack();
    EXPECT_EQ(View().ScrollPosition(), GetCaret(View().GetDocument(), pos, page).top);
    EXPECT_EQ(View().GetHighlightPos(), -1);
}

TEST_F(IndexPaneTest, AClickOpensTheEntryAndEscHidesThePane) {
    window.ShowIndex(true);
    QListWidget* list = Pane().GetList().GetQListWidget();
    QRect row = list->visualItemRect(list->item(2)); // avocado, in the topic shown
    ASSERT_FALSE(row.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(window.GetCurrentLink(), "short");
    EXPECT_EQ(View().GetHighlightPos(), 6);
    EXPECT_EQ(window.GetBackHistory().size(), 1u) << "a visit, also in the topic shown";
    EXPECT_TRUE(View().HasFocus());

    window.ShowIndex(true);
    QTest::keyClick(Edit(), Qt::Key_Escape);
    EXPECT_EQ(window.GetSidePane(), nullptr);
    EXPECT_FALSE(Pane().IsOpen());
    EXPECT_TRUE(View().HasFocus());
    EXPECT_TRUE(window.isVisible());
    window.ShowIndex(true);
    window.ShowIndex(false);
    EXPECT_EQ(window.GetSidePane(), nullptr);
}

// The tabs above the side panes name the three panes and show the one chosen; a click on a
// tab shows its pane.
TEST_F(IndexPaneTest, TabsSwitchBetweenTopicsIndexAndSearch) {
    TabBar& tabs = window.GetPaneTabs();
    ASSERT_EQ(tabs.GetCount(), 3);
    EXPECT_EQ(tabs.GetText(0), "Topics");
    EXPECT_EQ(tabs.GetText(1), "Index");
    EXPECT_EQ(tabs.GetText(2), "Search");
    window.ShowTopics(true);
    EXPECT_TRUE(tabs.IsOpen());
    EXPECT_EQ(tabs.GetCursor(), 0);
    QTabBar* bar = tabs.GetQTabBar();
    auto click = [&](int tab) {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
    };
    click(1);
    EXPECT_EQ(window.GetSidePane(), &Pane());
    EXPECT_TRUE(Pane().GetEdit().HasFocus());
    EXPECT_EQ(Shown().size(), 4u);
    click(2);
    EXPECT_EQ(window.GetSidePane(), &window.GetSearchPane());
    EXPECT_TRUE(window.GetSearchPane().GetEdit().HasFocus());
    EXPECT_EQ(tabs.GetCursor(), 2);
    click(0);
    EXPECT_TRUE(window.IsTopicsShown());
    EXPECT_EQ(window.GetTopicsTree().GetChildCount(0), 2);
    window.ShowIndex(true);
    EXPECT_EQ(tabs.GetCursor(), 1) << "showing a pane another way moves the tab";
    window.ShowSidePane(nullptr);
    EXPECT_FALSE(tabs.IsOpen());
}

} // namespace
