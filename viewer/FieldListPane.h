// FieldListPane: the shape the browser's side panes share, an edit field over a list. Typing in
// the field runs Update (the pane refills the list); Up, Down, Page Up and Page Down move through
// the list from the field as from the list; Enter, or a click in the list, runs OpenSelected;
// Esc runs WhenEscape. GUI thread only.
#pragma once

#include "toolkit/Toolkit.h"

#include <functional>

class FieldListPane : public Ctrl {
public:
    FieldListPane();
    ~FieldListPane() override;

    // Puts the focus in the field with its text selected.
    void FocusField();
    // Opens the selected item (nothing when there is none).
    virtual void OpenSelected() = 0;

    // Esc in the pane.
    std::function<void()> WhenEscape;

    EditField& GetEdit() { return edit; }
    ListCtrl& GetList() { return list; }

    bool Key(dword key, int count) override;
    void Layout() override;

protected:
    // The field's text changed: fill the list for it.
    virtual void Update() = 0;

    EditField edit;
    ListCtrl list;
};
