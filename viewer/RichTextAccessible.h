// RichTextAccessible: the rich text view as screen readers see it, through Qt's accessibility
// framework (on Linux, the AT-SPI bridge).
//
// The view is read-only multi-line text (role EditableText with the read-only state, as a text
// browser). The text runs in reading order, paragraphs and then the cells of a table row by row;
// every paragraph end (one position) is '\n', every object (one position) is its name, as
// AccessibleObjectName gives it ("picture, 640 by 480"), and every field U+FFFC. A reader meets
// no object character then, and needs no hypertext interface (Qt's bridge has none) to learn
// what an object is: lines, say-all, words and characters name it. Offsets are the document's
// positions moved on by the names' lengths (AccessibleText::Offset and Position); an object's
// name is one character and one word, and its offsets share the object's box in slices.
//
// Its children, in document order, are the links (role Link, named by their text, the target as
// description, a "jump" action that follows the link as a click does), the headings (role
// Heading: paragraphs whose style name says heading or title, and labelled paragraphs, the
// sections a topic links to) and the objects (role Graphic: a picture is named "picture, W by H"
// with its size in pixels, another object by its type), followed by the view's own child
// controls. A link's description comes from the view's LinkDescription (the window names a topic
// link by its topic and section), or is its target as written.
//
// Text attributes come in runs of one format: a paragraph's end mark belongs to its last run, so
// a run is never empty inside the text, and the end offset answers the last run. The names are
// the ones Qt's own text controls give (the AT-SPI bridge translates them): font-family,
// font-size, font-weight, font-style, text-underline-type and -style, text-line-through-type,
// text-position, color and background-color as "rgb(r,g,b)", text-align, and "link" on links. They
// are made when first asked for and dropped when the view shows another document.
//
// GUI thread only. Offsets out of range clamp; an empty document is the empty text.
#pragma once

#include "richtext/model/RichText.h"

#include <QAccessibleWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class RichTextView;

// The document's text as the view exposes it, and where its parts are.
struct AccessibleText {
    struct Paragraph {
        int begin = 0;   // first position
        int end = 0;     // the position of its end mark ('\n', or the document's end)
        int heading = 0; // heading level (1 title, 2 heading or section, 3 subheading); 0 none
    };
    struct Object {
        int pos = 0;
        std::string name; // "picture, W by H" (pixels), or the type as it names itself
        int offset = 0;   // where its name starts in `text`
        int units = 1;    // the name's length in `text` (U+FFFC, one, when it has none)
    };
    // Positions [begin, end) of one format: the runs follow one another and cover the text.
    struct Run {
        int begin = 0;
        int end = 0;
        RichRunFormat format;
        RichAlign align = RichAlign::Left;
    };
    // What a reader gets: the document's text with each object's name in its place. Everything
    // else here is in document positions.
    std::u16string text;
    int positions = 0;                 // the document's length (GetLength)
    std::vector<Paragraph> paragraphs; // by position
    std::vector<Object> objects;       // by position
    std::vector<RichLink> links;       // GatherLinks
    std::vector<Run> runs;             // by position

    // The offset in `text` of a position (clamped to the document).
    int Offset(int pos) const;
    // The position at an offset (clamped to the text); inside an object's name, the object's
    // position, or with `after` the one after it.
    int Position(int offset, bool after = false) const;
    // The object whose name holds `offset`; null for none.
    const Object* ObjectAt(int offset) const;
    // Positions [begin, end) as a reader reads them.
    std::u16string_view Slice(int begin, int end) const;
};

AccessibleText MakeAccessibleText(const RichText& document);

// The heading level of a paragraph by its style's name (any case: "...title" but not
// "...subtitle" is 1, "subheading" 3, "...heading..." 2) and, failing that, 2 for a labelled
// paragraph; 0 for none of these.
int HeadingLevel(std::string_view style_name, bool labelled);

// What assistive technology calls an object: "picture, W by H" for a picture (its size in
// pixels, as its type reports it; "picture" when it reports none), otherwise its type's name.
std::string AccessibleObjectName(const RichObject& object);

// The text attributes of a run, in the names and order Qt's text controls use ("name:value;"
// each); `points` is the font size as shown (0: none given).
std::string AccessibleAttributes(const AccessibleText::Run& run, int points);

// Registers the factory that gives every RichTextView its accessible interface; the first call
// does it, later ones nothing.
void InstallRichTextAccessible();
// Test hook: while set, the view's notifications are made as if assistive technology listened
// and go to the hook instead of the accessibility bridge (empty: to the bridge again).
void SetAccessibleEventHook(std::function<void(QAccessibleEvent*)> hook);
// The view shows a new document: the interface forgets what it knew. When assistive technology
// listens, the view's accessible object is replaced instead: listeners hear the old one destroyed
// and a new one created (AT-SPI's ChildrenChanged, well formed; ObjectReorder would reach it in the
// wrong signature), its text inserted, where the cursor is and, once the current request is over,
// the focus on it when the view has the keyboard focus, so that a reader announces the new topic
// from where its owner put the cursor.
void NotifyAccessibleDocument(RichTextView& view);
// The view's selection or cursor moved; heard only when assistive technology listens.
void NotifyAccessibleSelection(RichTextView& view);
// A key moved the cursor by a character or to a line's edge. A reader answers it with the
// character at the cursor, which for an object cannot be its name (the character command of
// speech takes one letter): the name on an object is announced.
void NotifyAccessibleCharacterStep(RichTextView& view);
// The view's keyboard focus moved to the link over `range` (an empty range: off the links): that
// link child has the focused state. The accessibility focus stays on the text, where the view's
// caret and selection (on the link) tell the reader where it is and what the link says.
void NotifyAccessibleLinkFocus(RichTextView& view, RichRange range);
// For tests: while set, the three above hand their events to `hook` instead of the accessibility
// bridge, as if assistive technology listened. An empty hook gives them back to the bridge.
void SetAccessibleEventHook(std::function<void(QAccessibleEvent*)> hook);

class RichTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit RichTextAccessible(RichTextView* view);
    ~RichTextAccessible() override;

    void* interface_cast(QAccessible::InterfaceType t) override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    // --- Text
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // --- Actions: the widget's own, then the items of the view's pop-up menu by their texts
    // (for the link with the link focus, if any)
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    // Forgets the text and drops the children; answers the text it had (empty when it had not
    // made it yet).
    QString DocumentChanged();
    RichTextView& View() const;
    const AccessibleText& Text() const;
    // The screen rectangle over the lines of positions [begin, end) (at least one position).
    QRect RangeRect(int begin, int end) const;
    // The screen rectangle of the character at a position.
    QRect PositionRect(int pos) const;
    // The link with the keyboard focus (NotifyAccessibleLinkFocus); empty for none.
    RichRange GetFocusLink() const { return focus_link; }
    void SetFocusLink(RichRange range) { focus_link = range; }

private:
    class Part;
    // The line holding `offset`: [start, end), its end mark included on a paragraph's last line.
    void LineAt(int offset, int& start, int& end) const;
    // The character (an object's whole name) or word holding `offset`, in [start, end).
    QString UnitAt(int offset, QAccessible::TextBoundaryType type, int& start, int& end) const;
    void MakeChildren() const;
    void DropChildren() const;

    mutable bool text_made = false;
    mutable AccessibleText text_;
    mutable bool children_made = false;
    mutable std::vector<QAccessible::Id> children;
    RichRange focus_link;

public:
    // A focus event for the new document is on its way (NotifyAccessibleDocument).
    bool focus_pending = false;
    // The selection last told to a listener (start == end: none), once told.
    bool selection_told = false;
    RichRange told_selection;
};
