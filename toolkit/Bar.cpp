#include "toolkit/Bar.h"

#include "draw/DarkColors.h"
#include "toolkit/ImageList.h"
#include "toolkit/QtBridge.h"
#include "toolkit/Translate.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

using namespace toolkit_internal;

namespace {

// Sub-menus are described by callbacks that may describe further sub-menus; a key scan stops
// at this depth so a callback that nests itself cannot recurse forever.
constexpr int kMaxMenuDepth = 16;

// Runs a command after the Qt signal that chose it has been handled, so that the command may
// destroy the menu or button it came from. Dropped when `context` is gone by then.
void Defer(QObject* context, const std::function<void()>& action) {
    if (!action) return;
    QTimer::singleShot(0, context, action);
}

QString MenuText(const Bar::Item& item) {
    QString text = ToQString(item.text);
    if (item.key) text += QLatin1Char('\t') + ToQString(GetKeyDesc(item.key));
    return text;
}

void DeleteSubMenus(QWidget& owner) {
    for (QMenu* m : owner.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        m->hide();
        m->deleteLater();
    }
}

using HelpFn = std::function<void(const std::string&)>;

void FillFromBar(QMenu& menu, const Bar& bar, const HelpFn& help, QObject* context);

// Wires an item's enabled state, command and help text to its action.
void ConnectAction(QAction& a, const Bar::Item& item, QObject* context, const HelpFn& help) {
    a.setEnabled(item.enabled);
    std::function<void()> action = item.action;
    QObject::connect(&a, &QAction::triggered, context,
                     [context, action] { Defer(context, action); });
    if (help) {
        std::string text = item.help;
        QObject::connect(&a, &QAction::hovered, context, [help, text] { help(text); });
    }
}

// Adds a sub-menu that fills itself from `proc` each time it opens.
// Commands run with `context` alive (the bar control, or the application for pop-ups).
QMenu* AddSubMenu(QWidget& parent, const Bar::Item& item, const HelpFn& help, QObject* context) {
    QMenu* sub = new QMenu(ToQString(item.text), &parent);
    if (!item.image.IsEmpty()) sub->setIcon(ToQIcon(item.image));
    sub->menuAction()->setEnabled(item.enabled);
    std::function<void(Bar&)> proc = item.submenu;
    QPointer<QObject> guard = context;
    QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, proc, help, guard] {
        DeleteSubMenus(*sub);
        sub->clear();
        Bar bar(Bar::MENU);
        if (proc) proc(bar);
        FillFromBar(*sub, bar, help, guard ? guard.data() : qApp);
    });
    if (help) QObject::connect(sub->menuAction(), &QAction::hovered, sub, [help] { help(""); });
    return sub;
}

void FillFromBar(QMenu& menu, const Bar& bar, const HelpFn& help, QObject* context) {
    for (const Bar::Item& item : bar.GetItems()) {
        switch (item.type) {
        case Bar::Item::ACTION: {
            QAction* a = menu.addAction(MenuText(item));
            if (!item.image.IsEmpty()) a->setIcon(ToQIcon(item.image));
            if (item.checkable) {
                a->setCheckable(true);
                a->setChecked(item.checked);
            }
            ConnectAction(*a, item, context, help);
            break;
        }
        case Bar::Item::SUBMENU:
            menu.addMenu(AddSubMenu(menu, item, help, context));
            break;
        case Bar::Item::SEPARATOR:
            menu.addSeparator();
            break;
        case Bar::Item::GAP:
            break;
        }
    }
}

// Finds the enabled item with `key` in the tree; copies its command into `found`.
bool ScanKey(const Bar& bar, dword key, int depth, std::function<void()>& found) {
    for (const Bar::Item& item : bar.GetItems()) {
        if (!item.enabled) continue;
        if (item.type == Bar::Item::ACTION && item.key == key && item.action) {
            found = item.action;
            return true;
        }
        if (item.type == Bar::Item::SUBMENU && item.submenu && depth < kMaxMenuDepth) {
            Bar sub(Bar::SCAN);
            item.submenu(sub);
            if (ScanKey(sub, key, depth + 1, found)) return true;
        }
    }
    return false;
}

} // namespace

// --- Bar
// ------------------------------------------------------------------------------------------

