// TabBar: a row of tabs, one of them current, as a frame docked on the top of its owner (the
// owner's view, below it, shows what the current tab stands for).
//
// Clicking a tab, or Left and Right while the bar has the keyboard focus, makes it current and
// runs WhenSel; SetCursor does not. Screen readers read the bar as a list of page tabs named by
// their texts. Texts are UTF-8. GUI thread only.
#pragma once

#include "toolkit/Ctrl.h"

#include <functional>
#include <string>
#include <string_view>

class QTabBar;

class TabBar : public FrameCtrl {
public:
    TabBar();
    ~TabBar() override;

    // Appends a tab; answers its index. The first tab added becomes current.
    int Add(std::string_view text);
    int GetCount() const;
    std::string GetText(int i) const;
    // Makes tab i current (an index out of range changes nothing).
    void SetCursor(int i);
    // The current tab; -1 while there is none.
    int GetCursor() const;

    // The user made another tab current.
    std::function<void()> WhenSel;

    int FrameThickness() const override;
    void Layout() override;
    QTabBar* GetQTabBar() const { return tabs_; }

private:
    QTabBar* tabs_;
    bool setting_ = false;
};
