// The rich text view as a real widget on Qt's offscreen platform, driven by QTest events.
#include "viewer/RichTextView.h"

#include "draw/DarkColors.h"
#include "richtext/layout/PageFlow.h"
#include "richtext/model/RichObjectTypes.h"
#include "richtext/model/Utf8.h"
#include "richtext/qtf/Qtf.h"
#include "richtext/search/RichSearch.h"
#include "tests/viewer/IcuBoundaries.h"
#include "toolkit/Toolkit.h"
#include "tools/PayloadEncoding.h"
#include "topics/TopicStore.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window that records the keys its children pass on.
class KeyOwner : public TopWindow {
public:
    bool Key(dword key, int) override {
        keys.push_back(key);
        return true;
    }
    std::vector<dword> keys;
};

// Forwards everything to the control's surface and records the texts drawn.
class RecordingTextDraw : public Draw {
public:
    void DrawRect(int x, int y, int cx, int cy, Color color) override {
        target->DrawRect(x, y, cx, cy, color);
    }
    void DrawEllipse(int x, int y, int cx, int cy, Color color) override {
        target->DrawEllipse(x, y, cx, cy, color);
    }
    void DrawText(int x, int y, const char16_t* text, int n, Font font, Color ink,
                  const int* dx) override {
        texts.emplace_back(text, size_t(n));
        target->DrawText(x, y, text, n, font, ink, dx);
    }
    void DrawGlyphs(int x, int y, const GlyphRun& run, Color ink) override {
        if (run.text && run.text_length > 0) texts.emplace_back(run.text, size_t(run.text_length));
        target->DrawGlyphs(x, y, run, ink);
    }
    void DrawImage(int x, int y, const Image& image, Color tint) override {
        target->DrawImage(x, y, image, tint);
    }
    void DrawImage(int x, int y, int cx, int cy, const Image& image) override {
        target->DrawImage(x, y, cx, cy, image);
    }
    void DrawDrawing(int x, int y, int cx, int cy, const Drawing& drawing) override {
        target->DrawDrawing(x, y, cx, cy, drawing);
    }
    void Clipoff(int x, int y, int cx, int cy) override { target->Clipoff(x, y, cx, cy); }
    void Offset(int x, int y) override { target->Offset(x, y); }
    void End() override { target->End(); }
    bool IsPainting(int x, int y, int cx, int cy) const override {
        return target->IsPainting(x, y, cx, cy);
    }
    int GetPixelsPerInch() const override { return target->GetPixelsPerInch(); }
    using Draw::DrawImage;
    using Draw::DrawRect;
    using Draw::DrawText;
    using Draw::IsPainting;

    Draw* target = nullptr;
    std::vector<std::u16string> texts;
    int paints = 0; // paintings of the document
};

// The bound on waits for the event loop: a broken build fails instead of hanging (no timing
// check; a busy machine running the sanitizer build stays far below it).
constexpr int kWaitMs = 20000;

// "Line 0&Line 1&..." — one short paragraph per line.
std::string Lines(int count) {
    std::string qtf;
    for (int i = 0; i < count; i++) qtf += "Line " + std::to_string(i) + "&";
    return qtf;
}

class ViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    // Shows the view filling a window of w x h pixels, with the browser's settings: the
    // document is scaled to 160/1000 and shown at 1/1, so a unit is a pixel.
    void Open(int w, int h) {
        view.SetZoom(1, 1);
        window.Add(view.SizePos());
        window.Sizeable();
        window.SetRect(0, 0, w, h);
        window.Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The end of the resize that opening was.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.IsResizing(); }, kWaitMs));
    }
    void SetQtf(const std::string& qtf) { view.SetQtf(qtf, 160, 1000); }

    // The middle of the character at `pos`, in the widget's coordinates.
    QPoint PointOf(int pos) const {
        RichCaret c = GetCaret(view.GetDocument(), pos, Rect{0, 0, view.LayoutWidth(), INT_MAX});
        int m = view.EffectiveZoomNumerator(), d = view.EffectiveZoomDenominator();
        int x = ZoomLength((c.left + c.right) / 2, m, d);
        int y = ZoomLength((c.top + c.bottom) / 2, m, d) - ZoomLength(view.ScrollPosition(), m, d);
        return QPoint(x + view.GetView().left, y + view.GetView().top);
    }
    // The position of the first character whose link is `link`.
    int FindLink(const std::string& link) const {
        const RichText& doc = view.GetDocument();
        for (int pos = 0; pos < doc.GetLength(); pos++)
            if (GetPositionInfo(doc, pos, doc.styles).para_format.run_format.link_target == link)
                return pos;
        return -1;
    }
    // Sends what the view paints of its document through `recorder` on to the screen.
    void RecordInto(RecordingTextDraw& recorder) {
        view.document_draw_hook = [&recorder](Draw& w) {
            recorder.target = &w;
            ++recorder.paints;
            return &recorder;
        };
    }
    // Runs the event loop until the view painted its document again.
    static bool WaitForPaint(const RecordingTextDraw& recorder) {
        const int before = recorder.paints;
        return QTest::qWaitFor([&] { return recorder.paints > before; }, kWaitMs);
    }
    void Wheel(int delta) {
        QPointF at(10, 10);
        QWheelEvent e(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &e);
    }

    KeyOwner window;
    RichTextView view;
};

TEST_F(ViewTest, DefaultsBeforeAnyDocument) {
    EXPECT_EQ(view.GetZoomNumerator(), 0);
    EXPECT_EQ(view.GetZoomDenominator(), 0);
    EXPECT_EQ(view.GetLineStep(), 100);
    EXPECT_EQ(view.GetHighlightPos(), -1);
    EXPECT_EQ(view.GetDocument().GetPartCount(), 0);
    EXPECT_FALSE(view.IsResizing());
    // An empty document has no positions.
    EXPECT_EQ(view.GetPointPosition({5, 5}), -1);
    // A control too small for its margins shows nothing, without dividing by zero.
    view.NoFrame().NoScrollBar();
    view.SetRect(0, 0, 3, 3);
    view.SetMargins(2);
    EXPECT_EQ(view.EffectiveZoomNumerator(), -1);
    EXPECT_EQ(view.VisibleHeight(), 0);
    EXPECT_EQ(view.GetPointPosition({1, 1}), -1);
    view.SetQtf("Text");
    EXPECT_EQ(view.GetPointPosition({1, 1}), -1);
    // It paints its paper and nothing of the text.
    const QImage image = view.grab().toImage();
    ASSERT_EQ(image.size(), QSize(3, 3));
    const Color paper = SColorPaper();
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF,
                      qRgb(paper.GetR(), paper.GetG(), paper.GetB()) & 0xFFFFFF)
                << x << "," << y;
}

TEST_F(ViewTest, FitZoomFillsTheWidth) {
    view.NoFrame().NoScrollBar();
    view.SetRect(0, 0, 400, 300);
    view.SetQtf("[> Right aligned text ends at the right edge]&[< Left]", 1, 1);
    EXPECT_EQ(view.GetSize().cx, 400);
    EXPECT_EQ(view.EffectiveZoomNumerator(), 400);
    EXPECT_EQ(view.EffectiveZoomDenominator(), 3968);
    EXPECT_EQ(view.LayoutWidth(), 3968);
    EXPECT_EQ(view.VisibleHeight(), 300 * 3968 / 400);

    QImage image = view.grab().toImage();
    int right = -1, left = 400;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            if (qGray(image.pixel(x, y)) < 128) {
                right = std::max(right, x);
                left = std::min(left, x);
            }
    EXPECT_GE(right, 390) << "the right-aligned line ends near the control's right edge";
    EXPECT_LE(right, 399);
    EXPECT_LE(left, 3);
}

TEST_F(ViewTest, ScaledDocumentSetsLineStepAndWheelStep) {
    Open(300, 200);
    SetQtf(Lines(100));
    EXPECT_EQ(view.GetLineStep(), 16);
    EXPECT_EQ(view.ScrollPosition(), 0);
    Wheel(-120);
    EXPECT_EQ(view.ScrollPosition(), 48);
    Wheel(120);
    EXPECT_EQ(view.ScrollPosition(), 0);
    // The scroll bar: the document's height in units, the visible height as its page.
    EXPECT_EQ(view.ScrollTotal(),
              GetHeight(view.GetDocument(), Rect{0, 0, view.LayoutWidth(), INT_MAX}).y);
    EXPECT_EQ(view.ScrollPage(), view.GetSize().cy);
    view.SetScrollPosition(1 << 30);
    EXPECT_EQ(view.ScrollPosition(), view.ScrollTotal() - view.ScrollPage());
}

