#include "toolkit/Ctrl.h"

#include "draw/PainterDraw.h"
#include "toolkit/Cursors.h"
#include "toolkit/QtBridge.h"
#include "toolkit/Timer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

using namespace toolkit_internal;

Ctrl* Ctrl::capture_ = nullptr;

CtrlFrame::~CtrlFrame() = default;

namespace {

// Posted to a control whose frames must be laid out again (FrameDestroyed).
const QEvent::Type kFrameLayoutEvent = QEvent::Type(QEvent::registerEventType());

class NullFrameImpl : public CtrlFrame {
public:
    void FrameLayout(Rect&) override {}
    void FrameAddSize(Size&) override {}
};

// FrameLayout and FrameAddSize must agree: one pixel off each edge means two more in each
// direction, so a 100x50 view needs 102x52.
class ViewFrameImpl : public CtrlFrame {
public:
    void FrameLayout(Rect& r) override {
        r.left += 1;
        r.top += 1;
        r.right -= 1;
        r.bottom -= 1;
    }
    void FrameAddSize(Size& size) override {
        size.cx += 2;
        size.cy += 2;
    }
    void FramePaint(Draw& w, const Rect& r) override {
        Color ink = FromQColor(QApplication::palette().color(QPalette::Mid));
        w.DrawRect(r.left, r.top, r.Width(), 1, ink);
        // right and bottom are exclusive, so the last row and column inside `r` lie at minus 1.
        w.DrawRect(r.left, r.bottom - 1, r.Width(), 1, ink);
        w.DrawRect(r.left, r.top, 1, r.Height(), ink);
        w.DrawRect(r.right - 1, r.top, 1, r.Height(), ink);
    }

private:
    static Color FromQColor(const QColor& c) { return Color(c.red(), c.green(), c.blue()); }
};

// Qt leaves the button just released out of `buttons`, so LeftUp gets no K_MOUSELEFT for its own
// button while LeftDown does.
dword MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    dword flags = KeyFlagsOf(modifiers);
    if (buttons & Qt::LeftButton) flags |= K_MOUSELEFT;
    if (buttons & Qt::RightButton) flags |= K_MOUSERIGHT;
    if (buttons & Qt::MiddleButton) flags |= K_MOUSEMIDDLE;
    return flags;
}

} // namespace

CtrlFrame& NullFrame() {
    // The frame holds no state, so one instance serves every control.
    static NullFrameImpl frame;
    return frame;
}

CtrlFrame& ViewFrame() {
    static ViewFrameImpl frame;
    return frame;
}

