// The topics pane: its nodes, the place it follows without opening anything, and what a
// reader's choice of a node opens.
#include "viewer/TopicsPane.h"

#include "richtext/qtf/Qtf.h"
#include "toolkit/Toolkit.h"

#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class TopicsPaneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    TopicsPaneTest() {
        pane.SetTopics(
            {{"t://a", "Alpha", {{"one", "First part"}, {"two", ""}}}, {"t://b", "Beta", {}}});
        pane.WhenSelect = [this](const std::string& v) { selected.push_back(v); };
        pane.WhenOpen = [this](const std::string& v) { opened.push_back(v); };
    }
    std::string Shown() const { return pane.Get(pane.GetCursor()); }
    static RichValuePos Label(int y, const char16_t* name) { return {{0, y}, 0, name}; }

    TopicsPane pane;
    std::vector<std::string> selected, opened;
};

// The topics by title, valued with their links; their sections by their text, or by the
// label when the paragraph has none.
TEST_F(TopicsPaneTest, TopicsAndSectionsAreNodes) {
    ASSERT_EQ(pane.GetChildCount(0), 2);
    const int a = pane.Find("t://a");
    ASSERT_GT(a, 0);
    EXPECT_EQ(pane.GetText(a), "Alpha");
    EXPECT_EQ(pane.GetChildCount(a), 2);
    EXPECT_EQ(pane.GetText(pane.Find("t://a#one")), "First part");
    EXPECT_EQ(pane.GetText(pane.Find("t://a#two")), "two");
    EXPECT_EQ(pane.GetChildCount(pane.Find("t://b")), 0);
    pane.SetTopics({{"t://c", "Gamma", {}}});
    EXPECT_EQ(pane.GetChildCount(0), 1) << "the new topics replace the old";
    EXPECT_EQ(pane.Find("t://a"), -1);
}

// A document's sections: every labelled paragraph in reading order, inside table cells too,
// with its plain text (empty for an empty paragraph); unlabelled ones are none.
TEST(TopicsPaneSections, LabelledParagraphsInReadingOrder) {
    const RichText doc = ReadQtfDocument(
        "[:intro: First words]&Plain&{{1:1 [:left: Left cell]:: right {{1 [:deep: Deep]}}}}&"
        "[:blank: ]&[:last: Last [* bold]]");
    std::vector<std::pair<std::string, std::string>> got;
    for (const TopicsPane::Section& s : TopicsPane::GetSections(doc))
        got.push_back({s.label, s.text});
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"intro", "First words"},
                                                                     {"left", "Left cell"},
                                                                     {"deep", "Deep"},
                                                                     {"blank", ""},
                                                                     {"last", "Last bold"}}));
    EXPECT_TRUE(TopicsPane::GetSections(RichText()).empty());
}

// The node of the section at the top of the view: the last label at or above the top; the
// topic's node above the first, for a label the pane does not list and for a link with a
// label of its own. Following opens nothing.
TEST_F(TopicsPaneTest, FollowingTheViewSelectsWithoutOpening) {
    const std::vector<RichValuePos> labels = {Label(100, u"one"), Label(300, u"stray"),
                                              Label(500, u"two")};
    const struct {
        const char* link;
        int top;
        const char* shown;
    } cases[] = {
        {"t://a", 0, "t://a"},       {"t://a", 99, "t://a"},           {"t://a", 100, "t://a#one"},
        {"t://a", 299, "t://a#one"}, {"t://a", 300, "t://a"},          {"t://a", 500, "t://a#two"},
        {"t://a#two", 0, "t://a"},   {"t://a#one", 9999, "t://a#two"}, {"t://b", 200, "t://b"},
    };
    for (const auto& c : cases) {
        pane.FollowView(c.link, labels, c.top);
        EXPECT_EQ(Shown(), c.shown) << c.link << " at " << c.top;
    }
    pane.ShowPlace("t://a#one");
    EXPECT_EQ(Shown(), "t://a#one");
    pane.ShowPlace("t://nowhere");
    EXPECT_EQ(Shown(), "t://a#one") << "no such node: nothing changes";
    EXPECT_TRUE(selected.empty());
    EXPECT_TRUE(opened.empty());
}

// A node the reader selects is selected (a visit); a click or Enter on it opens it.
TEST_F(TopicsPaneTest, TheReadersChoiceSelectsAndOpens) {
    pane.SetRect(0, 0, 200, 300);
    pane.show();
    pane.SetCursor(pane.Find("t://b"));
    EXPECT_EQ(selected, (std::vector<std::string>{"t://b"}));
    QTreeWidget* tree = pane.GetQTreeWidget();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(opened, (std::vector<std::string>{"t://b"}));
}

} // namespace