TEST_F(ViewTest, ClickAndShiftClickSelect) {
    Open(400, 300);
    SetQtf("First paragraph of text&Second paragraph of text");
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, PointOf(3));
    EXPECT_EQ(view.GetCursor(), 3);
    EXPECT_EQ(view.GetAnchor(), 3);
    EXPECT_EQ(view.GetSelectionStart(), view.GetSelectionEnd());

    int second = 24 + 7; // "Second " in the second paragraph
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, PointOf(second));
    EXPECT_EQ(view.GetCursor(), second);
    EXPECT_EQ(view.GetAnchor(), 3);
    EXPECT_EQ(view.GetSelectionStart(), 3);
    EXPECT_EQ(view.GetSelectionEnd(), second);

    // Shift+click before the anchor extends from the same anchor.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, PointOf(1));
    EXPECT_EQ(view.GetSelectionStart(), 1);
    EXPECT_EQ(view.GetSelectionEnd(), 3);

    // A plain click clears the selection.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, PointOf(5));
    EXPECT_EQ(view.GetSelectionStart(), 5);
    EXPECT_EQ(view.GetSelectionEnd(), 5);
}

TEST_F(ViewTest, ClickOnLinkCallsLinkActionAndKeepsSelection) {
    Open(400, 300);
    SetQtf("Plain words then [^topic://a/b/c#x^ a link] here");
    std::vector<std::string> links;
    view.LinkAction = [&](const std::string& link) { links.push_back(link); };
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, PointOf(1));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, PointOf(5));
    ASSERT_EQ(view.GetSelectionEnd(), 5);

    int link = FindLink("topic://a/b/c#x");
    ASSERT_GT(link, 0);
    EXPECT_EQ(view.GetLinkAt(link + 2, {}), "topic://a/b/c#x");
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, PointOf(link + 2));
    EXPECT_EQ(links, std::vector<std::string>{"topic://a/b/c#x"});
    EXPECT_EQ(view.GetCursor(), 5);
    EXPECT_EQ(view.GetAnchor(), 1);
    EXPECT_EQ(view.GetSelectionStart(), 1);
    EXPECT_EQ(view.GetSelectionEnd(), 5);

    // The cursor: a hand over the link, the arrow over plain text.
    QPoint over_link = PointOf(link + 2) - QPoint(view.GetView().left, view.GetView().top);
    EXPECT_EQ(view.CursorImage({over_link.x(), over_link.y()}, 0).GetId(), HandCursor().GetId());
    QPoint over_text = PointOf(2) - QPoint(view.GetView().left, view.GetView().top);
    EXPECT_EQ(view.CursorImage({over_text.x(), over_text.y()}, 0).GetId(), ArrowCursor().GetId());
    view.LinkAction = nullptr;
    EXPECT_EQ(view.CursorImage({over_link.x(), over_link.y()}, 0).GetId(), ArrowCursor().GetId());
}

// On "abc مرحبا 123 def" (from the left "abc ", "123", the Arabic word from its last letter,
// " def"), a drag from c to ر, across the direction boundary, selects the logical range
// between them, c, the space and م, and copies it in that order. In caret browsing Right and
// Left step logically through the boundary, and Shift extends the range logically.
TEST_F(ViewTest, ADragAcrossADirectionBoundarySelectsTheLogicalRange) {
    Open(600, 300);
    SetQtf("abc \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 123 def");
    ASSERT_LT(PointOf(2).x(), PointOf(3).x());
    ASSERT_GT(PointOf(4).x(), PointOf(5).x()) << "the Arabic word reads right to left";
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, PointOf(2));
    QTest::mouseMove(&view, PointOf(5));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, PointOf(5));
    EXPECT_EQ(view.GetSelectionStart(), 2);
    EXPECT_EQ(view.GetSelectionEnd(), 5);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ReadClipboardUnicodeText(), u"c \u0645");

    view.SetFocus();
    QTest::keyClick(&view, Qt::Key_F7);
    ASSERT_TRUE(view.IsCaretBrowsing());
    view.SetSelection(3, 3);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.GetCursor(), 4);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view.GetSelectionStart(), 4);
    EXPECT_EQ(view.GetSelectionEnd(), 6);
    view.SetSelection(5, 5);
    for (const int cursor : {4, 3, 2}) {
        QTest::keyClick(&view, Qt::Key_Left);
        EXPECT_EQ(view.GetCursor(), cursor);
    }
    // Home and End go to the line's logical start and end, on the right and the left of a
    // right-to-left paragraph's line.
    SetQtf("[%HE-IL \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D (abc) 123.]");
    ASSERT_GT(PointOf(0).x(), PointOf(1).x());
    view.SetSelection(5, 5);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.GetCursor(), 15);
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.GetCursor(), 0);
}

TEST_F(ViewTest, DraggingIntoATableSelectsTheWholeTable) {
    Open(400, 300);
    SetQtf("Text before the table&{{1:1 Cell A:: Cell B}}&Text after the table");
    const RichText& doc = view.GetDocument();
    ASSERT_EQ(doc.GetPartCount(), 3);
    ASSERT_TRUE(doc.IsTable(1));
    int table_start = doc.GetPartLength(0) + 1;
    int after = table_start + doc.GetPartLength(1) + 1;

    // Down in the first paragraph, into the second cell: the end moves past the table.
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, PointOf(2));
    QTest::mouseMove(&view, PointOf(table_start + 9));
    EXPECT_GT(view.GetCursor(), table_start);
    EXPECT_LT(view.GetCursor(), after);
    EXPECT_EQ(view.GetSelectionStart(), 2);
    EXPECT_EQ(view.GetSelectionEnd(), after);
    EXPECT_EQ(view.CursorImage({1, 1}, 0).GetId(), IBeamCursor().GetId());
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, PointOf(table_start + 9));
    EXPECT_FALSE(view.HasCapture());

    // From the last paragraph up into the first cell: the start moves before the table.
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, PointOf(after + 3));
    QTest::mouseMove(&view, PointOf(table_start + 2));
    EXPECT_EQ(view.GetSelectionStart(), table_start - 1);
    EXPECT_EQ(view.GetSelectionEnd(), after + 3);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, PointOf(table_start + 2));

    // Copy takes the table's cells with the paragraphs around them.
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ReadClipboardUnicodeText(), u"\r\nCell A\r\nCell B\r\nTex");
}

TEST_F(ViewTest, DraggingBelowTheViewScrollsTheCursorIntoView) {
    Open(300, 200);
    SetQtf(Lines(100));
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, PointOf(2));
    QTest::mouseMove(&view, QPoint(40, view.GetView().bottom + 40));
    EXPECT_GT(view.ScrollPosition(), 0);
    RichCaret caret =
        GetCaret(view.GetDocument(), view.GetCursor(), Rect{0, 0, view.LayoutWidth(), INT_MAX});
    EXPECT_EQ(caret.bottom, view.ScrollPosition() + view.ScrollPage())
        << "the least scroll that shows the cursor's line";
    EXPECT_EQ(view.GetSelectionStart(), 2);
    EXPECT_EQ(view.GetSelectionEnd(), view.GetCursor());
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    // Without the capture, moves select nothing.
    int end = view.GetSelectionEnd();
    QTest::mouseMove(&view, QPoint(40, 20));
    EXPECT_EQ(view.GetSelectionEnd(), end);
}

TEST_F(ViewTest, SelectionOfATableAtTheDocumentStartIsEmpty) {
    // There is no position before a first-part table: the selection collapses to the cursor.
    Open(400, 300);
    SetQtf("{{1:1 Cell A:: Cell B}}&After");
    int after = view.GetDocument().GetPartLength(0) + 1;
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, PointOf(after + 2));
    QTest::mouseMove(&view, PointOf(2));
    EXPECT_EQ(view.GetSelectionStart(), view.GetCursor());
    EXPECT_EQ(view.GetSelectionEnd(), view.GetCursor());
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, PointOf(2));
    // Cursor and anchor differ, so Copy takes the collapsed selection's text: nothing.
    ASSERT_NE(view.GetCursor(), view.GetAnchor());
    AppendClipboardUnicodeText(u"before");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ReadClipboardUnicodeText(), u"");
}

