// The view's accessible interface. The text and the paragraph list are made once per document
// (when first asked for); lines come from the view's carets, so they follow the layout at the
// current width and text size.
#include "viewer/RichTextAccessible.h"

#include "richtext/model/Utf8.h"
#include "toolkit/Bar.h"
#include "viewer/RichTextView.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <functional>

namespace {

// Takes one position for a run that is not text, so offsets in the accessible text can be used
// directly as the view's document positions.
constexpr char16_t kObjectCharacter = u'\uFFFC';
// A link or heading longer than this many positions takes its rectangle from its first and
// last lines only.
constexpr int kRectWalkLimit = 4096;

std::function<void(QAccessibleEvent*)>& EventHook() {
    static std::function<void(QAccessibleEvent*)> hook;
    return hook;
}

// Whether assistive technology listens (or a test stands in for it).
bool Listening() {
    return EventHook() || QAccessible::isActive();
}

void Send(QAccessibleEvent* event) {
    if (auto& hook = EventHook())
        hook(event);
    else
        QAccessible::updateAccessibility(event);
}

// Copies the characters, so the result stays valid after the viewed string is cleared;
// DocumentChanged depends on this.
QString ToQ(std::u16string_view s) {
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined
    // behaviour.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Adds positions [begin, end) of a format, joining the run before when it has the same format.
void AddRun(AccessibleText& out, int begin, int end, const RichRunFormat& format, RichAlign align) {
    if (end <= begin) return;
    if (!out.runs.empty() && out.runs.back().end == begin && out.runs.back().align == align &&
        out.runs.back().format == format) {
        out.runs.back().end = end;
        return;
    }
    out.runs.push_back({begin, end, format, align});
}

// A paragraph's or cell's end mark.
void AppendMark(AccessibleText& out) {
    out.text += u'\n';
    out.positions++;
}

void AppendParagraph(const RichParagraph& para, const RichStyles& styles, AccessibleText& out) {
    AccessibleText::Paragraph p;
    p.begin = out.positions;
    const RichAlign align = para.format.align;
    for (const RichRun& run : para.runs) {
        const int at = out.positions;
        if (run.IsText()) {
            out.text += run.text;
            out.positions += int(run.text.size());
        } else {
            std::u16string name;
            if (run.IsObject()) {
                const std::string said = AccessibleObjectName(run.object);
                name = Utf8ToWide(said);
                if (name.empty()) name = kObjectCharacter;
                out.objects.push_back({at, said, int(out.text.size()), int(name.size())});
            } else {
                name = kObjectCharacter;
            }
            out.text += name;
            out.positions++;
        }
        AddRun(out, at, out.positions, run.format, align);
    }
    p.end = out.positions;
    // The end mark goes with the last run (an empty paragraph's with the paragraph's format); at
    // the document's end there is no mark, and MakeAccessibleText trims the run back.
    if (!out.runs.empty() && out.runs.back().end == p.end && p.end > p.begin)
        out.runs.back().end++;
    else
        AddRun(out, p.end, p.end + 1, para.format.run_format, align);
    p.heading = HeadingLevel(styles.Get(para.format.style_id).name, !para.format.label.empty());
    out.paragraphs.push_back(p);
}

// Also folds inner whitespace, newlines included, into single spaces, so a name always reads as
// one line.
QString Trimmed(std::u16string_view s) {
    return ToQ(s).simplified();
}

} // namespace

// The order of the tests matters: "subheading" contains "heading", so it has to be tried first.
// "Chapter Title" gives 1, "Heading" 2 and "Subheading" 3. "Subtitle" matches no test and gives 2
// when labelled, otherwise 0, which means not a heading.
int HeadingLevel(std::string_view style_name, bool labelled) {
    const std::string name = Lower(style_name);
    if (name.ends_with("title") && !name.ends_with("subtitle")) return 1;
    if (name.find("subheading") != std::string::npos) return 3;
    if (name.find("heading") != std::string::npos) return 2;
    return labelled ? 2 : 0;
}

AccessibleText MakeAccessibleText(const RichText& document) {
    AccessibleText out;
    // One mark a position between paragraphs: the marks fill up to each one's start.
    ForEachParagraph(document, [&](const RichParaPlace& place) {
        while (out.positions < place.pos) AppendMark(out);
        AppendParagraph(place.Get(document.styles), document.styles, out);
    });
    const int n = out.positions;
    while (!out.runs.empty() && out.runs.back().begin >= n) out.runs.pop_back();
    if (!out.runs.empty()) out.runs.back().end = std::min(out.runs.back().end, n);
    out.links = GatherLinks(document);
    return out;
}

int AccessibleText::Offset(int pos) const {
    pos = std::clamp(pos, 0, positions);
    // Moved on by the names of the objects before it.
    auto o = std::lower_bound(objects.begin(), objects.end(), pos,
                              [](const Object& a, int p) { return a.pos < p; });
    if (o == objects.begin()) return pos;
    --o;
    return pos + (o->offset + o->units) - (o->pos + 1);
}

// The last object whose name starts at or before `offset`.
static std::vector<AccessibleText::Object>::const_iterator
ObjectFrom(const std::vector<AccessibleText::Object>& objects, int offset) {
    auto o =
        std::upper_bound(objects.begin(), objects.end(), offset,
                         [](int off, const AccessibleText::Object& a) { return off < a.offset; });
    return o == objects.begin() ? objects.end() : std::prev(o);
}

int AccessibleText::Position(int offset, bool after) const {
    offset = std::clamp(offset, 0, int(text.size()));
    auto o = ObjectFrom(objects, offset);
    if (o == objects.end()) return offset;
    if (offset < o->offset + o->units) return after && offset > o->offset ? o->pos + 1 : o->pos;
    return offset - (o->offset + o->units) + o->pos + 1;
}

const AccessibleText::Object* AccessibleText::ObjectAt(int offset) const {
    auto o = ObjectFrom(objects, offset);
    return o != objects.end() && offset < o->offset + o->units ? &*o : nullptr;
}

std::u16string_view AccessibleText::Slice(int begin, int end) const {
    const int b = Offset(begin), e = std::max(Offset(end), b);
    return std::u16string_view(text).substr(size_t(b), size_t(e - b));
}

std::string AccessibleObjectName(const RichObject& object) {
    if (!object.type) return object.DisplayTypeName();
    const Size px = object.pixel_size;
    if (px.cx <= 0 || px.cy <= 0) return "picture";
    return "picture, " + std::to_string(px.cx) + " by " + std::to_string(px.cy);
}

std::string AccessibleAttributes(const AccessibleText::Run& run, int points) {
    const RichRunFormat& f = run.format;
    std::string out;
    auto add = [&out](const char* name, const std::string& value) {
        out += name;
        out += ':';
        out += value;
        out += ';';
    };
    auto rgb = [](Color c) {
        return "rgb(" + std::to_string(c.GetR()) + "," + std::to_string(c.GetG()) + "," +
               std::to_string(c.GetB()) + ")";
    };
    // A family name is quoted, with the separators of this format escaped.
    std::string family;
    for (char c : GetFaceName(f.font.face)) {
        if (c == '\\' || c == ':' || c == ',' || c == '=' || c == ';' || c == '"') family += '\\';
        family += c;
    }
    if (!family.empty()) add("font-family", '"' + family + '"');
    if (points > 0) add("font-size", std::to_string(points) + "pt");
    add("font-weight", f.font.IsBold() ? "700" : "400");
    add("font-style", f.font.IsItalic() ? "italic" : "normal");
    if (f.font.IsUnderline()) {
        add("text-underline-style", "solid");
        add("text-underline-type", "single");
    }
    if (f.font.IsStrikeout()) add("text-line-through-type", "single");
    add("text-position", f.script == RichScript::Super ? "super"
                         : f.script == RichScript::Sub ? "sub"
                                                       : "baseline");
    if (!f.background.IsNull()) add("background-color", rgb(f.background));
    if (!f.text_color.IsNull()) add("color", rgb(f.text_color));
    add("text-align", run.align == RichAlign::Right     ? "right"
                      : run.align == RichAlign::Center  ? "center"
                      : run.align == RichAlign::Justify ? "justify"
                                                        : "left");
    if (!f.link_target.empty()) add("link", "true");
    return out;
}

// --- Children -------------------------------------------------------------------------------

// A link, heading or object of the view's document: a range of its positions.
class RichTextAccessible::Part : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The range is fixed for the life of the part. A new document does not update parts:
    // DocumentChanged drops them and MakeChildren builds new ones.
    Part(RichTextView* view, QAccessible::Role role, RichRange range, QString name,
         std::string target)
        : view_(view), role_(role), range_(range), name_(std::move(name)),
          target_(std::move(target)) {}

