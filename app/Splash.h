// The splash window: a small borderless window in the middle of the work area that shows the
// document's splash topic on a light yellow background until its close timer fires (5 s) or
// the user presses Enter. Its view takes no focus, so every key comes to the splash itself. The
// main window's constructor runs it modally before it opens itself.
#pragma once

#include "toolkit/Toolkit.h"
#include "viewer/RichTextView.h"

// The splash's design-time layout, in layout units (the toolkit's Zx/Zy zoom them to pixels).
struct SplashLayout {
    static constexpr Size client{400, 200};
    static constexpr Rect view{0, 0, 400, 200};
};

// A window of type T with the controls of SplashLayout. CtrlLayout places them (zoomed), sets
// their design-time properties and sizes the window around the layout at (0, 0).
template <class T> class WithSplashLayout : public T {
public:
    RichTextView view;

protected:
    void CtrlLayout() {
        view.SetBackground(Color::FromRaw(0xC8FFFF)); // red 255, green 255, blue 200
        view.NoScrollBar();
        view.NoFrame();
        const Rect& r = SplashLayout::view;
        view.SetRect(Zx(r.left), Zy(r.top), Zx(r.Width()), Zy(r.Height()));
        this->Add(view);
        Size client =
            this->FrameSizeFor({Zx(SplashLayout::client.cx), Zy(SplashLayout::client.cy)});
        this->SetRect(0, 0, client.cx, client.cy);
    }
};

class Splash : public WithSplashLayout<TopWindow> {
public:
    static constexpr int kDisplayMs = 5000;
    static constexpr const char* kTopic = "topic://vellumora/app/splash$en-us";

    // Builds the splash, centres it on the screen's work area, opens it as an activated pop-up
    // and starts the close timer. The caller runs it modally (Run returns once it closed).
    Splash();
    // The same with the work area's size and the display time given (tests).
    Splash(Size work_area, int display_ms);
    ~Splash() override;

    // Cancels the close timer and closes the window (ends its modal loop when one runs).
    void Close() override;
    // Every key is used; Enter (character 13) closes the splash.
    bool Key(dword key, int count) override;

    // Whether the close timer is still counting down.
    bool IsCountingDown() const;

    // The id of the close timer among the one-shot timers keyed by this splash.
    static constexpr int close_timer = 1;
};
