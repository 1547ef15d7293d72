// The rich text view as assistive technology reads it: its accessible text, children and
// selection, on a real widget (Qt's offscreen platform).
#include "viewer/RichTextAccessible.h"

#include "richtext/layout/PageFlow.h"
#include "richtext/model/Utf8.h"
#include "tests/viewer/IcuBoundaries.h"
#include "toolkit/Toolkit.h"
#include "viewer/HelpWindow.h"
#include "viewer/RichTextView.h"

#include <QAccessible>
#include <QTest>

#include "tests/viewer/Announced.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kWaitMs = 20000;

// A labelled paragraph (a section), links, a table and an object between paragraphs.
constexpr const char* kDocument =
    "[:intro: First words]&Plain [^topic://a/b/c^ link one] and [^http://example.org/^ two]&"
    "{{1:1 Cell A:: Cell B}}&Picture @@raw:400&300 here&Last";
// The object reads as its name, "raw" (the type's, as the markup writes it).
constexpr const char16_t* kText =
    u"First words\nPlain link one and two\nCell A\nCell B\nPicture raw here\nLast";

// What a listener heard: the events the view sent while a Listen lives, with what the bridge
// would read from them on arrival.
struct Heard {
    QAccessible::Event type = QAccessible::Focus;
    int child = -1;
    QAccessible::Role role = QAccessible::NoRole; // of the interface the event names
    QString name;                                 // its name
    int cursor = -1;                              // for caret moves
    QAccessible::Id id = 0;
};

class Listen {
public:
    Listen() {
        current = this;
        SetAccessibleEventHook(&Listen::Handle);
    }
    ~Listen() {
        SetAccessibleEventHook({});
        current = nullptr;
    }
    std::vector<Heard> events;
    int Count(QAccessible::Event type) const {
        int n = 0;
        for (const Heard& h : events) n += h.type == type;
        return n;
    }

private:
    static void Handle(QAccessibleEvent* event) {
        Heard h;
        h.type = event->type();
        h.child = event->child();
        if (QAccessibleInterface* iface = event->accessibleInterface()) {
            h.id = QAccessible::uniqueId(iface);
            h.role = iface->role();
            h.name = iface->text(QAccessible::Name);
        }
        if (event->type() == QAccessible::TextCaretMoved)
            h.cursor = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
        current->events.push_back(h);
    }
    static inline Listen* current = nullptr;
};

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

TEST_F(AccessibleTest, OffsetsAreDocumentPositionsWithObjectsAsTheirNames) {
    Open(600, 400, kDocument);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().readOnly);
    EXPECT_TRUE(iface->state().multiLine);
    EXPECT_EQ(All(), QString::fromStdU16String(kText));
    // The text holds what the document has at each position: paragraph ends (also of table
    // cells, nested or not) are '\n', each object its name ("raw" here, two letters more than
    // its one position), and the caret at a position is at that offset.
    for (const char* qtf : {kDocument, "{{1:1 a{{1:1 b:: c}}&after:: d}}&e",
                            "&&x&{{1 {{1 deep}}}}&", "\xE2\x82\xAC and \xF0\x9F\x98\x80 wide",
                            "@@raw:10&10@@raw:10&10 a @@raw:10&10&{{1 @@raw:10&10}}"}) {
        view.SetQtf(qtf, 160, 1000);
        const RichText& d = view.GetDocument();
        std::u16string expected;
        std::vector<int> offsets;
        for (int pos = 0; pos < d.GetLength(); pos++) {
            offsets.push_back(int(expected.size()));
            const RichPositionInfo info = GetPositionInfo(d, pos, d.styles);
            if (info.character == -1)
                expected += u"raw";
            else
                expected += info.character == 10 ? u'\n' : char16_t(info.character);
        }
        offsets.push_back(int(expected.size()));
        ASSERT_EQ(text->characterCount(), int(expected.size())) << qtf;
        ASSERT_EQ(All(), QString::fromStdU16String(expected)) << qtf;
        for (int pos = 0; pos <= d.GetLength(); pos++) {
            view.SetSelection(pos, pos);
            // A caret between the halves of a pair stands before the pair.
            const bool splits =
                pos > 0 && pos < d.GetLength() &&
                QChar::isHighSurrogate(expected[size_t(offsets[size_t(pos)] - 1)]) &&
                QChar::isLowSurrogate(expected[size_t(offsets[size_t(pos)])]);
            ASSERT_EQ(text->cursorPosition(), offsets[size_t(pos - (splits ? 1 : 0))])
                << qtf << " at " << pos;
        }
    }
    view.SetQtf(kDocument, 160, 1000);
    // Pieces, and offsets beyond the text, clamp.
    EXPECT_EQ(text->text(12, 17), "Plain");
    EXPECT_EQ(text->text(-5, 5), "First");
    EXPECT_EQ(text->text(text->characterCount() - 4, text->characterCount() + 10), "Last");
    int start = 0, end = 0;
    EXPECT_EQ(text->textAtOffset(14, QAccessible::WordBoundary, &start, &end), "Plain");
    EXPECT_EQ(text->textAtOffset(14, QAccessible::ParagraphBoundary, &start, &end),
              "Plain link one and two\n");
    EXPECT_EQ(text->textAtOffset(14, QAccessible::CharBoundary, &start, &end), "a");
}

