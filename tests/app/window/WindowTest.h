// Shared helpers of the window tests: running a window's modal loop with actions taken from
// inside it, and getting past the splash that every main window shows first.
#pragma once

#include "app/Splash.h"
#include "app/Vellumora.h"

#include <QApplication>
#include <QTest>

#include <functional>
#include <memory>

// Runs `window` modally and calls `during` from inside its loop; answers Run's result, or -1
// when `during` left the loop running for 20 s (the test then fails instead of hanging).
inline int RunWith(TopWindow& window, std::function<void()> during) {
    static int watchdog;
    SetTimeCallback(0, std::move(during));
    SetTimeCallback(
        20000, [&window] { window.Break(-1); }, &watchdog);
    int code = window.Run();
    KillTimeCallback(&watchdog);
    return code;
}

// The splash that is open now, if any.
inline Splash* OpenSplash() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (Splash* s = dynamic_cast<Splash*>(w); s && s->isVisible()) return s;
    return nullptr;
}

// Builds the main window, pressing Enter on its splash as soon as the splash runs.
inline std::unique_ptr<vellumora> MakeMainWindow() {
    SetTimeCallback(0, [] {
        if (Splash* s = OpenSplash()) QTest::keyClick(s, Qt::Key_Return);
    });
    return std::make_unique<vellumora>();
}