dword GetKeyFlags() {
    return MouseFlags(QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
}

// ---------------------------------------------------------------------------------------------

Ctrl::Ctrl() {
    // The frame list is never left empty: RemoveFrame and FrameDestroyed put a NullFrame back when
    // they take the last one, so GetFrame(0) stays valid.
    frames_.push_back({&NullFrame(), {}});
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

Ctrl::~Ctrl() {
    if (capture_ == this) capture_ = nullptr;
    KillTimeCallbacks(this);
    // Children and frames are not ours: detach them before QWidget would delete them.
    for (FrameSlot& slot : frames_) slot.frame->FrameRemove();
    frames_.clear();
    // A copy, because setParent(nullptr) changes the list children() returns. Frame controls are
    // no longer in it, having unparented themselves in FrameRemove. Children that are not Ctrls
    // stay and are deleted by QWidget.
    const QObjectList kids = children();
    for (QObject* o : kids)
        if (Ctrl* c = dynamic_cast<Ctrl*>(o)) {
            c->hide();
            c->setParent(nullptr);
        }
}

void Ctrl::Add(Ctrl& child) {
    if (child.parentWidget() != this) child.setParent(this);
    child.PlaceInParent();
    // setParent hides a widget, so visibility is restored from shown_.
    child.setVisible(child.shown_);
}

void Ctrl::RemoveChild(Ctrl& child) {
    if (child.parentWidget() != this) return;
    // QWidget's own hide leaves shown_ as it was, so a later Add shows the child again.
    child.hide();
    child.setParent(nullptr);
}

Ctrl* Ctrl::GetParent() const {
    // Steps over plain Qt widgets in between, so a Ctrl placed inside one still finds its owner.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (Ctrl* c = dynamic_cast<Ctrl*>(w)) return c;
    return nullptr;
}

Ctrl* Ctrl::GetTopCtrl() {
    Ctrl* top = this;
    while (Ctrl* p = top->GetParent()) top = p;
    return top;
}

// --- Frames ------------------------------------------------------------------------------------

Ctrl& Ctrl::SetFrame(int i, CtrlFrame& frame) {
    // Slots missing before `i` are filled with NullFrame: SetFrame(2, f) on a new control gives
    // two null frames with `f` inside them.
    if (i < 0) i = 0;
    while (int(frames_.size()) <= i) frames_.push_back({&NullFrame(), {}});
    CtrlFrame* old = frames_[size_t(i)].frame;
    // Setting the same frame again must not detach it; it is only laid out anew.
    if (old != &frame) {
        old->FrameRemove();
        frames_[size_t(i)].frame = &frame;
        frame.FrameAdd(*this);
    }
    LayoutFrames();
    Refresh();
    return *this;
}

Ctrl& Ctrl::AddFrame(CtrlFrame& frame) {
    return InsertFrame(GetFrameCount(), frame);
}

Ctrl& Ctrl::InsertFrame(int i, CtrlFrame& frame) {
    i = std::clamp(i, 0, GetFrameCount());
    frames_.insert(frames_.begin() + i, FrameSlot{&frame, {}});
    frame.FrameAdd(*this);
    LayoutFrames();
    Refresh();
    return *this;
}

void Ctrl::RemoveFrame(CtrlFrame& frame) {
    auto it = std::find_if(frames_.begin(), frames_.end(),
                           [&](const FrameSlot& s) { return s.frame == &frame; });
    if (it == frames_.end()) return;
    // The slot goes before FrameRemove is called, so the list no longer holds the frame while it
    // detaches.
    frames_.erase(it);
    if (frames_.empty()) frames_.push_back({&NullFrame(), {}});
    frame.FrameRemove();
    LayoutFrames();
    Refresh();
}

void Ctrl::FrameDestroyed(CtrlFrame& frame) {
    auto it = std::find_if(frames_.begin(), frames_.end(),
                           [&](const FrameSlot& s) { return s.frame == &frame; });
    if (it == frames_.end()) return;
    frames_.erase(it);
    if (frames_.empty()) frames_.push_back({&NullFrame(), {}});
    // Queued, never sent: a posted event dies with its receiver.
    if (!layout_posted_) {
        // Frames destroyed in the same turn share one event; event() clears the flag when it
        // arrives.
        layout_posted_ = true;
        QCoreApplication::postEvent(this, new QEvent(kFrameLayoutEvent));
    }
}

Size Ctrl::AddFrameSize(Size view) const {
    // Runs from the innermost frame outwards, the reverse of LayoutFrames. With ViewFrame outside
    // a 16-pixel bar on the right, a 100x50 view grows to 116x50 and then to 118x52.
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) it->frame->FrameAddSize(view);
    return view;
}

void Ctrl::RefreshFrames() {
    LayoutFrames();
    update();
}

void Ctrl::LayoutFrames(bool force) {
    Rect r = FromQRect(rect());
    for (FrameSlot& slot : frames_) {
        // Stored before the frame shrinks `r`, because FramePaint needs the area including the
        // frame's own band.
        slot.area = r;
        slot.frame->FrameLayout(r);
    }
    // Frames can take more than there is: a widget 1 pixel wide inside ViewFrame ends with left 1
    // and right 0, which becomes an empty view at 1 rather than a negative width.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    // laid_out_ makes the first pass call Layout even when the computed view equals the initial
    // view_.
    bool changed = !laid_out_ || r != view_;
    // Must be set before the children are placed, since PlaceInParent reads the parent's view_.
    view_ = r;
    laid_out_ = true;
    for (QObject* o : children()) {
        Ctrl* c = dynamic_cast<Ctrl*>(o);
        // Frame controls are Qt children too, but FrameLayout has already placed them in their
        // bands. The others are placed even when the view is unchanged, and before Layout runs.
        if (c && !dynamic_cast<CtrlFrame*>(c)) c->PlaceInParent();
    }
    if (changed || force) Layout();
}

// --- Geometry ------------------------------------------------------------------------------------

Ctrl& Ctrl::SetRect(const Rect& r) {
    size_pos_ = false;
    pos_ = r;
    PlaceInParent();
    return *this;
}

Ctrl& Ctrl::SizePos() {
    size_pos_ = true;
    PlaceInParent();
    return *this;
}

void Ctrl::PlaceInParent() {
    if (isWindow()) {
        // A window set to SizePos has no parent view to fill, so its geometry is left alone.
        if (!size_pos_) setGeometry(ToQRect(pos_));
    } else if (Ctrl* p = dynamic_cast<Ctrl*>(parentWidget())) {
        // pos_ is relative to the parent's view, Qt's geometry to the parent widget. With the view
        // at (1, 21), a control set to (10, 10, 50, 20) goes to (11, 31) with its size unchanged.
        Rect v = p->view_;
        Rect r = size_pos_ ? v
                           : Rect::FromSize(v.left + pos_.left, v.top + pos_.top, pos_.Width(),
                                            pos_.Height());
        setGeometry(ToQRect(r));
    } else {
        setGeometry(ToQRect(pos_));
    }
    // Hidden widgets get their resize event only when shown; lay out at once.
    LayoutFrames();
}

Rect Ctrl::GetRect() const {
    // The user may have moved or resized the window since SetRect, so Qt is asked instead of pos_.
    if (isWindow()) return FromQRect(geometry());
    if (size_pos_) {
        if (Ctrl* p = dynamic_cast<Ctrl*>(parentWidget()))
            return Rect::FromSize(0, 0, p->view_.Width(), p->view_.Height());
    }
    return pos_;
}

Rect Ctrl::GetScreenView() const {
    QPoint origin = mapToGlobal(QPoint(view_.left, view_.top));
    return Rect::FromSize(origin.x(), origin.y(), view_.Width(), view_.Height());
}

int Ctrl::GetFontDpi() const {
    return logicalDpiY();
}

int Ctrl::GetPixelScale() const {
    return int(devicePixelRatio() + 0.5);
}

Size Ctrl::GetWindowSize() const {
    const QWidget* top = window();
    return {top->width(), top->height()};
}

Ctrl& Ctrl::Show(bool show) {
    shown_ = show;
    // Making a control without a parent visible would open it as a window, so Show(true) only
    // records the wish here; Add or FrameAdd applies it later.
    if (parentWidget() || !show) setVisible(show);
    // A frame control takes up or gives back its band when its visibility changes, so the owner
    // must lay out again.
    if (Ctrl* p = dynamic_cast<Ctrl*>(parentWidget())) p->LayoutFrames();
    return *this;
}

Ctrl& Ctrl::Enable(bool enable) {
    setEnabled(enable);
    return *this;
}

// --- Painting ------------------------------------------------------------------------------------

void Ctrl::Refresh() {
    update();
}

void Ctrl::Refresh(const Rect& r) {
    Rect w = Rect::FromSize(r.left + view_.left, r.top + view_.top, r.Width(), r.Height());
    // Clipped to the view, so a rectangle reaching past it does not repaint the frames.
    w = w.Intersect(view_);
    if (!w.IsEmpty()) update(ToQRect(w));
}

void Ctrl::Sync() {
    if (isVisible()) repaint();
}

Ctrl& Ctrl::OpaquePaint(bool opaque) {
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    return *this;
}

void Ctrl::ScrollView(const Rect& r, int dx, int dy) {
    Rect w = Rect::FromSize(r.left + view_.left, r.top + view_.top, r.Width(), r.Height());
    w = w.Intersect(view_);
    if (w.IsEmpty()) return;
    // Once the shift is as large as the area, no old pixel stays inside: 100 rows moved by 100
    // leave nothing to keep.
    if (std::abs(dx) >= w.Width() || std::abs(dy) >= w.Height()) {
        update(ToQRect(w));
        return;
    }
    // Given a rectangle, QWidget::scroll moves pixels only; child widgets stay where they are.
    scroll(dx, dy, ToQRect(w));
}

void Ctrl::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    PainterDraw w(painter);
    w.SetPaintRegion(e->region());
    // Frames paint in widget coordinates, so they come before Clipoff narrows drawing to the view
    // for Paint.
    for (const FrameSlot& slot : frames_) slot.frame->FramePaint(w, slot.area);
    w.Clipoff(view_);
    Paint(w);
    w.End();
}

