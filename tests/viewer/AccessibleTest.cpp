// The rich text view as assistive technology reads it: its accessible text, children and
// selection, on a real widget (Qt's offscreen platform).
#include "viewer/RichTextAccessible.h"

#include "richtext/layout/PageFlow.h"
#include "toolkit/Toolkit.h"
#include "viewer/RichTextView.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kWaitMs = 20000;

// A labelled paragraph (a section), links, a table and an object between paragraphs.
constexpr const char* kDocument =
    "[:intro: First words]&Plain [^topic://a/b/c^ link one] and [^http://example.org/^ two]&"
    "{{1:1 Cell A:: Cell B}}&Picture @@raw:400&300 here&Last";
constexpr const char16_t* kText =
    u"First words\nPlain link one and two\nCell A\nCell B\nPicture \uFFFC here\nLast";

class AccessibleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    void Open(int w, int h, const std::string& qtf) {
        view.SetZoom(1, 1);
        window.Add(view.SizePos());
        window.SetRect(0, 0, w, h);
        window.Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.IsResizing(); }, kWaitMs));
        view.SetQtf(qtf, 160, 1000);
        iface = QAccessible::queryAccessibleInterface(&view);
        ASSERT_NE(iface, nullptr);
        text = iface->textInterface();
        ASSERT_NE(text, nullptr);
    }
    QString All() const { return text->text(0, text->characterCount()); }

    TopWindow window;
    RichTextView view;
    QAccessibleInterface* iface = nullptr;
    QAccessibleTextInterface* text = nullptr;
};

TEST_F(AccessibleTest, OffsetsAreDocumentPositions) {
    Open(600, 400, kDocument);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().readOnly);
    EXPECT_TRUE(iface->state().multiLine);
    const RichText& doc = view.GetDocument();
    ASSERT_EQ(text->characterCount(), doc.GetLength());
    EXPECT_EQ(All(), QString::fromStdU16String(kText));
    // Every offset holds the character the document has at that position: paragraph ends
    // (also of table cells, nested or not) are '\n', objects U+FFFC.
    for (const char* qtf : {kDocument, "{{1:1 a{{1:1 b:: c}}&after:: d}}&e",
                            "&&x&{{1 {{1 deep}}}}&", "\xE2\x82\xAC and \xF0\x9F\x98\x80 wide"}) {
        view.SetQtf(qtf, 160, 1000);
        const RichText& d = view.GetDocument();
        ASSERT_EQ(text->characterCount(), d.GetLength()) << qtf;
        const QString all = All();
        for (int pos = 0; pos < d.GetLength(); pos++) {
            const RichPositionInfo info = GetPositionInfo(d, pos, d.styles);
            const char16_t expected = info.character == 10   ? u'\n'
                                      : info.character == -1 ? u'\uFFFC'
                                                             : char16_t(info.character);
            ASSERT_EQ(all[pos].unicode(), expected) << qtf << " at " << pos;
        }
    }
    view.SetQtf(kDocument, 160, 1000);
    // Pieces, and offsets beyond the text, clamp.
    EXPECT_EQ(text->text(12, 17), "Plain");
    EXPECT_EQ(text->text(-5, 5), "First");
    EXPECT_EQ(text->text(doc.GetLength() - 4, doc.GetLength() + 10), "Last");
    int start = 0, end = 0;
    EXPECT_EQ(text->textAtOffset(14, QAccessible::WordBoundary, &start, &end), "Plain");
    EXPECT_EQ(text->textAtOffset(14, QAccessible::ParagraphBoundary, &start, &end),
              "Plain link one and two\n");
    EXPECT_EQ(text->textAtOffset(14, QAccessible::CharBoundary, &start, &end), "a");
}

