// The topic browser over the compiled-in document, on Qt's offscreen platform. Links that name
// no topic are caught by the desktop opener's test hook.
#include "viewer/HelpWindow.h"

#include "draw/TestFace.h"
#include "richtext/layout/PageFlow.h"
#include "toolkit/Toolkit.h"
#include "viewer/BookmarksDialog.h"
#include "viewer/PrintJob.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Readable history entries in failure messages.
void PrintTo(const HistoryEntry& e, std::ostream* os) {
    *os << "{" << e.link << ", " << e.scroll << ", " << e.title << "}";
}

namespace {

const std::string kMain = "topic://vellumora/app/main$en-us";
const std::string kHelp = "topic://vellumora/app/help$en-us";
const std::string kAbout = "topic://vellumora/app/about$en-us";
const std::string kSites = "topic://vellumora/app/internetsites$en-us";

// The browser with its protected parts in reach of the tests.
class TestWindow : public HelpWindow {
public:
    using HelpWindow::splitter;
    using HelpWindow::tree;
};

class HelpWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
    void SetUp() override {
        SetLaunchHook([this](const std::string& link) { launched.push_back(link); });
    }
    void TearDown() override {
        SetLaunchHook({});
        SetErrorBoxHook({});
        SetPrintDialogHook({});
    }

    RichTextView& View() { return window.GetView(); }
    Rect LayoutPage() { return Rect{0, 0, View().LayoutWidth(), INT_MAX}; }

    // The position of the paragraph labelled `label` in the document shown, or -1: found in
    // the model, part by part, not through the label gathering the view scrolls with.
    int LabelPos(const std::string& label) {
        const RichText& doc = View().GetDocument();
        int pos = 0;
        for (int i = 0; i < doc.GetPartCount(); i++) {
            if (!doc.IsTable(i) && doc.GetPara(i).format.label == label) return pos;
            pos += doc.GetPartLength(i) + 1;
        }
        return -1;
    }
    // The y of that paragraph's first line: where the caret at its start stands.
    int LabelY(const std::string& label) {
        const int pos = LabelPos(label);
        return pos < 0 ? -1 : View().GetPositionCaret(pos).top;
    }
    // Clicks the first character carrying `link`, scrolled near the top of the view.
    // Answers the scroll position the click was made at.
    int ClickLink(const std::string& link) {
        const RichText& doc = View().GetDocument();
        int pos = 0;
        while (pos < doc.GetLength() &&
               GetPositionInfo(doc, pos, doc.styles).para_format.run_format.link_target != link)
            pos++;
        if (pos >= doc.GetLength()) {
            ADD_FAILURE() << "no link " << link;
            return -1;
        }
        RichCaret c = View().GetPositionCaret(pos + 1);
        View().SetScrollPosition(c.top - 20);
        QPoint p((c.left + c.right) / 2 + View().GetView().left + 2,
                 (c.top + c.bottom) / 2 - View().ScrollPosition() + View().GetView().top + 2);
        int scroll = View().ScrollPosition();
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, p);
        return scroll;
    }
    const Bar::Item& Button(const char* text) {
        for (const Bar::Item& item : window.GetToolBar().GetItems())
            if (item.text == text) return item;
        static Bar::Item none;
        ADD_FAILURE() << "no button " << text;
        return none;
    }
    bool BackEnabled() { return Button("Go Back").enabled; }
    bool ForwardEnabled() { return Button("Go Forward").enabled; }

    TestWindow window;
    std::vector<std::string> launched;
};

TEST_F(HelpWindowTest, Construction) {
    EXPECT_EQ(window.GetTitle(), "Help");
    EXPECT_EQ(window.GetTextSize(), 160);
    EXPECT_EQ(window.GetTextScale(), 1000);
    EXPECT_TRUE(window.GetCurrentLink().empty());
    EXPECT_TRUE(window.GetBackHistory().empty());
    EXPECT_TRUE(window.GetForwardHistory().empty());
    EXPECT_TRUE(window.IsSizeable());
    EXPECT_EQ(View().GetZoomNumerator(), 1);
    EXPECT_EQ(View().GetZoomDenominator(), 1);
    EXPECT_EQ(window.splitter.GetPos(), 3000);
    EXPECT_EQ(window.splitter.GetZoom(), 1) << "the tree pane is hidden";
    Rect area = GetWorkArea();
    EXPECT_EQ(window.GetRect(),
              (Rect{area.left + 80, area.top + 80, area.right - 80, area.bottom - 80}));

    // The tool bar, in order.
    const auto& items = window.GetToolBar().GetItems();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].text, "Go Back");
    EXPECT_EQ(items[0].key, dword(0x90025));
    EXPECT_FALSE(items[0].enabled);
    EXPECT_EQ(items[1].text, "Go Forward");
    EXPECT_EQ(items[1].key, dword(0x90027));
    EXPECT_FALSE(items[1].enabled);
    EXPECT_EQ(items[2].type, Bar::Item::GAP);
    EXPECT_EQ(items[2].gap, 8);
    EXPECT_EQ(items[3].text, "Font size");
    EXPECT_TRUE(items[3].enabled);
    EXPECT_EQ(items[3].key, 0u);
    EXPECT_EQ(items[4].type, Bar::Item::GAP);
    EXPECT_EQ(items[5].text, "Print");
    EXPECT_TRUE(items[5].enabled);
    for (int i : {0, 1, 3, 5})
        EXPECT_FALSE(items[size_t(i)].image.IsEmpty()) << items[size_t(i)].text;

    // No topic: showing an empty link fails quietly.
    EXPECT_FALSE(window.ShowTopic(""));
    EXPECT_TRUE(launched.empty());
}

