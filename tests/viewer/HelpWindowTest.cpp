// The topic browser over the compiled-in document, on Qt's offscreen platform. Links that name
// no topic are caught by the desktop opener's test hook.
#include "viewer/HelpWindow.h"

#include "draw/TestFace.h"
#include "richtext/layout/PageFlow.h"
#include "toolkit/Toolkit.h"
#include "viewer/PrintJob.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Readable history entries in failure messages.
void PrintTo(const HistoryEntry& e, std::ostream* os) {
    *os << "{" << e.link << ", " << e.scroll << "}";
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
    EXPECT_EQ(window.GetBackHistory(), (std::vector<HistoryEntry>{{kMain, main_scroll}}));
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
    EXPECT_EQ(window.GetForwardHistory(), (std::vector<HistoryEntry>{{kAbout, about_scroll}}));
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
    EXPECT_EQ(window.GetBackHistory(), (std::vector<HistoryEntry>{{kMain, main_scroll}}));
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

} // namespace
