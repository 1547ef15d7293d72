#include "app/Splash.h"

#include "topics/TopicStore.h"

Splash::Splash() : Splash(GetWorkArea().GetSize(), kDisplayMs) {}

Splash::Splash(Size work_area, int display_ms) {
    CtrlLayout();
    // A click in the text selects but leaves the focus here: every key reaches the splash.
    view.WantFocus(false);
    // Zoom 0/0 (the view's default): the text is laid out 3968 units wide and fills the width.
    view.SetQtf(FindTopicPage(kTopic).text, 1, 1);
    // Centred by the work area's size alone; its origin is not added.
    Size size = GetRect().GetSize();
    int x = work_area.cx - work_area.cx / 2 - size.cx / 2;
    int y = work_area.cy - work_area.cy / 2 - size.cy / 2;
    SetRect(x, y, size.cx, size.cy);
    OpenPopUp(true);
    KillSetTimeCallback(
        display_ms, [this] { Close(); }, this, close_timer);
}

Splash::~Splash() {
    KillTimeCallback(this, close_timer);
}

void Splash::Close() {
    KillTimeCallback(this, close_timer);
    TopWindow::Close();
}

bool Splash::Key(dword key, int) {
    if (key == K_ENTER) Close();
    return true;
}

bool Splash::IsCountingDown() const {
    return ExistsTimeCallback(this, close_timer);
}