// "a👍b😀c": a character asked for at either half of a pair is the whole pair, and the steps
// before and after it go over it.
TEST_F(AccessibleTest, ThePairsOfTheTextAreWholeCharacters) {
    Open(600, 400,
         "a\xF0\x9F\x91\x8D"
         "b@$1F600;c");
    ASSERT_EQ(All(), QString::fromStdU16String(u"a\U0001F44Db\U0001F600c"));
    struct Case {
        int offset, start, end;
        std::u16string character;
    };
    const Case cases[] = {
        {0, 0, 1, u"a"}, {1, 1, 3, u"\U0001F44D"}, {2, 1, 3, u"\U0001F44D"},
        {3, 3, 4, u"b"}, {4, 4, 6, u"\U0001F600"}, {5, 4, 6, u"\U0001F600"},
    };
    for (const Case& c : cases) {
        int start = -1, end = -1;
        EXPECT_EQ(text->textAtOffset(c.offset, QAccessible::CharBoundary, &start, &end),
                  QString::fromStdU16String(c.character))
            << c.offset;
        EXPECT_EQ(start, c.start) << c.offset;
        EXPECT_EQ(end, c.end) << c.offset;
    }
    int start = -1, end = -1;
    EXPECT_EQ(text->textAfterOffset(0, QAccessible::CharBoundary, &start, &end),
              QString::fromStdU16String(u"\U0001F44D"));
    EXPECT_EQ(text->textAfterOffset(1, QAccessible::CharBoundary, &start, &end), "b");
    EXPECT_EQ(text->textBeforeOffset(4, QAccessible::CharBoundary, &start, &end), "b");
    EXPECT_EQ(text->textBeforeOffset(3, QAccessible::CharBoundary, &start, &end),
              QString::fromStdU16String(u"\U0001F44D"));
    EXPECT_EQ(text->textBeforeOffset(5, QAccessible::CharBoundary, &start, &end), "b");
    // The caret set between halves stands before the pair.
    text->setCursorPosition(5);
    EXPECT_EQ(text->cursorPosition(), 4);
    text->setSelection(0, 2, 5);
    int sel_start = -1, sel_end = -1;
    text->selection(0, &sel_start, &sel_end);
    EXPECT_EQ(sel_start, 1);
    EXPECT_EQ(sel_end, 6);
}

