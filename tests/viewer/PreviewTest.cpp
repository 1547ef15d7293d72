// The link preview: the paragraphs it takes from the target topic, and its popup in a real
// window on Qt's offscreen platform (shown after the mouse rested on a topic link, never
// focused, gone on leave, key, click and wheel; none for web links).
#include "viewer/LinkPreview.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"
#include "toolkit/Toolkit.h"
#include "topics/TopicStore.h"
#include "viewer/RichTextView.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// A generous bound on waits for the event loop (no timing is checked).
constexpr int kWaitMs = 20000;

// A topic with a title paragraph, an untitled start, two labelled sections (the first ends at a
// heading without a label), and a table inside the second section.
const char* const kTopic = "[ $$0,0#00000000000000000000000000000000:Default]"
                           "[*+117 $$1,0#A4892C5EA82AA2449AE1FEFED51ABF24:Heading two]"
                           "[{_}"
                           "[s0; Fixture Title&]"
                           "[s0; Intro one&]"
                           "[s0; Intro two&]"
                           "[s1;:first: First heading&]"
                           "[s0; First a&]"
                           "[s0; First b&]"
                           "[s1; Unlabelled heading&]"
                           "[s0; Not in the first section&]"
                           "[s0;:second: Second start&]"
                           "[s0; Second a&]"
                           "{{1:1 Cell one:: Cell two}}"
                           "[s0; Second b&]"
                           "[s0; Second c&]"
                           "[s0; Second d]";

std::vector<std::string> Paragraphs(const RichText& text) {
    std::vector<std::string> out;
    for (int i = 0; i < text.GetPartCount(); i++)
        out.push_back(text.IsPara(i) ? WideToUtf8(text.GetPara(i).GetPlainText()) : "<table>");
    return out;
}

TEST(LinkPreviewText, TitleThenTheLabelledSectionCutToTheCount) {
    const RichText topic = ReadQtfDocument(kTopic);
    ASSERT_EQ(topic.GetStyle(topic.GetPara(3).format.style_id).name, "Heading two");
    struct Case {
        const char* label;
        int count;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Up to the heading that has no label.
        {"first", 4, {"Title", "First heading", "First a", "First b"}},
        // Cut to the count; the table is left out.
        {"second", 3, {"Title", "Second start", "Second a", "Second b"}},
        {"second", 1, {"Title", "Second start"}},
        {"second", 9, {"Title", "Second start", "Second a", "Second b", "Second c", "Second d"}},
        // No label: the topic's start, less its first paragraph when it repeats the title.
        {"", 4, {"Title", "Intro one", "Intro two"}},
        {"missing", 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " / " + std::to_string(c.count));
        const std::string title = *c.label ? "Title" : "Fixture Title";
        std::vector<std::string> expected = c.expected;
        if (!expected.empty()) expected[0] = title;
        const RichText preview = BuildLinkPreview(title, topic, c.label, c.count);
        EXPECT_EQ(Paragraphs(preview), expected);
        if (preview.GetPartCount() == 0) continue;
        const RichParagraph first = preview.GetPara(0);
        ASSERT_FALSE(first.runs.empty());
        EXPECT_TRUE(first.runs[0].format.font.IsBold()) << "the title is bold";
        for (int i = 0; i < preview.GetPartCount(); i++)
            EXPECT_TRUE(preview.GetPara(i).format.label.empty()) << "no label is carried over";
    }
}

TEST(LinkPreviewText, CompiledInTopicsAndOtherLinks) {
    const std::string link = "topic://vellumora/app/help$en-us#links";
    const TopicPage page = FindTopicPage(link);
    ASSERT_FALSE(page.text.empty());
    const RichText topic = ReadQtfDocument(page.text);
    std::string heading;
    for (int i = 0; i < topic.GetPartCount(); i++)
        if (topic.IsPara(i) && topic.GetPara(i).format.label == "links")
            heading = WideToUtf8(topic.GetPara(i).GetPlainText());
    ASSERT_FALSE(heading.empty());
    const std::vector<std::string> got = Paragraphs(BuildLinkPreview(link, 3));
    ASSERT_GE(got.size(), 2u);
    EXPECT_LE(got.size(), 4u);
    EXPECT_EQ(got[0], page.title);
    EXPECT_EQ(got[1], heading);
    EXPECT_EQ(BuildLinkPreview("https://example.org/", 3).GetPartCount(), 0);
    EXPECT_EQ(BuildLinkPreview("topic://vellumora/app/nothing$en-us", 3).GetPartCount(), 0);
    EXPECT_EQ(BuildLinkPreview("topic://vellumora/app/help$en-us#no-such-label", 3).GetPartCount(),
              0);
}

class PreviewPopupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    void SetUp() override {
        view.SetZoom(1, 1);
        window.Add(view.SizePos());
        window.Sizeable();
        window.SetRect(0, 0, 500, 300);
        view.SetQtf("Start [^topic://fixture/a/b#second^ topic link] then [^https://example.org/^ "
                    "web link] and plain text.",
                    160, 1000);
        view.LinkAction = [](const std::string&) {};
        view.WhenPreview = [this](const std::string& link) {
            asked.push_back(link);
            return BuildLinkPreview("Title", ReadQtfDocument(kTopic), "second", 4);
        };
        window.Open();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        view.SetFocus();
    }
    void TearDown() override { window.Close(); }

    // The middle of the character at `pos`, in the widget's coordinates.
    QPoint PointOf(int pos) const {
        const Rect r = view.GetPositionRect(pos);
        return QPoint((r.left + r.right) / 2 + view.GetView().left,
                      (r.top + r.bottom) / 2 + view.GetView().top);
    }
    // Rests the mouse on the topic link until the preview shows.
    bool HoverTopicLink() {
        QTest::mouseMove(&view, PointOf(1)); // off the link first
        QTest::mouseMove(&view, PointOf(8)); // "topic link"
        return QTest::qWaitFor([&] { return view.IsPreviewShown(); }, kWaitMs);
    }

    TopWindow window;
    RichTextView view;
    std::vector<std::string> asked;
};

TEST_F(PreviewPopupTest, ShowsAfterTheMouseRestsAndNeverTakesTheFocus) {
    ASSERT_TRUE(HoverTopicLink());
    EXPECT_EQ(asked, std::vector<std::string>{"topic://fixture/a/b#second"});
    LinkPreview* preview = view.GetLinkPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->windowFlags() & Qt::ToolTip);
    EXPECT_TRUE(preview->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(preview->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(preview->GetView().focusPolicy(), Qt::NoFocus);
    // The keyboard stays with the view, its window stays the active one.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_TRUE(view.HasFocus());
    EXPECT_FALSE(preview->GetView().HasFocus());
    // The text as the hovering view shows text: its scale, its zoom.
    RichTextView& shown = preview->GetView();
    EXPECT_EQ(
        Paragraphs(shown.GetDocument()),
        (std::vector<std::string>{"Title", "Second start", "Second a", "Second b", "Second c"}));
    EXPECT_EQ(shown.GetZoomNumerator(), view.GetZoomNumerator());
    EXPECT_EQ(shown.GetZoomDenominator(), view.GetZoomDenominator());
    EXPECT_EQ(shown.GetLineStep(), view.GetLineStep()) << "the same text scale";
    EXPECT_LE(preview->height(), 400);
    EXPECT_LE(preview->height(), 8 * view.GetLineStep() + 1);
    EXPECT_GT(preview->height(), 2 * view.GetLineStep()) << "a few lines";
    // Below the mouse, not under it.
    const QPoint mouse = view.mapToGlobal(PointOf(8));
    EXPECT_GT(preview->geometry().top(), mouse.y());
}

TEST_F(PreviewPopupTest, GoesAwayOnLeaveKeyClickAndWheel) {
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {"leave",
         [&] {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(&view, &leave);
         }},
        {"off the link", [&] { QTest::mouseMove(&view, PointOf(1)); }},
        {"key", [&] { QTest::keyClick(&view, Qt::Key_Down); }},
        {"click", [&] { QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, PointOf(40)); }},
        {"wheel",
         [&] {
             const QPoint at = PointOf(40);
             QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(&view, &wheel);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(HoverTopicLink());
        step.act();
        EXPECT_FALSE(view.IsPreviewShown());
        EXPECT_TRUE(view.GetPreviewLink().empty()) << "nothing pending either";
    }
}

TEST_F(PreviewPopupTest, WebLinksGetNone) {
    QTest::mouseMove(&view, PointOf(1));
    QTest::mouseMove(&view, PointOf(28)); // "web link"
    EXPECT_TRUE(view.GetPreviewLink().empty()) << "no preview is pending";
    view.ShowPreview();
    EXPECT_FALSE(view.IsPreviewShown());
    EXPECT_TRUE(asked.empty());
}

} // namespace