TEST_F(ViewTest, SelectionReachesTheDocumentEnd) {
    // The document's length is also its last position, the place after the last character.
    Open(400, 300);
    SetQtf("First line&Second line&Third");
    const int length = view.GetDocument().GetLength();
    ASSERT_EQ(length, 28);
    const QPoint below_the_text(200, 250);
    ASSERT_EQ(view.GetPointPosition({below_the_text.x(), below_the_text.y()}), length);

    // Dragging below the last line.
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, PointOf(6));
    QTest::mouseMove(&view, below_the_text);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, below_the_text);
    EXPECT_EQ(view.GetSelectionStart(), 6);
    EXPECT_EQ(view.GetSelectionEnd(), length);
    ClearClipboard();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ReadClipboardUnicodeText(), u"line\r\nSecond line\r\nThird");

    // Shift+click after the last character, from a click in the second line.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, PointOf(11 + 7));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, below_the_text);
    EXPECT_EQ(view.GetSelectionStart(), 11 + 7);
    EXPECT_EQ(view.GetSelectionEnd(), length);
    ClearClipboard();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ReadClipboardUnicodeText(), u"line\r\nThird");
}

TEST_F(ViewTest, CopyPutsPlainTextOnTheClipboard) {
    Open(400, 300);
    SetQtf("First line&Second line&Third");
    ClearClipboard();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ReadClipboardUnicodeText(), u"First line\r\nSecond line\r\nThird");
    EXPECT_EQ(ReadClipboardText(), "First line\r\nSecond line\r\nThird");

    // A selection across a paragraph end; Shift+Insert copies too.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, PointOf(6));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, PointOf(11 + 6));
    ClearClipboard();
    QTest::keyClick(&view, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(ReadClipboardUnicodeText(), u"line\r\nSecond");

    // An empty document copies an empty text.
    view.SetDocument(RichText());
    view.Copy();
    EXPECT_EQ(ReadClipboardUnicodeText(), u"");
}

// "a👍b😀c": positions 2 and 5 fall between the halves of a pair. No key, selection end or copy
// stops there.
TEST_F(ViewTest, PairsAreSteppedSelectedAndCopiedWhole) {
    Open(400, 300);
    SetQtf("a@$1F44D;b@$1F600;c");
    view.SetFocus();
    QTest::keyClick(&view, Qt::Key_F7);
    ASSERT_TRUE(view.IsCaretBrowsing());
    struct Move {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int cursor, anchor;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier;
    const Move moves[] = {
        {Qt::Key_Right, none, 1, 1},  {Qt::Key_Right, none, 3, 3},  {Qt::Key_Right, none, 4, 4},
        {Qt::Key_Right, none, 6, 6},  {Qt::Key_Right, none, 7, 7},  {Qt::Key_Left, none, 6, 6},
        {Qt::Key_Left, none, 4, 4},   {Qt::Key_Left, none, 3, 3},   {Qt::Key_Left, shift, 1, 3},
        {Qt::Key_Right, shift, 3, 3}, {Qt::Key_Right, shift, 4, 3}, {Qt::Key_Right, shift, 6, 3},
    };
    for (const Move& m : moves) {
        QTest::keyClick(&view, m.key, m.modifiers);
        EXPECT_EQ(view.GetCursor(), m.cursor) << QTest::toString(m.key) << " " << m.modifiers;
        EXPECT_EQ(view.GetAnchor(), m.anchor) << QTest::toString(m.key) << " " << m.modifiers;
    }
    ClearClipboard();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ReadClipboardUnicodeText(), u"b\U0001F600");

    // Ends set inside a pair (as the accessible text may) widen the selection over it; a caret
    // there goes before the pair.
    struct Ends {
        int anchor, cursor, want_anchor, want_cursor;
        std::u16string copy;
    };
    const Ends ends[] = {
        {2, 5, 1, 6, u"\U0001F44Db\U0001F600"},
        {5, 2, 6, 1, u"\U0001F44Db\U0001F600"},
        {0, 2, 0, 3, u"a\U0001F44D"},
        {5, 5, 4, 4, u""},
    };
    for (const Ends& e : ends) {
        view.SetSelection(e.anchor, e.cursor);
        EXPECT_EQ(view.GetAnchor(), e.want_anchor) << e.anchor << "," << e.cursor;
        EXPECT_EQ(view.GetCursor(), e.want_cursor) << e.anchor << "," << e.cursor;
        if (e.copy.empty()) continue;
        ClearClipboard();
        view.Copy();
        EXPECT_EQ(ReadClipboardUnicodeText(), e.copy) << e.anchor << "," << e.cursor;
    }
}

// "e" with a combining acute, क्षि, a thumb with a skin tone, a flag and a Thai sentence: the
// arrows step over each cluster as one, Shift+Right selects one whole, Ctrl+Left/Right stop at
// ICU's word starts, and a double click on a Thai word selects that word.
TEST_F(ViewTest, ClustersAndWordsOfEveryScriptAreStepsOfTheCaret) {
    Open(600, 300);
    SetQtf(kClusterText);
    const std::u16string text = Utf8ToWide(kClusterText);
    ASSERT_EQ(view.GetDocument().GetLength(), int(text.size()));
    const std::vector<int> clusters = IcuBoundaries(text, false);
    const std::vector<int> words = IcuBoundaries(text, true);
    // The text's own cluster count, as written: 4 clusters and spaces, and the Thai letters.
    ASSERT_GE(clusters.size(), 9u);
    ASSERT_GE(words.size(), 3u);
    view.SetFocus();
    QTest::keyClick(&view, Qt::Key_F7);
    ASSERT_TRUE(view.IsCaretBrowsing());

    for (size_t i = 1; i < clusters.size(); i++) {
        QTest::keyClick(&view, Qt::Key_Right);
        EXPECT_EQ(view.GetCursor(), clusters[i]) << "Right " << i;
    }
    for (size_t i = clusters.size() - 1; i-- > 0;) {
        QTest::keyClick(&view, Qt::Key_Left);
        EXPECT_EQ(view.GetCursor(), clusters[i]) << "Left " << i;
    }

    // Shift+Right selects each cluster whole.
    const std::u16string whole[] = {u"e\u0301", u"\u0915\u094D\u0937\u093F",
                                    u"\U0001F44D\U0001F3FD", u"\U0001F1EB\U0001F1F7"};
    for (const std::u16string& cluster : whole) {
        const int at = int(text.find(cluster));
        view.SetSelection(at, at);
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        ClearClipboard();
        view.Copy();
        EXPECT_EQ(ReadClipboardUnicodeText(), cluster) << at;
        // An end set inside the cluster goes to its edge.
        view.SetSelection(at + 1, at + 1);
        EXPECT_EQ(view.GetCursor(), at) << at;
    }

    view.SetSelection(0, 0);
    for (size_t i = 1; i <= words.size(); i++) {
        QTest::keyClick(&view, Qt::Key_Right, Qt::ControlModifier);
        const int want = i < words.size() ? words[i] : int(text.size());
        EXPECT_EQ(view.GetCursor(), want) << "Ctrl+Right " << i;
    }
    for (size_t i = words.size(); i-- > 0;) {
        QTest::keyClick(&view, Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(view.GetCursor(), words[i]) << "Ctrl+Left " << i;
    }

    // A double click in the middle of the Thai sentence's second word.
    const int thai = int(text.find(u'\u0E20'));
    auto at = std::find(words.begin(), words.end(), thai);
    ASSERT_NE(at, words.end());
    ASSERT_NE(at + 1, words.end()) << "ICU finds more than one Thai word";
    const int word_begin = *(at + 1);
    const int word_end = at + 2 != words.end() ? *(at + 2) : int(text.size());
    ASSERT_GT(word_end - word_begin, 1);
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier,
                       PointOf(word_begin + (word_end - word_begin) / 2));
    EXPECT_EQ(view.GetSelectionStart(), word_begin);
    EXPECT_EQ(view.GetSelectionEnd(), word_end);

    // Another document at the same positions: its own stops, not those kept of this one.
    SetQtf("ab cd");
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.GetCursor(), 1);
}

TEST_F(ViewTest, ContextMenuOffersCopy) {
    Bar bar(Bar::MENU);
    view.ContextMenu(bar);
    // "Copy" first, then "Select All" (the rest: ContextMenuItemsInOrderAndTheirActions).
    ASSERT_EQ(bar.GetItems().size(), 2u);
    const Bar::Item& item = bar.GetItems().front();
    EXPECT_EQ(item.text, "Copy");
    EXPECT_EQ(item.key, dword(0x30043));
    EXPECT_TRUE(item.enabled);
    EXPECT_FALSE(item.image.IsEmpty());
}

