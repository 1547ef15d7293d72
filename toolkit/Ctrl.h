// Ctrl: the base of every control and window of the toolkit, and the frames around its view.
//
// A Ctrl is a Qt widget driven through our own entry points: Paint receives a Draw, mouse
// handlers receive points in view coordinates with key flags, Key receives the codes of
// toolkit/Keys.h and answers whether it used the key. A key a control does not use goes on to
// its owner (the parent Ctrl), and when no control of the chain uses it, the top control's
// HotKey offers it to the accelerators of its bars.
//
// Geometry: a control's frames (borders, scroll bars, tool bars, menu bars, status bars) are
// laid out from the outside in, in frame order; what remains is the view. Children are placed
// in the parent's view coordinates, painting and mouse points are in the control's own view
// coordinates, and GetSize is the view's size.
//
// Ownership: a parent never owns its children. Controls are usually members of the window
// that shows them, and destroying a parent only detaches its child controls, so members may be
// destroyed in any order. Qt widgets made inside a control (menus, buttons) belong to it.
//
// The same holds for frames that are controls (FrameCtrl): one destroyed while attached drops
// out of its owner's frame list at once and never calls into the owner, whose own members may
// already be gone (a frame declared before them outlives them). The owner lays its frames out
// again at the next turn of the event loop, and not at all when it is destroyed before then.
#pragma once

#include "draw/Draw.h"
#include "toolkit/Keys.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class Ctrl;
class QTimer;

// A frame takes a band off the edges of its owner's area, in frame order from the outside in.
class CtrlFrame {
public:
    virtual ~CtrlFrame();
    // Takes this frame's part of `r` (the area still free, in the owner's widget coordinates)
    // and shrinks `r` to what remains.
    virtual void FrameLayout(Rect& r) = 0;
    // Grows a view size by this frame's bands (used to size a window around a given view).
    virtual void FrameAddSize(Size& size) = 0;
    // Paints the frame into `r`, the area it was given before FrameLayout shrank it. Frames
    // that are controls paint themselves and leave this empty.
    virtual void FramePaint(Draw& w, const Rect& r) {}
    // The frame was attached to / detached from `owner`.
    virtual void FrameAdd(Ctrl& owner) {}
    virtual void FrameRemove() {}
};

// No border at all. Every control starts with it as frame 0.
CtrlFrame& NullFrame();
// The standard border of views: a one-pixel line in the system's shadow colour.
CtrlFrame& ViewFrame();

class Ctrl : public QWidget {
public:
    Ctrl();
    ~Ctrl() override;
    Ctrl(const Ctrl&) = delete;
    Ctrl& operator=(const Ctrl&) = delete;

    // --- Tree -----------------------------------------------------------------------------
    // Makes `child` a child of this control, placed in the view at its current rectangle and
    // shown unless it was hidden with Show(false).
    void Add(Ctrl& child);
    // Detaches `child` (it is hidden and no longer painted here).
    void RemoveChild(Ctrl& child);
    // The owning control; nullptr for a top-level control.
    Ctrl* GetParent() const;
    // The top-level control of this control's tree (itself when it has no parent).
    Ctrl* GetTopCtrl();

    // --- Frames ----------------------------------------------------------------------------
    // Frame 0 is the border (NullFrame by default). The control does not own its frames; a
    // frame must outlive its attachment or detach itself when destroyed (FrameCtrl does, see
    // Ownership above).
    Ctrl& SetFrame(CtrlFrame& frame) { return SetFrame(0, frame); }
    Ctrl& SetFrame(int i, CtrlFrame& frame);
    Ctrl& AddFrame(CtrlFrame& frame);
    Ctrl& InsertFrame(int i, CtrlFrame& frame);
    void RemoveFrame(CtrlFrame& frame);
    int GetFrameCount() const { return int(frames_.size()); }
    CtrlFrame& GetFrame(int i) const { return *frames_[size_t(i)].frame; }
    // The control's full size for a view of `view` pixels (the view grown by every frame).
    Size AddFrameSize(Size view) const;
    // Lays the frames out again (a frame changed its thickness).
    void RefreshFrames();

