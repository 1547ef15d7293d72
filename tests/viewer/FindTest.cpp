// Finding in the browser: the find bar's typing, count, keys and wrapping, on pages of our own
// (a derived window's ReadPage), as real widgets on Qt's offscreen platform.
#include "viewer/HelpWindow.h"

#include "richtext/layout/PageFlow.h"
#include "toolkit/Toolkit.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "tests/viewer/Announced.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Long pages, so that matches lie off screen: "apple" in paragraphs 5, 120 and 230 of "long",
// once in "short".
std::string LongPage() {
    std::string qtf;
    for (int i = 0; i < 240; ++i) {
        if (i) qtf += "&";
        qtf += "Line " + std::to_string(i);
        if (i == 5 || i == 120) qtf += " an apple";
        if (i == 230) qtf += " APPLE pie";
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
    std::vector<std::string> GetSearchLinks() override { return {"long", "short", "fruit"}; }
    std::map<std::string, std::string> pages = {
        {"long", LongPage()},
        {"short", "No fruit&but one Apple here"},
        {"fruit", "Intro&[:fruit: Apple heading]&Apple and apple again&No match here"}};
};

class FindTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
    void SetUp() override {
        window.WhenStatus = [this](const std::string& text) { status = text; };
        window.SetRect(0, 0, 800, 500);
        window.OpenLink("long");
        window.Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    FindBar& Bar() { return window.GetFindBar(); }
    QLineEdit* Edit() { return Bar().GetEdit().GetQLineEdit(); }
    RichTextView& View() { return window.GetView(); }
    // Whether the current match lies in the visible part of the view.
    bool CurrentInView() {
        RichRange r = View().GetCurrentMatch();
        int top = View().ScrollPosition();
        int bottom = top + View().VisibleHeight();
        RichCaret c = GetCaretOf(r.begin);
        return !r.IsEmpty() && c.top >= top && c.bottom <= bottom;
    }
    RichCaret GetCaretOf(int pos) {
        return GetCaret(View().GetDocument(), pos, Rect{0, 0, View().LayoutWidth(), INT_MAX});
    }

    Pages window;
    std::string status = "none";
};

TEST_F(FindTest, TypingCountsHighlightsAndScrollsToTheCurrentMatch) {
    EXPECT_FALSE(Bar().IsOpen());
    window.FindInTopic();
    EXPECT_TRUE(Bar().IsOpen());
    EXPECT_TRUE(Bar().GetEdit().HasFocus());
    EXPECT_LT(Bar().GetRect().top, window.GetSize().cy);
    EXPECT_EQ(Bar().GetRect().bottom, window.GetSize().cy) << "the bar lies at the bottom";
    EXPECT_EQ(Bar().GetCountText(), "");

    QTest::keyClicks(Edit(), "ap");
    EXPECT_EQ(Bar().GetCountText(), "1 of 3");
    QTest::keyClicks(Edit(), "ple");
    EXPECT_EQ(Bar().GetCountText(), "1 of 3");
    EXPECT_EQ(View().GetMatches().size(), 3u);
    EXPECT_EQ(View().GetCurrentMatch(), Bar().GetMatches()[0]);
    EXPECT_EQ(View().GetCurrentMatch().end - View().GetCurrentMatch().begin, 5);
    EXPECT_TRUE(CurrentInView());

    QTest::keyClick(Edit(), Qt::Key_X);
    EXPECT_EQ(Bar().GetCountText(), "No matches");
    EXPECT_TRUE(View().GetMatches().empty());
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    EXPECT_EQ(Bar().GetCountText(), "1 of 3");
    Edit()->clear();
    QTest::keyClicks(Edit(), "  ");
    EXPECT_EQ(Bar().GetCountText(), "") << "a query of spaces finds nothing and says nothing";
    EXPECT_TRUE(View().GetMatches().empty());

    // Typing on keeps the place: the first match at or after the current one.
    Edit()->clear();
    QTest::keyClicks(Edit(), "apple");
    QTest::keyClick(Edit(), Qt::Key_Return);
    ASSERT_EQ(Bar().GetCountText(), "2 of 3");
    QTest::keyClicks(Edit(), " pie");
    EXPECT_EQ(Bar().GetCountText(), "1 of 2") << "\"APPLE pie\" after the second apple";
}

// Enter and Shift+Enter in the field, the buttons and the commands step through the matches
// and wrap, and a wrap is told in the status (cleared by the next step that does not wrap).
TEST_F(FindTest, NextAndPreviousWrapAndSaySo) {
    window.FindInTopic();
    QTest::keyClicks(Edit(), "apple");
    ASSERT_EQ(Bar().GetCountText(), "1 of 3");
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* count;
        const char* status;
    };
    const char* const kEnd = "Reached the end of the topic, continued from the top";
    const char* const kTop = "Reached the top of the topic, continued from the end";
    const Step steps[] = {
        {"Enter", [this] { QTest::keyClick(Edit(), Qt::Key_Return); }, "2 of 3", "none"},
        {"Next button", [this] { Bar().GetNextButton().Push(); }, "3 of 3", "none"},
        {"Enter wraps", [this] { QTest::keyClick(Edit(), Qt::Key_Enter); }, "1 of 3", kEnd},
        {"Shift+Enter wraps",
         [this] { QTest::keyClick(Edit(), Qt::Key_Return, Qt::ShiftModifier); }, "3 of 3", kTop},
        {"FindPrevious", [this] { window.FindPrevious(); }, "2 of 3", ""},
        {"Previous button", [this] { Bar().GetPreviousButton().Push(); }, "1 of 3", ""},
        {"FindNext", [this] { window.FindNext(); }, "2 of 3", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(Bar().GetCountText(), s.count);
        EXPECT_EQ(status, s.status);
        EXPECT_EQ(View().GetCurrentMatch(), Bar().GetMatches()[size_t(Bar().GetCurrent())]);
        EXPECT_TRUE(CurrentInView());
        EXPECT_TRUE(Bar().IsOpen());
    }
}

// Runs the event loop until `done` holds or `bound_ms` passes.
template <class Pred> bool ProcessUntil(Pred done, int bound_ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < bound_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Screen readers hear the count once typing has rested (not after every key), at once after a
// step, and a wrap before the count.
TEST_F(FindTest, TheCountIsAnnouncedAfterTypingRestsAndAfterEachStep) {
    window.FindInTopic();
    QTest::keyClicks(Edit(), "apple");
    EXPECT_TRUE(Announced(window).empty()) << "nothing while typing";
    EXPECT_TRUE(ProcessUntil([&] { return !Announced(window).empty(); }));
    EXPECT_EQ(Announced(window), (std::vector<std::string>{"1 of 3"}));
    QTest::keyClick(Edit(), Qt::Key_Return);
    Bar().GetNextButton().Push();
    QTest::keyClick(Edit(), Qt::Key_Return);
    const std::vector<std::string> expected = {
        "1 of 3", "2 of 3", "3 of 3",
        "Reached the end of the topic, continued from the top. 1 of 3"};
    EXPECT_EQ(Announced(window), expected);
    // A step cancels the count that typing would still announce.
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    window.FindPrevious();
    EXPECT_FALSE(ProcessUntil([&] { return Announced(window)[1] != "2 of 3"; }, 1000))
        << "the count of the step only";
    EXPECT_EQ(Announced(window)[0], "Reached the top of the topic, continued from the end. 3 of 3");
}

// Esc in the bar closes the bar only: highlights gone, focus in the view; the next Esc (in the
// view) closes the window as before.
TEST_F(FindTest, EscInTheBarClosesItAndTheNextEscTheWindow) {
    window.FindInTopic();
    QTest::keyClicks(Edit(), "apple");
    ASSERT_FALSE(View().GetMatches().empty());
    SetTimeCallback(0, [&] {
        QTest::keyClick(Edit(), Qt::Key_Escape);
        EXPECT_FALSE(Bar().IsOpen());
        EXPECT_TRUE(View().GetMatches().empty());
        EXPECT_TRUE(View().GetCurrentMatch().IsEmpty());
        EXPECT_TRUE(window.InLoop()) << "Esc in the bar leaves the window open";
        EXPECT_TRUE(View().HasFocus());
        QTest::keyClick(&View(), Qt::Key_Escape);
    });
    EXPECT_EQ(window.Run(), IDCANCEL);

    // The query is kept: opening again searches it at once.
    window.FindInTopic();
    EXPECT_EQ(Bar().GetQuery(), "apple");
    EXPECT_EQ(Bar().GetCountText(), "1 of 3");
    EXPECT_TRUE(Bar().GetEdit().IsSelectedAll());
}

// Another topic keeps the bar open and searches it; going back does too, at the restored
// scroll position. The view keeps selecting and copying meanwhile.
TEST_F(FindTest, AnotherTopicIsSearchedAndSelectionStillWorks) {
    window.FindInTopic();
    QTest::keyClicks(Edit(), "apple");
    window.OpenLink("short");
    EXPECT_TRUE(Bar().IsOpen());
    EXPECT_EQ(Bar().GetCountText(), "1 of 1");
    ASSERT_EQ(View().GetMatches().size(), 1u);
    EXPECT_EQ(View().GetMatches()[0], (RichRange{17, 22})) << "\"Apple\" in \"but one Apple here\"";

    // Select "but" with the mouse and copy it while the bar is open.
    RichCaret a = GetCaretOf(9), b = GetCaretOf(12);
    Point origin = {View().GetView().left + 2, View().GetView().top + 2};
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(a.left + origin.x, (a.top + a.bottom) / 2 + origin.y));
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(b.left + origin.x, (b.top + b.bottom) / 2 + origin.y));
    EXPECT_EQ(View().GetSelectionStart(), 9);
    EXPECT_EQ(View().GetSelectionEnd(), 12);
    QTest::keyClick(&View(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ReadClipboardUnicodeText(), u"but");
    EXPECT_EQ(View().GetMatches().size(), 1u);

    window.GoBack();
    EXPECT_EQ(Bar().GetCountText().substr(1), " of 3");
    EXPECT_EQ(View().GetMatches().size(), 3u);
}

// The search pane: beside the view, results as you type in the library's order, keys from the
// field, Enter and a click open the topic at the match with the find bar on the query.
class SearchPaneTest : public FindTest {
protected:
    SearchPane& Pane() { return window.GetSearchPane(); }
    QLineEdit* PaneEdit() { return Pane().GetEdit().GetQLineEdit(); }
    // Each result as "title | section | snippet with [mark]".
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        const ListCtrl& list = Pane().GetList();
        for (int i = 0; i < list.GetCount(); ++i) {
            std::string line;
            for (const ListCtrl::Line& l : list.Get(i)) {
                std::string text = l.text;
                if (l.mark_end > l.mark_begin)
                    text = text.substr(0, size_t(l.mark_begin)) + "[" +
                           text.substr(size_t(l.mark_begin), size_t(l.mark_end - l.mark_begin)) +
                           "]" + text.substr(size_t(l.mark_end));
                line += (line.empty() ? "" : " | ") + text;
            }
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(SearchPaneTest, ResultsAsYouTypeInRankOrderBesideTheView) {
    window.SearchAllTopics();
    EXPECT_EQ(window.GetSidePane(), &Pane());
    EXPECT_TRUE(Pane().GetEdit().HasFocus());
    EXPECT_LE(Pane().GetScreenView().right, View().GetScreenView().left) << "left of the view";
    EXPECT_GT(Pane().GetSize().cx, 0);

    QTest::keyClicks(PaneEdit(), "ap");
    EXPECT_EQ(Pane().GetList().GetCursor(), 0) << "the first result is selected at once";
    QTest::keyClicks(PaneEdit(), "ple");
    // Heading first, then more matches, then topic order.
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "fruit | Apple heading | [Apple] heading",
                           "fruit | Apple heading | [Apple] and apple again",
                           "long | Line 5 an [apple]",
                           "long | Line 120 an [apple]",
                           "long | Line 230 [APPLE] pie",
                           "short | but one [Apple] here",
                       }));
    EXPECT_EQ(Pane().GetList().GetCursor(), 0);

    QTest::keyClicks(PaneEdit(), "zzz");
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Pane().GetList().GetCursor(), -1);
    QTest::keyClick(PaneEdit(), Qt::Key_Return); // nothing to open
    EXPECT_EQ(window.GetCurrentLink(), "long");
}

