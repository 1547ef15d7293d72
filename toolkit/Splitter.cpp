/*
 * Places two panes around a bar whose position is kept as a share of the width, so the split keeps
 * its proportion on resizing. BarX turns the share into pixels for layout, painting and hit
 * testing. A press on the bar captures the mouse, moves then go to SetPos, and the release ends
 * the drag.
 */
#include "toolkit/Splitter.h"

#include "toolkit/Cursors.h"

#include <algorithm>

Splitter::Splitter() = default;

Splitter& Splitter::Horz(Ctrl& left, Ctrl& right) {
    for (Ctrl* pane : panes_)
        if (pane) RemoveChild(*pane);
    panes_[0] = &left;
    panes_[1] = &right;
    Add(left);
    Add(right);
    Layout();
    return *this;
}

Splitter& Splitter::SetPos(int pos) {
    pos_ = std::clamp(pos, 0, 10000);
    Layout();
    Refresh();
    return *this;
}

Splitter& Splitter::Zoom(int pane) {
    // Values other than 0 and 1 become -1, so a zoom_ of 0 or more can index panes_ directly.
    zoom_ = pane == 0 || pane == 1 ? pane : -1;
    Layout();
    Refresh();
    return *this;
}

int Splitter::BarX() const {
    int width = GetSize().cx;
    return int(int64_t(width) * pos_ / 10000);
}

bool Splitter::OnBar(Point p) const {
    int x = BarX();
    return zoom_ < 0 && p.x >= x - kBarWidth / 2 && p.x < x + kBarWidth / 2;
}

void Splitter::Layout() {
    Size size = GetSize();
    if (zoom_ >= 0) {
        if (panes_[zoom_]) panes_[zoom_]->Show().SetRect(0, 0, size.cx, size.cy);
        if (panes_[1 - zoom_]) panes_[1 - zoom_]->Hide();
        return;
    }
    int x = BarX();
    // At pos_ 0 the bar spans -2 to 2; the limits keep the pane edges at 0 and 2.
    int left = std::max(x - kBarWidth / 2, 0);
    int right = std::min(x + kBarWidth / 2, size.cx);
    if (panes_[0]) panes_[0]->Show().SetRect(0, 0, left, size.cy);
    if (panes_[1]) panes_[1]->Show().SetRect(right, 0, std::max(size.cx - right, 0), size.cy);
}

void Splitter::Paint(Draw& w) {
    if (zoom_ >= 0) return;
    w.DrawRect(BarX() - kBarWidth / 2, 0, kBarWidth, GetSize().cy, SColorFace());
}

void Splitter::LeftDown(Point p, dword) {
    if (OnBar(p)) SetCapture();
}

void Splitter::MouseMove(Point p, dword) {
    int width = GetSize().cx;
    // At width 800, x 200 gives 200 * 10000 / 800 = 2500. The width test prevents a division by
    // zero.
    if (HasCapture() && width > 0) SetPos(int(int64_t(std::clamp(p.x, 0, width)) * 10000 / width));
}

void Splitter::LeftUp(Point, dword) {
    ReleaseCapture();
}

Image Splitter::CursorImage(Point p, dword) {
    return HasCapture() || OnBar(p) ? SizeHorzCursor() : ArrowCursor();
}