TEST_F(HelpWindowTest, HistoryBackAndForward) {
    window.OpenLink(kMain);
    EXPECT_EQ(window.GetTitle(), "Vellumora");
    EXPECT_EQ(window.GetCurrentLink(), kMain);
    EXPECT_TRUE(window.GetBackHistory().empty()) << "there was no place before";
    EXPECT_FALSE(BackEnabled());

    // Follow the front page's link to the about topic with a click in the view.
    int main_scroll = ClickLink(kAbout);
    EXPECT_GT(main_scroll, 0);
    EXPECT_EQ(window.GetCurrentLink(), kAbout);
    EXPECT_EQ(window.GetTitle(), "About this program");
    EXPECT_EQ(window.GetBackHistory(),
              (std::vector<HistoryEntry>{{kMain, main_scroll, "Vellumora"}}));
    EXPECT_TRUE(BackEnabled());
    EXPECT_FALSE(ForwardEnabled());
    EXPECT_EQ(View().ScrollPosition(), 0);

    // Back: the front page at the scroll position it had.
    View().SetScrollPosition(View().ScrollTotal());
    int about_scroll = View().ScrollPosition();
    window.GoBack();
    EXPECT_EQ(window.GetCurrentLink(), kMain);
    EXPECT_EQ(window.GetTitle(), "Vellumora");
    EXPECT_EQ(View().ScrollPosition(), main_scroll);
    EXPECT_TRUE(window.GetBackHistory().empty());
    EXPECT_EQ(window.GetForwardHistory(),
              (std::vector<HistoryEntry>{{kAbout, about_scroll, "About this program"}}));
    EXPECT_FALSE(BackEnabled());
    EXPECT_TRUE(ForwardEnabled());

    // Forward, then back again with Alt+Left, the tool bar's key.
    window.GoForward();
    EXPECT_EQ(window.GetCurrentLink(), kAbout);
    EXPECT_EQ(View().ScrollPosition(), about_scroll);
    EXPECT_TRUE(window.GetForwardHistory().empty());
    EXPECT_TRUE(View().DispatchKey(K_ALT_LEFT));
    EXPECT_EQ(window.GetCurrentLink(), kMain);
    EXPECT_TRUE(ForwardEnabled());

    // A new link clears the forward history.
    window.OpenLink(kHelp);
    EXPECT_TRUE(window.GetForwardHistory().empty());
    EXPECT_FALSE(ForwardEnabled());
    EXPECT_EQ(window.GetBackHistory(),
              (std::vector<HistoryEntry>{{kMain, main_scroll, "Vellumora"}}));
    EXPECT_TRUE(launched.empty());
}

TEST_F(HelpWindowTest, LinksThatNameNoTopicGoToTheDesktop) {
    window.OpenLink(kSites);
    View().SetScrollPosition(20);
    int length = View().GetDocument().GetLength();
    auto unchanged = [&] {
        EXPECT_EQ(window.GetCurrentLink(), kSites);
        EXPECT_EQ(window.GetTitle(),
                  "Internet resources on Qt, the window toolkit under Vellumora");
        EXPECT_TRUE(window.GetBackHistory().empty());
        EXPECT_TRUE(window.GetForwardHistory().empty());
        EXPECT_EQ(View().GetDocument().GetLength(), length);
        EXPECT_EQ(View().ScrollPosition(), 20);
    };

    ClickLink("https://www.qt.io/");
    EXPECT_EQ(launched, std::vector<std::string>{"https://www.qt.io/"});
    View().SetScrollPosition(20);
    unchanged();

    // A label alone names no topic; neither does a topic link without its scheme into a
    // package that is not registered.
    launched.clear();
    std::vector<std::string> status;
    window.WhenStatus = [&](const std::string& text) { status.push_back(text); };
    window.OpenLink("#intro");
    window.OpenLink("nowhere/app/main$en-us");
    window.OpenLink("mailto:someone@example.org");
    EXPECT_EQ(launched, (std::vector<std::string>{"#intro", "nowhere/app/main$en-us",
                                                  "mailto:someone@example.org"}));
    EXPECT_TRUE(status.empty());
    unchanged();

    // A "topic://" link is ours: one that names no topic stays here and says so.
    launched.clear();
    for (const char* link : {"topic://nowhere/app/main$en-us", "topic://vellumora/app/none#x"}) {
        window.OpenLink(link);
        EXPECT_EQ(status.back(), std::string("Topic not found: ") + link);
    }
    EXPECT_EQ(status.size(), 2u);
    EXPECT_TRUE(launched.empty());
    unchanged();
}

TEST_F(HelpWindowTest, FailedPrintShowsWhatFailedInABoxAndTheStatus) {
    std::vector<std::string> status, boxes;
    window.WhenStatus = [&](const std::string& text) { status.push_back(text); };
    SetErrorBoxHook([&](const std::string& text) { boxes.push_back(text); });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The user picks printing to a file in a folder that does not exist.
    QString file = dir.filePath("missing/topic.pdf");
    SetPrintDialogHook([&](QPrinter& printer, PrintChoices&) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    });
    window.OpenLink(kHelp);
    window.PrintTopic();
    std::string expected =
        "Printing failed: cannot write " + file.toStdString() + ": " + std::strerror(ENOENT);
    EXPECT_EQ(boxes, std::vector<std::string>{expected});
    EXPECT_EQ(status, std::vector<std::string>{expected});

    // Cancelling, and printing that works, say nothing.
    SetPrintDialogHook([](QPrinter&, PrintChoices&) { return false; });
    window.PrintTopic();
    file = dir.filePath("topic.pdf");
    SetPrintDialogHook([&](QPrinter& printer, PrintChoices&) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    });
    window.PrintTopic();
    EXPECT_GT(QFileInfo(file).size(), 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(status.size(), 1u);
}