    bool isValid() const override { return !view_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* p = parent();
        return p ? p->window() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return name_;
        if (t == QAccessible::Description && role_ == QAccessible::Link && view_ &&
            view_->LinkDescription) {
            const std::string described = view_->LinkDescription(target_);
            if (!described.empty()) return QString::fromStdString(described);
        }
        if (t == QAccessible::Description || t == QAccessible::Value)
            return QString::fromStdString(target_);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        auto* owner = dynamic_cast<RichTextAccessible*>(parent());
        return owner ? owner->RangeRect(range_.begin, range_.end) : QRect();
    }
    QAccessible::Role role() const override { return role_; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!view_) {
            s.invalid = true;
            return s;
        }
        if (role_ == QAccessible::Link) {
            s.focusable = true;
            s.linked = true;
            auto* owner = dynamic_cast<RichTextAccessible*>(parent());
            s.focused = owner && !range_.IsEmpty() && owner->GetFocusLink().begin == range_.begin &&
                        owner->GetFocusLink().end == range_.end;
        }
        if (!view_->isVisible() ||
            !rect().intersects(QRect(view_->mapToGlobal(QPoint(0, 0)), view_->size())))
            s.offscreen = s.invisible = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface && role_ == QAccessible::Link)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // Both names do the same thing: doAction only checks that the name is one of these.
    QStringList actionNames() const override { return {QStringLiteral("jump"), pressAction()}; }
    QString localizedActionDescription(const QString&) const override {
        return QStringLiteral("Follows the link");
    }
    void doAction(const QString& name) override {
        if (!view_ || !actionNames().contains(name)) return;
        // The action may replace the document, and with it this child: it runs after the
        // request that asked for it.
        QPointer<RichTextView> view = view_;
        // Copied, since this part may already be deleted when the timer fires. With the view as
        // context object, the call is dropped if the view goes first.
        std::string target = target_;
        QTimer::singleShot(0, view_.data(), [view, target] {
            if (view && view->LinkAction) {
                // Runs a copy, so the callable stays alive even if the action assigns a new
                // LinkAction or destroys the view.
                auto action = view->LinkAction;
                action(target);
            }
        });
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    RichRange Range() const { return range_; }

private:
    QPointer<RichTextView> view_;
    QAccessible::Role role_;
    RichRange range_;
    QString name_;
    std::string target_;
};

