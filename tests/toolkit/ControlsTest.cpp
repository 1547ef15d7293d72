// The edit field's keys (what it keeps, what goes on to its owners, the window's accelerators
// first) and the list's cursor keys and actions.
#include "ToolkitFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

class Controls : public ToolkitTest {};

// A window with a menu accelerator (Ctrl+X) and an owner that records keys around a field.
class FieldWindow : public TopWindow {
public:
    // The field sits in the owner and the owner in the window, so a key the field leaves unused
    // meets the recorder first and the window after it. Three keys are marked as used there.
    FieldWindow() {
        AddFrame(menu);
        menu.Set([this](Bar& bar) {
            bar.Sub("File",
                    [this](Bar& sub) { sub.Add("Exit", [this] { exits++; }).Key(K_CTRL_X); });
        });
        Add(owner.SizePos());
        owner.Add(field);
        field.SetRect(0, 0, 200, 24);
        owner.used = {K_ESCAPE, K_UP, K_RETURN_KEY};
        field.WhenAction = [this] { actions++; };
    }
    MenuBar menu;
    KeyRecorder owner;
    EditField field;
    int exits = 0;
    int actions = 0;
};

TEST_F(Controls, EditFieldKeepsEditingKeysAndPassesTheRestOn) {
    FieldWindow win;
    win.SetRect(0, 0, 300, 100);
    QLineEdit* edit = win.field.GetQLineEdit();
    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(win.field.GetText(), "abc");
    // One action for each of the three typed characters.
    EXPECT_EQ(win.actions, 3);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_EQ(win.field.GetText(), "ab");
    EXPECT_TRUE(win.owner.keys.empty()) << "editing keys stay in the field";

    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_F3);
    // Return arrives as two codes, K_RETURN_KEY and then K_ENTER, so four presses give five
    // entries. F3 is recorded too although it is not in the owner's used set.
    EXPECT_EQ(win.owner.keys, (std::vector<dword>{K_ESCAPE, K_UP, K_RETURN_KEY, K_ENTER, K_F3}));

    // Ctrl+X is the window's accelerator, not a cut; Ctrl+A stays an editing key.
    edit->selectAll();
    // The whole text is selected here, so a cut would empty the field. The unchanged "ab" shows
    // that the key never reached the line edit.
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(win.exits, 1);
    EXPECT_EQ(win.field.GetText(), "ab");
    // End drops the selection made above. Without it the check below would pass even if Ctrl+A did
    // nothing.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(win.field.IsSelectedAll());

    // Compared with the count so far, because this test does not fix how many actions the editing
    // keys above added.
    int before = win.actions;
    win.field.SetText("set");
    EXPECT_EQ(win.actions, before) << "SetText is not the user's change";
    EXPECT_EQ(win.field.GetText(), "set");
}

TEST_F(Controls, ListCursorKeysAndActions) {
    TopWindow win;
    ListCtrl list;
    win.Add(list.SizePos());
    win.SetRect(0, 0, 300, 200);
    int sels = 0, actions = 0;
    list.WhenSel = [&] { sels++; };
    list.WhenAction = [&] { actions++; };
    EXPECT_TRUE(list.Key(K_DOWN, 1)) << "moving keys are used even with no items";
    EXPECT_EQ(list.GetCursor(), -1);
    EXPECT_FALSE(list.Key(K_RETURN_KEY, 1)) << "Enter with nothing selected is not used";
    for (const char* t : {"one", "two", "three"})
        list.Add({{t, true}, {"detail", false, true, 0, 3}});
    EXPECT_EQ(list.GetCount(), 3);
    // Adding items selects none of them, so the first Down below goes from -1 to 0.
    EXPECT_EQ(list.GetCursor(), -1);
    const struct {
        dword key;
        int cursor;
    } steps[] = {{K_DOWN, 0}, {K_DOWN, 1}, {K_END, 2}, {K_DOWN, 2}, {K_HOME, 0}, {K_UP, 0}};
    // The cursor goes 0, 1, 2, stays at 2, jumps to 0 and stays at 0. A key that hits either end
    // is still used, but only four of the six steps move the cursor, hence the four WhenSel calls
    // below.
    for (const auto& s : steps) {
        EXPECT_TRUE(list.Key(s.key, 1));
        EXPECT_EQ(list.GetCursor(), s.cursor) << GetKeyDesc(s.key);
    }
    EXPECT_EQ(sels, 4) << "WhenSel only when the cursor moved";
    EXPECT_TRUE(list.Key(K_RETURN_KEY, 1));
    EXPECT_EQ(actions, 1);

    QListWidget* qt = list.GetQListWidget();
    // The click goes to the viewport because that is the widget which receives a Qt item view's
    // mouse events. One click both moves the cursor and runs the action, taking the count from 1
    // to 2.
    QTest::mouseClick(qt->viewport(), Qt::LeftButton, Qt::NoModifier,
                      qt->visualItemRect(qt->item(2)).center());
    EXPECT_EQ(list.GetCursor(), 2);
    EXPECT_EQ(actions, 2);
    EXPECT_EQ(qt->item(2)->data(Qt::AccessibleTextRole).toString(), "three. detail");

    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCursor(), -1);
}

} // namespace