Bar::Item& Bar::Add(std::string_view text, std::function<void()> action) {
    return Add(true, text, Image(), std::move(action));
}

Bar::Item& Bar::Add(std::string_view text, const Image& image, std::function<void()> action) {
    return Add(true, text, image, std::move(action));
}

Bar::Item& Bar::Add(bool enabled, std::string_view text, const Image& image,
                    std::function<void()> action) {
    Item& item = items_.emplace_back();
    item.text = text;
    item.image = image;
    item.enabled = enabled;
    item.action = std::move(action);
    return item;
}

Bar::Item& Bar::Sub(std::string_view text, std::function<void(Bar&)> proc) {
    Item& item = items_.emplace_back();
    item.type = Item::SUBMENU;
    item.text = text;
    item.submenu = std::move(proc);
    return item;
}

Bar::Item& Bar::Separator() {
    Item& item = items_.emplace_back();
    item.type = Item::SEPARATOR;
    return item;
}

Bar::Item& Bar::Gap(int pixels) {
    Item& item = items_.emplace_back();
    item.type = Item::GAP;
    item.gap = std::max(pixels, 0);
    return item;
}

void FillMenu(QMenu& menu, const std::function<void(Bar&)>& proc, const HelpFn& help) {
    Bar bar(Bar::MENU);
    if (proc) proc(bar);
    FillFromBar(menu, bar, help, qApp);
}

void ExecuteMenu(const std::function<void(Bar&)>& proc, Point screen_pos) {
    QMenu menu;
    FillMenu(menu, proc);
    if (menu.isEmpty()) return;
    menu.exec(QPoint(screen_pos.x, screen_pos.y));
}

bool RunBarKey(const std::function<void(Bar&)>& proc, dword key) {
    if (!proc || !key) return false;
    Bar bar(Bar::SCAN);
    proc(bar);
    std::function<void()> found;
    if (!ScanKey(bar, key, 0, found)) return false;
    found();
    return true;
}

// --- MenuBar
// --------------------------------------------------------------------------------------

MenuBar::MenuBar() : FrameCtrl(TOP), bar_(new QMenuBar(this)) {
    bar_->setNativeMenuBar(false);
}

MenuBar::~MenuBar() = default;

void MenuBar::Set(std::function<void(Bar&)> proc) {
    proc_ = std::move(proc);
    Rebuild();
}

void MenuBar::Help(const std::string& text) {
    if (WhenHelp) WhenHelp(text);
}

void MenuBar::Rebuild() {
    DeleteSubMenus(*bar_);
    bar_->clear();
    Bar bar(Bar::MENU);
    if (proc_) proc_(bar);
    HelpFn help = [this](const std::string& text) { Help(text); };
    for (const Bar::Item& item : bar.GetItems()) {
        switch (item.type) {
        case Bar::Item::SUBMENU: {
            QMenu* sub = AddSubMenu(*bar_, item, help, this);
            QObject::connect(sub, &QMenu::aboutToHide, this, [this] { Help(""); });
            bar_->addMenu(sub);
            break;
        }
        case Bar::Item::ACTION: {
            QAction* a = bar_->addAction(ToQString(item.text));
            ConnectAction(*a, item, this, help);
            break;
        }
        case Bar::Item::SEPARATOR:
            bar_->addSeparator();
            break;
        case Bar::Item::GAP:
            break;
        }
    }
    RefreshOwner();
}

int MenuBar::FrameThickness() const {
    return bar_->sizeHint().height();
}

bool MenuBar::HotKey(dword key) {
    return isEnabled() && RunBarKey(proc_, key);
}

void MenuBar::Layout() {
    bar_->setGeometry(0, 0, width(), height());
}

// --- ToolBar
// --------------------------------------------------------------------------------------

