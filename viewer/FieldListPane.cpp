#include "viewer/FieldListPane.h"

#include <algorithm>

namespace {

constexpr int kSpace = 4; // around the field

} // namespace

FieldListPane::FieldListPane() {
    edit.WhenAction = [this] { Update(); };
    list.WhenAction = [this] { OpenSelected(); };
    Add(edit);
    Add(list);
}

FieldListPane::~FieldListPane() = default;

void FieldListPane::Layout() {
    Size size = GetSize();
    int h = edit.GetMinSize().cy;
    edit.SetRect(kSpace, kSpace, std::max(size.cx - 2 * kSpace, 0), h);
    int top = h + 2 * kSpace;
    list.SetRect(0, top, size.cx, std::max(size.cy - top, 0));
}

void FieldListPane::FocusField() {
    edit.SetFocus();
    edit.SelectAll();
}

bool FieldListPane::Key(dword key, int count) {
    switch (key) {
    case K_ESCAPE:
        if (WhenEscape) WhenEscape();
        return true;
    case K_UP:
    case K_DOWN:
    case K_PAGEUP:
    case K_PAGEDOWN:
        return list.Key(key, count);
    case K_RETURN_KEY:
        OpenSelected();
        return true;
    case K_ENTER: // the character Enter types after its key code
        return true;
    default:
        return false;
    }
}
