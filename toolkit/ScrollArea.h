// ScrollArea: a control that shows a larger control, its content, through a view with scroll
// bars where the content does not fit. With the focus, the arrow keys, Page Up and Page Down
// scroll it; so does the wheel. Keys it does not use go on to its owner.
#pragma once

#include "toolkit/Ctrl.h"

class QScrollArea;

class ScrollArea : public Ctrl {
public:
    ScrollArea();
    ~ScrollArea() override;

    // Shows `content` at the size `size` (pixels), in place of the content shown before. The
    // area does not own it; it must outlive its use here.
    void SetContent(Ctrl& content, Size size);
    // Gives the area itself the keyboard focus (where its keys scroll).
    void FocusArea();

    // The Qt scroll area inside (tests scroll it and send it keys).
    QScrollArea& GetQScrollArea() const { return *area_; }

    void Layout() override;

private:
    QScrollArea* area_;
    Ctrl* content_ = nullptr;
};
