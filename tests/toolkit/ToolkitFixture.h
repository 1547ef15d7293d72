// Shared by the toolkit tests: the QApplication (offscreen under ctest) and a control that
// records what reaches it.
#pragma once

#include "toolkit/Toolkit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

class ToolkitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    // Runs the event loop until `done` holds or a generous bound passes (not a timing check:
    // it only keeps a broken build from hanging).
    template <class Pred> static bool ProcessUntil(Pred done, int bound_ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < bound_ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    static void ProcessEvents() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

// Records the key codes offered to it; uses the codes in `used`.
class KeyRecorder : public Ctrl {
public:
    std::vector<dword> keys;
    std::vector<dword> used;
    bool Key(dword key, int) override {
        keys.push_back(key);
        return std::find(used.begin(), used.end(), key) != used.end();
    }
};