TEST_F(ViewTest, ScrollToLabel) {
    Open(300, 200);
    SetQtf(Lines(40) + "[:target: Labelled paragraph]&" + Lines(40));
    int label_pos = 0;
    for (int i = 0; i < 40; i++) label_pos += view.GetDocument().GetPartLength(i) + 1;
    RichCaret caret =
        GetCaret(view.GetDocument(), label_pos, Rect{0, 0, view.LayoutWidth(), INT_MAX});

    view.ScrollToLabel("target", true);
    EXPECT_EQ(view.ScrollPosition(), caret.top);
    EXPECT_EQ(view.GetHighlightPos(), label_pos);

    // A missing label: no scroll, and the highlight is off.
    view.ScrollToLabel("missing", true);
    EXPECT_EQ(view.ScrollPosition(), caret.top);
    EXPECT_EQ(view.GetHighlightPos(), -1);
    // Without highlight, the jump does not highlight.
    view.SetScrollPosition(0);
    view.ScrollToLabel("target", false);
    EXPECT_EQ(view.ScrollPosition(), caret.top);
    EXPECT_EQ(view.GetHighlightPos(), -1);
    // A new document resets scroll and highlight.
    view.ScrollToLabel("target", true);
    SetQtf(Lines(3));
    EXPECT_EQ(view.ScrollPosition(), 0);
    EXPECT_EQ(view.GetHighlightPos(), -1);
}

TEST_F(ViewTest, UnusedKeysGoToTheOwner) {
    Open(300, 200);
    SetQtf(Lines(100));
    view.SetFocus();
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.ScrollPosition(), 16);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.ScrollPosition(), view.ScrollTotal() - view.ScrollPage());
    EXPECT_TRUE(window.keys.empty());

    QTest::keyClick(&view, Qt::Key_F5);
    QTest::keyClick(&view, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(window.keys, (std::vector<dword>{K_F1 + 4, K_CTRL_X}));
}

// Tab and Shift+Tab walk the links in reading order (the table's cell in between), Enter
// follows the focused one, and Tab past either end hands the keyboard to the next control.
TEST_F(ViewTest, TabMovesTheLinkFocusThroughTheLinksAndEnterFollowsIt) {
    Ctrl next; // the control after the view in the window's tab order
    next.setFocusPolicy(Qt::TabFocus);
    window.Add(next.SetRect(0, 0, 10, 10));
    Open(400, 300);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    SetQtf("Start [^topic://a/b/one^ first link] text&{{1:1 [^topic://a/b/two^ cell link]:: "
           "plain}}&End [^http://three.example/^ third]");
    std::vector<std::string> followed, hovered;
    view.LinkAction = [&](const std::string& link) { followed.push_back(link); };
    view.WhenLinkHover = [&](const std::string& target) { hovered.push_back(target); };
    const std::vector<RichLink> links = GatherLinks(view.GetDocument());
    ASSERT_EQ(links.size(), 3u);
    view.SetFocus();

    const QImage before = view.grab().toImage();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int focus;
    };
    const Step steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, 0},        {Qt::Key_Tab, Qt::NoModifier, 1},
        {Qt::Key_Tab, Qt::NoModifier, 2},        {Qt::Key_Backtab, Qt::ShiftModifier, 1},
        {Qt::Key_Backtab, Qt::ShiftModifier, 0}, {Qt::Key_Tab, Qt::NoModifier, 1}};
    for (const Step& step : steps) {
        QTest::keyClick(&view, step.key, step.modifiers);
        ASSERT_EQ(view.GetLinkFocus(), step.focus);
        EXPECT_EQ(view.GetLinkFocusRange(), links[size_t(step.focus)].range);
        // The cursor at the link's start, nothing selected (the frame shows the link).
        EXPECT_EQ(view.GetCursor(), links[size_t(step.focus)].range.begin);
        EXPECT_EQ(view.GetSelectionStart(), view.GetSelectionEnd());
        EXPECT_EQ(hovered.back(), links[size_t(step.focus)].target);
    }
    // The focused link is framed: the frame's corner was paper and is ink now.
    const std::vector<Rect> frame = view.GetLinkFocusRects();
    ASSERT_EQ(frame.size(), 1u);
    const QImage framed = view.grab().toImage();
    const QPoint corner(frame[0].left + view.GetView().left, frame[0].top + view.GetView().top);
    EXPECT_EQ(before.pixel(corner), qRgb(255, 255, 255));
    EXPECT_EQ(framed.pixel(corner), qRgb(0, 0, 0));

    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(followed, std::vector<std::string>{"topic://a/b/two"});
    EXPECT_EQ(view.GetLinkFocus(), 1) << "a link that did not replace the document keeps focus";

    QTest::keyClick(&view, Qt::Key_Tab);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.GetLinkFocus(), -1);
    EXPECT_EQ(hovered.back(), "");
    EXPECT_TRUE(next.hasFocus()) << "Tab past the last link leaves the view";
    EXPECT_EQ(followed.size(), 1u);

    // Coming back: Shift+Tab starts from the last link; Enter without a focused link does
    // nothing.
    view.SetFocus();
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(followed.size(), 1u);
    QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(view.GetLinkFocus(), 2);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(followed.back(), "http://three.example/");

    // A mouse click and a new document both clear the link focus.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, PointOf(2));
    EXPECT_EQ(view.GetLinkFocus(), -1);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.GetLinkFocus(), 0);
    SetQtf("Other [^topic://x^ link]");
    EXPECT_EQ(view.GetLinkFocus(), -1);
    EXPECT_EQ(hovered.back(), "");
    EXPECT_TRUE(view.GetLinkFocusRects().empty());

    // Without links, Tab goes straight on to the next control.
    SetQtf("No links here");
    view.SetFocus();
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.GetLinkFocus(), -1);
    EXPECT_TRUE(next.hasFocus());
}

// The focus goes to links that are out of sight by scrolling them in; Tab starts from what is
// in view rather than from the top of a scrolled topic.
TEST_F(ViewTest, LinkFocusScrollsItsLinkIntoView) {
    Open(300, 200);
    SetQtf(Lines(50) + "[^topic://a/b/far^ far link]&" + Lines(50) + "[^topic://a/b/end^ end]");
    QTest::keyClick(&view, Qt::Key_Tab);
    ASSERT_EQ(view.GetLinkFocus(), 0);
    // Out of sight below: its line is centred in the view, and framed there.
    const RichCaret far = GetCaret(view.GetDocument(), FindLink("topic://a/b/far"),
                                   Rect{0, 0, view.LayoutWidth(), INT_MAX});
    EXPECT_EQ(view.ScrollPosition(), (far.top + far.bottom) / 2 - view.ScrollPage() / 2);
    const std::vector<Rect> frames = view.GetLinkFocusRects();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_GE(frames[0].top, -1);
    EXPECT_LE(frames[0].bottom, view.GetSize().cy + 1);
    view.SetScrollPosition(view.ScrollTotal());
    view.SetQtf(Lines(50) + "[^topic://a/b/far^ far link]&" + Lines(50) + "[^topic://a/b/end^ end]",
                160, 1000);
    view.SetScrollPosition(view.ScrollTotal());
    const int scrolled = view.ScrollPosition();
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.GetLinkFocus(), 1);
    EXPECT_EQ(view.ScrollPosition(), scrolled) << "the link in view is focused without a scroll";
}

// A link that wraps is framed line by line: a box per line, one under the other, each inside
// the view.
TEST_F(ViewTest, AWrappedLinkIsFramedLineByLine) {
    Open(200, 300);
    SetQtf("Start [^topic://a/b/long^ a link long enough to wrap over three or more lines of this "
           "narrow view] end");
    QTest::keyClick(&view, Qt::Key_Tab);
    const std::vector<Rect> boxes = view.GetLinkFocusRects();
    ASSERT_GE(boxes.size(), 3u);
    for (size_t i = 0; i < boxes.size(); i++) {
        EXPECT_FALSE(boxes[i].IsEmpty());
        EXPECT_GE(boxes[i].left, -1);
        EXPECT_LE(boxes[i].right, view.GetSize().cx + 1);
        if (i > 0) {
            EXPECT_GE(boxes[i].top, boxes[i - 1].bottom - 2) << i;
        }
    }
}