TEST_F(AccessibleTest, LinksHeadingsAndObjectsAreChildren) {
    Open(600, 400, kDocument);
    struct Case {
        QAccessible::Role role;
        const char* name;
        const char* description;
    } cases[] = {{QAccessible::Heading, "First words", ""},
                 {QAccessible::Link, "link one", "topic://a/b/c"},
                 {QAccessible::Link, "two", "http://example.org/"},
                 {QAccessible::Graphic, "raw", ""}};
    ASSERT_GE(iface->childCount(), 4);
    for (int i = 0; i < 4; i++) {
        QAccessibleInterface* c = iface->child(i);
        ASSERT_NE(c, nullptr) << i;
        EXPECT_EQ(c->role(), cases[i].role) << i;
        EXPECT_EQ(c->text(QAccessible::Name).toStdString(), cases[i].name) << i;
        EXPECT_EQ(c->text(QAccessible::Description).toStdString(), cases[i].description) << i;
        EXPECT_EQ(iface->indexOfChild(c), i);
        EXPECT_EQ(c->parent(), iface);
        // The child's rectangle is on screen where its text is: the point in it leads back.
        const QRect r = c->rect();
        EXPECT_FALSE(r.isEmpty()) << i;
        EXPECT_EQ(iface->childAt(r.left() + 1, r.center().y()), c) << i;
    }

    // The keyboard's link focus shows as the focused state of that link alone.
    NotifyAccessibleLinkFocus(view, GatherLinks(view.GetDocument()).at(1).range);
    for (int i = 0; i < 4; i++) EXPECT_EQ(iface->child(i)->state().focused, i == 2) << i;
    NotifyAccessibleLinkFocus(view, {});
    for (int i = 0; i < 4; i++) EXPECT_FALSE(iface->child(i)->state().focused) << i;

    // "jump" follows the link as a click does, once the request is over.
    std::vector<std::string> followed;
    view.LinkAction = [&](const std::string& link) { followed.push_back(link); };
    QAccessibleActionInterface* action = iface->child(1)->actionInterface();
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->actionNames().contains("jump"));
    action->doAction("jump");
    EXPECT_TRUE(followed.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !followed.empty(); }, kWaitMs));
    EXPECT_EQ(followed, std::vector<std::string>{"topic://a/b/c"});

    // Another document: other children, other text.
    view.SetQtf("[^topic://x/y/z^ Only link]", 160, 1000);
    EXPECT_EQ(All(), "Only link");
    ASSERT_GE(iface->childCount(), 1);
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), "Only link");
    EXPECT_EQ(iface->child(0)->role(), QAccessible::Link);
}

TEST_F(AccessibleTest, CharacterRectsAndPointsMeetAndLinesFollowTheLayout) {
    // Narrow: the paragraph wraps on several lines.
    std::string qtf = "[:top: Heading]&";
    for (int i = 0; i < 12; i++) qtf += "word" + std::to_string(i) + " ";
    qtf += "&{{1:1 Cell one:: Cell two}}&End @@raw:200&200";
    Open(160, 120, qtf);
    const QString all = All();
    const int n = text->characterCount();
    const Rect screen = view.GetScreenView();
    auto shown = [&](const QRect& r) {
        return r.top() >= screen.top && r.bottom() < screen.bottom;
    };
    for (int pos = 0; pos < n; pos++) {
        if (all[pos] == u'\n') continue;
        // Below the window: the reader asks for it to be scrolled into view.
        if (!shown(text->characterRect(pos))) text->scrollToSubstring(pos, pos + 1);
        const QRect r = text->characterRect(pos);
        ASSERT_TRUE(shown(r)) << pos;
        ASSERT_GT(r.height(), 0) << pos;
        EXPECT_EQ(text->offsetAtPoint(QPoint(r.left() + 1, r.center().y())), pos) << pos;
    }
    EXPECT_EQ(text->offsetAtPoint(view.mapToGlobal(QPoint(-5, -5))), -1) << "outside the view";

    // Lines cover the text one after the other, each on one row of the screen, and there are
    // more of them than paragraphs.
    int lines = 0;
    QString joined;
    for (int at = 0; at < n;) {
        int start = -1, end = -1;
        const QString line = text->textAtOffset(at, QAccessible::LineBoundary, &start, &end);
        ASSERT_EQ(start, at);
        ASSERT_GT(end, start);
        EXPECT_EQ(text->characterRect(start).top(), text->characterRect(end - 1).top()) << start;
        // Before and after lead to the neighbours.
        int s = -1, e = -1;
        if (start > 0) {
            text->textBeforeOffset(at, QAccessible::LineBoundary, &s, &e);
            EXPECT_EQ(e, start);
        }
        if (end < n) {
            text->textAfterOffset(at, QAccessible::LineBoundary, &s, &e);
            EXPECT_EQ(s, end);
        }
        // Any offset inside the line answers the same line.
        EXPECT_EQ(text->textAtOffset(end - 1, QAccessible::LineBoundary, &s, &e), line);
        joined += line;
        at = end;
        lines++;
    }
    EXPECT_EQ(joined, all);
    EXPECT_GT(lines, int(all.count(u'\n')) + 2);

    // Scrolled, the rectangles move with the text: the last character, below the window at
    // first, comes into it.
    view.SetScrollPosition(0);
    ASSERT_GT(text->characterRect(n - 1).top(), screen.bottom) << "the text must be taller";
    view.ScrollToTop(n - 1);
    const QRect last = text->characterRect(n - 1);
    EXPECT_GE(last.top(), screen.top);
    EXPECT_LE(last.bottom(), screen.bottom);
    EXPECT_EQ(text->offsetAtPoint(QPoint(last.left() + 1, last.center().y())), n - 1);
}