    // --- Geometry ---------------------------------------------------------------------------
    // Places the control in its parent's view (a top-level control: its client area on the
    // screen). Cancels SizePos.
    Ctrl& SetRect(const Rect& r);
    Ctrl& SetRect(int x, int y, int cx, int cy) { return SetRect(Rect::FromSize(x, y, cx, cy)); }
    // Makes the control fill its parent's view, following the parent's size.
    Ctrl& SizePos();
    // The rectangle in the parent's view coordinates (on the screen for a top-level control).
    Rect GetRect() const;
    // The size of the view (inside the frames).
    Size GetSize() const { return view_.GetSize(); }
    // The view in the control's widget coordinates.
    Rect GetView() const { return view_; }
    // The view's rectangle on the screen.
    Rect GetScreenView() const;
    // Shown on the screen: this control and all its parents are visible.
    bool IsOpen() const { return isVisible(); }
    Ctrl& Show(bool show = true);
    Ctrl& Hide() { return Show(false); }
    // Not hidden with Show(false) (whether or not its window is open).
    bool IsShown() const { return shown_; }
    Ctrl& Enable(bool enable = true);
    bool IsEnabled() const { return isEnabled(); }

    // --- Painting ---------------------------------------------------------------------------
    // Schedules the view (or a rectangle of it, in view coordinates) to be painted.
    void Refresh();
    void Refresh(const Rect& r);
    void Refresh(int x, int y, int cx, int cy) { Refresh(Rect::FromSize(x, y, cx, cy)); }
    // Paints what is scheduled now instead of at the next turn of the event loop.
    void Sync();
    // Moves the pixels inside `r` (view coordinates) by (dx, dy); the strips uncovered are
    // scheduled for painting. Falls back to refreshing `r` when the pixels cannot be moved.
    void ScrollView(const Rect& r, int dx, int dy);
    // Whether Paint fills every pixel of the control (off by default): nothing is painted
    // beneath it first, and what it painted stays valid for ScrollView to move.
    Ctrl& OpaquePaint(bool opaque = true);

    // --- Screen ------------------------------------------------------------------------------
    // The font DPI of the screen the control is on (the desktop's logical DPI; 96 on most).
    int GetFontDpi() const;
    // The device pixels per pixel of that screen, rounded to the nearest whole number (1, or 2
    // on a desktop at scale 2).
    int GetPixelScale() const;
    // The size of the top-level window that holds the control (its own for a window).
    Size GetWindowSize() const;

    // --- Focus and capture ----------------------------------------------------------------------
    // Whether a click gives this control the keyboard focus (off by default).
    Ctrl& WantFocus(bool want = true);
    bool IsWantFocus() const { return focusPolicy() != Qt::NoFocus; }
    // Makes the control a stop of its window's Tab order as well: moving the focus through the
    // window (FocusNextTabStop) reaches it, and a click gives it the focus too.
    Ctrl& TabStop();
    // Gives the keyboard focus to the window's next (or previous) Tab stop after this control;
    // answers whether one took it.
    bool FocusNextTabStop(bool forward);
    bool SetFocus();
    bool HasFocus() const { return hasFocus(); }
    // Routes every mouse move to this control until ReleaseCapture or until the mouse button
    // that was down is released.
    bool SetCapture();
    bool ReleaseCapture();
    bool HasCapture() const { return capture_ == this; }
    static Ctrl* GetCaptureCtrl() { return capture_; }

