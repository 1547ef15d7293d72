// The view's accessible interface. The text and the paragraph list are made once per document
// (when first asked for); lines come from the view's carets, so they follow the layout at the
// current width and text size.
#include "viewer/RichTextAccessible.h"

#include "toolkit/Bar.h"
#include "viewer/RichTextView.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cctype>

namespace {

constexpr char16_t kObjectCharacter = u'\uFFFC';
// A link or heading longer than this many positions takes its rectangle from its first and
// last lines only.
constexpr int kRectWalkLimit = 4096;

QString ToQ(std::u16string_view s) {
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void AppendText(const RichTxt& txt, const RichStyles& styles, AccessibleText& out);

void AppendParagraph(const RichParagraph& para, const RichStyles& styles, AccessibleText& out) {
    AccessibleText::Paragraph p;
    p.begin = int(out.text.size());
    for (const RichRun& run : para.runs) {
        if (run.IsText()) {
            out.text += run.text;
            continue;
        }
        if (run.IsObject())
            out.objects.push_back({int(out.text.size()), run.object.DisplayTypeName()});
        out.text += kObjectCharacter;
    }
    p.end = int(out.text.size());
    p.heading = HeadingLevel(styles.Get(para.format.style_id).name, !para.format.label.empty());
    out.paragraphs.push_back(p);
}

void AppendTable(const RichTable& table, const RichStyles& styles, AccessibleText& out) {
    bool first = true;
    for (int r = 0; r < table.GetRowCount(); r++)
        for (int c = 0; c < table.GetColumnCount(); c++) {
            if (!table.IsLive(r, c)) continue;
            if (!first) out.text += u'\n';
            first = false;
            AppendText(table.GetCell(r, c).text, styles, out);
        }
}

void AppendText(const RichTxt& txt, const RichStyles& styles, AccessibleText& out) {
    for (int i = 0; i < txt.GetPartCount(); i++) {
        if (i) out.text += u'\n';
        if (txt.IsTable(i))
            AppendTable(txt.GetTable(i), styles, out);
        else
            AppendParagraph(txt.GetPara(i, styles), styles, out);
    }
}

QString Trimmed(std::u16string_view s) {
    return ToQ(s).simplified();
}

} // namespace

int HeadingLevel(std::string_view style_name, bool labelled) {
    const std::string name = Lower(style_name);
    if (name.ends_with("title") && !name.ends_with("subtitle")) return 1;
    if (name.find("subheading") != std::string::npos) return 3;
    if (name.find("heading") != std::string::npos) return 2;
    return labelled ? 2 : 0;
}

AccessibleText MakeAccessibleText(const RichText& document) {
    AccessibleText out;
    AppendText(document, document.styles, out);
    out.links = GatherLinks(document);
    return out;
}

// --- Children -------------------------------------------------------------------------------

// A link, heading or object of the view's document: a range of its positions.
class RichTextAccessible::Part : public QAccessibleInterface, public QAccessibleActionInterface {
public:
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