// A reader asking for the character or the word at any offset gets the whole cluster and
// ICU's whole word: "e" with its accent, क्षि, the thumb with its skin tone, the flag, a Thai
// word of the sentence.
TEST_F(AccessibleTest, ClustersAreCharactersAndIcuWordsAreWords) {
    Open(600, 400, kClusterText);
    const std::u16string all = All().toStdU16String();
    ASSERT_EQ(all, Utf8ToWide(kClusterText));
    const std::vector<int> clusters = IcuBoundaries(all, false);
    for (size_t i = 0; i + 1 < clusters.size(); i++)
        for (int offset = clusters[i]; offset < clusters[i + 1]; offset++) {
            int start = -1, end = -1;
            EXPECT_EQ(text->textAtOffset(offset, QAccessible::CharBoundary, &start, &end)
                          .toStdU16String(),
                      all.substr(size_t(clusters[i]), size_t(clusters[i + 1] - clusters[i])))
                << offset;
            EXPECT_EQ(start, clusters[i]) << offset;
            EXPECT_EQ(end, clusters[i + 1]) << offset;
        }
    // The step after the thumb is the flag's space, the one before the flag that space too.
    const int flag = int(all.find(u"\U0001F1EB"));
    int start = -1, end = -1;
    EXPECT_EQ(text->textAfterOffset(flag - 2, QAccessible::CharBoundary, &start, &end), " ");
    EXPECT_EQ(
        text->textAfterOffset(flag - 1, QAccessible::CharBoundary, &start, &end).toStdU16String(),
        u"\U0001F1EB\U0001F1F7");
    EXPECT_EQ(text->textBeforeOffset(flag + 3, QAccessible::CharBoundary, &start, &end), " ");

    // Every Thai word ICU finds, from any offset inside it.
    const std::vector<int> words = IcuBoundaries(all, true);
    const int thai = int(all.find(u'\u0E20'));
    for (size_t i = 0; i < words.size(); i++) {
        if (words[i] < thai) continue;
        const int word_end = i + 1 < words.size() ? words[i + 1] : int(all.size());
        for (int offset = words[i]; offset < word_end; offset++) {
            EXPECT_EQ(text->textAtOffset(offset, QAccessible::WordBoundary, &start, &end)
                          .toStdU16String(),
                      all.substr(size_t(words[i]), size_t(word_end - words[i])))
                << offset;
        }
    }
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

// The characters of a mixed line stand where the eye sees them: "abc مرحبا 123 def" reads,
// from the left, "abc ", "123", the space before it and the Arabic word from its last letter,
// then " def" (the bidi algorithm by hand: the Arabic letters and the space after them at level
// 1, the number at 2, the rest at 0). Each character's rectangle meets the next one's on the
// screen, and a point inside it gives its offset back.
TEST_F(AccessibleTest, CharacterRectsOfAMixedLineFollowItsVisualOrder) {
    Open(600, 400, "abc \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 123 def");
    ASSERT_EQ(All(), QString::fromStdU16String(u"abc \u0645\u0631\u062D\u0628\u0627 123 def"));
    const std::vector<int> visual{0, 1, 2, 3, 10, 11, 12, 9, 8, 7, 6, 5, 4, 13, 14, 15, 16};
    for (size_t i = 0; i < visual.size(); i++) {
        const QRect r = text->characterRect(visual[i]);
        EXPECT_GT(r.width(), 1) << visual[i];
        if (i > 0) {
            const QRect before = text->characterRect(visual[i - 1]);
            EXPECT_EQ(before.top(), r.top()) << visual[i];
            EXPECT_NEAR(before.right() + 1, r.left(), 1) << visual[i - 1] << " then " << visual[i];
        }
        EXPECT_EQ(text->offsetAtPoint(r.center()), visual[i]) << visual[i];
    }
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
    EXPECT_EQ(view.GetSelectionEnd(), view.GetDocument().GetLength());

    // An object is one position and its name's letters: an offset inside the name puts the
    // caret before the object, and a selection that reaches into the name takes the object.
    const int object = All().indexOf("raw"), pos = view.GetDocument().GetLength() - 11;
    ASSERT_EQ(text->text(object, object + 3), "raw");
    for (const int inside : {object, object + 1, object + 2}) {
        text->setCursorPosition(inside);
        EXPECT_EQ(view.GetCursor(), pos) << inside;
        EXPECT_EQ(text->cursorPosition(), object) << inside;
    }
    text->setSelection(0, object - 8, object + 1);
    EXPECT_EQ(view.GetSelectionStart(), pos - 8);
    EXPECT_EQ(view.GetSelectionEnd(), pos + 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), "Picture raw");
    text->setSelection(0, object + 3, object + 2);
    EXPECT_EQ(view.GetSelectionStart(), pos);
    EXPECT_EQ(view.GetSelectionEnd(), pos + 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), "raw");
    EXPECT_EQ(text->cursorPosition(), object) << "backwards: the cursor at the start";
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
        case QAccessible::TextInserted: {
            auto* u = static_cast<QAccessibleTextInsertEvent*>(e);
            line = "text inserted at " + std::to_string(u->changePosition()) + ": \"" +
                   u->textInserted().toStdString() + "\"";
            break;
        }
        case QAccessible::NameChanged:
            line = "name";
            break;
        case QAccessible::ObjectReorder:
            line = "children";
            break;
        case QAccessible::ObjectCreated:
            line = "created";
            break;
        case QAccessible::ObjectDestroyed:
            line = "destroyed";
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