// --- The view -------------------------------------------------------------------------------

RichTextAccessible::RichTextAccessible(RichTextView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

RichTextAccessible::~RichTextAccessible() {
    // Past the application's end the framework's cache is going, with the children in it.
    if (QCoreApplication::instance()) DropChildren();
}

// The downcast holds because the constructor accepts nothing but a RichTextView. The widget must
// still exist when this is called.
RichTextView& RichTextAccessible::View() const {
    return *static_cast<RichTextView*>(widget());
}

// Builds the text on first use and keeps it. The reference shows the old document's text only
// until DocumentChanged empties it, so don't hold it across a document change.
const AccessibleText& RichTextAccessible::Text() const {
    if (!text_made) {
        text_ = MakeAccessibleText(View().GetDocument());
        text_made = true;
    }
    return text_;
}

// Returns the old text if it had been made, otherwise an empty string; NotifyAccessibleDocument
// compares its length to tell. The children go too, because their ranges belong to the old
// document. Nothing is rebuilt here; the next request does that.
QString RichTextAccessible::DocumentChanged() {
    QString old = text_made ? ToQ(text_.text) : QString();
    focus_link = {};
    text_made = false;
    text_ = {};
    DropChildren();
    return old;
}

// The pop-up menu's enabled commands, as the view would show them now.
static std::deque<Bar::Item> RichTextMenuItems(RichTextView& view) {
    Bar bar(Bar::MENU);
    view.ContextMenu(bar);
    std::deque<Bar::Item> items;
    for (const Bar::Item& item : bar.GetItems())
        if (item.type == Bar::Item::ACTION && item.enabled && item.action) items.push_back(item);
    return items;
}

QStringList RichTextAccessible::actionNames() const {
    QStringList names = QAccessibleWidget::actionNames();
    for (const Bar::Item& item : RichTextMenuItems(View()))
        names << QString::fromStdString(item.text);
    return names;
}

void RichTextAccessible::doAction(const QString& name) {
    for (const Bar::Item& item : RichTextMenuItems(View()))
        if (QString::fromStdString(item.text) == name) {
            // As from the menu: after the request that asked for it.
            QTimer::singleShot(0, &View(), item.action);
            return;
        }
    QAccessibleWidget::doAction(name);
}

QStringList RichTextAccessible::keyBindingsForAction(const QString& name) const {
    for (const Bar::Item& item : RichTextMenuItems(View()))
        if (QString::fromStdString(item.text) == name)
            return item.key ? QStringList{QString::fromStdString(GetKeyDesc(item.key))}
                            : QStringList{};
    return QAccessibleWidget::keyBindingsForAction(name);
}

// The cast picks the text interface base, which is what the caller turns the void pointer back
// into.
void* RichTextAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessible::Role RichTextAccessible::role() const {
    return QAccessible::EditableText;
}

QAccessible::State RichTextAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // Tells clients that the text cannot be edited, although the role is EditableText.
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

QString RichTextAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        if (!View().GetReaderName().empty()) return QString::fromStdString(View().GetReaderName());
        const AccessibleText& at = Text();
        for (const AccessibleText::Paragraph& p : at.paragraphs)
            if (p.heading) return Trimmed(at.Slice(p.begin, p.end));
        return {};
    }
    return QAccessibleWidget::text(t);
}