TEST_F(HelpWindowTest, FontSizeCyclesAndScrollsToTopOrLabel) {
    window.OpenLink(kMain);
    int height = View().ScrollTotal();
    std::vector<int> sizes;
    for (int i = 0; i < 6; i++) {
        View().SetScrollPosition(100);
        window.StepTextSize();
        sizes.push_back(window.GetTextSize());
        EXPECT_EQ(window.GetTextScale(), 1000);
        EXPECT_EQ(window.GetCurrentLink(), kMain);
        EXPECT_EQ(View().ScrollPosition(), 0);
        EXPECT_EQ(View().GetLineStep(), window.GetTextSize() / 10);
    }
    EXPECT_EQ(sizes, (std::vector<int>{180, 200, 220, 120, 140, 160}));
    EXPECT_EQ(View().ScrollTotal(), height);
    EXPECT_TRUE(window.GetBackHistory().empty()) << "reloads leave the history alone";

    // A topic shown at a label comes back at that label, highlighted.
    window.OpenLink(kHelp + "#links");
    window.StepTextSize();
    EXPECT_EQ(window.GetTextSize(), 180);
    EXPECT_EQ(View().ScrollPosition(), LabelY("links"));
    EXPECT_GT(View().ScrollPosition(), 0);
    EXPECT_EQ(View().GetHighlightPos(), LabelPos("links"));
    EXPECT_GT(LabelPos("links"), 0);
    EXPECT_EQ(window.GetBackHistory().size(), 1u);

    // Sizes off the cycle restart it at 120.
    for (int i = 0; i < 3; i++) window.StepTextSize(); // 200, 220, 120
    EXPECT_EQ(window.GetTextSize(), 120);
}

// The text size keys step through the Font size button's six sizes and stop at both ends;
// Ctrl+0 comes back to 160. Every spelling of the keys reaches them from the view, and so does
// Ctrl with the wheel (a step per notch, finer wheels adding up); a plain wheel still scrolls.
TEST_F(HelpWindowTest, TextSizeKeysStepThroughTheSixSizesAndStopAtTheEnds) {
    window.OpenLink(kHelp);
    window.Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<int> sizes;
    for (int i = 0; i < 4; i++) {
        window.LargerText();
        sizes.push_back(window.GetTextSize());
    }
    for (int i = 0; i < 7; i++) {
        window.SmallerText();
        sizes.push_back(window.GetTextSize());
    }
    EXPECT_EQ(sizes, (std::vector<int>{180, 200, 220, 220, 200, 180, 160, 140, 120, 120, 120}));
    window.NormalTextSize();
    EXPECT_EQ(window.GetTextSize(), 160);
    EXPECT_EQ(window.GetTextScale(), 1000);
    EXPECT_EQ(View().GetLineStep(), 16);
    EXPECT_EQ(window.GetCurrentLink(), kHelp);
    EXPECT_TRUE(window.GetBackHistory().empty()) << "a size change is no visit";

    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int size;
    };
    const Press presses[] = {
        {Qt::Key_Equal, Qt::ControlModifier, 180},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 200}, // Ctrl+Shift+=
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 220},
        {Qt::Key_Plus, Qt::ControlModifier, 220}, // a plus key of its own
        {Qt::Key_0, Qt::ControlModifier, 160},
        {Qt::Key_Minus, Qt::ControlModifier, 140},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 120},
        {Qt::Key_Minus, Qt::ControlModifier, 120},
        {Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier, 160},
    };
    for (const Press& press : presses) {
        QTest::keyClick(&View(), press.key, press.modifiers);
        EXPECT_EQ(window.GetTextSize(), press.size)
            << "key " << std::hex << press.key << " modifiers " << press.modifiers.toInt();
    }

    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        QPointF at(10, 10);
        QWheelEvent e(at, View().mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&View(), &e);
    };
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(window.GetTextSize(), 180);
    wheel(-60, Qt::ControlModifier);
    EXPECT_EQ(window.GetTextSize(), 180);
    wheel(-60, Qt::ControlModifier);
    EXPECT_EQ(window.GetTextSize(), 160);
    wheel(-360, Qt::ControlModifier);
    EXPECT_EQ(window.GetTextSize(), 120);
    wheel(-120, Qt::NoModifier);
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(window.GetTextSize(), 120);
    EXPECT_GT(View().ScrollPosition(), 0);
}

// With the keys the paragraph at the top of the view stays at the top through every size; the
// Font size button keeps its cycle from where the keys left it and still reloads at the top.
TEST_F(HelpWindowTest, TextSizeKeysKeepTheTopParagraph) {
    window.OpenLink(kHelp);
    window.Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const RichText& doc = View().GetDocument();
    auto top_part = [&] {
        int pos = View().GetTopPosition();
        return doc.FindPart(pos);
    };
    int label_y = LabelY("links");
    ASSERT_GT(label_y, 0);
    // A little into the paragraph, so that its first line starts above the view.
    View().SetScrollPosition(label_y + 5);
    const int part = top_part();
    ASSERT_GT(part, 0);
    int scroll = View().ScrollPosition();
    const std::vector<void (HelpWindow::*)()> steps = {
        &HelpWindow::LargerText,  &HelpWindow::LargerText,  &HelpWindow::LargerText,
        &HelpWindow::SmallerText, &HelpWindow::SmallerText, &HelpWindow::SmallerText,
        &HelpWindow::SmallerText, &HelpWindow::SmallerText, &HelpWindow::NormalTextSize};
    for (auto step : steps) {
        int size = window.GetTextSize();
        (window.*step)();
        SCOPED_TRACE(std::to_string(size) + " -> " + std::to_string(window.GetTextSize()));
        EXPECT_EQ(top_part(), part);
        EXPECT_NE(View().ScrollPosition(), scroll) << "the paragraph moved with the size";
        scroll = View().ScrollPosition();
    }
    EXPECT_EQ(window.GetTextSize(), 160);

    window.LargerText(); // 180
    window.StepTextSize();
    EXPECT_EQ(window.GetTextSize(), 200);
    EXPECT_EQ(View().ScrollPosition(), 0) << "the button reloads at the top";
    window.SmallerText(); // from the top, stays at the top
    EXPECT_EQ(window.GetTextSize(), 180);
    EXPECT_EQ(View().ScrollPosition(), 0);
}

