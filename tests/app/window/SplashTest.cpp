#include "WindowTest.h"

#include "richtext/qtf/Qtf.h"
#include "topics/TopicStore.h"

#include <gtest/gtest.h>

namespace {

constexpr int kLongTime = 60000; // a display time no test waits for
constexpr Size kWorkArea{1280, 1024};

class SplashTest : public testing::Test {
protected:
    void TearDown() override { SetZoomTextSize({99, 13}); }
};

TEST_F(SplashTest, SizeFollowsTheStandardFont) {
    struct Case {
        const char* name;
        Size text;     // the sample text's size in the standard font
        Size expected; // the splash window's size
    };
    const Case cases[] = {
        {"exactly the base", {99, 13}, {400, 200}},
        {"smaller font keeps the base", {60, 9}, {400, 200}},
        {"twice as large", {198, 26}, {800, 400}},
        {"each axis on its own", {120, 14}, {400 * 120 / 99, 200 * 14 / 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetZoomTextSize(c.text);
        Splash splash(kWorkArea, kLongTime);
        EXPECT_EQ(splash.GetRect().GetSize(), c.expected);
        EXPECT_EQ(splash.view.GetRect(), Rect::FromSize(0, 0, c.expected.cx, c.expected.cy));
        // The view fits its 3968 units of page width into the whole width.
        EXPECT_EQ(splash.view.EffectiveZoomNumerator(), c.expected.cx);
        EXPECT_EQ(splash.view.EffectiveZoomDenominator(), 3968);
    }
}

TEST_F(SplashTest, CentredByTheWorkAreaSize) {
    struct Case {
        Size work_area;
        Point expected;
    };
    const Case cases[] = {
        {{1280, 1024}, {440, 412}},
        {{1279, 1023}, {440, 412}}, // 1279 - 639 - 200, 1023 - 511 - 100
        {{300, 150}, {-50, -25}},   // a work area smaller than the splash
    };
    for (const Case& c : cases) {
        Splash splash(c.work_area, kLongTime);
        Rect r = splash.GetRect();
        EXPECT_EQ((Point{r.left, r.top}), c.expected) << c.work_area.cx << " x " << c.work_area.cy;
    }
}

TEST_F(SplashTest, OpensAsABorderlessPopUpWithTheSplashTopic) {
    Splash splash(kWorkArea, kLongTime);
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash.IsCountingDown());
    // The splash topic's text, as its source reads.
    const RichText topic =
        ReadQtfDocument(FindTopicPage("topic://vellumora/app/splash$en-us").text);
    ASSERT_GT(topic.GetLength(), 0);
    EXPECT_EQ(splash.view.GetDocument().GetPlainText(), topic.GetPlainText());
    EXPECT_GT(splash.view.ScrollTotal(), 0);
}

TEST_F(SplashTest, EnterClosesAtOnceAndOtherKeysDoNothing) {
    Splash splash(kWorkArea, kLongTime);
    bool still_open = false;
    int code = RunWith(splash, [&] {
        for (Qt::Key key :
             {Qt::Key_A, Qt::Key_Escape, Qt::Key_Space, Qt::Key_Down, Qt::Key_F1, Qt::Key_Tab})
            QTest::keyClick(&splash, key);
        QTest::keyClick(&splash, Qt::Key_X, Qt::ControlModifier);
        still_open = splash.InLoop() && splash.IsCountingDown();
        QTest::keyClick(&splash, Qt::Key_Return);
    });
    EXPECT_TRUE(still_open);
    EXPECT_EQ(code, IDCANCEL); // closed by Enter, long before the timer and the watchdog
    EXPECT_FALSE(splash.IsCountingDown());
}

TEST_F(SplashTest, EveryKeyIsUsed) {
    Splash splash(kWorkArea, kLongTime);
    for (dword key : {dword('a'), dword(K_ESCAPE), dword(K_F1), dword(K_CTRL_X), dword(K_ALT_LEFT),
                      dword(K_RETURN_KEY)})
        EXPECT_TRUE(splash.DispatchKey(key)) << std::hex << key;
    EXPECT_TRUE(splash.IsCountingDown());
}

TEST_F(SplashTest, ClosesByItselfWhenTheTimerFires) {
    Splash splash(kWorkArea, 20);
    EXPECT_EQ(RunWith(splash, [] {}), IDCANCEL);
    EXPECT_FALSE(splash.IsCountingDown());
}

TEST_F(SplashTest, ADragSelectsTextAndKeysStillGoToTheSplash) {
    Splash splash(kWorkArea, kLongTime);
    RichTextView& view = splash.view;
    bool active = false, selected = false, view_focused = true, still_open = false;
    int scrolled = -1;
    std::u16string clipboard;
    int code = RunWith(splash, [&] {
        // Keys reach the active window's focus, as on a desktop.
        active = QTest::qWaitForWindowActive(&splash, 20000);
        // From above the text down to near the bottom edge.
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(&view, QPoint(250, 190));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(250, 190));
        selected = view.GetSelectionStart() < view.GetSelectionEnd();
        view_focused = view.HasFocus();
        // Keys as the user types them go where the keyboard focus is.
        auto type = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &splash, key, modifiers);
        };
        ClearClipboard();
        AppendClipboardUnicodeText(u"the user's");
        type(Qt::Key_C, Qt::ControlModifier);
        type(Qt::Key_Insert, Qt::ShiftModifier);
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End}) type(key);
        type(Qt::Key_End, Qt::ControlModifier);
        clipboard = ReadClipboardUnicodeText();
        scrolled = view.ScrollPosition();
        still_open = splash.InLoop() && splash.IsCountingDown();
        type(Qt::Key_Return);
    });
    EXPECT_TRUE(active);
    EXPECT_TRUE(selected);
    EXPECT_FALSE(view_focused);
    EXPECT_EQ(clipboard, u"the user's");
    EXPECT_EQ(scrolled, 0);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(code, IDCANCEL); // closed by Enter
}

TEST_F(SplashTest, DestroyedWhileCountingDownCancelsTheTimer) {
    auto splash = std::make_unique<Splash>(kWorkArea, 10);
    const void* key = splash.get();
    ASSERT_TRUE(ExistsTimeCallback(key, Splash::close_timer));
    splash.reset();
    EXPECT_FALSE(ExistsTimeCallback(key, Splash::close_timer));
    // Past the splash's display time, nothing has run into the destroyed splash (the sanitizer
    // build would report it) and no window is left open.
    bool later = false;
    SetTimeCallback(30, [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 20000));
    EXPECT_EQ(OpenSplash(), nullptr);
}

} // namespace