void RichTextAccessible::MakeChildren() const {
    if (children_made) return;
    children_made = true;
    const AccessibleText& at = Text();
    struct Made {
        int begin;
        int order;
        Part* part;
    };
    std::vector<Made> made;
    RichTextView* view = &View();
    for (const AccessibleText::Paragraph& p : at.paragraphs)
        if (p.heading)
            made.push_back({p.begin, 0,
                            new Part(view, QAccessible::Heading, {p.begin, p.end},
                                     Trimmed(at.Slice(p.begin, p.end)), {})});
    for (const RichLink& link : at.links) {
        const int begin = std::clamp(link.range.begin, 0, at.positions);
        const int end = std::clamp(link.range.end, begin, at.positions);
        made.push_back({begin, 1,
                        new Part(view, QAccessible::Link, {begin, end},
                                 Trimmed(at.Slice(begin, end)), link.target)});
    }
    for (const AccessibleText::Object& o : at.objects)
        made.push_back({o.pos, 2,
                        new Part(view, QAccessible::Graphic, {o.pos, o.pos + 1},
                                 QString::fromStdString(o.name), {})});
    std::stable_sort(made.begin(), made.end(), [](const Made& a, const Made& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.order < b.order;
    });
    children.clear();
    for (const Made& m : made) children.push_back(QAccessible::registerAccessibleInterface(m.part));
}

// Clearing the flag makes the next request for a child build the list again.
void RichTextAccessible::DropChildren() const {
    for (QAccessible::Id id : children) QAccessible::deleteAccessibleInterface(id);
    children.clear();
    children_made = false;
}

// The parts come first and the widget's own children follow; child() and indexOfChild() use the
// same numbering. With 3 parts, index 4 is the widget's child 1.
int RichTextAccessible::childCount() const {
    MakeChildren();
    return int(children.size()) + QAccessibleWidget::childCount();
}

QAccessibleInterface* RichTextAccessible::child(int index) const {
    MakeChildren();
    if (index < 0) return nullptr;
    if (index < int(children.size()))
        return QAccessible::accessibleInterface(children[size_t(index)]);
    return QAccessibleWidget::child(index - int(children.size()));
}

int RichTextAccessible::indexOfChild(const QAccessibleInterface* child) const {
    MakeChildren();
    if (!child) return -1;
    for (size_t i = 0; i < children.size(); i++)
        if (QAccessible::accessibleInterface(children[i]) == child) return int(i);
    const int i = QAccessibleWidget::indexOfChild(child);
    // Shifts the widget's own index past the parts, but keeps -1 for not found.
    return i < 0 ? -1 : i + int(children.size());
}