TEST_F(HelpWindowTest, LabelLinksScrollAndHighlightButHistoryRestoresScroll) {
    window.OpenLink(kMain);
    window.OpenLink(kHelp + "#history");
    EXPECT_EQ(window.GetCurrentLink(), kHelp + "#history");
    EXPECT_EQ(window.GetCurrentLabel(), "history");
    int label_y = LabelY("history");
    ASSERT_GT(label_y, 0);
    EXPECT_EQ(View().ScrollPosition(), label_y);
    EXPECT_EQ(View().GetHighlightPos(), LabelPos("history"));

    View().SetScrollPosition(label_y + 150);
    int saved = View().ScrollPosition();
    ASSERT_NE(saved, label_y);
    window.OpenLink(kAbout);
    EXPECT_EQ(View().GetHighlightPos(), -1);
    window.GoBack();
    EXPECT_EQ(window.GetCurrentLink(), kHelp + "#history");
    EXPECT_EQ(View().ScrollPosition(), saved);
}

TEST_F(HelpWindowTest, EscCloses) {
    window.OpenLink(kMain);
    window.Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Esc ends the modal loop, from the view as from the window itself.
    SetTimeCallback(0, [&] { QTest::keyClick(&View(), Qt::Key_Escape); });
    EXPECT_EQ(window.Run(), IDCANCEL);
    // Without a loop, Esc closes the window.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(HelpWindowTest, OtherKeysGoToTheView) {
    window.OpenLink(kHelp);
    window.Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.Key(K_DOWN, 1));
    EXPECT_EQ(View().ScrollPosition(), View().GetLineStep());
    EXPECT_FALSE(window.Key(K_F1 + 4, 1));
}

// Screen readers hear what changed where a sighted reader sees it: the text size, in per cent
// of the normal size, after the Font size button and the text size keys; caret browsing on
// and off after F7. The window keeps its last four announcements, made in turn.
TEST_F(HelpWindowTest, TextSizeAndCaretBrowsingAreAnnounced) {
    window.OpenLink(kMain);
    std::vector<std::string> said;
    auto newest = [&] {
        std::vector<std::string> names;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&window);
        for (int i = 0; iface && i < iface->childCount(); ++i)
            if (QAccessibleInterface* c = iface->child(i);
                c && c->role() == QAccessible::Notification)
                names.push_back(c->text(QAccessible::Name).toStdString());
        return names.empty() ? std::string() : names[(said.size() - 1) % names.size()];
    };
    struct Step {
        std::function<void()> act;
        const char* announced;
    } steps[] = {
        {[&] { window.StepTextSize(); }, "Text size 112 %"}, // 180 of 160
        {[&] { window.StepTextSize(); }, "Text size 125 %"},
        {[&] { window.StepTextSize(); }, "Text size 137 %"},
        {[&] { window.StepTextSize(); }, "Text size 75 %"},
        {[&] { window.LargerText(); }, "Text size 87 %"},
        {[&] { window.NormalTextSize(); }, "Text size 100 %"},
        {[&] { window.SmallerText(); }, "Text size 87 %"},
        {[&] { EXPECT_TRUE(View().Key(K_F1 + 6, 1)); }, "Caret browsing on"},
        {[&] { EXPECT_TRUE(View().Key(K_F1 + 6, 1)); }, "Caret browsing off"},
    };
    for (const Step& step : steps) {
        step.act();
        said.push_back(step.announced);
        EXPECT_EQ(newest(), step.announced) << said.size();
    }
}

// A browser with its own pages: the hooks a derived window may replace.
class Library : public HelpWindow {
public:
    TopicPage ReadPage(const std::string& link) override {
        TopicPage page;
        page.link = link;
        auto it = pages.find(link);
        if (it != pages.end()) {
            page.title = "Page " + link;
            page.text = it->second;
        }
        return page;
    }
    void PrepareDocument(RichText& document) override {
        prepared++;
        RichParagraph para;
        para.format = document.GetStyle(StyleId()).format;
        para.AppendText(u"Appended", para.format.run_format);
        document.SetPara(document.GetPartCount(), para);
    }
    void ExtendToolBar(Bar& bar) override {
        bar.Separator();
        bar.Add("Extra", Image(), [] {});
    }
    std::map<std::string, std::string> pages = {{"one", "First page"}, {"two", "Second page"}};
    int prepared = 0;
};

// A browser over one page of known geometry: with the test face every line of 500 dots is
// 400 + 100 high, so at a text size of 160/1000 (the default) each paragraph is 80 units high
// and at 180/1000 90. The page has kBefore paragraphs "Line i" (7 characters with its end),
// then the one labelled "target", then enough lines to scroll it to the top.
class MeasuredPages : public HelpWindow {
public:
    static constexpr int kBefore = 10;
    TopicPage ReadPage(const std::string& link) override {
        TopicPage page;
        const size_t hash = link.find('#');
        page.link = link;
        if (hash != std::string::npos) page.label = link.substr(hash + 1);
        if (link.substr(0, hash) != "measured") return page;
        page.title = "Measured";
        for (int i = 0; i < kBefore; i++) page.text += "[+500 Line " + std::to_string(i) + "]&";
        page.text += "[+500:target: Target]&";
        for (int i = 0; i < 100; i++) page.text += "[+500 Line " + std::to_string(i) + "]&";
        return page;
    }
};

