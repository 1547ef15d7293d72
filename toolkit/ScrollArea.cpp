#include "toolkit/ScrollArea.h"

#include <QScrollArea>

ScrollArea::ScrollArea() : area_(new QScrollArea(this)) {
    area_->setFrameShape(QFrame::NoFrame);
    area_->setFocusPolicy(Qt::StrongFocus);
}

ScrollArea::~ScrollArea() {
    // The content is not ours: the Qt scroll area would delete it.
    area_->takeWidget();
}

void ScrollArea::SetContent(Ctrl& content, Size size) {
    content.setFixedSize(size.cx, size.cy);
    if (content_ == &content) return;
    area_->takeWidget();
    content_ = &content;
    area_->setWidget(&content);
}

void ScrollArea::FocusArea() {
    area_->setFocus();
}

void ScrollArea::Layout() {
    const Size size = GetSize();
    area_->setGeometry(0, 0, size.cx, size.cy);
}