// A new document is heard as a new object: the old one destroyed, the new one created and its
// text inserted, then, once the request is over, the focus when the view has the keyboard focus
// (else the cursor at the start); no name change, no reordered children. A selection is heard as
// the selection and the cursor; the link focus is not heard at all, as the focus stays on the
// text (the view puts its caret and selection on the link).
TEST_F(AccessibleTest, ChangesAreHeardInOrder) {
    using Lines = std::vector<std::string>;
    Open(600, 400, kDocument);
    ASSERT_TRUE(view.hasFocus()) << "the window's only control";
    HeardEvents events(view);
    view.SetQtf("[^topic://x/y/z^ Only link]", 160, 1000);
    EXPECT_EQ(events.heard,
              (Lines{"view destroyed", "view created", "view text inserted at 0: \"Only link\""}));
    events.heard.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(events.heard, (Lines{"view focus"}));

    events.heard.clear();
    text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    text->setSelection(0, 2, 6);
    EXPECT_EQ(events.heard, (Lines{"view selection 2..6 cursor 6", "view cursor 6"}));

    events.heard.clear();
    NotifyAccessibleLinkFocus(view, GatherLinks(view.GetDocument()).at(0).range);
    EXPECT_EQ(events.heard, Lines{}) << "the focus stays on the text";
    NotifyAccessibleLinkFocus(view, {});
    EXPECT_EQ(events.heard, Lines{});

    // Without the keyboard focus.
    view.clearFocus();
    ASSERT_FALSE(view.hasFocus());
    events.heard.clear();
    view.SetQtf("Two&lines", 160, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(events.heard,
              (Lines{"view destroyed", "view created", "view text inserted at 0: \"Two\nlines\"",
                     "view selection 0..0 cursor 0", "view cursor 0"}));
    events.heard.clear();
    view.SetDocument(RichText());
    QCoreApplication::processEvents();
    EXPECT_EQ(events.heard,
              (Lines{"view destroyed", "view created", "view text inserted at 0: \"\"",
                     "view selection 0..0 cursor 0", "view cursor 0"}));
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

// Orca builds its lines from the attribute runs: every offset lies inside a run of one format,
// never an empty one, and the end offset answers the last run.
TEST_F(AccessibleTest, AttributesComeInRunsOfOneFormat) {
    Open(600, 400, "Plain [* Bold] [/+200@(200.0.0)$(255.255.0) Big]&Next");
    view.SetTextDpi(96);
    ASSERT_EQ(All(), "Plain Bold Big\nNext");
    const QString family = "font-family:\"" + QString::fromStdString(GetFaceName(5)) + "\";";
    struct Case {
        int offset, start, end;
        std::vector<const char*> has, lacks;
    } cases[] = {
        // Height 100 at 160/1000 is 16 pixels, 12 points at 96 DPI; 200 is 24 points.
        {0,
         0,
         6,
         {"font-weight:400;", "font-style:normal;", "font-size:12pt;", "color:rgb(0,0,0);",
          "text-position:baseline;", "text-align:left;"},
         {"background-color", "link", "underline"}},
        {5, 0, 6, {"font-weight:400;"}, {}},
        {6, 6, 10, {"font-weight:700;", "font-style:normal;", "font-size:12pt;"}, {}},
        {9, 6, 10, {"font-weight:700;"}, {}},
        {10, 10, 11, {"font-weight:400;"}, {}},
        {11,
         11,
         15,
         {"font-style:italic;", "font-size:24pt;", "color:rgb(200,0,0);",
          "background-color:rgb(255,255,0);", "font-weight:400;"},
         {}},
        {14, 11, 15, {"font-size:24pt;"}, {}}, // the paragraph's end goes with its last run
        {15, 15, 19, {"font-size:12pt;"}, {}},
        {19, 15, 19, {"font-size:12pt;"}, {}}, // the end offset: the last run
        {500, 15, 19, {}, {}},
    };
    for (const Case& c : cases) {
        int start = -1, end = -1;
        const QString attrs = text->attributes(c.offset, &start, &end);
        EXPECT_EQ(start, c.start) << c.offset;
        EXPECT_EQ(end, c.end) << c.offset;
        EXPECT_TRUE(attrs.contains(family)) << c.offset << " " << attrs.toStdString();
        for (const char* a : c.has)
            EXPECT_TRUE(attrs.contains(a))
                << c.offset << " lacks " << a << ": " << attrs.toStdString();
        for (const char* a : c.lacks) EXPECT_FALSE(attrs.contains(a)) << c.offset << " has " << a;
        // The bridge splits "name:value;" pairs: no empty name or value.
        for (const QString& pair : attrs.split(';', Qt::SkipEmptyParts)) {
            const QStringList items = pair.split(':', Qt::SkipEmptyParts);
            EXPECT_GE(items.size(), 2) << pair.toStdString();
        }
    }
    // -2 is the caret.
    text->setCursorPosition(7);
    int start = -1, end = -1;
    text->attributes(-2, &start, &end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 10);

    // Links and underlines say so; runs cover every other document without a gap or an empty
    // run, empty paragraphs, tables and objects too.
    view.SetQtf("x [^http://example.org/^ go] [_ under]", 160, 1000);
    EXPECT_TRUE(text->attributes(3, &start, &end).contains("link:true;"));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 4);
    EXPECT_FALSE(text->attributes(0, &start, &end).contains("link"));
    EXPECT_TRUE(text->attributes(6, &start, &end).contains("text-underline-type:single;"));
    for (const char* qtf :
         {kDocument, "a&&b&", "{{1:1 a{{1:1 b:: c}}&after:: d}}&e", "@@raw:10&10"}) {
        view.SetQtf(qtf, 160, 1000);
        const int n = text->characterCount();
        int runs = 0;
        for (int at = 0; at < n; runs++) {
            text->attributes(at, &start, &end);
            ASSERT_EQ(start, at) << qtf;
            ASSERT_GT(end, start) << qtf << " at " << at;
            for (int pos = start; pos < end; pos++) {
                int s = -1, e = -1;
                text->attributes(pos, &s, &e);
                ASSERT_EQ(s, start) << qtf << " at " << pos;
                ASSERT_EQ(e, end) << qtf << " at " << pos;
            }
            at = end;
        }
        EXPECT_GT(runs, 0) << qtf;
    }
}

// Tab to a link: the caret goes to its start without selecting it, the accessibility focus stays
// on the text, the link is announced, and caret browsing goes on from there.
TEST_F(AccessibleTest, TabToALinkPutsTheCaretOnItAndKeepsTheFocusOnTheText) {
    Open(600, 400, kDocument);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view.SetFocus();
    const int link = All().indexOf("link one");
    Listen heard;
    QTest::keyClick(&view, Qt::Key_Tab);
    ASSERT_EQ(view.GetLinkFocus(), 0);
    EXPECT_EQ(text->cursorPosition(), link);
    EXPECT_EQ(text->selectionCount(), 0) << "nothing selected: Down reads on, not \"unselected\"";
    EXPECT_EQ(heard.Count(QAccessible::Focus), 0) << "the focus stays on the text";
    bool caret = false;
    for (const Heard& h : heard.events)
        caret |= h.type == QAccessible::TextCaretMoved && h.cursor == link;
    EXPECT_TRUE(caret);
    EXPECT_TRUE(iface->child(1)->state().focused) << "the link child still says it is focused";
    // Told as a notification instead: the link's text, that it is a link, where it leads.
    EXPECT_EQ(Announced(window), (std::vector<std::string>{"link one, link, topic://a/b/c"}));

    // The next Tab moves on; Down while caret browsing reads the next line from the link.
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(text->cursorPosition(), All().indexOf("two"));
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_EQ(Announced(window), (std::vector<std::string>{"link one, link, topic://a/b/c",
                                                           "two, link, http://example.org/"}));
    QTest::keyClick(&view, Qt::Key_F7);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_GE(text->cursorPosition(), All().indexOf("Cell A"));
    EXPECT_LE(text->cursorPosition(), All().indexOf("Cell A") + 6);
}

// With a reader listening, a new document is a new object: the old one destroyed, the new one
// created, named from the start and with the new children; no ObjectReorder (which the bridge
// sends in the wrong signature) and no name change (which it sends without the name).
TEST_F(AccessibleTest, ANewDocumentIsANewObjectToAListener) {
    Open(600, 400, kDocument);
    const QAccessible::Id old = QAccessible::uniqueId(iface);
    Listen heard;
    view.SetReaderName("New name");
    view.SetQtf("[:x: Head]&[^topic://x/y/z^ Only link]", 160, 1000);
    QAccessibleInterface* now = QAccessible::queryAccessibleInterface(&view);
    EXPECT_NE(QAccessible::uniqueId(now), old);
    EXPECT_EQ(heard.Count(QAccessible::ObjectReorder), 0);
    EXPECT_EQ(heard.Count(QAccessible::NameChanged), 0);
    ASSERT_EQ(heard.Count(QAccessible::ObjectDestroyed), 1);
    ASSERT_EQ(heard.Count(QAccessible::ObjectCreated), 1);
    int gone = -1, made = -1, inserted = -1;
    for (size_t i = 0; i < heard.events.size(); i++) {
        const Heard& h = heard.events[i];
        if (h.type == QAccessible::ObjectDestroyed) {
            gone = int(i);
            EXPECT_EQ(h.id, old);
        }
        if (h.type == QAccessible::ObjectCreated) {
            made = int(i);
            EXPECT_EQ(h.id, QAccessible::uniqueId(now));
            EXPECT_EQ(h.name, "New name");
        }
        if (h.type == QAccessible::TextInserted) inserted = int(i);
    }
    EXPECT_LT(gone, made);
    EXPECT_LT(made, inserted);
    ASSERT_GE(now->childCount(), 2);
    EXPECT_EQ(now->child(0)->role(), QAccessible::Heading);
    EXPECT_EQ(now->child(1)->text(QAccessible::Name), "Only link");
    EXPECT_EQ(now->child(1)->parent(), now);
    EXPECT_EQ(now->textInterface()->text(0, -1), "Head\nOnly link");
}

TEST(AccessibleObjects, PicturesAreNamedByTheirSize) {
    EnsureApplication();
    RichObject picture;
    picture.type = FindObjectType("image");
    picture.pixel_size = {320, 200};
    EXPECT_EQ(AccessibleObjectName(picture), "picture, 320 by 200");
    picture.pixel_size = {};
    EXPECT_EQ(AccessibleObjectName(picture), "picture");
    RichObject unknown;
    unknown.type_name = "raw";
    EXPECT_EQ(AccessibleObjectName(unknown), "raw");

    // The help topic's picture, 640 x 480 pixels: its child is named so, and so is the text
    // where it stands, with no object character left for a reader to speak.
    TopWindow window;
    RichTextView view;
    window.Add(view.SizePos());
    window.SetRect(0, 0, 900, 700);
    window.Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view.SetQtf(FindTopicPage("topic://vellumora/app/help$en-us").text, 160, 1000);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&view);
    QAccessibleInterface* graphic = nullptr;
    std::vector<QString> pictures;
    for (int i = 0; i < iface->childCount(); i++)
        if (iface->child(i)->role() == QAccessible::Graphic) {
            graphic = iface->child(i);
            pictures.push_back(graphic->text(QAccessible::Name));
        }
    const QString name = "picture, 640 by 480";
    EXPECT_EQ(pictures, std::vector<QString>{name});
    QAccessibleTextInterface* text = iface->textInterface();
    const QString all = text->text(0, -1);
    EXPECT_EQ(all.count(QChar(0xFFFC)), 0);
    EXPECT_EQ(all.count(QChar(127)), 0);

    // Its position in the document; the only object, so its name starts at the same offset.
    const RichText& doc = view.GetDocument();
    int pos = -1;
    for (int p = 0; p < doc.GetLength() && pos < 0; p++)
        if (GetPositionInfo(doc, p, doc.styles).character == -1) pos = p;
    ASSERT_GE(pos, 0);
    const int at = pos, n = int(name.size()), past = at + n;
    EXPECT_EQ(text->characterCount(), doc.GetLength() + n - 1);
    EXPECT_EQ(all.mid(at, n), name);
    // Its paragraph is the picture alone: the line is the name; every offset of it answers the
    // whole name as its character and as its word, and the neighbours are the end marks.
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(at + 3, QAccessible::LineBoundary, &start, &end), name + "\n");
    EXPECT_EQ(start, at);
    EXPECT_EQ(end, past + 1);
    for (int k = 0; k < n; k++)
        for (const auto type : {QAccessible::CharBoundary, QAccessible::WordBoundary}) {
            EXPECT_EQ(text->textAtOffset(at + k, type, &start, &end), name) << k;
            EXPECT_EQ(start, at) << k;
            EXPECT_EQ(end, past) << k;
        }
    EXPECT_EQ(text->textAfterOffset(at + 4, QAccessible::CharBoundary, &start, &end), "\n");
    EXPECT_EQ(start, past);
    EXPECT_EQ(text->textBeforeOffset(past, QAccessible::CharBoundary, &start, &end), name);
    EXPECT_EQ(start, at);
    EXPECT_EQ(text->textBeforeOffset(at + 9, QAccessible::CharBoundary, &start, &end), "\n");
    EXPECT_EQ(end, at);
    // One format over all of it.
    text->attributes(at + 7, &start, &end);
    EXPECT_LE(start, at);
    EXPECT_GE(end, past);
    // The letters share the picture's box, left to right, and a point leads back to its letter.
    ASSERT_NE(graphic, nullptr);
    text->scrollToSubstring(at, past);
    const QRect box = graphic->rect();
    int left = box.left();
    for (int k = 0; k < n; k++) {
        const QRect r = text->characterRect(at + k);
        EXPECT_TRUE(box.contains(r)) << k;
        EXPECT_EQ(r.left(), left) << k;
        left = r.right() + 1;
        EXPECT_EQ(text->offsetAtPoint(r.center()), at + k) << k;
    }
    EXPECT_EQ(left, box.right() + 1);
    // The caret after the picture is after its name, and a listener hears it there.
    Listen heard;
    view.SetSelection(pos + 1, pos + 1);
    EXPECT_EQ(text->cursorPosition(), past);
    ASSERT_GE(heard.Count(QAccessible::TextCaretMoved), 1);
    EXPECT_EQ(heard.events.back().cursor, past);
}

