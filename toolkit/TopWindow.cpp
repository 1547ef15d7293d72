#include "toolkit/TopWindow.h"

#include "toolkit/QtBridge.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWindow>

using namespace toolkit_internal;

// Lives on RunLoop's stack, with loops_ holding only a pointer. The code stays IDCANCEL when the
// loop ends without a Break, as when the window is destroyed.
struct TopWindow::Loop {
    QEventLoop loop;
    int code = IDCANCEL;
};

namespace {

// Screen readers find windows by their role: a top window is a frame with its title as name,
// not an anonymous pane (Qt's answer for a plain widget).
QAccessibleInterface* TopWindowAccessible(const QString&, QObject* object) {
    // A null answer for other objects leaves them to Qt's other accessibility factories.
    if (auto* window = dynamic_cast<TopWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

} // namespace

TopWindow::TopWindow() {
    // The static's initialiser runs once, so the factory is installed with the first window only.
    static const bool accessible = [] {
        QAccessible::installFactory(TopWindowAccessible);
        return true;
    }();
    (void)accessible;
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Close is looked up when the lambda runs, so an override in a derived class is reached.
    WhenClose = [this] { Close(); };
    ApplyFlags();
}

TopWindow::~TopWindow() {
    // A window destroyed from inside its own loop (it should not be) still ends the loop.
    for (Loop* l : loops_) l->loop.exit(IDCANCEL);
}

TopWindow& TopWindow::Title(std::string_view title) {
    title_ = title;
    setWindowTitle(ToQString(title_));
    return *this;
}

TopWindow& TopWindow::Icon(const Image& small_icon) {
    return Icon(small_icon, Image());
}

TopWindow& TopWindow::Icon(const Image& small_icon, const Image& large_icon) {
    QIcon icon;
    for (const Image* img : {&small_icon, &large_icon})
        if (!img->IsEmpty()) icon.addPixmap(QPixmap::fromImage(ToQImage(*img)));
    setWindowIcon(icon);
    return *this;
}

TopWindow& TopWindow::Sizeable(bool sizeable) {
    sizeable_ = sizeable;
    ApplyFlags();
    return *this;
}

TopWindow& TopWindow::MinimizeBox(bool box) {
    minimize_box_ = box;
    ApplyFlags();
    return *this;
}

TopWindow& TopWindow::MaximizeBox(bool box) {
    maximize_box_ = box;
    ApplyFlags();
    return *this;
}

TopWindow& TopWindow::Maximize() {
    maximize_ = true;
    if (isVisible()) showMaximized();
    return *this;
}

bool TopWindow::IsMaximized() const {
    // Before the window is shown, the answer is the stored request that Open will carry out.
    return isVisible() ? isMaximized() : maximize_;
}

void TopWindow::ApplyFlags() {
    // setWindowFlags hides a visible window, so the state is noted here and the window shown again
    // at the end.
    bool visible = isVisible();
    Qt::WindowFlags flags = Qt::Window;
    if (popup_) {
        flags |= Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint;
        if (minimize_box_) flags |= Qt::WindowMinimizeButtonHint;
        if (maximize_box_) flags |= Qt::WindowMaximizeButtonHint;
    }
    if (windowFlags() != flags) setWindowFlags(flags);
    // Lifts the fixed size that an earlier Open may have set.
    if (sizeable_ || maximize_) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (visible && !isVisible()) show();
}

void TopWindow::Open() {
    popup_ = false;
    ApplyFlags();
    if (!sizeable_ && !maximize_) setFixedSize(size());
    if (maximize_)
        showMaximized();
    else
        show();
    raise();
    activateWindow();
}

void TopWindow::OpenPopUp(bool activate) {
    popup_ = true;
    QWidget* owner = QApplication::activeWindow();
    if (owner == this) owner = nullptr;
    // setParent moves the widget to its new parent's origin, so the rectangle is saved here and
    // put back afterwards.
    QRect geometry = this->geometry();
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    if (owner) {
        setParent(owner, flags);
    } else {
        setWindowFlags(flags);
    }
    setGeometry(geometry);
    if (!activate) setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    if (activate) {
        raise();
        activateWindow();
    }
}

bool TopWindow::HasOwner() const {
    if (parentWidget()) return true;
    const QWindow* window = windowHandle();
    return window && window->transientParent();
}

TopWindow& TopWindow::Owner(Ctrl& owner) {
    QWidget* top = owner.window();
    if (top && top != this && parentWidget() != top) setParent(top, windowFlags() | Qt::Window);
    return *this;
}

void TopWindow::OpenTip() {
    popup_ = true;
    const QRect geometry = this->geometry();
    const Qt::WindowFlags flags = Qt::ToolTip | Qt::FramelessWindowHint |
                                  Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
    if (windowFlags() != flags) setWindowFlags(flags);
    setGeometry(geometry);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    show(); // a tool tip window stays above the others of the program
}

int TopWindow::RunLoop(Qt::WindowModality modality) {
    if (!isVisible()) {
        // A window of its own (the main window, a splash before it) blocks nothing: the window
        // manager would show it as a modal dialog of nothing (_NET_WM_STATE_MODAL).
        setWindowModality(HasOwner() ? modality : Qt::NonModal);
        if (popup_)
            OpenPopUp();
        else
            Open();
    }
    Loop loop;
    loops_.push_back(&loop);
    QPointer<TopWindow> self = this;
    loop.loop.exec();
    if (self) {
        loops_.pop_back();
        exit_code_ = loop.code;
    }
    return loop.code;
}

int TopWindow::Run() {
    return RunLoop(Qt::WindowModal);
}
int TopWindow::RunAppModal() {
    return RunLoop(Qt::ApplicationModal);
}

int TopWindow::Execute() {
    int code = Run();
    Close();
    return code;
}

void TopWindow::Break(int code) {
    exit_code_ = code;
    if (loops_.empty()) return;
    // RunLoop reads the code from the Loop and ignores the result of exec, so it has to be stored
    // before the exit.
    loops_.back()->code = code;
    loops_.back()->loop.exit(code);
}

void TopWindow::Close() {
    // Ending a loop leaves the window visible; it takes a Close with no loop running to hide it,
    // which is why Execute calls Close after Run.
    if (InLoop()) {
        Break(IDCANCEL);
        return;
    }
    hide();
}

bool TopWindow::Key(dword key, int) {
    if (key == K_ESCAPE && WhenEscape) {
        WhenEscape();
        return true;
    }
    return false;
}

void TopWindow::closeEvent(QCloseEvent* e) {
    // The close box only asks; what happens is WhenClose's decision.
    e->ignore();
    // With the event ignored, Qt leaves the window open, so an empty WhenClose makes the close box
    // do nothing.
    if (WhenClose) WhenClose();
}