QAccessibleInterface* RichTextAccessible::childAt(int x, int y) const {
    MakeChildren();
    // The innermost first: a link inside a heading answers for its text.
    QAccessibleInterface* found = nullptr;
    for (QAccessible::Id id : children) {
        QAccessibleInterface* c = QAccessible::accessibleInterface(id);
        if (!c || !c->rect().contains(x, y)) continue;
        // Children are sorted by begin, so a later link or graphic replaces an earlier hit, while
        // a heading counts only when nothing was hit before it. For an image inside a link, the
        // image answers.
        if (!found || c->role() == QAccessible::Link || c->role() == QAccessible::Graphic)
            found = c;
    }
    return found ? found : QAccessibleWidget::childAt(x, y);
}

// --- Text -----------------------------------------------------------------------------------

int RichTextAccessible::characterCount() const {
    // Counts UTF-16 units, including the newlines between paragraphs and the placeholders.
    return int(Text().text.size());
}

// Offsets outside the text are clamped, and a reversed range is empty. With 10 characters, (4, -1)
// gives [4,10) and (8, 3) gives [8,8).
QString RichTextAccessible::text(int startOffset, int endOffset) const {
    const std::u16string& all = Text().text;
    const int n = int(all.size());
    if (endOffset < 0) endOffset = n; // -1: to the end
    const int b = std::clamp(startOffset, 0, n), e = std::clamp(endOffset, b, n);
    return ToQ(std::u16string_view(all).substr(size_t(b), size_t(e - b)));
}

void RichTextAccessible::LineAt(int offset_in, int& start, int& end) const {
    const AccessibleText& at = Text();
    const int n = at.positions;
    const int offset = at.Position(offset_in);
    auto p = std::upper_bound(
        at.paragraphs.begin(), at.paragraphs.end(), offset,
        [](int pos, const AccessibleText::Paragraph& para) { return pos < para.begin; });
    int para_begin = 0, para_end = n;
    if (p != at.paragraphs.begin()) {
        --p;
        para_begin = p->begin;
        para_end = std::max(p->end, offset);
    }
    // Carets move down monotonically through a paragraph: the line is the run of positions
    // whose caret top equals the offset's.
    const RichTextView& view = View();
    auto top = [&view](int pos) { return view.GetPositionCaret(pos).top; };
    const int line_top = top(offset);
    int lo = para_begin, hi = offset;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (top(mid) < line_top)
            lo = mid + 1;
        else
            hi = mid;
    }
    start = at.Offset(lo);
    lo = offset;
    hi = para_end;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (top(mid) > line_top)
            hi = mid - 1;
        else
            lo = mid;
    }
    end = at.Offset(std::min(lo + 1, n));
}

QString RichTextAccessible::UnitAt(int offset, QAccessible::TextBoundaryType type, int& start,
                                   int& end) const {
    const AccessibleText& at = Text();
    if (const AccessibleText::Object* o = at.ObjectAt(offset)) {
        start = o->offset;
        end = o->offset + o->units;
        return text(start, end);
    }
    // Characters are grapheme clusters and words ICU's segments, as the caret steps; the end
    // marks (no cluster of a paragraph) as Qt finds them.
    const int pos = at.Position(offset);
    const RichRange unit = type == QAccessible::CharBoundary ? View().GetClusterRange(pos)
                                                             : View().GetSegmentRange(pos);
    QString got;
    if (unit.IsEmpty()) {
        got = QAccessibleTextInterface::textAtOffset(offset, type, &start, &end);
    } else {
        start = at.Offset(unit.begin);
        end = at.Offset(unit.end);
        got = text(start, end);
    }
    if (start >= end) return got;
    // An object's name is a word of its own: a word beside it ends at its edge.
    bool cut = false;
    for (auto o = std::upper_bound(
             at.objects.begin(), at.objects.end(), start,
             [](int off, const AccessibleText::Object&a) { return off < a.offset + a.units; });
         o != at.objects.end() && o->offset < end; ++o) {
        if (o->offset + o->units <= offset)
            start = o->offset + o->units;
        else
            end = std::min(end, o->offset);
        cut = true;
    }
    return cut ? text(start, end) : got;
}