void Ctrl::resizeEvent(QResizeEvent*) {
    LayoutFrames();
}

void Ctrl::Paint(Draw&) {}
void Ctrl::Layout() {}

// --- Keys ----------------------------------------------------------------------------------------

bool Ctrl::Key(dword, int) {
    return false;
}

bool Ctrl::HotKey(dword key) {
    // A disabled control is passed over together with everything inside it, so its accelerators
    // are dead.
    for (const FrameSlot& slot : frames_) {
        Ctrl* c = dynamic_cast<Ctrl*>(slot.frame);
        if (c && c->isEnabled() && c->HotKey(key)) return true;
    }
    const QObjectList kids = children();
    for (QObject* o : kids) {
        Ctrl* c = dynamic_cast<Ctrl*>(o);
        // Frame controls were asked in the loop above and must not be asked twice.
        if (c && !dynamic_cast<CtrlFrame*>(c) && c->isEnabled() && c->HotKey(key)) return true;
    }
    return false;
}

bool Ctrl::DispatchKey(dword key, int count) {
    // Fetched before any handler runs, because a handler may destroy this control while the top
    // one lives on.
    QPointer<Ctrl> top = GetTopCtrl();
    for (QPointer<Ctrl> c = this; c; c = c->GetParent()) {
        // A disabled control is skipped, but its owners are still asked.
        if (c->isEnabled() && c->Key(key, count)) return true;
        if (!c) return false; // the handler destroyed it
    }
    return top && top->HotKey(key);
}