    // --- Entry points for controls ---------------------------------------------------------------
    virtual void Paint(Draw& w);
    // The view's size changed (called after the frames were laid out).
    virtual void Layout();
    // A key code (toolkit/Keys.h) with its repeat count; answers whether it was used.
    virtual bool Key(dword key, int count);
    // A key nothing in the focus chain used; bars answer their accelerators. The default asks
    // the frames and then the children.
    virtual bool HotKey(dword key);
    virtual void GotFocus() {}
    virtual void LostFocus() {}
    virtual void LeftDown(Point p, dword keyflags) {}
    virtual void LeftUp(Point p, dword keyflags) {}
    virtual void LeftDouble(Point p, dword keyflags) {}
    // A press soon after a double click and near it (the desktop's double-click time and
    // distance): the third click. The default is LeftDown.
    virtual void LeftTriple(Point p, dword keyflags);
    // Sent every 100 ms (after a first 300 ms) while the left button stays down.
    virtual void LeftRepeat(Point p, dword keyflags) {}
    virtual void RightDown(Point p, dword keyflags) {}
    virtual void RightUp(Point p, dword keyflags) {}
    virtual void MouseMove(Point p, dword keyflags) {}
    virtual void MouseLeave() {}
    // zdelta is 120 per wheel notch, positive away from the user. The default passes the wheel
    // on to the parent.
    virtual void MouseWheel(Point p, int zdelta, dword keyflags);
    // The cursor over `p`: an image of toolkit/Cursors.h, or any image (its hot spot is the
    // cursor's point). The default is the arrow.
    virtual Image CursorImage(Point p, dword keyflags);
    // The desktop's colours changed (a new palette, a light or dark theme); default nothing.
    virtual void ThemeChanged() {}

    // Offers a key code to this control, then to its owners, then to the top control's
    // HotKey. What a real key press does, for each of its codes.
    bool DispatchKey(dword key, int count = 1);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

    // Lays the frames out, places the children and calls Layout when the view changed (or
    // always, when `force`).
    void LayoutFrames(bool force = false);

private:
    struct FrameSlot {
        CtrlFrame* frame;
        Rect area; // what the frame was given at the last layout
    };
    Point ToView(const QPointF& widget_pos) const;
    void PlaceInParent();
    void UpdateCursor(Point p, dword keyflags);
    void StopRepeat();
    // A frame control is being destroyed: drop its slot without calling anything of this
    // control, and lay the frames out again from the event loop.
    friend class FrameCtrl;
    void FrameDestroyed(CtrlFrame& frame);

    std::vector<FrameSlot> frames_;
    Rect view_; // widget coordinates
    Rect pos_;  // in the parent's view coordinates
    bool size_pos_ = false;
    bool shown_ = true;
    bool laid_out_ = false;
    bool layout_posted_ = false; // a frame layout waits in the event queue
    uintptr_t cursor_id_ = 0;
    QTimer* repeat_ = nullptr;
    Point last_mouse_;
    dword last_flags_ = 0;
    // The last double click, for telling a third click.
    uint64_t double_time_ = 0;
    Point double_point_;
    bool double_armed_ = false;

    static Ctrl* capture_;
};

// A control that is also a frame: it docks on one side of its owner (a scroll bar on the
// right, a tool bar on top). Hidden, it takes no space.
class FrameCtrl : public Ctrl, public CtrlFrame {
public:
    enum Side { LEFT, TOP, RIGHT, BOTTOM };
    explicit FrameCtrl(Side side) : side_(side) {}
    ~FrameCtrl() override;

    // The band's thickness in pixels when shown.
    virtual int FrameThickness() const = 0;

    void FrameLayout(Rect& r) override;
    void FrameAddSize(Size& size) override;
    void FrameAdd(Ctrl& owner) override;
    void FrameRemove() override;
    Ctrl* GetFrameOwner() const { return owner_; }
    // Lays the owner's frames out again (after the thickness changed).
    void RefreshOwner() {
        if (owner_) owner_->RefreshFrames();
    }

private:
    Side side_;
    Ctrl* owner_ = nullptr;
};

// Key flags of the current state of the keyboard modifiers and mouse buttons.
dword GetKeyFlags();