namespace {

// The boundaries at which an object's name is one piece.
bool UnitBoundary(QAccessible::TextBoundaryType type) {
    return type == QAccessible::CharBoundary || type == QAccessible::WordBoundary;
}

} // namespace

QString RichTextAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
    if (UnitBoundary(boundaryType) && offset >= 0 && offset < characterCount())
        return UnitAt(offset, boundaryType, *startOffset, *endOffset);
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    int s = 0, e = 0;
    LineAt(offset, s, e);
    *startOffset = s;
    *endOffset = e;
    return text(s, e);
}

QString RichTextAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
    if (UnitBoundary(boundaryType) && offset > 0 && offset <= characterCount()) {
        int s = offset, e = offset;
        if (offset < characterCount()) UnitAt(offset, boundaryType, s, e);
        if (s <= 0) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return UnitAt(s - 1, boundaryType, *startOffset, *endOffset);
    }
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset,
                                                          endOffset);
    int s = 0, e = 0;
    LineAt(offset, s, e);
    if (s == 0) {
        *startOffset = *endOffset = -1;
        return {};
    }
    LineAt(s - 1, s, e);
    *startOffset = s;
    *endOffset = e;
    return text(s, e);
}

QString RichTextAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    if (UnitBoundary(boundaryType) && offset >= 0 && offset < characterCount()) {
        int s = 0, e = 0;
        UnitAt(offset, boundaryType, s, e);
        if (e >= characterCount()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return UnitAt(e, boundaryType, *startOffset, *endOffset);
    }
    if (boundaryType != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset,
                                                         endOffset);
    int s = 0, e = 0;
    LineAt(offset, s, e);
    if (e >= characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    LineAt(e, s, e);
    *startOffset = s;
    *endOffset = e;
    return text(s, e);
}

QRect RichTextAccessible::PositionRect(int pos) const {
    const RichTextView& view = View();
    const Rect r = view.GetPositionRect(std::clamp(pos, 0, Text().positions));
    const Rect screen = view.GetScreenView();
    return QRect(screen.left + r.left, screen.top + r.top, std::max(r.Width(), 1), r.Height());
}

QRect RichTextAccessible::characterRect(int offset) const {
    const AccessibleText& at = Text();
    const QRect r = PositionRect(at.Position(offset));
    const AccessibleText::Object* o = at.ObjectAt(offset);
    if (!o || o->units <= 1) return r;
    // The letters of an object's name share its box, left to right.
    const int k = offset - o->offset;
    const int left = r.left() + int(int64_t(r.width()) * k / o->units);
    const int right = r.left() + int(int64_t(r.width()) * (k + 1) / o->units);
    return QRect(left, r.top(), std::max(right - left, 1), r.height());
}

QRect RichTextAccessible::RangeRect(int begin, int end) const {
    end = std::max(end, begin + 1);
    QRect r = PositionRect(begin);
    if (end - begin > kRectWalkLimit) return r.united(PositionRect(end - 1));
    for (int pos = begin + 1; pos < end; pos++) r = r.united(PositionRect(pos));
    return r;
}

int RichTextAccessible::offsetAtPoint(const QPoint& point) const {
    const RichTextView& view = View();
    const Rect screen = view.GetScreenView();
    const Point p{point.x() - screen.left, point.y() - screen.top};
    if (!Rect::FromSize(0, 0, screen.Width(), screen.Height()).Contains(p)) return -1;
    const int pos = view.GetPointPosition(p);
    if (pos < 0) return pos;
    // Over an object (at the position found or just before it), the letter of its name there.
    const AccessibleText& at = Text();
    for (const int candidate : {pos, pos - 1}) {
        auto o = std::lower_bound(at.objects.begin(), at.objects.end(), candidate,
                                  [](const AccessibleText::Object& a, int c) { return a.pos < c; });
        if (o == at.objects.end() || o->pos != candidate || o->units <= 1) continue;
        const QRect r = PositionRect(candidate);
        if (!r.contains(point)) continue;
        const int k = int(int64_t(point.x() - r.left()) * o->units / std::max(r.width(), 1));
        return o->offset + std::clamp(k, 0, o->units - 1);
    }
    return at.Offset(pos);
}

void RichTextAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    const RichTextView& view = View();
    if (selectionIndex != 0 || view.GetSelectionStart() >= view.GetSelectionEnd()) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = Text().Offset(view.GetSelectionStart());
    *endOffset = Text().Offset(view.GetSelectionEnd());
}