bool Ctrl::event(QEvent* e) {
    if (e->type() == kFrameLayoutEvent) {
        if (layout_posted_) {
            layout_posted_ = false;
            RefreshFrames();
        }
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        // All of a key's codes are dispatched here, along our own chain of owners; Qt's own
        // routing (focus changes on Tab, propagation to parents) does not apply.
        QKeyEvent* k = static_cast<QKeyEvent*>(e);
        QPointer<Ctrl> self = this;
        for (dword code : TranslateKey(*k)) {
            // A handler may have destroyed the control; the remaining codes are dropped, and after
            // the loop only the event is touched.
            if (!self) break;
            DispatchKey(code, 1);
        }
        e->accept();
        return true;
    }
    if (e->type() == QEvent::KeyRelease) {
        // Accepted so that Qt does not pass the release on to the parents.
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

// --- Mouse ---------------------------------------------------------------------------------------

Point Ctrl::ToView(const QPointF& widget_pos) const {
    // Over a frame the result lies outside the view and can be negative: x 0 with view_.left 1
    // gives -1.
    QPoint p = widget_pos.toPoint();
    return {p.x() - view_.left, p.y() - view_.top};
}

void Ctrl::mousePressEvent(QMouseEvent* e) {
    Point p = ToView(e->position());
    dword flags = MouseFlags(e->buttons(), e->modifiers());
    QPointer<Ctrl> self = this;
    if (e->button() == Qt::LeftButton) {
        // A press soon after a double click, near it, is the third click.
        const QStyleHints* hints = QGuiApplication::styleHints();
        const uint64_t time = e->timestamp();
        const bool third = double_armed_ && time >= double_time_ &&
                           time - double_time_ <= uint64_t(hints->mouseDoubleClickInterval()) &&
                           std::abs(p.x - double_point_.x) <= hints->mouseDoubleClickDistance() &&
                           std::abs(p.y - double_point_.y) <= hints->mouseDoubleClickDistance();
        double_armed_ = false;
        last_mouse_ = p;
        last_flags_ = flags;
        if (!repeat_) {
            repeat_ = new QTimer(this);
            QObject::connect(repeat_, &QTimer::timeout, this, [this] {
                repeat_->setInterval(100);
                LeftRepeat(last_mouse_, last_flags_);
            });
        }
        repeat_->start(300);
        if (third)
            LeftTriple(p, flags);
        else
            LeftDown(p, flags);
    } else if (e->button() == Qt::RightButton) {
        RightDown(p, flags);
    }
    if (self) e->accept();
}

void Ctrl::StopRepeat() {
    if (repeat_) repeat_->stop();
}

void Ctrl::mouseReleaseEvent(QMouseEvent* e) {
    Point p = ToView(e->position());
    dword flags = MouseFlags(e->buttons(), e->modifiers());
    QPointer<Ctrl> self = this;
    if (e->button() == Qt::LeftButton) {
        StopRepeat();
        LeftUp(p, flags);
    } else if (e->button() == Qt::RightButton) {
        RightUp(p, flags);
    }
    if (!self) return;
    // Cleared only after LeftUp, so that handler still sees HasCapture, and only when no other
    // button is held.
    if (e->buttons() == Qt::NoButton && capture_ == this) capture_ = nullptr;
    UpdateCursor(p, flags);
    e->accept();
}

void Ctrl::mouseDoubleClickEvent(QMouseEvent* e) {
    Point p = ToView(e->position());
    dword flags = MouseFlags(e->buttons(), e->modifiers());
    if (e->button() == Qt::LeftButton) {
        double_armed_ = true;
        double_time_ = e->timestamp();
        double_point_ = p;
        LeftDouble(p, flags);
    }
    e->accept();
}

void Ctrl::LeftTriple(Point p, dword keyflags) {
    LeftDown(p, keyflags);
}

void Ctrl::mouseMoveEvent(QMouseEvent* e) {
    Point p = ToView(e->position());
    dword flags = MouseFlags(e->buttons(), e->modifiers());
    // A running repeat reads these, so LeftRepeat gets the latest position and not that of the
    // press.
    last_mouse_ = p;
    last_flags_ = flags;
    QPointer<Ctrl> self = this;
    if (capture_ && capture_ != this) {
        // A captured control follows the mouse wherever it is.
        QPointF global = e->globalPosition();
        // The point goes through screen coordinates, because the two controls may sit anywhere in
        // the tree. The cursor below is still chosen by the control that received the event.
        QPoint local = capture_->mapFromGlobal(global.toPoint());
        capture_->MouseMove({local.x() - capture_->view_.left, local.y() - capture_->view_.top},
                            flags);
    } else {
        MouseMove(p, flags);
    }
    if (self) UpdateCursor(p, flags);
    e->accept();
}

void Ctrl::wheelEvent(QWheelEvent* e) {
    Point p = ToView(e->position());
    int delta = e->angleDelta().y();
    // A purely horizontal turn has no vertical delta; ignoring it lets Qt offer it to the parent
    // widget.
    if (delta == 0) {
        e->ignore();
        return;
    }
    MouseWheel(p, delta, MouseFlags(e->buttons(), e->modifiers()));
    e->accept();
}

void Ctrl::MouseWheel(Point p, int zdelta, dword keyflags) {
    if (isWindow()) return;
    if (Ctrl* parent = dynamic_cast<Ctrl*>(parentWidget())) {
        // From view to widget, to parent widget, to parent view: x 5 in a child at 11 with both
        // views starting at 1 gives 6, 17 and then 16. The wheel stops at a window.
        QPoint in_parent = mapToParent(QPoint(p.x + view_.left, p.y + view_.top));
        parent->MouseWheel({in_parent.x() - parent->view_.left, in_parent.y() - parent->view_.top},
                           zdelta, keyflags);
    }
}

void Ctrl::leaveEvent(QEvent*) {
    // Forgets the last image, so the next move compares with 0 rather than with a cursor set on an
    // earlier visit.
    cursor_id_ = 0;
    MouseLeave();
}

Image Ctrl::CursorImage(Point, dword) {
    return ArrowCursor();
}

void Ctrl::UpdateCursor(Point p, dword keyflags) {
    Image img = CursorImage(p, keyflags);
    // Saves building and setting a QCursor on every move while the image stays the same.
    if (img.GetId() == cursor_id_) return;
    cursor_id_ = img.GetId();
    setCursor(ToQCursor(img));
}

// --- Focus and capture ---------------------------------------------------------------------------

Ctrl& Ctrl::WantFocus(bool want) {
    // Click only: Tab does not reach the control.
    setFocusPolicy(want ? Qt::ClickFocus : Qt::NoFocus);
    return *this;
}

Ctrl& Ctrl::TabStop() {
    setFocusPolicy(Qt::StrongFocus);
    return *this;
}

bool Ctrl::FocusNextTabStop(bool forward) {
    return focusNextPrevChild(forward);
}

bool Ctrl::SetFocus() {
    setFocus(Qt::OtherFocusReason);
    // False also when the window is not active, as hasFocus holds only in the active window.
    return hasFocus();
}

void Ctrl::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange)
        ThemeChanged();
    QWidget::changeEvent(e);
}