    QStringList actionNames() const override { return {QStringLiteral("jump"), pressAction()}; }
    QString localizedActionDescription(const QString&) const override {
        return QStringLiteral("Follows the link");
    }
    void doAction(const QString& name) override {
        if (!view_ || !actionNames().contains(name)) return;
        // The action may replace the document, and with it this child: it runs after the
        // request that asked for it.
        QPointer<RichTextView> view = view_;
        std::string target = target_;
        QTimer::singleShot(0, view_.data(), [view, target] {
            if (view && view->LinkAction) {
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

RichTextView& RichTextAccessible::View() const {
    return *static_cast<RichTextView*>(widget());
}

const AccessibleText& RichTextAccessible::Text() const {
    if (!text_made) {
        text_ = MakeAccessibleText(View().GetDocument());
        text_made = true;
    }
    return text_;
}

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

void* RichTextAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessible::Role RichTextAccessible::role() const {
    return QAccessible::EditableText;
}

QAccessible::State RichTextAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

QString RichTextAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        const AccessibleText& at = Text();
        for (const AccessibleText::Paragraph& p : at.paragraphs)
            if (p.heading)
                return Trimmed(
                    std::u16string_view(at.text).substr(size_t(p.begin), size_t(p.end - p.begin)));
        return {};
    }
    return QAccessibleWidget::text(t);
}

void RichTextAccessible::MakeChildren() const {
    if (children_made) return;
    children_made = true;
    const AccessibleText& at = Text();
    const std::u16string_view all = at.text;
    struct Made {
        int begin;
        int order;
        Part* part;
    };
    std::vector<Made> made;
    RichTextView* view = &View();
    for (const AccessibleText::Paragraph& p : at.paragraphs)
        if (p.heading)
            made.push_back(
                {p.begin, 0,
                 new Part(view, QAccessible::Heading, {p.begin, p.end},
                          Trimmed(all.substr(size_t(p.begin), size_t(p.end - p.begin))), {})});
    for (const RichLink& link : at.links) {
        const int begin = std::clamp(link.range.begin, 0, int(all.size()));
        const int end = std::clamp(link.range.end, begin, int(all.size()));
        made.push_back(
            {begin, 1,
             new Part(view, QAccessible::Link, {begin, end},
                      Trimmed(all.substr(size_t(begin), size_t(end - begin))), link.target)});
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

void RichTextAccessible::DropChildren() const {
    for (QAccessible::Id id : children) QAccessible::deleteAccessibleInterface(id);
    children.clear();
    children_made = false;
}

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
    return i < 0 ? -1 : i + int(children.size());
}

QAccessibleInterface* RichTextAccessible::childAt(int x, int y) const {
    MakeChildren();
    // The innermost first: a link inside a heading answers for its text.
    QAccessibleInterface* found = nullptr;
    for (QAccessible::Id id : children) {
        QAccessibleInterface* c = QAccessible::accessibleInterface(id);
        if (!c || !c->rect().contains(x, y)) continue;
        if (!found || c->role() == QAccessible::Link || c->role() == QAccessible::Graphic)
            found = c;
    }
    return found ? found : QAccessibleWidget::childAt(x, y);
}

// --- Text -----------------------------------------------------------------------------------

int RichTextAccessible::characterCount() const {
    return int(Text().text.size());
}

QString RichTextAccessible::text(int startOffset, int endOffset) const {
    const std::u16string& all = Text().text;
    const int n = int(all.size());
    if (endOffset < 0) endOffset = n; // -1: to the end
    const int b = std::clamp(startOffset, 0, n), e = std::clamp(endOffset, b, n);
    return ToQ(std::u16string_view(all).substr(size_t(b), size_t(e - b)));
}

void RichTextAccessible::LineAt(int offset, int& start, int& end) const {
    const AccessibleText& at = Text();
    const int n = int(at.text.size());
    offset = std::clamp(offset, 0, n);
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
    start = lo;
    lo = offset;
    hi = para_end;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (top(mid) > line_top)
            hi = mid - 1;
        else
            lo = mid;
    }
    end = std::min(lo + 1, n);
}

QString RichTextAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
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

QRect RichTextAccessible::characterRect(int offset) const {
    const RichTextView& view = View();
    const Rect r = view.GetPositionRect(std::clamp(offset, 0, characterCount()));
    const Rect screen = view.GetScreenView();
    return QRect(screen.left + r.left, screen.top + r.top, std::max(r.Width(), 1), r.Height());
}

QRect RichTextAccessible::RangeRect(int begin, int end) const {
    end = std::max(end, begin + 1);
    QRect r = characterRect(begin);
    if (end - begin > kRectWalkLimit) return r.united(characterRect(end - 1));
    for (int pos = begin + 1; pos < end; pos++) r = r.united(characterRect(pos));
    return r;
}

int RichTextAccessible::offsetAtPoint(const QPoint& point) const {
    const RichTextView& view = View();
    const Rect screen = view.GetScreenView();
    const Point p{point.x() - screen.left, point.y() - screen.top};
    if (!Rect::FromSize(0, 0, screen.Width(), screen.Height()).Contains(p)) return -1;
    return view.GetPointPosition(p);
}

void RichTextAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    const RichTextView& view = View();
    if (selectionIndex != 0 || view.GetSelectionStart() >= view.GetSelectionEnd()) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = view.GetSelectionStart();
    *endOffset = view.GetSelectionEnd();
}

int RichTextAccessible::selectionCount() const {
    const RichTextView& view = View();
    return view.GetSelectionStart() < view.GetSelectionEnd() ? 1 : 0;
}

void RichTextAccessible::addSelection(int startOffset, int endOffset) {
    // One selection: a new one replaces it.
    View().SetSelection(startOffset, endOffset);
}

void RichTextAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0) return;
    RichTextView& view = View();
    view.SetSelection(view.GetCursor(), view.GetCursor());
}

void RichTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    View().SetSelection(startOffset, endOffset);
}