// A reader answers a character step with the character at the caret, which it cannot speak for
// an object: a step onto one (Left, Right, Home, End) announces its name. Lines and selections
// read the name from the text, so Down and Shift+Right announce nothing, and a key that does not
// move the caret (Home at the line's start) nothing either.
TEST_F(AccessibleTest, AStepOntoAnObjectAnnouncesItsName) {
    Open(600, 400, "Text&@@raw:100&20 tail");
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view.SetFocus();
    QTest::keyClick(&view, Qt::Key_F7);
    ASSERT_TRUE(view.IsCaretBrowsing());
    view.SetSelection(0, 0);
    Listen heard;
    auto raw = [&] {
        const std::vector<std::string> all = Announced(window);
        return int(std::count(all.begin(), all.end(), "raw"));
    };
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int cursor;    // the view's, a document position
        int announced; // how many times the name was announced so far
    } steps[] = {{Qt::Key_Down, Qt::NoModifier, 5, 0},     {Qt::Key_Right, Qt::NoModifier, 6, 0},
                 {Qt::Key_Left, Qt::NoModifier, 5, 1},     {Qt::Key_End, Qt::NoModifier, 11, 1},
                 {Qt::Key_Home, Qt::NoModifier, 5, 2},     {Qt::Key_Home, Qt::NoModifier, 5, 2},
                 {Qt::Key_Right, Qt::ShiftModifier, 6, 2}, {Qt::Key_Left, Qt::ShiftModifier, 5, 2}};
    for (const Step& step : steps) {
        QTest::keyClick(&view, step.key, step.modifiers);
        EXPECT_EQ(view.GetCursor(), step.cursor) << step.key;
        EXPECT_EQ(raw(), step.announced) << step.key;
    }
    // The caret moves were told in the text's offsets, the name three letters long.
    std::vector<int> told;
    for (const Heard& h : heard.events)
        if (h.type == QAccessible::TextCaretMoved) told.push_back(h.cursor);
    EXPECT_EQ(told, (std::vector<int>{5, 8, 5, 13, 5, 8, 5})) << "none for the second Home";
}

