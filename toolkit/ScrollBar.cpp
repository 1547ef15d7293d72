/*
 * Keeps a clamped scroll position and mirrors it into a Qt scroll bar. Moves by key, wheel,
 * program or the Qt bar itself end in Set(pos), which stores the position, updates the bar through
 * SyncBar and only then calls WhenScroll.
 */
#include "toolkit/ScrollBar.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

ScrollBar::ScrollBar() : FrameCtrl(RIGHT), bar_(new QScrollBar(Qt::Vertical, this)) {
    bar_->setFocusPolicy(Qt::NoFocus);
    QObject::connect(bar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncing_) Set(value);
    });
    SyncBar();
}

ScrollBar::~ScrollBar() = default;

int ScrollBar::GetMax() const {
    return std::max(total_ - page_, 0);
}

bool ScrollBar::Set(int pos) {
    pos = std::clamp(pos, 0, GetMax());
    if (pos == pos_) return false;
    pos_ = pos;
    SyncBar();
    if (WhenScroll) WhenScroll();
    return true;
}

void ScrollBar::Set(int pos, int page, int total) {
    page_ = std::max(page, 0);
    total_ = std::max(total, 0);
    // Set(pos) syncs only when the position changed, so a new page or total at an unchanged
    // position is passed to the bar here.
    if (!Set(pos)) SyncBar();
}

void ScrollBar::SetPage(int page) {
    Set(pos_, page, total_);
}
void ScrollBar::SetTotal(int total) {
    Set(pos_, page_, total);
}

void ScrollBar::SetLine(int line) {
    line_ = std::max(line, 1);
    SyncBar();
}

void ScrollBar::SyncBar() {
    // setRange and setValue can emit valueChanged; the flag stops the handler from taking that for
    // a move by the user.
    syncing_ = true;
    bar_->setRange(0, GetMax());
    bar_->setPageStep(std::max(page_, 1));
    bar_->setSingleStep(line_);
    bar_->setValue(pos_);
    bar_->setEnabled(GetMax() > 0);
    syncing_ = false;
}

bool ScrollBar::VertKey(dword key) {
    switch (key) {
    case K_UP:
        PrevLine();
        return true;
    case K_DOWN:
        NextLine();
        return true;
    case K_PAGEUP:
        PrevPage();
        return true;
    case K_PAGEDOWN:
        NextPage();
        return true;
    case K_HOME:
    case K_CTRL_HOME:
        Begin();
        return true;
    case K_END:
    case K_CTRL_END:
        End();
        return true;
    default:
        return false;
    }
}

void ScrollBar::Wheel(int zdelta, int lines) {
    Set(pos_ - int(int64_t(zdelta) * line_ * lines / 120));
}

int ScrollBar::FrameThickness() const {
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void ScrollBar::Layout() {
    bar_->setGeometry(0, 0, width(), height());
}