int RichTextAccessible::selectionCount() const {
    const RichTextView& view = View();
    return view.GetSelectionStart() < view.GetSelectionEnd() ? 1 : 0;
}

// Offsets inside an object's name select the whole object.
static void SelectOffsets(RichTextAccessible& iface, int start, int end) {
    const AccessibleText& at = iface.Text();
    iface.View().SetSelection(at.Position(start, start > end), at.Position(end, end > start));
}

void RichTextAccessible::addSelection(int startOffset, int endOffset) {
    // One selection: a new one replaces it.
    SelectOffsets(*this, startOffset, endOffset);
}

void RichTextAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0) return;
    RichTextView& view = View();
    // Collapses the selection onto the cursor, so the cursor stays where it is.
    view.SetSelection(view.GetCursor(), view.GetCursor());
}

void RichTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    SelectOffsets(*this, startOffset, endOffset);
}

int RichTextAccessible::cursorPosition() const {
    return Text().Offset(View().GetCursor());
}

void RichTextAccessible::setCursorPosition(int position) {
    const int pos = Text().Position(position);
    View().SetSelection(pos, pos);
}

void RichTextAccessible::scrollToSubstring(int startIndex, int endIndex) {
    const AccessibleText& at = Text();
    View().ScrollToRange({at.Position(startIndex), at.Position(endIndex, true)});
}

QString RichTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    const AccessibleText& at = Text();
    const int n = int(at.text.size());
    if (n == 0) {
        *startOffset = *endOffset = 0;
        return {};
    }
    // -2 is the caret; the end offset (and beyond) answers the last run.
    if (offset == -2) offset = cursorPosition();
    offset = at.Position(std::clamp(offset, 0, n - 1));
    auto r =
        std::upper_bound(at.runs.begin(), at.runs.end(), offset,
                         [](int pos, const AccessibleText::Run& run) { return pos < run.begin; });
    if (r == at.runs.begin() || offset >= std::prev(r)->end) {
        // Between runs (a table without cells leaves its separator bare): a run without
        // attributes over the gap.
        *startOffset = r == at.runs.begin() ? 0 : at.Offset(std::prev(r)->end);
        *endOffset = r == at.runs.end() ? n : at.Offset(r->begin);
        return {};
    }
    --r;
    *startOffset = at.Offset(r->begin);
    *endOffset = at.Offset(r->end);
    // The size as shown: document units through the view's zoom to pixels, then points at the
    // view's font DPI.
    const RichTextView& view = View();
    const int64_t d = int64_t(view.EffectiveZoomDenominator()) * view.TextDpi();
    const int64_t units = r->format.font.height;
    const int points = d > 0 && units > 0
                           ? int((units * view.EffectiveZoomNumerator() * 72 * 2 + d) / (2 * d))
                           : 0;
    return QString::fromStdString(AccessibleAttributes(*r, points));
}

// --- Registration and events ---------------------------------------------------------------

namespace {

// While the QWidget base is still under construction, the object is not yet a RichTextView and the
// cast fails. The framework then answers with a plain interface, which NotifyAccessibleDocument
// replaces later.
QAccessibleInterface* RichTextFactory(const QString&, QObject* object) {
    if (auto* view = dynamic_cast<RichTextView*>(object)) return new RichTextAccessible(view);
    return nullptr;
}

} // namespace

void SetAccessibleEventHook(std::function<void(QAccessibleEvent*)> hook) {
    EventHook() = std::move(hook);
}

void InstallRichTextAccessible() {
    // The static initialiser runs once, so repeated calls don't install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(RichTextFactory);
        return true;
    }();
    (void)installed;
}

