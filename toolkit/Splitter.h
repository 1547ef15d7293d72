// Splitter: two controls side by side with a draggable bar between them. The bar's position is
// in 1/10000 of the splitter's width. Zoom(i) shows pane i alone over the whole area; Zoom(-1)
// shows both.
#pragma once

#include "toolkit/Ctrl.h"

class Splitter : public Ctrl {
public:
    Splitter();

    // Puts `left` and `right` side by side (replacing earlier panes).
    Splitter& Horz(Ctrl& left, Ctrl& right);
    Splitter& SetPos(int pos);
    int GetPos() const { return pos_; }
    Splitter& Zoom(int pane);
    int GetZoom() const { return zoom_; }
    // The bar's width in pixels.
    static constexpr int kBarWidth = 4;

    void Layout() override;
    void Paint(Draw& w) override;
    void LeftDown(Point p, dword keyflags) override;
    void MouseMove(Point p, dword keyflags) override;
    void LeftUp(Point p, dword keyflags) override;
    Image CursorImage(Point p, dword keyflags) override;

private:
    int BarX() const;
    bool OnBar(Point p) const;

    Ctrl* panes_[2] = {nullptr, nullptr};
    int pos_ = 5000;
    int zoom_ = -1;
};
