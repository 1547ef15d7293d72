// TopWindow: a top-level window with its title, icons, sizing flags, frames and modal loops.
//
// The window's rectangle (SetRect) is its client area on the screen, frames included. Run
// opens the window when needed and runs an event loop until Break ends it, answering Break's
// code; it leaves the window open. Close ends the innermost running loop with IDCANCEL, or,
// when no loop runs, closes (hides) the window. The close box and Esc call WhenClose and
// WhenEscape; by default the close box closes and Esc is not used.
#pragma once

#include "toolkit/Ctrl.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum { IDOK = 1, IDCANCEL = 2, IDEXIT = 6 };

class TopWindow : public Ctrl {
public:
    TopWindow();
    ~TopWindow() override;

    TopWindow& Title(std::string_view title);
    std::string GetTitle() const { return title_; }
    // The small (16 x 16) and large (32 x 32) icons; either may be empty.
    TopWindow& Icon(const Image& small_icon);
    TopWindow& Icon(const Image& small_icon, const Image& large_icon);
    TopWindow& Sizeable(bool sizeable = true);
    TopWindow& MinimizeBox(bool box = true);
    TopWindow& MaximizeBox(bool box = true);
    bool IsSizeable() const { return sizeable_; }
    // Opens maximised (or maximises an open window).
    TopWindow& Maximize();
    bool IsMaximized() const;
    // The window's size for a view of `view` pixels (the view plus its frames' bands).
    Size FrameSizeFor(Size view) const { return AddFrameSize(view); }

    // Shows the window with caption and border, activated.
    void Open();
    // Shows the window without caption, border or drop shadow (a splash), owned by the
    // application's active window when there is one, activated unless `activate` is false.
    void OpenPopUp(bool activate = true);
    // Shows the window as a tool tip: no caption or border, on top, never activated, never
    // given the keyboard focus and transparent for the mouse (which stays with the windows
    // below).
    void OpenTip();

    // Opens the window if needed and runs a loop modal to the window's owner (RunAppModal:
    // to every window of the program) until Break; answers Break's code. Only a window with an
    // owner (a parent window, or a transient parent) is made modal; a window without one runs
    // its loop as an ordinary window, which the window manager does not mark modal.
    int Run();
    int RunAppModal();
    // Run, then Close.
    int Execute();
    // Ends the innermost running loop of this window with `code`; without a loop it only
    // records the code (GetExitCode).
    void Break(int code = IDOK);
    bool InLoop() const { return !loops_.empty(); }
    // Whether the window has an owner: a parent window or a transient parent.
    bool HasOwner() const;
    // Makes the window holding `owner` this window's owner: the window manager keeps this one
    // above it, and Run makes it modal to it.
    TopWindow& Owner(Ctrl& owner);
    int GetExitCode() const { return exit_code_; }

    // Ends the running loop with IDCANCEL; without a loop, closes the window.
    virtual void Close();

    // Called when the user asks to close the window (close box). Default: Close.
    std::function<void()> WhenClose;
    // Called for Esc when nothing in the window used it; the key counts as used when set.
    std::function<void()> WhenEscape;

    bool Key(dword key, int count) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    int RunLoop(Qt::WindowModality modality);
    void ApplyFlags();

    std::string title_;
    bool sizeable_ = false;
    bool minimize_box_ = false;
    bool maximize_box_ = false;
    bool maximize_ = false;
    bool popup_ = false;
    int exit_code_ = 0;
    struct Loop;
    std::vector<Loop*> loops_;
};