// F7 turns a caret on at the cursor; the caret keys move it and Shift keeps the anchor. The
// keys keep scrolling when caret browsing is off, and keys the view never used still reach the
// owner.
TEST_F(ViewTest, CaretBrowsingMovesTheCaretAndShiftSelects) {
    Open(400, 300);
    // Positions: "alpha beta gamma" 0..16, the second paragraph from 17.
    SetQtf("alpha beta gamma&second line here");
    view.SetFocus();
    EXPECT_TRUE(view.GetCaretRect().IsEmpty());
    const QImage before = view.grab().toImage();
    QTest::keyClick(&view, Qt::Key_F7);
    ASSERT_TRUE(view.IsCaretBrowsing());
    const Rect caret = view.GetCaretRect();
    ASSERT_FALSE(caret.IsEmpty());
    const QPoint at(caret.left + view.GetView().left,
                    (caret.top + caret.bottom) / 2 + view.GetView().top);
    EXPECT_EQ(before.pixel(at), qRgb(255, 255, 255));
    EXPECT_EQ(view.grab().toImage().pixel(at), qRgb(0, 0, 0)) << "the caret is painted";

    struct Move {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int cursor, anchor;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier,
                                ctrl = Qt::ControlModifier;
    const Move moves[] = {
        {Qt::Key_Right, none, 1, 1},          {Qt::Key_Right, shift, 2, 1},
        {Qt::Key_Left, shift, 1, 1},          {Qt::Key_Left, none, 0, 0},
        {Qt::Key_Left, none, 0, 0},           {Qt::Key_Right, ctrl, 6, 6},
        {Qt::Key_Right, ctrl | shift, 11, 6}, {Qt::Key_Left, ctrl, 6, 6},
        {Qt::Key_Left, ctrl, 0, 0},           {Qt::Key_End, none, 16, 16},
        {Qt::Key_Home, shift, 0, 16},         {Qt::Key_End, ctrl, 33, 33},
        {Qt::Key_Home, ctrl | shift, 0, 33},  {Qt::Key_Right, ctrl, 6, 6},
    };
    for (const Move& m : moves) {
        QTest::keyClick(&view, m.key, m.modifiers);
        EXPECT_EQ(view.GetCursor(), m.cursor) << QTest::toString(m.key) << " " << m.modifiers;
        EXPECT_EQ(view.GetAnchor(), m.anchor) << QTest::toString(m.key) << " " << m.modifiers;
    }
    // Down lands in the second paragraph, Up comes back to the first line.
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_GE(view.GetCursor(), 17);
    EXPECT_LE(view.GetCursor(), 33);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_LE(view.GetCursor(), 16);

    // Beside a line as tall as a picture, Up and Down reach the short line next to it.
    // Positions: "one" 0..3, "two" 4..7, the object 8, "three" 10..15, "four" 16..
    SetQtf("one&two&@@raw:200&3000&three&four");
    struct Line {
        int from;
        Qt::Key key;
        int first, last; // the line the cursor lands on
    } lines[] = {{8, Qt::Key_Up, 4, 7},     {9, Qt::Key_Up, 4, 7},   {8, Qt::Key_Down, 10, 15},
                 {9, Qt::Key_Down, 10, 15}, {4, Qt::Key_Down, 8, 9}, {12, Qt::Key_Up, 8, 9}};
    for (const Line& l : lines) {
        view.SetSelection(l.from, l.from);
        QTest::keyClick(&view, l.key);
        EXPECT_GE(view.GetCursor(), l.first) << l.from << " " << QTest::toString(l.key);
        EXPECT_LE(view.GetCursor(), l.last) << l.from << " " << QTest::toString(l.key);
    }
    SetQtf("alpha beta gamma&second line here");

    // Shift+Right five times selects five characters, which Ctrl+C copies.
    QTest::keyClick(&view, Qt::Key_Home);
    for (int i = 0; i < 5; i++) QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view.GetSelectionStart(), 0);
    EXPECT_EQ(view.GetSelectionEnd(), 5);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ReadClipboardUnicodeText(), u"alpha");

    // Keys the browser owns still pass through.
    QTest::keyClick(&view, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(window.keys, std::vector<dword>{K_ALT_LEFT});

    // Off again: the arrows scroll, the cursor stays.
    SetQtf(Lines(100));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.ScrollPosition(), 0) << "caret browsing survives a new document";
    QTest::keyClick(&view, Qt::Key_F7);
    EXPECT_FALSE(view.IsCaretBrowsing());
    const int cursor = view.GetCursor();
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.ScrollPosition(), 16);
    EXPECT_EQ(view.GetCursor(), cursor);
    EXPECT_TRUE(view.GetCaretRect().IsEmpty());
}

// Ctrl+Right and Ctrl+Left go from word to word into and out of table cells, and a long stretch
// without words stops them after a bounded walk instead of a scan of the whole document.
TEST_F(ViewTest, WordMovesCrossTablesAndStopInLongGaps) {
    Open(400, 300);
    SetQtf("one&{{1:1 two:: three}}&four");
    QTest::keyClick(&view, Qt::Key_F7);
    const RichText& doc = view.GetDocument();
    auto char_at_cursor = [&] {
        return GetPositionInfo(doc, view.GetCursor(), doc.styles).character;
    };
    for (char expected : {'t', 't', 'f'}) {
        QTest::keyClick(&view, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(char_at_cursor(), expected) << view.GetCursor();
    }
    const int four = view.GetCursor();
    QTest::keyClick(&view, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(char_at_cursor(), 't');
    EXPECT_LT(view.GetCursor(), four);

    SetQtf(std::string(100000, ' ') + "word");
    QTest::keyClick(&view, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_GT(view.GetCursor(), 0);
    EXPECT_LT(view.GetCursor(), 100000);
}

// While the mouse is over a link (or, without one under it, while a link has the keyboard's
// focus) the view reports its target, and an empty one when that ends.
TEST_F(ViewTest, LinkHoverReportsTheTargetAndItsEnd) {
    Open(400, 300);
    SetQtf("Plain [^topic://a/b/one^ first] and [^http://two.example/^ second] end");
    std::vector<std::string> hovered;
    view.WhenLinkHover = [&](const std::string& target) { hovered.push_back(target); };
    auto move = [&](int pos) {
        QPoint p = PointOf(pos);
        QMouseEvent e(QEvent::MouseMove, p, view.mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
    };
    const int one = FindLink("topic://a/b/one"), two = FindLink("http://two.example/");
    move(1);
    EXPECT_TRUE(hovered.empty());
    move(one + 1);
    move(one + 2); // the same link: nothing new
    move(two + 1);
    move(2);
    EXPECT_EQ(hovered, (std::vector<std::string>{"topic://a/b/one", "http://two.example/", ""}));

    move(one);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(hovered.back(), "");

    // The mouse's link comes first; off it, the focused link shows again.
    hovered.clear();
    QTest::keyClick(&view, Qt::Key_Tab);
    move(two + 1);
    move(1);
    EXPECT_EQ(hovered, (std::vector<std::string>{"topic://a/b/one", "http://two.example/",
                                                 "topic://a/b/one"}));
}

// A desktop whose font DPI is not 96 scales a set zoom by DPI / 96: at 192 the text is twice
// as large (half as many document units fit the width and the height), and points and
// positions still meet. A fitting zoom ignores it.
TEST_F(ViewTest, SetZoomFollowsTheFontDpi) {
    Open(400, 300);
    SetQtf(Lines(60));
    EXPECT_EQ(view.TextDpi(), 96) << "the test platform's";
    const int width = view.LayoutWidth(), height = view.VisibleHeight();
    const int total = view.ScrollTotal();
    view.SetTextDpi(192);
    EXPECT_EQ(view.LayoutWidth(), width / 2);
    EXPECT_EQ(view.VisibleHeight(), height / 2);
    EXPECT_EQ(view.ScrollTotal(), total) << "the document is laid out in the same units";
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, PointOf(40));
    EXPECT_EQ(view.GetCursor(), 40);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.ScrollPosition(), 16) << "a line step is still a line";

    view.SetZoom(0, 0);
    EXPECT_EQ(view.EffectiveZoomNumerator(), view.GetSize().cx);
    EXPECT_EQ(view.EffectiveZoomDenominator(), 3968);
    view.SetTextDpi(0);
    EXPECT_EQ(view.TextDpi(), 96);
}

// On a surface of device pixel ratio 2 (a desktop at scale 2) the view paints every device
// pixel: text drawn at 1x and blown up would leave every 2 x 2 block of pixels one colour.
TEST_F(ViewTest, PaintsAtTheDevicePixelRatio) {
    Open(300, 120);
    SetQtf("[+150 Sharp text at scale two]&Smaller text below it");
    QImage image(view.size() * 2, QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    view.render(&image);
    int mixed = 0, ink = 0;
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (qGray(p) < 128) ink++;
            if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p ||
                image.pixel(x + 1, y + 1) != p)
                mixed++;
        }
    EXPECT_GT(ink, 50) << "the text is painted";
    EXPECT_GT(mixed, 200) << "at twice the resolution";
}

TEST_F(ViewTest, ScrollingPaintsOnlyTheUncoveredStrip) {
    Open(300, 200);
    SetQtf(Lines(500));
    RecordingTextDraw recorder;
    RecordInto(recorder);
    view.Refresh();
    ASSERT_TRUE(WaitForPaint(recorder));
    size_t full = recorder.texts.size();
    EXPECT_GE(full, 8u) << "a whole screen of lines";

    recorder.texts.clear();
    view.SetScrollPosition(view.GetLineStep());
    ASSERT_TRUE(WaitForPaint(recorder));
    EXPECT_GE(recorder.texts.size(), 1u);
    EXPECT_LE(recorder.texts.size(), 2u) << "only the line or two in the strip at the bottom";
    for (const std::u16string& text : recorder.texts) EXPECT_NE(text, u"Line 0");

    // Far into the document: the same small strip.
    view.SetScrollPosition(5000);
    ASSERT_TRUE(WaitForPaint(recorder));
    recorder.texts.clear();
    view.SetScrollPosition(5000 - view.GetLineStep());
    ASSERT_TRUE(WaitForPaint(recorder));
    EXPECT_GE(recorder.texts.size(), 1u);
    EXPECT_LE(recorder.texts.size(), 2u) << "the strip at the top";
}

TEST_F(ViewTest, SelectionChangesRepaintOnlyTheirBands) {
    Open(300, 400);
    SetQtf(Lines(20));
    RecordingTextDraw recorder;
    RecordInto(recorder);
    auto line_start = [&](int line) {
        int pos = 0;
        for (int i = 0; i < line; i++) pos += view.GetDocument().GetPartLength(i) + 1;
        return pos;
    };
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, PointOf(line_start(3) + 1));
    ASSERT_TRUE(WaitForPaint(recorder));

    QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, PointOf(line_start(6) + 1));
    ASSERT_TRUE(WaitForPaint(recorder));

    // Both ends stay in their paragraphs: only the band between the old and the new end.
    recorder.texts.clear();
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, PointOf(line_start(6) + 4));
    ASSERT_TRUE(WaitForPaint(recorder));
    EXPECT_EQ(view.GetSelectionEnd(), line_start(6) + 4);
    EXPECT_EQ(recorder.texts, std::vector<std::u16string>{u"Line 6"});

    // A new start in another paragraph repaints everything.
    recorder.texts.clear();
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, PointOf(line_start(12) + 1));
    ASSERT_TRUE(WaitForPaint(recorder));
    std::vector<std::u16string> all;
    for (int i = 0; i < 20; i++) {
        const std::string line = "Line " + std::to_string(i);
        all.emplace_back(line.begin(), line.end());
    }
    EXPECT_EQ(recorder.texts, all) << "every line, each once";
}