int RichTextAccessible::cursorPosition() const {
    return View().GetCursor();
}

void RichTextAccessible::setCursorPosition(int position) {
    View().SetSelection(position, position);
}

void RichTextAccessible::scrollToSubstring(int startIndex, int endIndex) {
    View().ScrollToRange({startIndex, endIndex});
}

QString RichTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = std::clamp(offset, 0, characterCount());
    return {};
}

// --- Registration and events ---------------------------------------------------------------

namespace {

QAccessibleInterface* RichTextFactory(const QString&, QObject* object) {
    if (auto* view = dynamic_cast<RichTextView*>(object)) return new RichTextAccessible(view);
    return nullptr;
}

} // namespace

void InstallRichTextAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(RichTextFactory);
        return true;
    }();
    (void)installed;
}

namespace {

std::function<void(QAccessibleEvent*)>& EventHook() {
    static std::function<void(QAccessibleEvent*)> hook;
    return hook;
}

// Whether anybody hears the events: assistive technology, or a test's hook.
bool Listening() {
    return EventHook() || QAccessible::isActive();
}

void Send(QAccessibleEvent& event) {
    if (EventHook())
        EventHook()(&event);
    else
        QAccessible::updateAccessibility(&event);
}

} // namespace

void SetAccessibleEventHook(std::function<void(QAccessibleEvent*)> hook) {
    EventHook() = std::move(hook);
}

void NotifyAccessibleDocument(RichTextView& view, int old_length) {
    QAccessibleInterface* any = QAccessible::queryAccessibleInterface(&view);
    auto* iface = dynamic_cast<RichTextAccessible*>(any);
    if (any && !iface) {
        // Asked for while the view was still being made (as a plain control): that answer
        // goes, and ours takes its place.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(any));
        iface = dynamic_cast<RichTextAccessible*>(QAccessible::queryAccessibleInterface(&view));
    }
    if (!iface) return;
    QString old = iface->DocumentChanged();
    if (!Listening()) return;
    if (old.size() != old_length) old = QString(old_length, QLatin1Char(' '));
    QAccessibleTextUpdateEvent text(&view, 0, old, iface->text(0, iface->characterCount()));
    Send(text);
    QAccessibleEvent name(&view, QAccessible::NameChanged);
    Send(name);
    QAccessibleEvent reorder(&view, QAccessible::ObjectReorder);
    Send(reorder);
    QAccessibleTextCursorEvent cursor(&view, view.GetCursor());
    Send(cursor);
    if (view.hasFocus()) {
        QAccessibleEvent focus(&view, QAccessible::Focus);
        Send(focus);
    }
}

void NotifyAccessibleSelection(RichTextView& view) {
    if (!Listening()) return;
    QAccessibleTextSelectionEvent selection(&view, view.GetSelectionStart(),
                                            view.GetSelectionEnd());
    selection.setCursorPosition(view.GetCursor());
    Send(selection);
    QAccessibleTextCursorEvent cursor(&view, view.GetCursor());
    Send(cursor);
}

void NotifyAccessibleLinkFocus(RichTextView& view, RichRange range) {
    auto* iface = dynamic_cast<RichTextAccessible*>(QAccessible::queryAccessibleInterface(&view));
    if (!iface) return;
    iface->SetFocusLink(range);
    if (!Listening() || range.IsEmpty()) return;
    for (int i = 0; i < iface->childCount(); i++) {
        QAccessibleInterface* child = iface->child(i);
        if (child && child->role() == QAccessible::Link && child->state().focused) {
            QAccessibleEvent focus(child, QAccessible::Focus);
            Send(focus);
            return;
        }
    }
}