// With caret browsing, H and Shift+H go from heading to heading, scrolled into view with the
// heading's text selected; past the last (or before the first) nothing moves. Without caret
// browsing H is nobody's key here.
TEST_F(AccessibleTest, HKeysMoveBetweenHeadingsWhileCaretBrowsing) {
    std::string qtf = "[:a: Alpha]&";
    for (int i = 0; i < 40; i++) qtf += "Line " + std::to_string(i) + "&";
    qtf += "[:b: Beta]&";
    for (int i = 0; i < 40; i++) qtf += "More " + std::to_string(i) + "&";
    qtf += "[:c: Gamma]&end";
    Open(300, 200, qtf);
    view.SetFocus();
    const QString all = All();
    const int alpha = 0, beta = all.indexOf("Beta"), gamma = all.indexOf("Gamma");
    QTest::keyClick(&view, Qt::Key_H);
    EXPECT_EQ(view.GetCursor(), 0) << "H without caret browsing";
    EXPECT_EQ(view.ScrollPosition(), 0);
    QTest::keyClick(&view, Qt::Key_F7);
    ASSERT_TRUE(view.IsCaretBrowsing());
    struct Step {
        Qt::KeyboardModifiers modifiers;
        int at;
        const char* heading;
    } steps[] = {{Qt::NoModifier, beta, "Beta"},      {Qt::NoModifier, gamma, "Gamma"},
                 {Qt::NoModifier, gamma, "Gamma"},    {Qt::ShiftModifier, beta, "Beta"},
                 {Qt::ShiftModifier, alpha, "Alpha"}, {Qt::ShiftModifier, alpha, "Alpha"}};
    const Rect screen = view.GetScreenView();
    for (const Step& step : steps) {
        const int scroll = view.ScrollPosition();
        const int before = view.GetCursor();
        QTest::keyClick(&view, Qt::Key_H, step.modifiers);
        EXPECT_EQ(view.GetCursor(), step.at) << step.heading;
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        EXPECT_EQ(text->text(start, end), step.heading);
        const QRect r = text->characterRect(step.at);
        EXPECT_GE(r.top(), screen.top) << step.heading;
        EXPECT_LE(r.bottom(), screen.bottom) << step.heading;
        if (before == step.at) {
            EXPECT_EQ(view.ScrollPosition(), scroll) << "nothing moves";
        }
    }
    // The other caret keys still work from a heading.
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.GetCursor(), all.indexOf("Line 0"));
}