// A label link scrolls its paragraph to the top of the view and highlights it; a reload at
// another size keeps both; a page without the label, or another page, clears the highlight.
TEST(HelpWindowLabels, ScrollAndHighlightAtTheLabelledParagraph) {
    EnsureApplication();
    ScopedTestFace face;
    MeasuredPages window;
    RichTextView& view = window.GetView();
    const int label_pos = MeasuredPages::kBefore * 7;
    window.OpenLink("measured#target");
    ASSERT_EQ(window.GetCurrentLabel(), "target");
    EXPECT_EQ(view.ScrollPosition(), MeasuredPages::kBefore * 80);
    EXPECT_EQ(view.GetHighlightPos(), label_pos);

    window.StepTextSize(); // 180
    ASSERT_EQ(window.GetTextSize(), 180);
    EXPECT_EQ(view.ScrollPosition(), MeasuredPages::kBefore * 90);
    EXPECT_EQ(view.GetHighlightPos(), label_pos);

    window.OpenLink("measured#nowhere");
    EXPECT_EQ(view.ScrollPosition(), 0);
    EXPECT_EQ(view.GetHighlightPos(), -1);
    window.OpenLink("measured#target");
    EXPECT_EQ(view.GetHighlightPos(), label_pos);
    window.OpenLink("measured");
    EXPECT_EQ(view.ScrollPosition(), 0);
    EXPECT_EQ(view.GetHighlightPos(), -1);
}

TEST(HelpWindowHooks, ReadPagePrepareDocumentExtendToolBar) {
    EnsureApplication();
    std::vector<std::string> launched;
    SetLaunchHook([&](const std::string& link) { launched.push_back(link); });
    Library window;
    auto last_is_extra = [&] {
        const auto& items = window.GetToolBar().GetItems();
        return items.size() == 8u && items[6].type == Bar::Item::SEPARATOR &&
               items[7].text == "Extra";
    };
    // The constructor's own rebuild cannot reach an override (the derived part does not exist
    // yet); a derived window calls RefreshToolBar itself, or the first topic does it.
    window.RefreshToolBar();
    EXPECT_TRUE(last_is_extra());

    window.OpenLink("one");
    EXPECT_EQ(window.GetTitle(), "Page one");
    EXPECT_EQ(window.prepared, 1);
    EXPECT_EQ(window.GetView().GetDocument().GetPlainText(), u"First page\r\nAppended");
    window.OpenLink("two");
    EXPECT_TRUE(last_is_extra()) << "every rebuild extends the tool bar again";

    // A history entry that cannot be loaded any more stays where it is.
    window.pages.erase("one");
    window.GoBack();
    EXPECT_EQ(window.GetCurrentLink(), "two");
    EXPECT_EQ(window.GetBackHistory().size(), 1u);
    EXPECT_TRUE(window.GetForwardHistory().empty());
    EXPECT_TRUE(launched.empty());
    SetLaunchHook({});
}

// The view's pop-up menu ends with the history's steps that can be taken, and they take them.
TEST_F(HelpWindowTest, PopUpMenuEndsWithBackAndForwardWhenTheyCanAct) {
    auto menu = [&] {
        Bar bar(Bar::MENU);
        View().ContextMenu(bar, "");
        std::vector<std::string> texts;
        for (const Bar::Item& item : bar.GetItems())
            texts.push_back(item.type == Bar::Item::SEPARATOR ? "-" : item.text);
        return std::make_pair(texts, bar.GetItems());
    };
    auto run = [](const std::deque<Bar::Item>& items, const std::string& text) {
        for (const Bar::Item& item : items)
            if (item.text == text && item.action) return item.action();
        ADD_FAILURE() << "no item " << text;
    };
    window.OpenLink(kMain);
    EXPECT_EQ(menu().first, (std::vector<std::string>{"Copy", "Select All"}));
    window.OpenLink(kHelp);
    EXPECT_EQ(menu().first, (std::vector<std::string>{"Copy", "Select All", "-", "Back"}));
    const auto [texts, items] = menu();
    for (const Bar::Item& item : items)
        if (item.text == "Back") {
            EXPECT_EQ(item.key, dword(K_ALT_LEFT));
            EXPECT_FALSE(item.image.IsEmpty());
        }
    run(items, "Back");
    EXPECT_EQ(window.GetCurrentLink(), kMain);
    EXPECT_EQ(menu().first, (std::vector<std::string>{"Copy", "Select All", "-", "Forward"}));
    window.OpenLink(kHelp);
    window.OpenLink(kAbout);
    window.GoBack();
    EXPECT_EQ(menu().first,
              (std::vector<std::string>{"Copy", "Select All", "-", "Back", "Forward"}));
    run(menu().second, "Forward");
    EXPECT_EQ(window.GetCurrentLink(), kAbout);
    // Over a link the link's items come before them.
    Bar bar(Bar::MENU);
    View().ContextMenu(bar, kHelp);
    std::vector<std::string> on_link;
    for (const Bar::Item& item : bar.GetItems())
        on_link.push_back(item.type == Bar::Item::SEPARATOR ? "-" : item.text);
    EXPECT_EQ(on_link, (std::vector<std::string>{"Copy", "Select All", "-", "Open Link",
                                                 "Copy Link Address", "-", "Back"}));
    for (const Bar::Item& item : bar.GetItems())
        if (item.text == "Open Link") item.action();
    EXPECT_EQ(window.GetCurrentLink(), kHelp);
}

// A link the desktop has no program for says so in the status line, and nothing else changes.
TEST_F(HelpWindowTest, ALinkNoProgramOpensSaysSoInTheStatus) {
    std::vector<std::string> asked;
    bool opens = false;
    SetLaunchResultHook([&](const std::string& link) {
        asked.push_back(link);
        return opens;
    });
    std::vector<std::string> status;
    window.WhenStatus = [&](const std::string& text) { status.push_back(text); };
    window.OpenLink(kMain);
    window.OpenLink(kSites);
    const int length = View().GetDocument().GetLength();
    for (const char* link : {"https://www.qt.io/", "mailto:someone@example.org"}) {
        window.OpenLink(link);
        EXPECT_EQ(status.back(), std::string("No program is set to open ") + link);
    }
    EXPECT_EQ(status.size(), 2u);
    EXPECT_EQ(asked,
              (std::vector<std::string>{"https://www.qt.io/", "mailto:someone@example.org"}));
    EXPECT_EQ(window.GetCurrentLink(), kSites);
    EXPECT_EQ(window.GetBackHistory().size(), 1u);
    EXPECT_TRUE(window.GetForwardHistory().empty());
    EXPECT_EQ(View().GetDocument().GetLength(), length);
    // A desktop that opens it: no message.
    opens = true;
    window.OpenLink("https://www.qt.io/");
    EXPECT_EQ(status.size(), 2u);
    SetLaunchResultHook({});
}

