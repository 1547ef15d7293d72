#include "toolkit/TabBar.h"

#include "toolkit/QtBridge.h"

#include <QTabBar>

using namespace toolkit_internal;

TabBar::TabBar() : FrameCtrl(TOP), tabs_(new QTabBar(this)) {
    tabs_->setDrawBase(true);
    tabs_->setExpanding(true);
    tabs_->setUsesScrollButtons(true);
    tabs_->setFocusPolicy(Qt::TabFocus);
    QObject::connect(tabs_, &QTabBar::currentChanged, this, [this](int) {
        if (!setting_ && WhenSel) WhenSel();
    });
}

TabBar::~TabBar() = default;

int TabBar::Add(std::string_view text) {
    setting_ = true;
    int i = tabs_->addTab(ToQString(text));
    setting_ = false;
    RefreshOwner();
    return i;
}

int TabBar::GetCount() const {
    return tabs_->count();
}

std::string TabBar::GetText(int i) const {
    return FromQString(tabs_->tabText(i));
}

void TabBar::SetCursor(int i) {
    if (i < 0 || i >= tabs_->count()) return;
    setting_ = true;
    tabs_->setCurrentIndex(i);
    setting_ = false;
}

int TabBar::GetCursor() const {
    return tabs_->currentIndex();
}

int TabBar::FrameThickness() const {
    return tabs_->sizeHint().height();
}

void TabBar::Layout() {
    tabs_->setGeometry(ToQRect(GetView()));
}