void Ctrl::focusInEvent(QFocusEvent*) {
    GotFocus();
}
void Ctrl::focusOutEvent(QFocusEvent*) {
    LostFocus();
}

bool Ctrl::SetCapture() {
    // Takes the capture from any other control without telling it. Qt's mouse grab is not used;
    // only mouseMoveEvent looks at capture_.
    capture_ = this;
    return true;
}

bool Ctrl::ReleaseCapture() {
    if (capture_ != this) return false;
    capture_ = nullptr;
    return true;
}

// --- FrameCtrl -----------------------------------------------------------------------------------

FrameCtrl::~FrameCtrl() {
    // An owner destroyed first has cleared owner_ through FrameRemove. Otherwise the frame reports
    // through FrameDestroyed and not RemoveFrame, which would call the owner's virtual Layout at
    // once.
    if (!owner_) return;
    owner_->FrameDestroyed(*this);
    owner_ = nullptr;
    hide();
    setParent(nullptr);
}

void FrameCtrl::FrameLayout(Rect& r) {
    if (!IsShown()) {
        setGeometry(0, 0, 0, 0);
        return;
    }
    // Kept between 0 and the room left. A 16-pixel RIGHT band in a free area from 0 to 200 gets
    // 184 to 200 and leaves 0 to 184; with only 10 pixels free it gets 10.
    int t = std::max(FrameThickness(), 0);
    Rect band = r;
    switch (side_) {
    case LEFT:
        t = std::min(t, r.Width());
        band.right = r.left + t;
        r.left += t;
        break;
    case RIGHT:
        t = std::min(t, r.Width());
        band.left = r.right - t;
        r.right -= t;
        break;
    case TOP:
        t = std::min(t, r.Height());
        band.bottom = r.top + t;
        r.top += t;
        break;
    case BOTTOM:
        t = std::min(t, r.Height());
        band.top = r.bottom - t;
        r.bottom -= t;
        break;
    }
    setGeometry(ToQRect(band));
    // The band's own frames and children are laid out directly, as a hidden widget gets no resize
    // event yet.
    LayoutFrames();
}

void FrameCtrl::FrameAddSize(Size& size) {
    if (!IsShown()) return;
    if (side_ == LEFT || side_ == RIGHT)
        size.cx += FrameThickness();
    else
        size.cy += FrameThickness();
}

void FrameCtrl::FrameAdd(Ctrl& owner) {
    // Must come before owner_ is set: RemoveFrame calls back into FrameRemove, which clears owner_
    // and unparents this control.
    if (owner_ && owner_ != &owner) owner_->RemoveFrame(*this);
    owner_ = &owner;
    setParent(&owner);
    setVisible(IsShown());
}

void FrameCtrl::FrameRemove() {
    // Does not touch the owner's frame list; the caller, which is the owner, takes care of its
    // slot.
    if (!owner_) return;
    owner_ = nullptr;
    hide();
    setParent(nullptr);
}
