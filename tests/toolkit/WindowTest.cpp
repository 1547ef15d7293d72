#include "ToolkitFixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTreeWidget>

namespace {

class Windows : public ToolkitTest {};

TEST_F(Windows, RunReturnsTheBreakCode) {
    TopWindow win;
    win.Title("Modal").SetRect(10, 10, 200, 100);
    // Queued before Run, because Run does not return until the loop ends. The callback is
    // delivered by that very loop, and naming the window as its owner ties the callback's life to
    // the window.
    SetTimeCallback(
        0, [&] { win.Break(6); }, &win);
    EXPECT_EQ(win.Run(), 6);
    EXPECT_TRUE(win.IsOpen()) << "Run leaves the window open";
    EXPECT_FALSE(win.InLoop());

    SetTimeCallback(
        0, [&] { win.Close(); }, &win);
    // Inside a loop Close only ends the loop, so the window is still open here and needs the
    // second Close below, made with no loop running, to go away.
    EXPECT_EQ(win.RunAppModal(), IDCANCEL) << "Close ends the loop with IDCANCEL";
    win.Close();
    EXPECT_FALSE(win.IsOpen()) << "Close without a loop closes the window";
}

TEST_F(Windows, NestedLoopsEndInnermostFirst) {
    TopWindow outer, inner;
    outer.SetRect(0, 0, 100, 100);
    inner.SetRect(0, 0, 50, 50);
    int inner_code = 0;
    // The inner Break is queued before inner.Run, which then blocks inside this callback. The
    // timer queue therefore has to keep delivering while one of its callbacks is still on the
    // stack. outer.Break(4) is reached only after the inner loop has returned 3.
    SetTimeCallback(0, [&] {
        SetTimeCallback(0, [&] { inner.Break(3); });
        inner_code = inner.Run();
        outer.Break(4);
    });
    EXPECT_EQ(outer.Run(), 4);
    EXPECT_EQ(inner_code, 3);
}

TEST_F(Windows, EscAndTheCloseBoxGoThroughTheirHooks) {
    TopWindow win;
    win.SetRect(0, 0, 100, 100);
    // No hook is set and no loop runs yet, so this first Escape must simply do nothing. Only the
    // second one is counted.
    QTest::keyClick(&win, Qt::Key_Escape);
    int escapes = 0;
    win.WhenEscape = [&] { ++escapes; };
    QTest::keyClick(&win, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);

    // The hook is replaced after this is queued but before Run delivers it, so the key press meets
    // the new hook and the loop ends with 7.
    SetTimeCallback(0, [&] { QTest::keyClick(&win, Qt::Key_Escape); });
    win.WhenEscape = [&] { win.Break(7); };
    EXPECT_EQ(win.Run(), 7);

    SetTimeCallback(0, [&] { win.close(); }); // the close box
    EXPECT_EQ(win.Run(), IDCANCEL);
}

TEST_F(Windows, PopUpHasNoCaptionAndKeepsItsRectangle) {
    TopWindow win;
    // Zoomed sizes depend on the font in use, so the expected rectangle is built from the same
    // values rather than from fixed pixels. With no caption or border the view is as large as the
    // window.
    Size size{Zx(400), Zy(200)};
    win.SetRect(Rect::FromSize(30, 40, size.cx, size.cy));
    win.OpenPopUp();
    EXPECT_TRUE(win.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(win.GetRect(), Rect::FromSize(30, 40, size.cx, size.cy));
    EXPECT_EQ(win.GetSize(), size);
}

// The work area is the primary screen's available geometry, edge for edge (the right and bottom
// edges one past the last pixel).
TEST_F(Windows, WorkAreaIsTheScreens) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    ASSERT_FALSE(available.isEmpty());
    EXPECT_EQ(GetWorkArea(), (Rect{available.x(), available.y(), available.x() + available.width(),
                                   available.y() + available.height()}));
}

TEST(LayoutZoom, ScalesByTheSampleTextAboveItsBase) {
    // The zoom text size is process-wide, so it is restored at the end. The checks in between are
    // EXPECT, not ASSERT, so that a failure cannot skip the restore.
    Size saved = GetZoomTextSize();
    struct Case {
        Size text;
        int zx400, zy200;
    };
    // The factor is the sample text's size over a base of 99 by 13, never below one. For {125,
    // 16}, 400 * 125 / 99 = 505.05 gives 505 and 200 * 16 / 13 = 246.15 gives 246.
    const Case cases[] = {
        {{99, 13}, 400, 200},  {{60, 10}, 400, 200}, // small fonts do not shrink layouts
        {{100, 13}, 404, 200}, {{125, 16}, 505, 246}, {{198, 26}, 800, 400},
    };
    for (const Case& c : cases) {
        SetZoomTextSize(c.text);
        EXPECT_EQ(Zx(400), c.zx400) << c.text.cx;
        EXPECT_EQ(Zy(200), c.zy200) << c.text.cy;
    }
    SetZoomTextSize({125, 16});
    // -400 * 125 / 99 is -505.05; rounding down would give -506.
    EXPECT_EQ(Zx(-400), -505) << "truncates toward zero";
    SetZoomTextSize(saved);
}

// --- Scroll bar -------------------------------------------------------------------------------

TEST_F(Windows, ScrollBarKeysMoveByLinePageAndEnds) {
    ScrollBar sb;
    // The arguments are position, page and total, so the last reachable position is 5000 - 1000 =
    // 4000.
    sb.Set(0, 1000, 5000);
    sb.SetLine(100);
    int scrolls = 0;
    sb.WhenScroll = [&] { ++scrolls; };
    struct Step {
        dword key;
        bool used;
        int pos;
    };
    // A page step is the page less one line, 1000 - 100 = 900, which takes 100 to 1000 and back.
    // Keys the bar knows count as used even at an end where nothing moves, while the last three
    // are left for someone else.
    const Step steps[] = {
        {K_DOWN, true, 100},      {K_DOWN, true, 200},      {K_UP, true, 100},
        {K_PAGEDOWN, true, 1000}, {K_PAGEUP, true, 100},    {K_PAGEUP, true, 0},
        {K_UP, true, 0},          {K_END, true, 4000},      {K_DOWN, true, 4000},
        {K_HOME, true, 0},        {K_CTRL_END, true, 4000}, {K_CTRL_HOME, true, 0},
        {K_LEFT, false, 0},       {K_CTRL_C, false, 0},     {'a', false, 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(sb.VertKey(s.key), s.used) << std::hex << s.key;
        EXPECT_EQ(sb.Get(), s.pos) << std::hex << s.key;
    }
    // Of the twelve used keys, Up at 0 and Down at 4000 do not change the position, which leaves
    // ten calls.
    EXPECT_EQ(scrolls, 10) << "WhenScroll only for real moves";
}

TEST_F(Windows, ScrollBarClampsAndFollowsItsRange) {
    ScrollBar sb;
    sb.Set(300, 1000, 800);
    EXPECT_EQ(sb.Get(), 0) << "a page larger than the total cannot scroll";
    sb.SetTotal(5000);
    // Set reports that the position changed, although to the clamped 4000 and not to the 9999
    // asked for.
    EXPECT_TRUE(sb.Set(9999));
    EXPECT_EQ(sb.Get(), 4000);
    EXPECT_EQ(sb.GetQScrollBar()->maximum(), 4000);
    EXPECT_EQ(sb.GetQScrollBar()->value(), 4000);
    sb.SetPage(4500);
    // The new limit is 5000 - 4500 = 500, below the old position of 4000.
    EXPECT_EQ(sb.Get(), 500) << "a larger page pulls the position back";

    sb.SetLine(16);
    sb.Set(200);
    // One notch is 120, and a positive delta scrolls up: 200 - 3 * 16 = 152. Two notches down then
    // add 96.
    sb.Wheel(120);
    EXPECT_EQ(sb.Get(), 152) << "three lines per notch";
    sb.Wheel(-240);
    EXPECT_EQ(sb.Get(), 248);

    // A page smaller than a line still moves.
    sb.Set(0, 10, 100);
    sb.SetLine(16);
    // The page less a line would be 10 - 16 = -6, which would move backwards, so the step is held
    // to at least 1.
    sb.NextPage();
    EXPECT_EQ(sb.Get(), 1);

    // The user dragging the Qt scroll bar moves ours.
    int scrolls = 0;
    sb.WhenScroll = [&] { ++scrolls; };
    sb.GetQScrollBar()->setValue(50);
    EXPECT_EQ(sb.Get(), 50);
    // Exactly one call: taking over Qt's value must not set it again and report a second scroll.
    EXPECT_EQ(scrolls, 1);
}

TEST_F(Windows, HiddenScrollBarFrameTakesNoSpace) {
    Ctrl view;
    ScrollBar sb;
    view.SetRect(0, 0, 200, 100);
    // SetFrame puts the border in place and AddFrame adds the bar inside it. The border takes one
    // pixel per side, hence 198 by 98 before the bar's thickness comes off the width.
    view.SetFrame(ViewFrame()).AddFrame(sb);
    int t = sb.FrameThickness();
    EXPECT_EQ(view.GetSize(), (Size{200 - 2 - t, 98}));
    sb.Hide();
    EXPECT_EQ(view.GetSize(), (Size{198, 98}));
    view.SetFrame(NullFrame());
    EXPECT_EQ(view.GetSize(), (Size{200, 100}));
}

// --- Mouse, capture and cursors ------------------------------------------------------------------

class MouseRecorder : public Ctrl {
public:
    std::vector<std::string> log;
    bool capture_on_down = true;
    void LeftDown(Point p, dword flags) override {
        log.push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y) +
                      ((flags & K_SHIFT) ? " shift" : ""));
        if (capture_on_down) SetCapture();
    }
    void LeftUp(Point p, dword) override { log.push_back("up"); }
    void LeftDouble(Point, dword) override { log.push_back("double"); }
    void RightDown(Point, dword) override { log.push_back("right"); }
    void MouseMove(Point p, dword) override {
        // Moves are logged only while captured, so plain hovering leaves no trace in the log.
        if (HasCapture()) log.push_back("drag " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    // The choice depends on the view's x, which lets a test tell that the point was converted
    // before it got here.
    Image CursorImage(Point p, dword) override { return p.x < 50 ? HandCursor() : IBeamCursor(); }
};

TEST_F(Windows, MouseEventsArriveInViewCoordinatesWithCapture) {
    TopWindow win;
    MouseRecorder m;
    win.SetRect(0, 0, 300, 200);
    win.Add(m);
    m.SetRect(20, 30, 200, 100);
    m.SetFrame(ViewFrame());
    win.Open();
    ProcessEvents();

    // The border is one pixel wide, so the widget point 11,21 arrives as the view point 10,20. The
    // same shift applies to the moves and to the cursor checks below.
    QTest::mousePress(&m, Qt::LeftButton, Qt::ShiftModifier, QPoint(11, 21));
    EXPECT_TRUE(m.HasCapture());
    QTest::mouseMove(&m, QPoint(41, 51));
    QTest::mouseRelease(&m, Qt::LeftButton, Qt::NoModifier, QPoint(41, 51));
    // The recorder never releases the capture itself; the toolkit does it on button release.
    EXPECT_FALSE(m.HasCapture()) << "releasing the button ends the capture";
    QTest::mouseClick(&m, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(m.log, (std::vector<std::string>{"down 10,20 shift", "drag 40,50", "up", "right"}));

    QTest::mouseMove(&m, QPoint(11, 11));
    EXPECT_EQ(m.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&m, QPoint(101, 11));
    EXPECT_EQ(m.cursor().shape(), Qt::IBeamCursor);
}

// The third click: a press within the desktop's double-click time and distance of a double
// click, once per double click; a control that does not take it gets a press.
TEST_F(Windows, APressSoonAfterADoubleClickAndNearItIsTheThirdClick) {
    class Clicks : public Ctrl {
    public:
        std::vector<std::string> log;
        void LeftDown(Point, dword) override { log.push_back("down"); }
        void LeftDouble(Point, dword) override { log.push_back("double"); }
        void LeftTriple(Point, dword) override { log.push_back("triple"); }
    };
    TopWindow win;
    Clicks c;
    MouseRecorder plain; // takes no third clicks
    win.SetRect(0, 0, 300, 200);
    win.Add(c);
    c.SetRect(0, 0, 150, 200);
    win.Add(plain);
    plain.SetRect(150, 0, 150, 200);
    plain.capture_on_down = false;
    win.Open();
    ProcessEvents();
    const QStyleHints* hints = QGuiApplication::styleHints();
    const uint64_t interval = uint64_t(hints->mouseDoubleClickInterval());
    const int distance = hints->mouseDoubleClickDistance();
    uint64_t time = 1000000;
    auto send = [&](Ctrl& to, QEvent::Type type, QPoint at, uint64_t when) {
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, to.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        e.setTimestamp(when);
        QApplication::sendEvent(&to, &e);
    };
    auto press = [&](Ctrl& to, QPoint at, uint64_t when) {
        send(to, QEvent::MouseButtonPress, at, when);
        send(to, QEvent::MouseButtonRelease, at, when);
    };
    auto double_click = [&](Ctrl& to, QPoint at, uint64_t when) {
        press(to, at, when);
        send(to, QEvent::MouseButtonPress, at, when + 50);
        send(to, QEvent::MouseButtonDblClick, at, when + 50);
        send(to, QEvent::MouseButtonRelease, at, when + 50);
    };
    const QPoint at(40, 40);
    struct Case {
        const char* name;
        uint64_t after; // from the double click
        QPoint offset;
        const char* third; // what the next press is
    };
    const Case cases[] = {
        {"at once, at the same point", 0, {0, 0}, "triple"},
        {"at the end of the interval, at the distance", interval, {distance, -distance}, "triple"},
        {"after the interval", interval + 1, {0, 0}, "down"},
        {"beyond the distance across", 10, {distance + 1, 0}, "down"},
        {"beyond the distance down", 10, {0, distance + 1}, "down"},
    };
    for (const Case& k : cases) {
        c.log.clear();
        time += 10 * interval;
        double_click(c, at, time);
        press(c, at + k.offset, time + 50 + k.after);
        press(c, at + k.offset, time + 50 + k.after); // the double click is used up
        EXPECT_EQ(c.log, (std::vector<std::string>{"down", "down", "double", k.third, "down"}))
            << k.name;
    }
    time += 10 * interval;
    double_click(plain, at, time);
    press(plain, at, time + 60);
    EXPECT_EQ(plain.log, (std::vector<std::string>{"down 40,40", "up", "down 40,40", "double", "up",
                                                   "down 40,40", "up"}))
        << "LeftDown by default";
}

// A new palette for the control, or for the whole program (a new desktop theme), reaches
// ThemeChanged.
TEST_F(Windows, ThemeChangesReachTheControl) {
    class Themed : public Ctrl {
    public:
        int changes = 0;
        void ThemeChanged() override { changes++; }
    };
    TopWindow win;
    Themed t;
    win.Add(t);
    win.Open();
    ProcessEvents();
    t.changes = 0;
    QPalette dark = t.palette();
    dark.setColor(QPalette::Window, Qt::black);
    t.setPalette(dark);
    ProcessEvents();
    EXPECT_GE(t.changes, 1);
    const int before = t.changes;
    const QPalette old = QApplication::palette();
    QPalette app = old;
    app.setColor(QPalette::Base, QColor(20, 20, 20));
    QApplication::setPalette(app);
    ProcessEvents();
    EXPECT_GT(t.changes, before) << "the program's palette";
    QApplication::setPalette(old);
    ProcessEvents();
}

// Tab stops: FocusNextTabStop goes on to the next and the previous one in the window, and a
// control that only wants a click's focus is no stop.
TEST_F(Windows, FocusGoesOnToTheNextTabStop) {
    TopWindow win;
    Ctrl a, clicked, b;
    win.SetRect(0, 0, 300, 100);
    for (Ctrl* c : {&a, &clicked, &b}) win.Add(*c);
    a.SetRect(0, 0, 100, 100).TabStop();
    clicked.SetRect(100, 0, 100, 100).WantFocus();
    b.SetRect(200, 0, 100, 100).TabStop();
    EXPECT_TRUE(a.IsWantFocus()) << "a Tab stop takes a click's focus too";
    win.Open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
    ASSERT_TRUE(a.SetFocus());
    EXPECT_TRUE(a.FocusNextTabStop(true));
    EXPECT_TRUE(b.HasFocus());
    EXPECT_TRUE(b.FocusNextTabStop(false));
    EXPECT_TRUE(a.HasFocus());
}

TEST_F(Windows, ChildrenAreNotOwnedByTheirParents) {
    // Members destroyed in any order: the parent goes first here.
    auto parent = std::make_unique<Ctrl>();
    Ctrl child;
    parent->Add(child);
    parent.reset();
    // Qt deletes the children a widget still has when it dies. This child lives on the stack, so
    // it must have been detached before that or it would be destroyed twice.
    EXPECT_EQ(child.GetParent(), nullptr);

    auto owner = std::make_unique<TopWindow>();
    {
        ToolBar bar;
        owner->AddFrame(bar);
        // A control starts with one frame of its own, so adding the bar makes two.
        EXPECT_EQ(owner->GetFrameCount(), 2);
    }
    EXPECT_EQ(owner->GetFrameCount(), 1) << "a destroyed frame detaches itself";
}

// Paints red far past its view on every side and notes the region of every paint.
class Overpainter : public Ctrl {
public:
    QRegion painted;
    // The rectangle starts 100 before the view's origin and runs far beyond its far edges, so only
    // clipping can keep the red inside.
    void Paint(Draw& w) override { w.DrawRect(-100, -100, 1000, 1000, Color(255, 0, 0)); }

protected:
    bool event(QEvent* e) override {
        // The region is in widget coordinates, border included, and is gathered over several
        // paints. The event is still passed on, so painting goes ahead as usual.
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        return Ctrl::event(e);
    }
};

// A band on top of its owner, for the frame tests.
class Band : public FrameCtrl {
public:
    Band() : FrameCtrl(TOP) {}
    int FrameThickness() const override { return 10; }
};

// An owner whose frame is declared before a member its Layout reads, so the member is destroyed
// first and the frame after it. Every Layout and the member's end go to a log outside the owner.
class FramedOwner : public Ctrl {
public:
    // The constructor body runs after all members exist, so a layout triggered from here can
    // already read them.
    explicit FramedOwner(std::vector<std::string>& log) : log_(log) {
        AddFrame(band);
        SetRect(0, 0, 100, 100);
    }
    // While members are being destroyed a virtual call still reaches this override. A layout
    // started by the band's destructor would read a vector that is already gone.
    void Layout() override { log_.push_back("layout " + std::to_string(member.Sum())); }

    // Declared ahead of the member, which is initialised from it. The log itself must outlive the
    // owner, as it is written to during destruction.
    std::vector<std::string>& log_;
    Band band;
    struct Member {
        std::vector<std::string>& log;
        std::vector<int> values{1, 2, 3};
        ~Member() { log.push_back("member destroyed"); }
        int Sum() const { return values[0] + values[1] + values[2]; }
    } member{log_};
};

TEST_F(Windows, FrameOutlivingAMemberNeverLaysOutItsHalfDestroyedOwner) {
    std::vector<std::string> log;
    {
        FramedOwner owner(log);
        EXPECT_EQ(owner.GetSize(), (Size{100, 90}));
        // Drops the layouts of the construction, so whatever is logged next comes from the
        // destruction.
        log.clear();
    }
    EXPECT_EQ(log, std::vector<std::string>{"member destroyed"});
    ProcessEvents(); // nothing left queued for the owner
    EXPECT_EQ(log, std::vector<std::string>{"member destroyed"});

    // A live owner gets the band's space back from the event loop.
    FramedOwner owner(log);
    {
        Band other;
        owner.AddFrame(other);
        // Two bands of 10 leave 100 - 20 = 80.
        EXPECT_EQ(owner.GetSize(), (Size{100, 80}));
        log.clear();
    }
    // The default frame and the owner's own band remain. The count drops at once, while the size
    // follows only when events are processed.
    EXPECT_EQ(owner.GetFrameCount(), 2);
    EXPECT_TRUE(log.empty()) << "no layout while the frame is being destroyed";
    ProcessEvents();
    EXPECT_EQ(owner.GetSize(), (Size{100, 90}));
    // One layout, not several, with the member intact: 1 + 2 + 3 = 6.
    EXPECT_EQ(log, std::vector<std::string>{"layout 6"});
}

TEST_F(Windows, ScrollViewAndRefreshStayInsideTheView) {
    TopWindow win;
    Overpainter c;
    win.SetRect(0, 0, 100, 100);
    win.Add(c);
    c.SetRect(10, 10, 80, 80);
    c.SetFrame(ViewFrame()); // the view is the 78 x 78 inside the border
    win.Open();
    // The first paint of the opened window has to be over, or it would be mixed up with the
    // repaints requested below.
    ASSERT_TRUE(ProcessUntil([&] { return !c.painted.isEmpty(); }));
    const Rect v = c.GetView();
    const QRect view(v.left, v.top, v.Width(), v.Height());
    ASSERT_EQ(view, QRect(1, 1, 78, 78));

    // Rectangles reaching past the view on every side, by less and by more than their size.
    c.painted = QRegion();
    c.ScrollView(Rect::FromSize(-5, -5, 90, 90), 0, -10);
    c.ScrollView(Rect::FromSize(0, 0, 80, 80), 0, 500); // larger than the area: a refresh
    c.ScrollView(Rect::FromSize(-20, 0, 40, 80), 7, 0);
    c.Refresh(Rect::FromSize(-50, -50, 1000, 1000));
    ASSERT_TRUE(ProcessUntil([&] { return !c.painted.isEmpty(); }));
    ProcessEvents(); // and whatever paint may follow
    // What is left after taking the view away was painted outside; an empty remainder has an empty
    // bounding rectangle.
    const QRect outside = c.painted.subtracted(view).boundingRect();
    EXPECT_TRUE(outside.isEmpty())
        << "painted outside the view, within " << outside.x() << "," << outside.y() << " "
        << outside.width() << "x" << outside.height();

    // Only the view is red: the border and the window around the control are not.
    const QImage shot = win.grab().toImage();
    // The view's corner 1,1 in a control at 10,10 lands at 11,11 in the window's picture.
    const QRect red_area(c.mapTo(&win, view.topLeft()), view.size());
    // Counts both kinds of error: red outside the view and missing red inside it.
    int wrong = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            wrong += (shot.pixelColor(x, y) == QColor(255, 0, 0)) != red_area.contains(x, y);
    EXPECT_EQ(wrong, 0);
}

class PaintRecorder : public Ctrl {
public:
    std::vector<bool> painting;
    void Paint(Draw& w) override {
        w.DrawRect(0, 0, 4, 4, Color(255, 0, 0));
        painting = {w.IsPainting(0, 0, 4, 4), w.IsPainting(30, 30, 4, 4)};
    }
};

TEST_F(Windows, PaintDrawsInViewCoordinatesAndKnowsTheRepaintedRegion) {
    PaintRecorder c;
    c.SetRect(0, 0, 40, 40);
    c.SetFrame(ViewFrame());
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // The region is in widget coordinates. The view square at 0,0 covers widget pixels 1 to 4 and
    // meets it, while the one at 30,30 starts at 31 and does not.
    c.render(&image, QPoint(), QRegion(0, 0, 10, 10));
    EXPECT_EQ(c.painting, (std::vector<bool>{true, false}));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(255, 0, 0)) << "inside the border";
    EXPECT_NE(image.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_NE(image.pixelColor(0, 0), QColor(255, 0, 0)) << "the border is not the view";
}

// --- Tree and splitter
// ------------------------------------------------------------------------------

TEST_F(Windows, TreeFindsAndSelectsByValue) {
    TreeCtrl tree;
    int a = tree.Add(0, Image(), "topic://a", "A");
    int b = tree.Add(a, Image(), "topic://b", "B");
    // Node 99 does not exist, so nothing is added and no id is given out.
    EXPECT_EQ(tree.Add(99, Image(), "x", "x"), -1);
    int selections = 0;
    tree.WhenSel = [&] { ++selections; };
    EXPECT_EQ(tree.Find("topic://b"), b);
    EXPECT_TRUE(tree.FindSetCursor("topic://b"));
    EXPECT_EQ(tree.GetCursor(), b);
    EXPECT_EQ(tree.Get(tree.GetCursor()), "topic://b");
    EXPECT_FALSE(tree.FindSetCursor("topic://none"));
    EXPECT_EQ(tree.GetCursor(), b) << "no node: no change";
    // Only the successful move counts. Find merely looks, and the failed FindSetCursor leaves the
    // selection alone.
    EXPECT_EQ(selections, 1);
    // Only direct children count: A, but not B beneath it.
    EXPECT_EQ(tree.GetChildCount(0), 1);
}

// A click or Enter on a node is an action on the selected node, after the selection it made.
TEST_F(Windows, TreeActionFollowsClickAndEnter) {
    TreeCtrl tree;
    int a = tree.Add(0, Image(), "topic://a", "A");
    int b = tree.Add(a, Image(), "topic://b", "B");
    std::vector<std::string> events;
    tree.WhenSel = [&] { events.push_back("sel " + tree.Get(tree.GetCursor())); };
    tree.WhenAction = [&] { events.push_back("action " + tree.Get(tree.GetCursor())); };
    QTreeWidget* q = tree.GetQTreeWidget();
    QTreeWidgetItem* item_b = q->topLevelItem(0)->child(0);
    // Making the item current selects it. The signals after it are emitted by hand, as no window
    // is shown to click in, and must not cause a second selection event.
    q->setCurrentItem(item_b);
    emit q->itemClicked(item_b, 0);
    emit q->itemActivated(item_b, 0);
    EXPECT_EQ(events,
              (std::vector<std::string>{"sel topic://b", "action topic://b", "action topic://b"}));
    EXPECT_EQ(tree.GetCursor(), b);
}

TEST_F(Windows, SplitterPlacesPanesOrZoomsOne) {
    TopWindow win;
    Splitter split;
    Ctrl left, right;
    win.SetRect(0, 0, 1000, 500);
    win.Add(split);
    split.SizePos();
    // The position is in ten-thousandths of the width: 1000 * 3000 / 10000 = 300, with the bar
    // centred there.
    split.Horz(left, right).SetPos(3000);
    EXPECT_EQ(left.GetRect().right, 300 - Splitter::kBarWidth / 2);
    EXPECT_EQ(right.GetRect().left, 300 + Splitter::kBarWidth / 2);
    split.Zoom(1);
    EXPECT_EQ(right.GetRect(), Rect::FromSize(0, 0, 1000, 500));
    EXPECT_FALSE(left.IsShown());
    // The zoom has to survive the new layout, so the right pane still fills everything.
    win.SetRect(0, 0, 800, 400);
    EXPECT_EQ(right.GetSize(), (Size{800, 400})) << "SizePos follows the window";
}

// --- Timers
// ----------------------------------------------------------------------------------------

TEST_F(Windows, TimersFireOnceAndDieWithTheirOwner) {
    int a = 0, b = 0, c = 0;
    // Only the addresses matter, as keys for the callbacks; the values are never used.
    int owner_a = 0, owner_b = 0;
    SetTimeCallback(
        1, [&] { ++a; }, &owner_a);
    SetTimeCallback(
        1, [&] { ++b; }, &owner_b);
    SetTimeCallback(
        1, [&] { ++b; }, &owner_b, 1);
    EXPECT_TRUE(ExistsTimeCallback(&owner_b, 1));
    // Removes every callback of this owner, whatever its id: both the default one and id 1.
    KillTimeCallbacks(&owner_b);
    EXPECT_FALSE(ExistsTimeCallback(&owner_b, 1));
    ASSERT_TRUE(ProcessUntil([&] { return a == 1; }));
    ProcessEvents();
    EXPECT_EQ(a, 1) << "one-shot";
    EXPECT_EQ(b, 0) << "killed by owner";
    EXPECT_FALSE(ExistsTimeCallback(&owner_a));

    // A callback may kill and set timers, its own owner's included.
    SetTimeCallback(
        0,
        [&] {
            // This callback is killing its own key while it runs. The one set next under the same
            // key must survive that and fire, giving c its 1.
            KillTimeCallback(&owner_a);
            SetTimeCallback(
                0, [&] { ++c; }, &owner_a);
        },
        &owner_a);
    KillSetTimeCallback(
        5, [&] { c += 10; }, &owner_b);
    KillSetTimeCallback(
        5, [&] { c += 100; }, &owner_b); // replaces the previous one
    // 1 from the nested callback plus 100 from the replacement. Had the replaced one fired too,
    // the sum would end at 111.
    ASSERT_TRUE(ProcessUntil([&] { return c == 101; }));

    // Destroying a control kills its callbacks.
    bool fired = false;
    {
        Ctrl ctrl;
        SetTimeCallback(
            0, [&] { fired = true; }, &ctrl);
    }
    // The control is gone before the loop gets to run, so its callback must have been dropped from
    // the queue.
    ProcessEvents();
    EXPECT_FALSE(fired);
}

// Only a window with an owner is modal: the window manager marks a modal window without one as
// a dialog of nothing (_NET_WM_STATE_MODAL on X11).
TEST_F(Windows, OnlyAWindowWithAnOwnerRunsModal) {
    TopWindow main_window, dialog, app_dialog;
    main_window.SetRect(0, 0, 200, 100);
    dialog.SetRect(20, 20, 100, 50);
    app_dialog.SetRect(30, 30, 100, 50);
    dialog.setParent(&main_window, Qt::Window);
    app_dialog.setParent(&main_window, Qt::Window);
    EXPECT_FALSE(main_window.HasOwner());
    EXPECT_TRUE(dialog.HasOwner());

    struct Seen {
        Qt::WindowModality modality;
        bool modal;
    };
    std::vector<Seen> seen;
    auto look = [&seen](TopWindow& w) {
        SetTimeCallback(0, [&seen, &w] {
            seen.push_back({w.windowModality(), w.isModal()});
            w.Break(IDOK);
        });
    };
    look(main_window);
    main_window.Run();
    look(dialog);
    dialog.Run();
    look(app_dialog);
    app_dialog.RunAppModal();
    TopWindow alone;
    alone.SetRect(0, 0, 50, 50);
    look(alone);
    alone.RunAppModal();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].modality, Qt::NonModal) << "the main window";
    EXPECT_FALSE(seen[0].modal);
    EXPECT_EQ(seen[1].modality, Qt::WindowModal) << "a dialog of the main window";
    EXPECT_TRUE(seen[1].modal);
    EXPECT_EQ(seen[2].modality, Qt::ApplicationModal);
    EXPECT_EQ(seen[3].modality, Qt::NonModal) << "application modal without an owner";
    app_dialog.Close();
    dialog.Close();
    main_window.Close();
    alone.Close();
}

} // namespace