// The browser is a window of its own: its loop does not make it modal for the window manager.
TEST_F(HelpWindowTest, TheBrowserIsNotModal) {
    window.OpenLink(kMain);
    Qt::WindowModality modality = Qt::ApplicationModal;
    bool modal = true;
    SetTimeCallback(0, [&] {
        modality = window.windowModality();
        modal = window.isModal();
        window.Break(IDOK);
    });
    EXPECT_EQ(window.Run(), IDOK);
    EXPECT_EQ(modality, Qt::NonModal);
    EXPECT_FALSE(modal);
    window.Close();
}

// --- Bookmarks and the history menus ---------------------------------------------------------

// Every test of this program keeps its bookmarks in a folder of its own, never the user's.
class DataHome {
public:
    DataHome() {
        char name[] = "/tmp/vellumora-help-tests.XXXXXX";
        if (!mkdtemp(name)) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        path = name;
        setenv("XDG_DATA_HOME", name, 1);
    }
    ~DataHome() { (void)!std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

class DataHomeEnvironment : public testing::Environment {
public:
    void SetUp() override { home = std::make_unique<DataHome>(); }
    void TearDown() override { home.reset(); }
    std::unique_ptr<DataHome> home;
};
const testing::Environment* const data_home_environment =
    testing::AddGlobalTestEnvironment(new DataHomeEnvironment);

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Windows made after the test's own data folder is in XDG_DATA_HOME.
class HelpWindowBookmarks : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }
    void SetUp() override {
        SetLaunchHook([](const std::string&) {});
    }
    void TearDown() override { SetLaunchHook({}); }

    std::unique_ptr<TestWindow> NewWindow() {
        auto window = std::make_unique<TestWindow>();
        window->WhenStatus = [this](const std::string& text) { status.push_back(text); };
        window->resize(800, 600);
        window->LoadBookmarks();
        return window;
    }
    std::string File() const { return home.path + "/vellumora/bookmarks"; }
    // The texts of a menu as its callback describes it ("-" for a separator).
    static std::vector<std::string> Texts(const std::function<void(Bar&)>& proc) {
        Bar bar(Bar::MENU);
        proc(bar);
        std::vector<std::string> texts;
        for (const Bar::Item& item : bar.GetItems())
            texts.push_back(item.type == Bar::Item::SEPARATOR ? "-" : item.text);
        return texts;
    }
    static std::vector<std::string> BookmarkTexts(TestWindow& w) {
        return Texts([&](Bar& bar) { w.BookmarksMenu(bar); });
    }
    // Runs the item of the bookmarks menu with this text.
    static void Choose(TestWindow& w, const std::string& text) {
        Bar bar(Bar::MENU);
        w.BookmarksMenu(bar);
        for (const Bar::Item& item : bar.GetItems())
            if (item.text == text && item.action) return item.action();
        ADD_FAILURE() << "no item " << text;
    }
    // Scroll positions kept in dots of the topic as written: at 160/1000, 1000/160 dots a unit.
    static int Dots(int scroll) { return (scroll * 1000 + 80) / 160; }

    DataHome home;
    std::vector<std::string> status;
};

TEST_F(HelpWindowBookmarks, CtrlDAddsThePlaceShownAndTheMenuListsIt) {
    auto window = NewWindow();
    EXPECT_TRUE(status.empty()) << "no file is nothing to say";
    EXPECT_EQ(BookmarkTexts(*window),
              (std::vector<std::string>{"Add Bookmark", "Organise Bookmarks…", "-"}));
    {
        Bar bar(Bar::MENU);
        window->BookmarksMenu(bar);
        EXPECT_FALSE(bar.GetItems()[0].enabled) << "no topic shown, no place to keep";
        EXPECT_EQ(bar.GetItems()[0].key, dword(0x30044)) << "Ctrl+D";
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home.path + "/vellumora")))
        << "reading creates nothing";

    window->OpenLink(kHelp);
    window->GetView().SetScrollPosition(1001);
    const int scroll = window->GetView().ScrollPosition();
    ASSERT_EQ(scroll, 1001);
    QTest::keyClick(&window->GetView(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), "Bookmark added: This is the help for this program.");
    window->OpenLink(kHelp + "#printing");
    window->AddBookmark();
    const std::string printing = window->GetCurrentLink();
    EXPECT_EQ(printing, kHelp + "#printing");
    const int printing_scroll = window->GetView().ScrollPosition();
    EXPECT_GT(printing_scroll, 0);

    EXPECT_EQ(ReadFile(File()),
              "vellumora-bookmarks 1\n" + kHelp + "\t" + std::to_string(Dots(1001)) +
                  "\tThis is the help for this program.\n" + printing + "\t" +
                  std::to_string(Dots(printing_scroll)) + "\tThis is the help for this program.\n");
    EXPECT_EQ(BookmarkTexts(*window),
              (std::vector<std::string>{"Add Bookmark", "Organise Bookmarks…", "-",
                                        "This is the help for this program.",
                                        "This is the help for this program."}));
}