TEST_F(SearchPaneTest, KeysFromTheFieldOpenTheResultAtItsMatch) {
    window.SearchAllTopics();
    QTest::keyClicks(PaneEdit(), "apple");
    QTest::keyClick(PaneEdit(), Qt::Key_Down);
    QTest::keyClick(PaneEdit(), Qt::Key_Down);
    QTest::keyClick(PaneEdit(), Qt::Key_Down);
    QTest::keyClick(PaneEdit(), Qt::Key_Up);
    ASSERT_EQ(Pane().GetList().GetCursor(), 2);
    window.OpenLink("short");
    // Enter opens "long" at its first match: the find bar open on the query, that match
    // current and in view, the focus in the view.
    SetTimeCallback(0, [this] {
        QTest::keyClick(PaneEdit(), Qt::Key_Return);
        EXPECT_EQ(window.GetCurrentLink(), "long");
        EXPECT_EQ(window.GetBackHistory().back().link, "short");
        EXPECT_TRUE(Bar().IsOpen());
        EXPECT_EQ(Bar().GetQuery(), "apple");
        EXPECT_EQ(Bar().GetCountText(), "1 of 3");
        EXPECT_EQ(View().GetCurrentMatch(), Pane().GetResults()[2].matches.front());
        EXPECT_TRUE(CurrentInView());
        EXPECT_TRUE(View().HasFocus());
        // Esc in the view closes the find bar; the next one the window.
        QTest::keyClick(&View(), Qt::Key_Escape);
        EXPECT_FALSE(Bar().IsOpen());
        EXPECT_TRUE(View().GetMatches().empty());
        EXPECT_TRUE(window.InLoop());
        QTest::keyClick(&View(), Qt::Key_Escape);
    });
    EXPECT_EQ(window.Run(), IDCANCEL);

    // Esc in the pane hides it and gives the focus to the view.
    window.SearchAllTopics();
    EXPECT_EQ(Pane().GetQuery(), "apple") << "the query is kept";
    EXPECT_TRUE(Pane().GetEdit().IsSelectedAll());
    QTest::keyClick(PaneEdit(), Qt::Key_Escape);
    EXPECT_EQ(window.GetSidePane(), nullptr);
    EXPECT_FALSE(Pane().IsOpen());
    EXPECT_TRUE(View().HasFocus());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SearchPaneTest, AClickOpensTheResult) {
    window.SearchAllTopics();
    QTest::keyClicks(PaneEdit(), "apple");
    window.OpenLink("fruit");
    QListWidget* list = Pane().GetList().GetQListWidget();
    QRect row = list->visualItemRect(list->item(3));
    ASSERT_FALSE(row.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(window.GetCurrentLink(), "long");
    EXPECT_EQ(Bar().GetCountText(), "2 of 3");
    EXPECT_EQ(View().GetCurrentMatch(), Pane().GetResults()[3].matches.front());
    EXPECT_TRUE(CurrentInView());
    EXPECT_TRUE(View().HasFocus());
}

} // namespace