// While the view is being resized its objects paint as plain boxes of the face colour; once the
// resize timer ran they paint as their pictures again. The grabs paint at once, without the
// event loop, so the timer cannot end the resize between the check and the painting.
TEST_F(ViewTest, ResizingPaintsObjectsAsBoxesFor250ms) {
    // A red picture of 1000 x 500 dots: 160 x 80 pixels once the document is at 160/1000.
    const Image red(Size{4, 2}, std::vector<RGBA>(8, RGBA{255, 0, 0, 255}), Point{}, Size{});
    const std::string picture =
        "@@image:1000&500" + EncodeSevenBit(EncodeImagePayload(red)) + "&After the picture";
    const int area = 160 * 80;
    auto count = [](const QImage& image, Color c) {
        int n = 0;
        for (int y = 0; y < image.height(); y++)
            for (int x = 0; x < image.width(); x++) {
                const QRgb p = image.pixel(x, y);
                n += qRed(p) == c.GetR() && qGreen(p) == c.GetG() && qBlue(p) == c.GetB();
            }
        return n;
    };
    const Color pure_red(255, 0, 0);
    Open(300, 200);
    SetQtf(picture);
    ASSERT_FALSE(view.IsResizing());
    QImage still = view.grab().toImage();
    EXPECT_EQ(count(still, pure_red), area) << "the picture";
    const int face_still = count(still, SColorFace());

    window.SetRect(0, 0, 320, 220);
    QApplication::processEvents();
    ASSERT_TRUE(view.IsResizing());
    QImage resizing = view.grab().toImage();
    EXPECT_EQ(count(resizing, pure_red), 0) << "no picture while resizing";
    // The frame and the scroll bar may use the face colour too: the box adds exactly its area.
    EXPECT_EQ(count(resizing, SColorFace()) - face_still, area) << "a box in its place";

    // A second size change within the window keeps the boxes.
    window.SetRect(0, 0, 330, 230);
    QApplication::processEvents();
    ASSERT_TRUE(view.IsResizing());
    EXPECT_EQ(count(view.grab().toImage(), pure_red), 0);

    // The timer ends the resize and repaints: the pictures are back.
    RecordingTextDraw recorder;
    RecordInto(recorder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.IsResizing(); }, kWaitMs));
    ASSERT_TRUE(WaitForPaint(recorder)) << "the end of the resize repaints the view";
    QImage after = view.grab().toImage();
    EXPECT_EQ(count(after, pure_red), area);
    EXPECT_EQ(count(after, SColorFace()), face_still);
}

// Pixels of `image` inside `box` (widget coordinates) for which `test` holds.
template <class F> int CountPixels(const QImage& image, const QRect& box, F test) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); y++)
        for (int x = box.left(); x <= box.right(); x++)
            if (test(image.pixel(x, y))) n++;
    return n;
}

TEST_F(ViewTest, FoundTextIsPaintedUnderTheTextAndScrolledIntoView) {
    Open(400, 200);
    SetQtf("xx needle xx needle xx&" + Lines(60) + "far needle&" + Lines(60));
    const RichSearchIndex index(view.GetDocument());
    const std::vector<RichRange> found = FindMatches(index, ParseSearchQuery("NEEDLE"));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], (RichRange{3, 9}));
    const QRgb all = qRgb(255, 255, 0), current = qRgb(0, 255, 255);
    view.SetMatchColors(Color(255, 255, 0), Color(0, 255, 255));
    view.SetMatches(found, found[1]);
    EXPECT_EQ(view.GetMatches(), found);

    // The box of a range on the first line, in widget pixels (the document is at 1/1).
    auto box = [&](RichRange r) {
        const Rect page{0, 0, view.LayoutWidth(), INT_MAX};
        const RichCaret a = GetCaret(view.GetDocument(), r.begin, page);
        const RichCaret b = GetCaret(view.GetDocument(), r.end, page);
        const Rect v = view.GetView();
        return QRect(QPoint(v.left + a.left, v.top + a.top - view.ScrollPosition()),
                     QPoint(v.left + b.left - 1, v.top + a.bottom - 1 - view.ScrollPosition()));
    };
    QImage image = view.grab().toImage();
    const QRect first = box(found[0]), second = box(found[1]);
    auto is = [](QRgb colour) {
        return [colour](QRgb p) { return (p & 0xFFFFFF) == (colour & 0xFFFFFF); };
    };
    auto dark = [](QRgb p) { return qGray(p) < 100; };
    const int area = first.width() * first.height();
    EXPECT_GT(CountPixels(image, first, is(all)), area / 2);
    EXPECT_GT(CountPixels(image, first, dark), 10) << "the text stays on top";
    EXPECT_EQ(CountPixels(image, first, is(current)), 0);
    EXPECT_GT(CountPixels(image, second, is(current)), area / 2);
    EXPECT_GT(CountPixels(image, second, dark), 10);
    const QRect between(first.right() + 2, first.top(), second.left() - first.right() - 4,
                        first.height());
    EXPECT_EQ(CountPixels(image, between, is(all)), 0);
    EXPECT_EQ(CountPixels(image, between, is(current)), 0);

    // Off screen: the range is centred; in view: nothing moves.
    view.ScrollToRange(found[2]);
    const RichCaret far =
        GetCaret(view.GetDocument(), found[2].begin, Rect{0, 0, view.LayoutWidth(), INT_MAX});
    EXPECT_EQ(view.ScrollPosition(), (far.top + far.bottom) / 2 - view.ScrollPage() / 2);
    const int y = view.ScrollPosition();
    view.ScrollToRange({found[2].begin, found[2].begin + 1});
    EXPECT_EQ(view.ScrollPosition(), y);

    // Cleared: no fill anywhere; a new document clears them too.
    view.ClearMatches();
    view.SetScrollPosition(0);
    image = view.grab().toImage();
    EXPECT_EQ(CountPixels(image, image.rect(), is(all)), 0);
    view.SetMatches(found);
    SetQtf(Lines(3));
    EXPECT_TRUE(view.GetMatches().empty());
    EXPECT_TRUE(view.GetCurrentMatch().IsEmpty());
}