TEST_F(HelpWindowBookmarks, ChoosingOneOpensItAsALinkAtItsScrollPosition) {
    auto window = NewWindow();
    window->OpenLink(kMain);
    window->GetView().SetScrollPosition(37);
    window->AddBookmark();
    window->OpenLink(kHelp);
    window->GetView().SetScrollPosition(5);

    Choose(*window, "Vellumora");
    EXPECT_EQ(window->GetCurrentLink(), kMain);
    EXPECT_EQ(window->GetView().ScrollPosition(), 37);
    // As a link opens: the place left is on the back history, forward is cleared.
    ASSERT_FALSE(window->GetBackHistory().empty());
    EXPECT_EQ(window->GetBackHistory().back(),
              (HistoryEntry{kHelp, 5, "This is the help for this program."}));
    EXPECT_TRUE(window->GetForwardHistory().empty());

    // At another text size the same place of the topic: 37 units at 160 are 231 dots, which
    // are 46 units at 200.
    window->OpenLink(kAbout);
    window->StepTextSize();
    window->StepTextSize();
    ASSERT_EQ(window->GetTextSize(), 200);
    Choose(*window, "Vellumora");
    EXPECT_EQ(window->GetView().ScrollPosition(), 46);

    // A bookmark whose topic is gone says so and stays where it was.
    std::ofstream(File(), std::ios::app) << "topic://vellumora/app/gone$en-us\t0\tGone\n";
    Choose(*window, "Gone");
    EXPECT_EQ(window->GetCurrentLink(), kMain);
    EXPECT_EQ(status.back(), "Topic not found: topic://vellumora/app/gone$en-us");
}

TEST_F(HelpWindowBookmarks, TwoWindowsAndTwoRunsShareTheFile) {
    auto one = NewWindow();
    auto two = NewWindow();
    one->OpenLink(kMain);
    one->AddBookmark();
    two->OpenLink(kAbout);
    two->AddBookmark(); // after reading what the first one saved
    const std::vector<std::string> both = {"Add Bookmark", "Organise Bookmarks…", "-", "Vellumora",
                                           "About this program"};
    EXPECT_EQ(BookmarkTexts(*one), both);
    EXPECT_EQ(BookmarkTexts(*two), both);
    one.reset();
    two.reset();

    // The next run finds them.
    auto next = NewWindow();
    EXPECT_EQ(BookmarkTexts(*next), both);
    Choose(*next, "About this program");
    EXPECT_EQ(next->GetCurrentLink(), kAbout);
    EXPECT_TRUE(status.back().starts_with("Bookmark added")) << status.back();
}