TEST_F(AccessibleTest, SelectionAndCursorAreTheViews) {
    Open(600, 400, kDocument);
    EXPECT_EQ(text->selectionCount(), 0);
    text->setSelection(0, 12, 22);
    EXPECT_EQ(view.GetSelectionStart(), 12);
    EXPECT_EQ(view.GetSelectionEnd(), 22);
    EXPECT_EQ(view.GetCursor(), 22);
    EXPECT_EQ(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 12);
    EXPECT_EQ(end, 22);
    view.Copy();
    EXPECT_EQ(QString::fromStdU16String(ReadClipboardUnicodeText()), text->text(12, 22));

    // One selection: adding replaces it; backwards keeps the cursor at its start.
    text->addSelection(30, 25);
    EXPECT_EQ(text->selectionCount(), 1);
    EXPECT_EQ(view.GetSelectionStart(), 25);
    EXPECT_EQ(view.GetSelectionEnd(), 30);
    EXPECT_EQ(text->cursorPosition(), 25);

    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
    text->setCursorPosition(40);
    EXPECT_EQ(view.GetCursor(), 40);
    EXPECT_EQ(text->cursorPosition(), 40);
    EXPECT_EQ(text->selectionCount(), 0);
    text->setSelection(0, -10, 100000);
    EXPECT_EQ(view.GetSelectionStart(), 0);
    EXPECT_EQ(view.GetSelectionEnd(), text->characterCount());
}

// A document without any part (the view before its first document) and one empty paragraph:
// the empty text, and every question answers without harm.
TEST_F(AccessibleTest, EmptyDocumentsAreTheEmptyText) {
    Open(300, 200, "[^topic://a/b/c^ gone]");
    for (const bool no_parts : {true, false}) {
        if (no_parts)
            view.SetDocument(RichText());
        else
            view.SetQtf("", 160, 1000);
        EXPECT_EQ(text->characterCount(), 0) << no_parts;
        EXPECT_EQ(All(), "");
        int start = -1, end = -1;
        EXPECT_EQ(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end), "");
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 0);
        EXPECT_EQ(text->textAfterOffset(0, QAccessible::LineBoundary, &start, &end), "");
        EXPECT_EQ(text->textBeforeOffset(5, QAccessible::LineBoundary, &start, &end), "");
        text->setSelection(0, 0, 5);
        EXPECT_EQ(text->selectionCount(), 0);
        EXPECT_EQ(text->cursorPosition(), 0);
        // Offsets clamp to the only position there is, at the top left of the text.
        const QRect at = text->characterRect(3);
        EXPECT_EQ(at, text->characterRect(0));
        const Rect screen = view.GetScreenView();
        EXPECT_GE(at.left(), screen.left);
        EXPECT_GE(at.top(), screen.top);
        EXPECT_LT(at.left(), screen.left + 10);
        EXPECT_LT(at.top(), screen.top + 10);
        EXPECT_GE(at.height(), 0);
        for (int i = 0; i < iface->childCount(); i++)
            EXPECT_NE(iface->child(i)->role(), QAccessible::Link) << "the old document's link";
    }
}