// Restores the desktop palette a test changed (the application is shared by all tests).
class PaletteGuard {
public:
    PaletteGuard() : saved_(QApplication::palette()) {}
    ~PaletteGuard() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

// A dark desktop palette reaches the open view, which repaints on the dark paper with the
// document's colours mapped for it; the light palette brings the colours back unchanged.
TEST_F(ViewTest, DarkThemeMapsTheDocumentsColoursLive) {
    PaletteGuard guard;
    Open(500, 300);
    // Large bold text, so that glyphs have cores of the exact ink.
    SetQtf("[*+200@5 Navy heading]&[*+200 Black body ][*+200^topic://x^ link]&[*+200@6 Red]&"
           "[*+200$9 On yellow]");
    RecordingTextDraw recorder;
    RecordInto(recorder);
    auto count = [](const QImage& image, Color c) {
        return CountPixels(image, image.rect(), [c](QRgb p) {
            return qRed(p) == c.GetR() && qGreen(p) == c.GetG() && qBlue(p) == c.GetB();
        });
    };
    const Color navy(0, 0, 128), black(0, 0, 0), blue(0, 0, 255), red(255, 0, 0);
    const Color yellow(255, 255, 0);
    QImage image = view.grab().toImage();
    for (Color c : {navy, black, blue, red}) EXPECT_GT(count(image, c), 30);
    EXPECT_GT(count(image, yellow), 500);

    const Color paper(36, 36, 36);
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Base, QColor(paper.GetR(), paper.GetG(), paper.GetB()));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::Window, QColor(50, 50, 50));
    QApplication::setPalette(dark);
    ASSERT_TRUE(WaitForPaint(recorder)) << "the palette change repaints the view";
    image = view.grab().toImage();
    EXPECT_EQ(image.pixel(view.GetView().right - 5, view.GetView().bottom - 5),
              qRgb(paper.GetR(), paper.GetG(), paper.GetB()));
    for (Color c : {navy, black, blue, red, yellow}) EXPECT_EQ(count(image, c), 0);
    // Every ink keeps its own hue, so the heading, the link, the body and the red text stay
    // apart from one another.
    const Color inks[] = {DarkInk(navy, paper), DarkInk(black, paper), DarkInk(blue, paper),
                          DarkInk(red, paper)};
    for (Color c : inks) EXPECT_GT(count(image, c), 30);
    EXPECT_GT(count(image, DarkFill(yellow, paper)), 500);
    EXPECT_EQ(DarkInk(black, paper), Color(255, 255, 255));
    EXPECT_GT(inks[0].GetB(), inks[0].GetR() + 30);
    EXPECT_GT(inks[3].GetR(), inks[3].GetG() + 80);
    EXPECT_TRUE(image.save(VIEW_OUTPUT_DIR "/view-dark.png"));

    QApplication::setPalette(light);
    ASSERT_TRUE(WaitForPaint(recorder));
    image = view.grab().toImage();
    for (Color c : {navy, black, blue, red}) EXPECT_GT(count(image, c), 30);
    EXPECT_GT(count(image, yellow), 500);
}

// The help topic at the browser's size, grabbed to PNG files in the build folder for a person
// to look at: the top (fonts, bullets, links) and the section with the picture.
TEST_F(ViewTest, HelpTopicScreenshots) {
    TopicPage page = FindTopicPage("topic://vellumora/app/help$en-us");
    ASSERT_FALSE(page.text.empty());
    view.SetMargins(2);
    Open(800, 600);
    SetQtf(page.text);
    QImage top = window.grab().toImage();
    EXPECT_TRUE(top.save(VIEW_OUTPUT_DIR "/view-help-top.png"));
    view.ScrollToLabel("window", true);
    QImage picture = window.grab().toImage();
    EXPECT_TRUE(picture.save(VIEW_OUTPUT_DIR "/view-help-picture.png"));
    EXPECT_GT(view.ScrollPosition(), 0);

    // Links are painted in blue: some pixels of the top are pure-ish blue.
    int blue = 0;
    for (int y = 0; y < top.height(); y++)
        for (int x = 0; x < top.width(); x++) {
            QRgb p = top.pixel(x, y);
            if (qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80) blue++;
        }
    EXPECT_GT(blue, 50);
}

} // namespace

// --- Selecting by words and paragraphs, Select All, the primary selection, the pop-up menu

void PrintTo(const RichRange& r, std::ostream* os) {
    *os << "[" << r.begin << ", " << r.end << ")";
}

namespace {

// "Alpha beta_2 gamma, delta" (positions 0 to 25; "`_" is a plain '_'), "Second paragraph text" (26
// to 47), a table whose first cell is "Cell one two" and a last paragraph.
const char* const kWords = "Alpha beta`_2 gamma, delta&Second paragraph text&"
                           "{{1:1 Cell one two:: Cell B}}&After";
constexpr int kTableStart = 48;

class SelectTest : public ViewTest {
protected:
    void SetUp() override {
        Open(400, 300);
        SetQtf(kWords);
        ASSERT_EQ(view.GetDocument().GetPartLength(0), 25);
        ASSERT_EQ(view.GetDocument().GetPartLength(1), 21);
        ASSERT_TRUE(view.GetDocument().IsTable(2));
    }
    // A mouse event as the desktop sends it, at an event time of its own (a third click is
    // told by the times).
    void Send(QEvent::Type type, QPoint at, uint64_t time,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
        e.setTimestamp(time);
        QApplication::sendEvent(&view, &e);
    }
    // A double click as X11 delivers it: press, release, press and double click, release.
    void DoubleClick(QPoint at, uint64_t time) {
        Send(QEvent::MouseButtonPress, at, time);
        Send(QEvent::MouseButtonRelease, at, time);
        Send(QEvent::MouseButtonPress, at, time + 100);
        Send(QEvent::MouseButtonDblClick, at, time + 100);
        Send(QEvent::MouseButtonRelease, at, time + 100);
    }
    void Click(QPoint at, uint64_t time, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Send(QEvent::MouseButtonPress, at, time, modifiers);
        Send(QEvent::MouseButtonRelease, at, time, modifiers);
    }
    RichRange Selection() const { return {view.GetSelectionStart(), view.GetSelectionEnd()}; }
    std::u16string Copied() {
        ClearClipboard();
        view.Copy();
        return ReadClipboardUnicodeText();
    }
    uint64_t time = 1000000; // advanced by more than any double click interval between cases
};

TEST_F(SelectTest, DoubleClickSelectsAWordAndATripleClickItsParagraph) {
    struct Case {
        int pos;
        RichRange word;
        RichRange paragraph;
        const char16_t* word_text;
    };
    const int cell = kTableStart; // "Cell one two" in the first cell
    const Case cases[] = {
        {1, {0, 5}, {0, 25}, u"Alpha"},
        {7, {6, 12}, {0, 25}, u"beta_2"}, // digits and '_' are word units
        {18, {18, 19}, {0, 25}, u","},    // another character alone
        {12, {12, 13}, {0, 25}, u" "},    // a run of spaces
        {22, {20, 25}, {0, 25}, u"delta"},
        {30, {26, 32}, {26, 47}, u"Second"},
        {cell + 6, {cell + 5, cell + 8}, {cell, cell + 12}, u"one"}, // inside a cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        time += 10000;
        DoubleClick(PointOf(c.pos), time);
        EXPECT_EQ(Selection(), c.word);
        EXPECT_EQ(Copied(), c.word_text);
        // The third click soon after, a few pixels off: the paragraph.
        Click(PointOf(c.pos) + QPoint(2, 1), time + 200);
        EXPECT_EQ(Selection(), c.paragraph);
    }
    // The cell's paragraph alone, not the whole table.
    EXPECT_EQ(Copied(), u"Cell one two");
    // A drag inside the cell still takes the whole table, and the paragraphs around it.
    const int after = kTableStart + (12 + 1 + 6) + 1;
    time += 10000;
    Send(QEvent::MouseButtonPress, PointOf(kTableStart + 1), time);
    QTest::mouseMove(&view, PointOf(kTableStart + 6));
    Send(QEvent::MouseButtonRelease, PointOf(kTableStart + 6), time);
    EXPECT_EQ(Selection(), (RichRange{kTableStart - 1, after}));

    // A third press after the double click interval is a click of its own.
    time += 10000;
    DoubleClick(PointOf(7), time);
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    Click(PointOf(7), time + 100 + uint64_t(interval) + 1);
    EXPECT_EQ(Selection(), (RichRange{7, 7}));
    // And so is one far from it.
    time += 10000;
    DoubleClick(PointOf(7), time);
    Click(PointOf(22), time + 200);
    EXPECT_EQ(Selection(), (RichRange{22, 22}));

    // A double click past a paragraph's end takes its last word; a double click alone (the
    // test library's, with no press before it) works as well.
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(380, PointOf(30).y()));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(380, PointOf(30).y()));
    EXPECT_EQ(Selection(), (RichRange{43, 47}));
}

