// RichTextAccessible: the rich text view as screen readers see it, through Qt's accessibility
// framework (on Linux, the AT-SPI bridge).
//
// The view is read-only multi-line text (role EditableText with the read-only state, as a text
// browser) whose offsets are the document's positions: the text runs in reading order,
// paragraphs and then the cells of a table row by row, every paragraph end (one position) is
// '\n' and every object or field (one position) is U+FFFC. So the reader's offsets, the view's
// cursor and its selection are one and the same numbers.
//
// Its children, in document order, are the links (role Link, named by their text, the target as
// description, a "jump" action that follows the link as a click does), the headings (role
// Heading: paragraphs whose style name says heading or title, and labelled paragraphs, the
// sections a topic links to) and the objects (role Graphic, named by their type), followed by
// the view's own child controls. They are made when first asked for and dropped when the view
// shows another document.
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
        std::string name; // the object's type as it names itself
    };
    std::u16string text;               // as long as the document (GetLength)
    std::vector<Paragraph> paragraphs; // by position
    std::vector<Object> objects;       // by position
    std::vector<RichLink> links;       // GatherLinks
};

AccessibleText MakeAccessibleText(const RichText& document);

// The heading level of a paragraph by its style's name (any case: "...title" but not
// "...subtitle" is 1, "subheading" 3, "...heading..." 2) and, failing that, 2 for a labelled
// paragraph; 0 for none of these.
int HeadingLevel(std::string_view style_name, bool labelled);

// Registers the factory that gives every RichTextView its accessible interface; the first call
// does it, later ones nothing.
void InstallRichTextAccessible();
// The view shows a new document (which was `old_length` positions long): the interface forgets
// what it knew, and when assistive technology listens it hears that the text, the name and
// the children changed (and the focus, when the view has it).
void NotifyAccessibleDocument(RichTextView& view, int old_length);
// The view's selection or cursor moved; heard only when assistive technology listens.
void NotifyAccessibleSelection(RichTextView& view);
// The view's keyboard focus moved to the link over `range` (an empty range: off the links): that
// link child has the focused state, and assistive technology hears the focus move to it.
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
    // The link with the keyboard focus (NotifyAccessibleLinkFocus); empty for none.
    RichRange GetFocusLink() const { return focus_link; }
    void SetFocusLink(RichRange range) { focus_link = range; }

private:
    class Part;
    // The line holding `offset`: [start, end), its end mark included on a paragraph's last line.
    void LineAt(int offset, int& start, int& end) const;
    void MakeChildren() const;
    void DropChildren() const;

    mutable bool text_made = false;
    mutable AccessibleText text_;
    mutable bool children_made = false;
    mutable std::vector<QAccessible::Id> children;
    RichRange focus_link;
};