// The help window: OpenLink to a section puts the caret there; Back and Forward at the restored
// place; each topic change names the new topic and then focuses the view; topic links are
// described by their section and topic.
class SectionWindow : public HelpWindow {
public:
    TopicPage ReadPage(const std::string& link) override {
        TopicPage page;
        page.link = link;
        const size_t hash = link.find('#');
        const std::string topic = link.substr(0, hash);
        if (hash != std::string::npos) page.label = link.substr(hash + 1);
        auto it = topics.find(topic);
        if (it == topics.end()) return page;
        page.title = it->second.first;
        page.text = it->second.second;
        return page;
    }
    std::map<std::string, std::pair<std::string, std::string>> topics;
};

TEST(AccessibleHelp, CaretAtSectionsAndRestoredPlacesAndTopicsAnnounced) {
    EnsureApplication();
    SectionWindow window;
    std::string two;
    for (int i = 0; i < 60; i++) two += "Before " + std::to_string(i) + "&";
    two += "[:sec: The section]&";
    for (int i = 0; i < 60; i++) two += "After " + std::to_string(i) + "&";
    window.topics["topic://t/a/one"] = {
        "Topic one",
        "[:top: One]&[^topic://t/a/two#sec^ section] [^topic://t/a/two^ whole] "
        "[^http://example.org/^ web] [^topic://t/a/none^ gone] [^topic://t/a/two#nolabel^ odd]"};
    window.topics["topic://t/a/two"] = {"Topic two", two};
    window.SetRect(0, 0, 500, 400);
    window.Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    RichTextView& view = window.GetView();
    window.OpenLink("topic://t/a/one");
    view.SetFocus();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&view);
    // Listened to, each topic is a new object: asked for afresh.
    auto text = [&] { return QAccessible::queryAccessibleInterface(&view)->textInterface(); };

    std::vector<std::string> described;
    for (int i = 0; i < iface->childCount(); i++)
        if (iface->child(i)->role() == QAccessible::Link)
            described.push_back(iface->child(i)->text(QAccessible::Description).toStdString());
    EXPECT_EQ(described, (std::vector<std::string>{"The section, in Topic two", "Topic two",
                                                   "http://example.org/", "topic://t/a/none",
                                                   "nolabel, in Topic two"}));

    // Announced: the new object, named by the title, then (after the request, with the cursor
    // in place) the focus on it, and no caret move before it (a reader would take the caret
    // move for a silent change of focus); no name change, which would reach a reader without
    // the name.
    auto announced = [&](const Listen& heard, const char* title) {
        int made = -1, focus = -1;
        for (size_t i = 0; i < heard.events.size(); i++) {
            const Heard& h = heard.events[i];
            EXPECT_NE(h.type, QAccessible::NameChanged) << title;
            if (h.role != QAccessible::EditableText) continue;
            if (h.type == QAccessible::ObjectCreated) made = int(i);
            if (h.type == QAccessible::TextCaretMoved ||
                h.type == QAccessible::TextSelectionChanged) {
                EXPECT_GE(focus, 0) << title << ": a caret move before the focus";
            }
            if (h.type == QAccessible::Focus) {
                EXPECT_EQ(h.name, title);
                focus = int(i);
            }
        }
        EXPECT_GE(made, 0) << title;
        EXPECT_GT(focus, made) << title;
    };
    auto section = [&] { return text()->text(0, -1).indexOf("The section"); };
    {
        Listen heard;
        window.OpenLink("topic://t/a/two#sec");
        EXPECT_EQ(text()->cursorPosition(), section());
        QCoreApplication::processEvents();
        announced(heard, "Topic two");
    }
    EXPECT_GT(view.ScrollPosition(), 0);
    window.OpenLink("topic://t/a/one");
    EXPECT_EQ(text()->cursorPosition(), 0);
    {
        Listen heard;
        window.GoBack();
        EXPECT_EQ(text()->cursorPosition(), section()) << "the first line in view";
        QCoreApplication::processEvents();
        announced(heard, "Topic two");
    }
    // Scrolled by hand a little into a line, going away and back: the first whole line.
    view.SetScrollPosition(view.ScrollPosition() + 5);
    const int top = view.GetTopPosition();
    window.OpenLink("topic://t/a/one");
    window.GoBack();
    EXPECT_GT(text()->cursorPosition(), top);
    const QRect caret = text()->characterRect(text()->cursorPosition());
    EXPECT_GE(caret.top(), view.GetScreenView().top);
    window.GoForward();
    EXPECT_EQ(text()->cursorPosition(), 0);
}

} // namespace
