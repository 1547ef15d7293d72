// ScrollBar: a vertical scroll bar over a range of `total` units of which `page` units are
// visible, at position 0 .. max(total - page, 0). Attached as a frame it docks on the right of
// its owner; hidden, it takes no space (and still scrolls by keys and wheel).
//
// Every change of the position — by the user, by keys, by the wheel or by Set — calls
// WhenScroll once the new position is in place.
#pragma once

#include "toolkit/Ctrl.h"

#include <functional>

class QScrollBar;

class ScrollBar : public FrameCtrl {
public:
    ScrollBar();
    ~ScrollBar() override;

    // Sets the position, clamped to 0 .. max(total - page, 0); answers whether it changed.
    bool Set(int pos);
    void Set(int pos, int page, int total);
    void SetPage(int page);
    void SetTotal(int total);
    void SetLine(int line);
    int Get() const { return pos_; }
    int GetPage() const { return page_; }
    int GetTotal() const { return total_; }
    int GetLine() const { return line_; }
    int GetMax() const;

    void PrevLine() { Set(pos_ - line_); }
    void NextLine() { Set(pos_ + line_); }
    // A page less a line (at least one unit).
    void PrevPage() { Set(pos_ - PageStep()); }
    void NextPage() { Set(pos_ + PageStep()); }
    void Begin() { Set(0); }
    void End() { Set(GetMax()); }

    // Up/Down one line, Page Up/Down a page less a line, Home/End and Ctrl+Home/Ctrl+End to
    // the top or the end. Answers whether the key was one of these (even when the position
    // could not move).
    bool VertKey(dword key);
    // zdelta 120 per notch, positive away from the user: moves `lines` lines per notch.
    void Wheel(int zdelta, int lines = 3);

    std::function<void()> WhenScroll;

    int FrameThickness() const override;
    void Layout() override;
    QScrollBar* GetQScrollBar() const { return bar_; }

private:
    int PageStep() const { return std::max(page_ - line_, 1); }
    void SyncBar();

    QScrollBar* bar_;
    int pos_ = 0;
    int page_ = 0;
    int total_ = 0;
    int line_ = 1;
    bool syncing_ = false;
};