TEST_F(HelpWindowBookmarks, ABrokenFileIsSetAsideWithAMessageAndTheWindowStartsWithNone) {
    ASSERT_EQ(mkdir((home.path + "/vellumora").c_str(), 0700), 0);
    const std::string foreign = "vellumora-bookmarks 9\nsomething newer\n";
    std::ofstream(File()) << foreign;
    auto window = NewWindow();
    ASSERT_EQ(status.size(), 1u);
    const std::string prefix = "The bookmarks file was not readable and was set aside as ";
    ASSERT_TRUE(status[0].starts_with(prefix)) << status[0];
    const std::string aside = status[0].substr(prefix.size());
    EXPECT_TRUE(aside.starts_with("bookmarks.broken-")) << aside;
    EXPECT_EQ(ReadFile(home.path + "/vellumora/" + aside), foreign);
    EXPECT_EQ(BookmarkTexts(*window).size(), 3u);

    window->OpenLink(kMain);
    window->AddBookmark();
    EXPECT_EQ(ReadFile(File()), "vellumora-bookmarks 1\n" + kMain + "\t0\tVellumora\n");
    EXPECT_EQ(ReadFile(home.path + "/vellumora/" + aside), foreign) << "never overwritten";

    // Broken while the window runs: the next Ctrl+D sets it aside and says both.
    std::ofstream(File()) << "garbage";
    QTest::keyClick(&window->GetView(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(status.back().starts_with(prefix)) << status.back();
    EXPECT_TRUE(status.back().ends_with(" \u2014 Bookmark added: Vellumora")) << status.back();
    EXPECT_EQ(ReadFile(File()), "vellumora-bookmarks 1\n" + kMain + "\t0\tVellumora\n");
}

TEST_F(HelpWindowBookmarks, AFolderThatCannotBeWrittenIsReportedAndBrowsingGoesOn) {
    // The data home is a file, so the folder cannot be made (whoever runs the test).
    const std::string file = home.path + "/not-a-folder";
    std::ofstream(file) << "x";
    setenv("XDG_DATA_HOME", file.c_str(), 1);
    auto window = NewWindow();
    EXPECT_TRUE(status.empty());
    window->OpenLink(kMain);
    QTest::keyClick(&window->GetView(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_TRUE(status[0].starts_with("Bookmarks not saved: ")) << status[0];
    EXPECT_EQ(BookmarkTexts(*window).back(), "Vellumora") << "kept for this run";
    window->OpenLink(kHelp);
    EXPECT_EQ(window->GetCurrentLink(), kHelp);
    EXPECT_EQ(ReadFile(file), "x");
}

TEST_F(HelpWindowBookmarks, TheOrganiseDialogRenamesMovesAndDeletes) {
    auto window = NewWindow();
    for (const std::string& link : {kMain, kHelp, kAbout}) {
        window->OpenLink(link);
        window->AddBookmark();
    }
    auto titles = [&] {
        std::vector<std::string> t = BookmarkTexts(*window);
        return std::vector<std::string>(t.begin() + 3, t.end());
    };
    const std::string help_title = "This is the help for this program.";
    std::vector<std::string> seen;
    window->WhenOrganiseBookmarks = [&](BookmarksDialog& dialog) {
        EXPECT_TRUE(dialog.IsOpen());
        EXPECT_TRUE(dialog.HasOwner()) << "the window manager keeps it above the browser";
        EXPECT_EQ(dialog.GetTitle(), "Organise Bookmarks");
        ASSERT_EQ(dialog.GetList().GetCount(), 3);
        EXPECT_EQ(dialog.GetList().Get(1)[0].text, help_title);
        EXPECT_EQ(dialog.GetList().Get(1)[1].text, kHelp);
        dialog.Select(1);
        EXPECT_EQ(dialog.GetTitleField().GetText(), help_title);
        dialog.GetTitleField().SetText("Help & keys");
        dialog.GetButton(0).Push(); // Rename
        seen = titles();
        dialog.GetButton(2).Push(); // Move Up
        EXPECT_EQ(dialog.GetSelected(), 0) << "the selection moves with it";
        EXPECT_EQ(ReadFile(File()), "vellumora-bookmarks 1\n" + kHelp + "\t0\tHelp & keys\n" +
                                        kMain + "\t0\tVellumora\n" + kAbout +
                                        "\t0\tAbout this program\n")
            << "each change is saved at once";
        EXPECT_FALSE(dialog.GetButton(2).IsEnabled()) << "nothing above the first";
        dialog.Select(2);
        EXPECT_FALSE(dialog.GetButton(3).IsEnabled()) << "nothing below the last";
        dialog.GetButton(1).Push(); // Delete "About this program"
        EXPECT_EQ(dialog.GetList().GetCount(), 2);
        EXPECT_EQ(dialog.GetSelected(), 1);
    };
    window->OrganiseBookmarks();
    EXPECT_EQ(seen, (std::vector<std::string>{"Vellumora", "Help & keys", "About this program"}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Help & keys", "Vellumora"}));
    EXPECT_EQ(ReadFile(File()), "vellumora-bookmarks 1\n" + kHelp + "\t0\tHelp & keys\n" + kMain +
                                    "\t0\tVellumora\n");

    // Another run changed the file meanwhile: the dialog's change goes to the same bookmark.
    window->WhenOrganiseBookmarks = [&](BookmarksDialog& dialog) {
        dialog.Select(1); // "Vellumora"
        std::ofstream(File()) << "vellumora-bookmarks 1\n" + kMain + "\t0\tVellumora\n" + kHelp +
                                     "\t0\tHelp & keys\n" + kAbout + "\t0\tAbout\n";
        dialog.GetButton(1).Push();
        EXPECT_EQ(dialog.GetList().GetCount(), 2);
    };
    window->OrganiseBookmarks();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Help & keys", "About"}));
}

// The places behind Go Back and Go Forward, by title, nearest first; choosing the third goes
// three steps, exactly as three GoBack calls would leave both stacks.
TEST_F(HelpWindowBookmarks, TheHistoryMenusListThePlacesAndGoThatManySteps) {
    auto visit = [](TestWindow& w) {
        int scroll = 10;
        for (const std::string& link : {kMain, kHelp, kAbout, kSites, kMain}) {
            w.OpenLink(link);
            w.GetView().SetScrollPosition(scroll);
            scroll += 10;
        }
    };
    auto window = NewWindow();
    auto twin = NewWindow();
    visit(*window);
    visit(*twin);
    const std::string sites_title = FindTopicPage(kSites).title;
    const std::string help_title = "This is the help for this program.";
    EXPECT_EQ(
        Texts([&](Bar& bar) { window->BackMenu(bar); }),
        (std::vector<std::string>{sites_title, "About this program", help_title, "Vellumora"}));
    EXPECT_TRUE(Texts([&](Bar& bar) { window->ForwardMenu(bar); }).empty());

    // The real button: a drop-down beside Go Back, filled as it opens.
    QToolButton* back_button = nullptr;
    for (QAction* a : window->GetToolBar().GetQToolBar()->actions())
        if (a->text() == "Go Back")
            back_button =
                qobject_cast<QToolButton*>(window->GetToolBar().GetQToolBar()->widgetForAction(a));
    ASSERT_NE(back_button, nullptr);
    ASSERT_NE(back_button->menu(), nullptr);
    EXPECT_EQ(back_button->popupMode(), QToolButton::MenuButtonPopup);
    QMenu* menu = back_button->menu();
    Q_EMIT menu->aboutToShow();
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{QString::fromStdString(sites_title), "About this program",
                                  QString::fromStdString(help_title), "Vellumora"}));
    menu->actions()[2]->trigger();
    QCoreApplication::processEvents(); // the command runs after the menu's signal

    for (int i = 0; i < 3; ++i) twin->GoBack();
    EXPECT_EQ(window->GetCurrentLink(), kHelp);
    EXPECT_EQ(window->GetCurrentLink(), twin->GetCurrentLink());
    EXPECT_EQ(window->GetView().ScrollPosition(), twin->GetView().ScrollPosition());
    EXPECT_EQ(window->GetBackHistory(), twin->GetBackHistory());
    EXPECT_EQ(window->GetForwardHistory(), twin->GetForwardHistory());
    EXPECT_EQ(window->GetBackHistory().size(), 1u);
    EXPECT_EQ(window->GetForwardHistory().size(), 3u);
    EXPECT_EQ(Texts([&](Bar& bar) { window->ForwardMenu(bar); }),
              (std::vector<std::string>{"About this program", sites_title, "Vellumora"}));

    // Forward two: as two GoForward calls.
    window->GoForwardSteps(2);
    twin->GoForward();
    twin->GoForward();
    EXPECT_EQ(window->GetCurrentLink(), kSites);
    EXPECT_EQ(window->GetBackHistory(), twin->GetBackHistory());
    EXPECT_EQ(window->GetForwardHistory(), twin->GetForwardHistory());
    // More steps than places: as far as there are.
    window->GoBackSteps(99);
    EXPECT_EQ(window->GetCurrentLink(), kMain);
    EXPECT_TRUE(window->GetBackHistory().empty());
    EXPECT_EQ(window->GetForwardHistory().size(), 4u);

    window->GoForward(); // the back button is enabled again
    window->Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A right click on the button opens the same menu.
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = QApplication::activePopupWidget() == back_button->menu();
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(4, 4),
                            back_button->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(back_button, &right);
    EXPECT_TRUE(shown);

    // So does pressing and holding it (the check runs inside the menu's own loop).
    bool held = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            held = popup == back_button->menu();
            popup->close();
        }
    });
    poll.start();
    QTest::mousePress(back_button, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(QTest::qWaitFor([&] { return held; }, 10000));
    QTest::mouseRelease(back_button, Qt::LeftButton, {}, QPoint(4, 4));
    poll.stop();
    EXPECT_EQ(window->GetCurrentLink(), kHelp) << "holding chose nothing and went nowhere";
}

} // namespace