void NotifyAccessibleDocument(RichTextView& view) {
    QAccessibleInterface* any = QAccessible::queryAccessibleInterface(&view);
    auto* iface = dynamic_cast<RichTextAccessible*>(any);
    if (any && !iface) {
        // Asked for while the view was still being made (as a plain control): that answer
        // goes, and ours takes its place.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(any));
        iface = dynamic_cast<RichTextAccessible*>(QAccessible::queryAccessibleInterface(&view));
    }
    if (!iface) return;
    if (!Listening()) {
        iface->DocumentChanged();
        return;
    }
    // To a reader each document is an object of its own, as a browser's page is: the old one
    // goes (and its children with it), and the new one, named by its topic, gets the focus. A
    // reader announces a focus that moves to another object; a name change of the focused one
    // would not help, since the bridge sends it without the name (and the reader fails on it).
    {
        QAccessibleEvent gone(iface, QAccessible::ObjectDestroyed);
        Send(&gone);
    }
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    iface = dynamic_cast<RichTextAccessible*>(QAccessible::queryAccessibleInterface(&view));
    if (!iface) return;
    {
        QAccessibleEvent made(iface, QAccessible::ObjectCreated);
        Send(&made);
    }
    QAccessibleTextInsertEvent text(&view, 0, iface->text(0, iface->characterCount()));
    Send(&text);
    // The focus event comes once the owner has placed the cursor (at a section, at the place
    // history restored), when the current request is over. Until then the cursor's moves are
    // not told: a reader takes a caret move in the focused text for a silent focus change, and
    // reads the new object from its caret when the focus arrives.
    iface->focus_pending = true;
    QPointer<RichTextView> target = &view;
    QTimer::singleShot(0, &view, [target] {
        if (!target) return;
        auto* now =
            dynamic_cast<RichTextAccessible*>(QAccessible::queryAccessibleInterface(target.data()));
        if (!now || !now->focus_pending) return;
        now->focus_pending = false;
        if (!Listening()) return;
        if (target->hasFocus()) {
            QAccessibleEvent focus(target.data(), QAccessible::Focus);
            Send(&focus);
        } else {
            NotifyAccessibleSelection(*target);
        }
    });
}

void NotifyAccessibleSelection(RichTextView& view) {
    if (!Listening()) return;
    auto* iface = dynamic_cast<RichTextAccessible*>(QAccessible::queryAccessibleInterface(&view));
    if (iface && iface->focus_pending) return; // told with the focus (NotifyAccessibleDocument)
    // The selection only when it changed: a reader that takes the caret from a selection
    // event would find the caret already moved when its move arrives, and read nothing.
    const RichRange now{view.GetSelectionStart(), view.GetSelectionEnd()};
    const bool none = now.begin == now.end;
    const RichRange told = iface ? iface->told_selection : RichRange{};
    // In the reader's offsets, where objects are their names.
    auto offset = [iface](int pos) { return iface ? iface->Text().Offset(pos) : pos; };
    if (!iface || !iface->selection_told ||
        !(none ? told.begin == told.end : told.begin == now.begin && told.end == now.end)) {
        QAccessibleTextSelectionEvent selection(&view, offset(now.begin), offset(now.end));
        selection.setCursorPosition(offset(view.GetCursor()));
        Send(&selection);
        if (iface) {
            iface->selection_told = true;
            iface->told_selection = none ? RichRange{} : now;
        }
    }
    QAccessibleTextCursorEvent cursor(&view, offset(view.GetCursor()));
    Send(&cursor);
}

void NotifyAccessibleCharacterStep(RichTextView& view) {
    if (!Listening()) return;
    auto* iface = dynamic_cast<RichTextAccessible*>(QAccessible::queryAccessibleInterface(&view));
    if (!iface) return;
    const std::vector<AccessibleText::Object>& objects = iface->Text().objects;
    const int cursor = view.GetCursor();
    auto o = std::lower_bound(objects.begin(), objects.end(), cursor,
                              [](const AccessibleText::Object& a, int c) { return a.pos < c; });
    if (o != objects.end() && o->pos == cursor && !o->name.empty()) Announce(view, o->name);
}

void NotifyAccessibleLinkFocus(RichTextView& view, RichRange range) {
    auto* iface = dynamic_cast<RichTextAccessible*>(QAccessible::queryAccessibleInterface(&view));
    if (!iface) return;
    // No focus event for the link child: a reader that followed the focus there would leave
    // the text, and its caret, behind. The view puts the caret at the link's start and announces
    // it.
    iface->SetFocusLink(range);
}