// What assistive technology would hear, through the view's event hook: one line per event about
// the view or one of its children, in order.
class HeardEvents {
public:
    explicit HeardEvents(RichTextView& view) : view_(&view) {
        SetAccessibleEventHook([this](QAccessibleEvent* e) { Record(e); });
    }
    ~HeardEvents() { SetAccessibleEventHook({}); }
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;
    std::vector<std::string> heard;

private:
    void Record(QAccessibleEvent* e) {
        std::string who;
        if (e->object() == view_) {
            who = "view";
        } else {
            QAccessibleInterface* i = e->accessibleInterface();
            if (!i || !i->parent() || i->parent()->object() != view_) return;
            who = "child " + i->text(QAccessible::Name).toStdString();
        }
        std::string line;
        switch (e->type()) {
        case QAccessible::TextUpdated: {
            auto* u = static_cast<QAccessibleTextUpdateEvent*>(e);
            line = "text at " + std::to_string(u->changePosition()) + ": \"" +
                   u->textRemoved().toStdString() + "\" -> \"" + u->textInserted().toStdString() +
                   "\"";
            break;
        }
        case QAccessible::TextCaretMoved:
            line = "cursor " +
                   std::to_string(static_cast<QAccessibleTextCursorEvent*>(e)->cursorPosition());
            break;
        case QAccessible::TextSelectionChanged: {
            auto* s = static_cast<QAccessibleTextSelectionEvent*>(e);
            line = "selection " + std::to_string(s->selectionStart()) + ".." +
                   std::to_string(s->selectionEnd()) + " cursor " +
                   std::to_string(s->cursorPosition());
            break;
        }
        case QAccessible::NameChanged:
            line = "name";
            break;
        case QAccessible::ObjectReorder:
            line = "children";
            break;
        case QAccessible::Focus:
            line = "focus";
            break;
        default:
            return; // showing, moving and the like belong to the window
        }
        heard.push_back(who + " " + line);
    }
    RichTextView* view_;
};

// A new document is heard as the old text replaced by the new (spaces as long as the old text
// when the reader never asked for it), a new name and new children, the cursor at the start and,
// when the view has the keyboard focus, the focus; a selection as the selection and the cursor;
// the link focus as the focus on that link.
TEST_F(AccessibleTest, ChangesAreHeardInOrder) {
    using Lines = std::vector<std::string>;
    Open(600, 400, kDocument);
    ASSERT_TRUE(view.hasFocus()) << "the window's only control";
    HeardEvents events(view);
    // Nobody read the first document's text: as many spaces go as it had positions.
    const size_t old_length = std::u16string_view(kText).size();
    view.SetQtf("[^topic://x/y/z^ Only link]", 160, 1000);
    EXPECT_EQ(events.heard,
              (Lines{"view text at 0: \"" + std::string(old_length, ' ') + "\" -> \"Only link\"",
                     "view name", "view children", "view cursor 0", "view focus"}));

    events.heard.clear();
    text->setSelection(0, 2, 6);
    EXPECT_EQ(events.heard, (Lines{"view selection 2..6 cursor 6", "view cursor 6"}));

    events.heard.clear();
    NotifyAccessibleLinkFocus(view, GatherLinks(view.GetDocument()).at(0).range);
    EXPECT_EQ(events.heard, (Lines{"child Only link focus"}));
    events.heard.clear();
    NotifyAccessibleLinkFocus(view, {});
    EXPECT_EQ(events.heard, Lines{}) << "off the links, the view keeps the focus it had";

    // Without the keyboard focus.
    view.clearFocus();
    ASSERT_FALSE(view.hasFocus());
    events.heard.clear();
    view.SetQtf("Two&lines", 160, 1000);
    EXPECT_EQ(events.heard, (Lines{"view text at 0: \"Only link\" -> \"Two\nlines\"", "view name",
                                   "view children", "view cursor 0"}));
    events.heard.clear();
    view.SetDocument(RichText());
    EXPECT_EQ(events.heard, (Lines{"view text at 0: \"Two\nlines\" -> \"\"", "view name",
                                   "view children", "view cursor 0"}));
}

TEST(AccessibleHeadings, LevelsFromStyleNamesAndLabels) {
    struct Case {
        const char* style;
        bool labelled;
        int level;
    } cases[] = {{"title", false, 1},   {"Front Title", false, 1}, {"front subtitle", false, 0},
                 {"heading", false, 2}, {"Heading 1", false, 2},   {"subheading", true, 3},
                 {"body", true, 2},     {"body", false, 0},        {"", false, 0}};
    for (const Case& c : cases) EXPECT_EQ(HeadingLevel(c.style, c.labelled), c.level) << c.style;
}

} // namespace