TEST_F(SelectTest, ShiftClickAndDragAfterADoubleClickExtendByWords) {
    DoubleClick(PointOf(7), time); // "beta_2", [6, 12)
    Click(PointOf(22), time + 2000, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), (RichRange{6, 25})) << "to the end of the word clicked";
    Click(PointOf(2), time + 4000, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), (RichRange{0, 12})) << "before it: from the double-clicked word's end";
    EXPECT_EQ(Copied(), u"Alpha beta_2");

    // Dragging on from the double click's press.
    time += 10000;
    Send(QEvent::MouseButtonPress, PointOf(14), time);
    Send(QEvent::MouseButtonRelease, PointOf(14), time);
    Send(QEvent::MouseButtonPress, PointOf(14), time + 100);
    Send(QEvent::MouseButtonDblClick, PointOf(14), time + 100); // "gamma", [13, 18)
    QTest::mouseMove(&view, PointOf(21));
    EXPECT_EQ(Selection(), (RichRange{13, 25}));
    QTest::mouseMove(&view, PointOf(1));
    EXPECT_EQ(Selection(), (RichRange{0, 18}));
    QTest::mouseMove(&view, PointOf(15));
    EXPECT_EQ(Selection(), (RichRange{13, 18})) << "back inside the word: the word";
    Send(QEvent::MouseButtonRelease, PointOf(15), time + 300);

    // After a triple click, Shift+click extends by paragraphs.
    time += 10000;
    DoubleClick(PointOf(2), time);
    Click(PointOf(2), time + 200);
    Click(PointOf(30), time + 2000, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), (RichRange{0, 47}));

    // A plain click ends it: Shift+click goes by characters again.
    Click(PointOf(3), time + 4000);
    Click(PointOf(9), time + 6000, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), (RichRange{3, 9}));
}

TEST_F(SelectTest, CtrlASelectsTheWholeDocument) {
    const int length = view.GetDocument().GetLength();
    // The two cells with the position between them, the one after the table, "After".
    ASSERT_EQ(length, kTableStart + (12 + 1 + 6) + 1 + 5);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selection(), (RichRange{0, length}));
    EXPECT_EQ(Copied(), u"Alpha beta_2 gamma, delta\r\nSecond paragraph text\r\nCell one two\r\n"
                        u"Cell B\r\nAfter");
    // Also when the document starts with a table (no position lies before it).
    SetQtf("{{1:1 A:: B}}&After");
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selection(), (RichRange{0, (1 + 1 + 1) + 1 + 5}));
    EXPECT_EQ(Copied(), u"A\r\nB\r\nAfter");
}

TEST_F(SelectTest, EverySelectionIsOfferedAsThePrimarySelection) {
    SetSelectionText(u"");
    ClearClipboard();
    AppendClipboardUnicodeText(u"on the clipboard");

    DoubleClick(PointOf(7), time);
    EXPECT_EQ(ReadSelectionText(), u"beta_2");
    // A drag is offered when the button is up, not on every move.
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, PointOf(26));
    QTest::mouseMove(&view, PointOf(29));
    EXPECT_EQ(ReadSelectionText(), u"beta_2");
    QTest::mouseMove(&view, PointOf(33));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, PointOf(33));
    EXPECT_EQ(ReadSelectionText(), u"Second ");
    // Shift+click, and the keys.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, PointOf(44));
    EXPECT_EQ(ReadSelectionText(), u"Second paragraph t");
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(ReadSelectionText().substr(0, 11), u"Alpha beta_");
    EXPECT_EQ(ReadSelectionText().size(), size_t(25 + 2 + 21 + 2 + 12 + 2 + 6 + 2 + 5));
    // A click that selects nothing keeps what was offered; the clipboard is never touched.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, PointOf(3));
    EXPECT_EQ(ReadSelectionText().substr(0, 5), u"Alpha");
    EXPECT_EQ(ReadClipboardUnicodeText(), u"on the clipboard");
}

TEST_F(SelectTest, ContextMenuItemsInOrderAndTheirActions) {
    SetQtf("Plain words then [^https://example.org/a^ a link] and [^topic://p/g/t#x^ another]");
    std::vector<std::string> followed;
    view.LinkAction = [&](const std::string& link) { followed.push_back(link); };
    auto texts = [](const Bar& bar) {
        std::vector<std::string> out;
        for (const Bar::Item& item : bar.GetItems())
            out.push_back(item.type == Bar::Item::SEPARATOR ? "-" : item.text);
        return out;
    };
    auto run = [](const Bar& bar, const std::string& text) {
        for (const Bar::Item& item : bar.GetItems())
            if (item.text == text) {
                ASSERT_TRUE(item.enabled) << text;
                item.action();
                return;
            }
        ADD_FAILURE() << "no item " << text;
    };

    Bar on_text(Bar::MENU);
    view.ContextMenu(on_text, "");
    EXPECT_EQ(texts(on_text), (std::vector<std::string>{"Copy", "Select All"}));
    EXPECT_EQ(on_text.GetItems()[1].key, dword(K_CTRL | K_A));
    run(on_text, "Select All");
    EXPECT_EQ(Selection(), (RichRange{0, view.GetDocument().GetLength()}));

    // Over a link, with the owner's items at the end.
    view.WhenContextMenu = [](Bar& bar) { bar.Add("Owner's", [] {}); };
    Bar on_link(Bar::MENU);
    view.ContextMenu(on_link, "topic://p/g/t#x");
    EXPECT_EQ(texts(on_link), (std::vector<std::string>{"Copy", "Select All", "-", "Open Link",
                                                        "Copy Link Address", "Owner's"}));
    run(on_link, "Open Link");
    EXPECT_EQ(followed, std::vector<std::string>{"topic://p/g/t#x"});
    run(on_link, "Copy Link Address");
    EXPECT_EQ(ReadClipboardUnicodeText(), u"topic://p/g/t#x");
    EXPECT_EQ(ReadClipboardText(), "topic://p/g/t#x");
    run(on_link, "Copy");
    EXPECT_EQ(ReadClipboardUnicodeText().substr(0, 11), u"Plain words");

    // The link under a right click is the one the menu is for: the same as the view's.
    const int web = FindLink("https://example.org/a");
    ASSERT_GT(web, 0);
    const QPoint at = PointOf(web + 1) - QPoint(view.GetView().left, view.GetView().top);
    EXPECT_EQ(view.GetLinkAt(view.GetPointPosition({at.x(), at.y()}), {at.x(), at.y()}),
              "https://example.org/a");
    // Without a mouse (the menu key, a screen reader): the link with the link focus.
    QTest::keyClick(&view, Qt::Key_Tab);
    ASSERT_EQ(view.GetLinkFocus(), 0);
    Bar focused(Bar::MENU);
    view.ContextMenu(focused);
    EXPECT_EQ(texts(focused).size(), 6u);
    run(focused, "Copy Link Address");
    EXPECT_EQ(ReadClipboardUnicodeText(), u"https://example.org/a");

    // The view's accessible actions are the menu's commands.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(iface, nullptr);
    QAccessibleActionInterface* actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QStringList names = actions->actionNames();
    for (const char* name : {"Copy", "Select All", "Open Link", "Copy Link Address", "Owner's"})
        EXPECT_TRUE(names.contains(name)) << name;
    EXPECT_EQ(actions->keyBindingsForAction("Copy"), QStringList{"Ctrl+C"});
    followed.clear();
    actions->doAction("Open Link");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !followed.empty(); }, kWaitMs));
    EXPECT_EQ(followed, std::vector<std::string>{"https://example.org/a"});
    view.WhenContextMenu = nullptr;
}

} // namespace
