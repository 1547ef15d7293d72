// Menus and tool bars described by callbacks, and the status bar.
//
// A bar's content is never stored by hand: a callback describes it on a Bar, and the bar is
// rebuilt from the callback whenever its content may have changed (Set, or a menu opening).
//
//     void MainWindow::FileMenu(Bar& bar) {
//         bar.Add(t_("Exit"), GetImage("app", "Exit"), [this] { Quit(); })
//            .Key(K_CTRL_X).Help(t_("Quit running this program"));
//     }
//     void MainWindow::MainMenu(Bar& bar) { bar.Sub(t_("File"), [this](Bar& b) { FileMenu(b); }); }
//     menu.Set([this](Bar& bar) { MainMenu(bar); });
//
// Commands run from the event loop after the click that chose them, so a command may rebuild
// the bar it came from. Keys of items are accelerators: a key no control uses reaches the top
// window's HotKey, which runs the enabled item with that key (menus are scanned through their
// callbacks for it). Menu texts show keys in their shortcut column; tool tips show them in
// brackets.
#pragma once

#include "toolkit/Ctrl.h"

#include <deque>
#include <functional>
#include <string>
#include <string_view>

class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;

class Bar {
public:
    enum Kind { MENU, TOOL, SCAN };
    // One entry as the callback described it.
    struct Item {
        enum Type { ACTION, SUBMENU, SEPARATOR, GAP };
        Type type = ACTION;
        std::string text;
        Image image;
        dword key = 0;
        std::string help; // shown in the status bar while the item is highlighted
        std::string tip;  // a tool button's tool tip (the text when empty)
        bool enabled = true;
        bool checkable = false; // a menu item with a check mark, shown when `checked`
        bool checked = false;
        int gap = 0; // pixels, for GAP
        std::function<void()> action;
        std::function<void(Bar&)> submenu;
        // A tool button's drop-down menu, filled each time it opens (see DropDown).
        std::function<void(Bar&)> dropdown;

        Item& Key(dword k) {
            key = k;
            return *this;
        }
        Item& Help(std::string_view text) {
            help = text;
            return *this;
        }
        Item& Tip(std::string_view text) {
            tip = text;
            return *this;
        }
        Item& Check(bool c) {
            checkable = true;
            checked = c;
            return *this;
        }
        Item& Enable(bool e = true) {
            enabled = e;
            return *this;
        }
        // Gives a tool button a menu beside its command: it drops down from the arrow beside
        // the button, on a right click (or the menu key), and when the button is pressed and
        // held. `proc` describes it each time it opens; menus ignore this.
        Item& DropDown(std::function<void(Bar&)> proc) {
            dropdown = std::move(proc);
            return *this;
        }
        Item& SetImage(const ::Image& img) {
            image = img;
            return *this;
        }
    };

    explicit Bar(Kind kind) : kind_(kind) {}

    Item& Add(std::string_view text, std::function<void()> action);
    Item& Add(std::string_view text, const Image& image, std::function<void()> action);
    Item& Add(bool enabled, std::string_view text, const Image& image,
              std::function<void()> action);
    // A tool button with an image and a tool tip.
    Item& Add(const Image& image, std::function<void()> action) { return Add({}, image, action); }
    // A sub-menu filled by `proc` each time it opens.
    Item& Sub(std::string_view text, std::function<void(Bar&)> proc);
    Item& Separator();
    // Empty space of `pixels` (tool bars; menus ignore it).
    Item& Gap(int pixels);

    bool IsMenuBar() const { return kind_ == MENU; }
    bool IsToolBar() const { return kind_ == TOOL; }
    bool IsScanKeys() const { return kind_ == SCAN; }
    const std::deque<Item>& GetItems() const { return items_; }

private:
    Kind kind_;
    std::deque<Item> items_; // a deque keeps the references Add returns valid
};

// Fills `menu` with the items `proc` describes (sub-menus fill themselves when they open).
// `help`, when set, receives an item's help text while it is highlighted.
void FillMenu(QMenu& menu, const std::function<void(Bar&)>& proc,
              const std::function<void(const std::string&)>& help = {});
// Shows a pop-up menu described by `proc` at a point on the screen and returns when it closes;
// the chosen command runs after that, from the event loop.
void ExecuteMenu(const std::function<void(Bar&)>& proc, Point screen_pos);
// Runs the enabled item with `key` in the tree `proc` describes; false when there is none.
bool RunBarKey(const std::function<void(Bar&)>& proc, dword key);

// The menu bar, a frame on top of its window.
class MenuBar : public FrameCtrl {
public:
    MenuBar();
    ~MenuBar() override;

    // Describes the menu bar (its sub-menus and items); rebuilt at once.
    void Set(std::function<void(Bar&)> proc);
    // Receives the help text of the highlighted item, and "" when the menus close.
    std::function<void(const std::string&)> WhenHelp;

    QMenuBar* GetQMenuBar() const { return bar_; }
    // Opens the first enabled menu, its bar active as after Alt; false when there is none.
    bool OpenFirstMenu();
    int FrameThickness() const override;
    // The items' keys, then F10, which opens the first menu (unless an item has it).
    bool HotKey(dword key) override;
    void Layout() override;

private:
    void Rebuild();
    void Help(const std::string& text);

    QMenuBar* bar_;
    std::function<void(Bar&)> proc_;
};

// The tool bar, a frame on top of its window.
class ToolBar : public FrameCtrl {
public:
    ToolBar();
    ~ToolBar() override;

    // Describes the buttons; rebuilt at once.
    void Set(std::function<void(Bar&)> proc);
    // Receives the help text of a hovered button (and "" when it has none).
    std::function<void(const std::string&)> WhenHelp;

    // What the last Set described, in order.
    const std::deque<Bar::Item>& GetItems() const { return items_; }
    QToolBar* GetQToolBar() const { return bar_; }
    int FrameThickness() const override;
    bool HotKey(dword key) override;
    void Layout() override;

protected:
    // A new desktop palette: the buttons are built again, with icons for the new bar colour.
    void changeEvent(QEvent* e) override;

private:
    void Rebuild();

    QToolBar* bar_;
    std::deque<Bar::Item> items_;
};

// The icon a tool bar of colour `bar` shows for `image`: on a dark bar (IsDarkPaper), every
// pixel that stands out from the bar by less than 3:1 is lightened with the dark theme's ink
// for it, hue kept; on a light bar the image itself.
Image ToolBarIcon(const Image& image, Color bar);

// Says `text` to assistive technology at once, as the window `from` is in tells it: screen
// readers speak it as a notification, without moving the focus. For what a sighted user reads
// off the screen after a key (a match count, a mode turned on, a new text size). The window
// keeps one hidden notification object, named by the last text. Nothing when `from` has no
// window or `text` is empty.
void Announce(Ctrl& from, std::string_view text);

// The status bar, a frame at the bottom of its window. An empty text shows the default text,
// the translated "Ready".
class StatusBar : public FrameCtrl {
public:
    StatusBar();
    ~StatusBar() override;

    void Set(std::string_view text);
    std::string GetText() const { return text_; }
    // A setter to route help texts here (MenuBar::WhenHelp = status.Setter()).
    std::function<void(const std::string&)> Setter();

    int FrameThickness() const override;
    void Layout() override;

private:
    QLabel* label_;
    std::string text_;
};