Image ToolBarIcon(const Image& image, Color bar) {
    // Icons are drawn for light bars; parts weaker than this against a dark bar are lifted.
    constexpr double kMinIconContrast = 3.0;
    if (image.IsEmpty() || !IsDarkPaper(bar)) return image;
    std::vector<RGBA> pixels(image.Pixels(), image.Pixels() + image.GetLength());
    bool changed = false;
    for (RGBA& p : pixels) {
        if (p.a == 0) continue;
        const Color c(p.r, p.g, p.b);
        if (ContrastRatio(c, bar) >= kMinIconContrast) continue;
        const Color m = DarkInk(c, bar);
        p = {uint8_t(m.GetR()), uint8_t(m.GetG()), uint8_t(m.GetB()), p.a};
        changed = true;
    }
    if (!changed) return image;
    return Image(image.GetSize(), std::move(pixels), image.GetHotSpot(), image.GetDots());
}

ToolBar::ToolBar() : FrameCtrl(TOP), bar_(new QToolBar(this)) {
    bar_->setIconSize(QSize(16, 16));
    bar_->setFloatable(false);
    bar_->setMovable(false);
    bar_->setFocusPolicy(Qt::NoFocus);
}

ToolBar::~ToolBar() = default;

void ToolBar::Set(std::function<void(Bar&)> proc) {
    Bar bar(Bar::TOOL);
    if (proc) proc(bar);
    items_ = bar.GetItems();
    Rebuild();
}

void ToolBar::changeEvent(QEvent* e) {
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange)
        Rebuild();
    FrameCtrl::changeEvent(e);
}

void ToolBar::Rebuild() {
    const QColor window = palette().color(QPalette::Active, QPalette::Window);
    const Color face(window.red(), window.green(), window.blue());
    HelpFn help = [this](const std::string& text) {
        if (WhenHelp) WhenHelp(text);
    };
    for (QAction* a : bar_->actions()) {
        bar_->removeAction(a);
        a->deleteLater();
    }
    for (const Bar::Item& item : items_) {
        switch (item.type) {
        case Bar::Item::ACTION: {
            // The large artwork is made legible on the bar as the icon is.
            const Image large = GetImage2x(item.image);
            QAction* a = new QAction(ToQIcon(ToolBarIcon(item.image, face),
                                             large.IsEmpty() ? large : ToolBarIcon(large, face)),
                                     ToQString(item.text), bar_);
            std::string tip = item.tip.empty() ? item.text : item.tip;
            if (item.key) tip += " (" + GetKeyDesc(item.key) + ")";
            a->setToolTip(ToQString(tip));
            ConnectAction(*a, item, this, help);
            bar_->addAction(a);
            // In the window's Tab order (a click does not take the focus from the view).
            if (QWidget* button = bar_->widgetForAction(a)) button->setFocusPolicy(Qt::TabFocus);
            break;
        }
        case Bar::Item::GAP: {
            QWidget* gap = new QWidget;
            gap->setFixedSize(item.gap, 1);
            bar_->addWidget(gap);
            break;
        }
        case Bar::Item::SEPARATOR:
            bar_->addSeparator();
            break;
        case Bar::Item::SUBMENU:
            break;
        }
    }
    RefreshOwner();
}

int ToolBar::FrameThickness() const {
    return bar_->sizeHint().height();
}

bool ToolBar::HotKey(dword key) {
    if (!isEnabled() || !key) return false;
    for (const Bar::Item& item : items_)
        if (item.type == Bar::Item::ACTION && item.enabled && item.key == key && item.action) {
            std::function<void()> action = item.action; // the command may rebuild items_
            action();
            return true;
        }
    return false;
}

void ToolBar::Layout() {
    bar_->setGeometry(0, 0, width(), height());
}

// --- StatusBar
// ------------------------------------------------------------------------------------

StatusBar::StatusBar() : FrameCtrl(BOTTOM), label_(new QLabel(this)) {
    label_->setFrameShape(QFrame::StyledPanel);
    label_->setFrameShadow(QFrame::Sunken);
    label_->setContentsMargins(4, 0, 4, 0);
    Set("");
}

StatusBar::~StatusBar() = default;

void StatusBar::Set(std::string_view text) {
    text_ = text.empty() ? std::string(t_("Ready")) : std::string(text);
    label_->setText(ToQString(text_));
}

std::function<void(const std::string&)> StatusBar::Setter() {
    return [this](const std::string& text) { Set(text); };
}

int StatusBar::FrameThickness() const {
    return label_->sizeHint().height() + 4;
}

void StatusBar::Layout() {
    label_->setGeometry(0, 2, width(), std::max(height() - 2, 0));
}
