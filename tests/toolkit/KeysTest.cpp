/*
 * Checks how a Qt key press becomes the toolkit's own codes and which control gets them. A table
 * of cases goes straight into TranslateKey, with no window involved; the routing tests then send
 * Qt key events to a child control and compare what the child and its window received. One press
 * can give two codes, one for the key and one for the character it types, and the two are
 * delivered one after the other.
 */
#include "ToolkitFixture.h"

#include <QTest>

namespace {

struct KeyCase {
    const char* name;
    int qt_key;
    Qt::KeyboardModifiers modifiers;
    // What Qt reports as typed, in UTF-16. It can be a control character, as for Ctrl+X, which
    // must not come out as a character code.
    const char16_t* text;
    // The expected codes in order of delivery: the key first, then the character if one is typed.
    // Empty means that the press is dropped.
    std::vector<dword> codes;
};

TEST(KeyTranslation, QtKeysBecomeToolkitCodes) {
    // A key code is 0x10000 plus the key's number, with 0x20000 added for Ctrl, 0x40000 for Shift
    // and 0x80000 for Alt. Ctrl+X is 0x10000 + 0x20000 + 0x58 = 0x30058. Characters stand alone
    // without these bits, so 'a' follows 0x10041 as a second code, and a character with no key of
    // its own gives just itself.
    const KeyCase cases[] = {
        {"F1", Qt::Key_F1, Qt::NoModifier, u"", {0x10070}},
        {"F12", Qt::Key_F12, Qt::NoModifier, u"", {0x1007B}},
        {"Ctrl+X types nothing", Qt::Key_X, Qt::ControlModifier, u"\x18", {0x30058}},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, u"\x03", {0x30043}},
        {"Alt+Left", Qt::Key_Left, Qt::AltModifier, u"", {0x90025}},
        {"Alt+Right", Qt::Key_Right, Qt::AltModifier, u"", {0x90027}},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, u"", {0x5002D}},
        {"Enter types 13", Qt::Key_Return, Qt::NoModifier, u"\r", {0x1000D, 13}},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, u"\r", {0x1000D, 13}},
        {"Esc types nothing", Qt::Key_Escape, Qt::NoModifier, u"\x1b", {0x1001B}},
        {"letter", Qt::Key_A, Qt::NoModifier, u"a", {0x10041, 'a'}},
        {"shifted letter", Qt::Key_A, Qt::ShiftModifier, u"A", {0x50041, 'A'}},
        {"digit", Qt::Key_7, Qt::NoModifier, u"7", {0x10037, '7'}},
        {"keypad digit", Qt::Key_5, Qt::KeypadModifier, u"5", {0x10065, '5'}},
        {"Up", Qt::Key_Up, Qt::NoModifier, u"", {0x10026}},
        {"Down", Qt::Key_Down, Qt::NoModifier, u"", {0x10028}},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, u"", {0x10021}},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, u"", {0x10022}},
        {"Home", Qt::Key_Home, Qt::NoModifier, u"", {0x10024}},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, u"", {0x30023}},
        {"Tab types 9", Qt::Key_Tab, Qt::NoModifier, u"\t", {0x10009, 9}},
        {"Backtab is Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, u"", {0x50009}},
        {"Backspace types 8", Qt::Key_Backspace, Qt::NoModifier, u"\b", {0x10008, 8}},
        {"space", Qt::Key_Space, Qt::NoModifier, u" ", {0x10020, ' '}},
        {"punctuation", Qt::Key_Comma, Qt::NoModifier, u",", {0x100BC, ','}},
        {"shifted punctuation", Qt::Key_Exclam, Qt::ShiftModifier, u"!", {0x50031, '!'}},
        {"character without a key", Qt::Key_Eacute, Qt::NoModifier, u"\u00e9", {0xE9}},
        {"AltGr character", 0x20AC, Qt::GroupSwitchModifier, u"\u20ac", {0x20AC}},
        {"modifier alone", Qt::Key_Shift, Qt::ShiftModifier, u"", {}},
        {"Ctrl+Shift+Alt",
         Qt::Key_F5,
         Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier,
         u"",
         {0xF0074}},
    };
    for (const KeyCase& c : cases) {
        // The copy supplies the length that TranslateKey takes next to the pointer; an empty
        // literal gives length 0.
        std::u16string text = c.text;
        EXPECT_EQ(
            TranslateKey(c.qt_key, unsigned(c.modifiers.toInt()), text.data(), int(text.size())),
            c.codes)
            << c.name;
    }
}

TEST(KeyTranslation, KeysDescribeThemselves) {
    EXPECT_EQ(GetKeyDesc(K_CTRL_X), "Ctrl+X");
    EXPECT_EQ(GetKeyDesc(K_F1), "F1");
    EXPECT_EQ(GetKeyDesc(K_ALT_LEFT), "Alt+Left");
    EXPECT_EQ(GetKeyDesc(K_SHIFT_INSERT), "Shift+Insert");
    EXPECT_EQ(GetKeyDesc(K_CTRL_C), "Ctrl+C");
    // A character code has no key bits and so no description.
    EXPECT_EQ(GetKeyDesc('a'), "");
}

// Notes each key that reaches the window and then lets TopWindow handle it, so recording does not
// change what the window does with the key.
class RecordingWindow : public TopWindow {
public:
    std::vector<dword> keys;
    bool Key(dword key, int count) override {
        keys.push_back(key);
        return TopWindow::Key(key, count);
    }
};

class KeyRouting : public ToolkitTest {};

TEST_F(KeyRouting, UnusedKeysGoToTheOwnerThenToTheBarsAccelerators) {
    RecordingWindow win;
    KeyRecorder child;
    ToolBar bar;
    int runs = 0;
    win.AddFrame(bar);
    win.SetRect(0, 0, 300, 200);
    win.Add(child);
    child.SetRect(10, 10, 100, 100);
    bar.Set([&](Bar& b) { b.Add(Image(), [&] { ++runs; }).Tip("Go Back").Key(K_ALT_LEFT); });
    // Only Up is used by the child at first; the other keys below have to travel on.
    child.used = {K_UP};

    QTest::keyClick(&child, Qt::Key_Up);
    EXPECT_EQ(child.keys, (std::vector<dword>{K_UP}));
    EXPECT_TRUE(win.keys.empty()) << "a used key stops at the control";

    QTest::keyClick(&child, Qt::Key_Down);
    EXPECT_EQ(win.keys, (std::vector<dword>{K_DOWN}));

    // Forgets the Down from the step before, so that the next comparison sees the codes of Return
    // alone.
    win.keys.clear();
    QTest::keyClick(&child, Qt::Key_Return);
    EXPECT_EQ(win.keys, (std::vector<dword>{0x1000D, K_ENTER})) << "both codes of Enter";

    QTest::keyClick(&child, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(runs, 1) << "the tool bar's accelerator runs when nobody uses the key";

    // The same press as before, but now the child claims it, so the count stays at 1.
    child.used = {K_ALT_LEFT};
    QTest::keyClick(&child, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(runs, 1) << "a control that uses the key comes first";
}

TEST_F(KeyRouting, TabIsAKeyNotAFocusMove) {
    TopWindow win;
    KeyRecorder child;
    win.SetRect(0, 0, 100, 100);
    win.Add(child);
    child.SetRect(0, 0, 50, 50);
    QTest::keyClick(&child, Qt::Key_Tab);
    // Qt would normally take Tab to move the focus. Here the child receives both the key code and
    // the character code.
    EXPECT_EQ(child.keys, (std::vector<dword>{K_TAB, K_TAB_CHAR}));
}

} // namespace
