#include "toolkit/Bar.h"

#include "draw/DarkColors.h"
#include "toolkit/ImageList.h"
#include "toolkit/QtBridge.h"
#include "toolkit/Translate.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <vector>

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

// Menus show their texts as written: an "&" is not an access-key marker (menus have no
// Alt+letter keys; F10 and Alt reach the menu bar), so Qt is given it doubled.
QString MenuTitle(const std::string& text) {
    return ToQString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString MenuText(const Bar::Item& item) {
    QString text = MenuTitle(item.text);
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
    QMenu* sub = new QMenu(MenuTitle(item.text), &parent);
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

// The property of a menu's action that holds the item's help text.
constexpr const char* kHelpProperty = "vellumora_help";

// A menu item as assistive technology reads it: named by its text without the key that menus
// show after a tab (the key is its accelerator), described by its help text. Qt's own item
// would read the key as part of the name and has no description.
class MenuItemAccessible : public QAccessibleObject, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QMenu* menu, QAction* action)
        : QAccessibleObject(action), menu_(menu), action_(action) {}

    QAccessibleInterface* parent() const override {
        return menu_ ? QAccessible::queryAccessibleInterface(menu_.data()) : nullptr;
    }
    int childCount() const override { return action_ && action_->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        if (index != 0 || !childCount()) return nullptr;
        return QAccessible::queryAccessibleInterface(action_->menu());
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && childCount() && child == this->child(0) ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* c = child(0);
        return c && c->rect().contains(x, y) ? c : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (!action_) return {};
        const QString text = action_->text();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        switch (t) {
        case QAccessible::Name: {
            QString name = tab < 0 ? text : text.left(tab);
            // Single ampersands are access-key markers, a doubled one is the character.
            return name.replace(QLatin1String("&&"), QChar(1))
                .remove(QLatin1Char('&'))
                .replace(QChar(1), QLatin1Char('&'));
        }
        case QAccessible::Accelerator:
            return tab < 0 ? QString() : text.mid(tab + 1);
        case QAccessible::Description:
            return action_->property(kHelpProperty).toString();
        default:
            return {};
        }
    }
    QAccessible::Role role() const override {
        if (action_ && action_->isSeparator()) return QAccessible::Separator;
        return QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!action_ || !menu_) {
            s.invalid = true;
            return s;
        }
        s.disabled = !action_->isEnabled();
        s.focusable = !action_->isSeparator();
        s.focused = s.hotTracked = menu_->activeAction() == action_;
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        s.hasPopup = action_->menu() != nullptr;
        s.invisible = !action_->isVisible() || !menu_->isVisible();
        return s;
    }
    QRect rect() const override {
        if (!action_ || !menu_) return {};
        const QRect r = menu_->actionGeometry(action_);
        return QRect(menu_->mapToGlobal(r.topLeft()), r.size());
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override {
        if (!action_ || action_->isSeparator() || !action_->isEnabled()) return {};
        return {action_->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        if (!actionNames().contains(name)) return;
        if (action_->menu())
            menu_->setActiveAction(action_);
        else
            action_->trigger();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

QAccessibleInterface* MenuItemFactory(const QString&, QObject* object) {
    auto* action = qobject_cast<QAction*>(object);
    if (!action) return nullptr;
    // A sub-menu's own action belongs to the menu that shows it (the sub-menu's parent); the
    // menu bar's items are left to Qt.
    QMenu* menu = action->menu() ? qobject_cast<QMenu*>(action->menu()->parentWidget())
                                 : qobject_cast<QMenu*>(action->parent());
    if (!menu) return nullptr;
    return new MenuItemAccessible(menu, action);
}

void InstallMenuItemAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(MenuItemFactory);
        return true;
    }();
    (void)installed;
}

// A pop-up menu (ExecuteMenu) is a window of its own, without a parent widget, so Qt makes the
// application its parent for assistive technology; but Qt's application leaves pop-up windows
// out of its children, so a screen reader walking down from the application never found an
// open pop-up menu or its items. This one lists them after the windows.
class ApplicationAccessible : public QAccessibleApplication {
public:
    int childCount() const override {
        return QAccessibleApplication::childCount() + int(PopUps().size());
    }
    QAccessibleInterface* child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows) return QAccessibleApplication::child(index);
        const std::vector<QMenu*> menus = PopUps();
        if (size_t(index - windows) >= menus.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(menus[size_t(index - windows)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const int at = QAccessibleApplication::indexOfChild(child);
        if (at >= 0 || !child) return at;
        const std::vector<QMenu*> menus = PopUps();
        for (size_t i = 0; i < menus.size(); ++i)
            if (menus[i] == child->object()) return QAccessibleApplication::childCount() + int(i);
        return -1;
    }
    QAccessibleInterface* focusChild() const override {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            for (QMenu* m : PopUps())
                if (m == menu) return QAccessible::queryAccessibleInterface(m);
        return QAccessibleApplication::focusChild();
    }

private:
    // The open menus whose parent, for assistive technology, is the application.
    static std::vector<QMenu*> PopUps() {
        std::vector<QMenu*> menus;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(w);
            if (!menu || !menu->isVisible()) continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
            QAccessibleInterface* parent = iface ? iface->parent() : nullptr;
            if (parent && parent->object() == qApp) menus.push_back(menu);
        }
        return menus;
    }
};

QAccessibleInterface* ApplicationFactory(const QString&, QObject* object) {
    return object && object == QCoreApplication::instance() ? new ApplicationAccessible : nullptr;
}

// Before the application exists: its interface is made once, when accessibility starts.
const bool kApplicationAccessible = [] {
    QAccessible::installFactory(ApplicationFactory);
    return true;
}();

void FillFromBar(QMenu& menu, const Bar& bar, const HelpFn& help, QObject* context) {
    InstallMenuItemAccessible();
    for (const Bar::Item& item : bar.GetItems()) {
        switch (item.type) {
        case Bar::Item::ACTION: {
            QAction* a = menu.addAction(MenuText(item));
            a->setProperty(kHelpProperty, ToQString(item.help));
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

// --- Bar -----------------------------------------------------------------------------------------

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

// --- MenuBar -------------------------------------------------------------------------------------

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
            QAction* a = bar_->addAction(MenuTitle(item.text));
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
    if (!isEnabled()) return false;
    if (RunBarKey(proc_, key)) return true;
    return key == K_F10 && OpenFirstMenu();
}

bool MenuBar::OpenFirstMenu() {
    for (QAction* a : bar_->actions()) {
        if (!a->menu() || !a->isEnabled() || !a->isVisible()) continue;
        // The menu opens as from the keyboard: Left and Right go to the other menus, Esc
        // back to the bar and then to where the focus was.
        bar_->setActiveAction(a);
        return true;
    }
    return false;
}

void MenuBar::Layout() {
    bar_->setGeometry(0, 0, width(), height());
}

// --- ToolBar -------------------------------------------------------------------------------------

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

namespace {

// Whether the bar's actions have the shape of `items` (the items a tool bar shows, in order:
// buttons, gaps of the same width, separators), so that they can be updated in place.
bool SameShape(QToolBar& bar, const std::deque<Bar::Item>& items) {
    const QList<QAction*> actions = bar.actions();
    qsizetype i = 0;
    for (const Bar::Item& item : items) {
        if (item.type == Bar::Item::SUBMENU) continue;
        if (i >= actions.size()) return false;
        QAction* a = actions[i++];
        auto* widget_action = qobject_cast<QWidgetAction*>(a);
        switch (item.type) {
        case Bar::Item::ACTION:
            if (a->isSeparator() || widget_action) return false;
            break;
        case Bar::Item::GAP: {
            QWidget* gap = widget_action ? widget_action->defaultWidget() : nullptr;
            if (!gap || gap->minimumWidth() != item.gap) return false;
            break;
        }
        case Bar::Item::SEPARATOR:
            if (!a->isSeparator()) return false;
            break;
        case Bar::Item::SUBMENU:
            break;
        }
    }
    return i == actions.size();
}

// A tool button's drop-down menu: described by `proc` each time it opens.
class DropDownMenu : public QMenu {
public:
    DropDownMenu(QToolButton* button, QObject* context) : QMenu(button) {
        QPointer<QObject> guard = context;
        QObject::connect(this, &QMenu::aboutToShow, this, [this, guard] {
            DeleteSubMenus(*this);
            clear();
            Bar bar(Bar::MENU);
            if (proc) proc(bar);
            FillFromBar(*this, bar, help, guard ? guard.data() : qApp);
        });
    }
    std::function<void(Bar&)> proc;
    HelpFn help;
};

// Opens a drop-down button's menu on a right click (or the menu key) and when the button is
// held down; the arrow beside the button is Qt's own.
class DropDownOpener : public QObject {
public:
    explicit DropDownOpener(QToolButton* button) : QObject(button), button_(button) {
        hold_.setSingleShot(true);
        QObject::connect(&hold_, &QTimer::timeout, this, [this] {
            if (button_->isDown() && button_->menu()) button_->showMenu();
        });
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::ContextMenu:
            if (!button_->menu() || !button_->isEnabled()) return false;
            button_->showMenu();
            return true;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                hold_.start(button_->style()->styleHint(QStyle::SH_ToolButton_PopupDelay, nullptr,
                                                        button_));
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::Leave:
        case QEvent::Hide:
            hold_.stop();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QToolButton* button_;
    QTimer hold_;
};

// Gives `button` the drop-down `proc` describes, or takes its drop-down away when `proc` is
// empty. The menu is kept across rebuilds (only what describes it changes).
void SetDropDown(QToolButton& button, const std::function<void(Bar&)>& proc, const HelpFn& help,
                 QObject* context) {
    auto* menu = dynamic_cast<DropDownMenu*>(button.menu());
    if (!proc) {
        if (menu) {
            button.setMenu(nullptr);
            button.setPopupMode(QToolButton::DelayedPopup);
            menu->deleteLater();
        }
        return;
    }
    if (!menu) {
        menu = new DropDownMenu(&button, context);
        button.setMenu(menu);
        button.setPopupMode(QToolButton::MenuButtonPopup);
        // One opener per button, kept when its drop-down goes and comes back.
        constexpr const char* kOpenerProperty = "vellumora_drop_down_opener";
        if (!button.property(kOpenerProperty).toBool()) {
            new DropDownOpener(&button);
            button.setProperty(kOpenerProperty, true);
        }
    }
    menu->proc = proc;
    menu->help = help;
}

} // namespace

void ToolBar::Rebuild() {
    const QColor window = palette().color(QPalette::Active, QPalette::Window);
    const Color face(window.red(), window.green(), window.blue());
    HelpFn help = [this](const std::string& text) {
        if (WhenHelp) WhenHelp(text);
    };
    // The bar is described again after every change of its owner's state, mostly with the same
    // buttons: those are updated in place, so that no button is made (and none left hidden
    // behind for assistive technology to find) for a rebuild that changes only texts, icons
    // or states.
    // A bar of another shape goes at once: a deferred deletion posted before the program's
    // event loop runs (the bar is first described while its window is made) would wait for
    // a loop that never processes it. Commands run deferred (ConnectAction), so no button is
    // inside its own signal here, and a palette change keeps the shape.
    const bool reuse = SameShape(*bar_, items_);
    if (!reuse) {
        for (QAction* a : bar_->actions()) {
            QPointer<QWidget> button = bar_->widgetForAction(a);
            const bool widget_action = qobject_cast<QWidgetAction*>(a) != nullptr;
            bar_->removeAction(a);
            delete a; // a gap's widget goes with its action
            if (button && !widget_action) delete button.data();
        }
    }
    const QList<QAction*> actions = bar_->actions();
    qsizetype next = 0;
    for (const Bar::Item& item : items_) {
        if (item.type == Bar::Item::SUBMENU) continue;
        QAction* existing = reuse ? actions[next++] : nullptr;
        switch (item.type) {
        case Bar::Item::ACTION: {
            // The large artwork is made legible on the bar as the icon is.
            const Image large = GetImage2x(item.image);
            const QIcon icon = ToQIcon(ToolBarIcon(item.image, face),
                                       large.IsEmpty() ? large : ToolBarIcon(large, face));
            QAction* a = existing;
            if (a) {
                QObject::disconnect(a, nullptr, this, nullptr);
                a->setIcon(icon);
                a->setText(ToQString(item.text));
            } else {
                a = new QAction(icon, ToQString(item.text), bar_);
            }
            const std::string name = item.tip.empty() ? item.text : item.tip;
            std::string tip = name;
            if (item.key) tip += " (" + GetKeyDesc(item.key) + ")";
            a->setToolTip(ToQString(tip));
            ConnectAction(*a, item, this, help);
            if (!existing) bar_->addAction(a);
            if (QWidget* button = bar_->widgetForAction(a)) {
                // In the window's Tab order (a click does not take the focus from the view).
                button->setFocusPolicy(Qt::TabFocus);
                button->setAccessibleName(ToQString(name));
                button->setAccessibleDescription(ToQString(item.help.empty() ? tip : item.help));
                if (auto* tool = qobject_cast<QToolButton*>(button))
                    SetDropDown(*tool, item.dropdown, help, this);
            }
            break;
        }
        case Bar::Item::GAP: {
            if (existing) break;
            QWidget* gap = new QWidget;
            gap->setFixedSize(item.gap, 1);
            bar_->addWidget(gap);
            break;
        }
        case Bar::Item::SEPARATOR:
            if (!existing) bar_->addSeparator();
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

// --- Announcements -------------------------------------------------------------------------------

namespace {

// The hidden child of a window that assistive technology hears announcements from.
class Announcer : public QWidget {
public:
    explicit Announcer(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("vellumora_announcer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    QString text;
    int turn = 0; // the announcement it made last, counted in its window
};

// How many announcements may wait in a screen reader's queue with their own texts.
constexpr size_t kAnnouncers = 4;

// A notification named by the announced text. Qt 6.4 has no announcement event of its own: a
// notification's showing is what screen readers speak (Orca reads its role and name).
class AnnouncerAccessible : public QAccessibleWidget {
public:
    explicit AnnouncerAccessible(Announcer* a)
        : QAccessibleWidget(a, QAccessible::Notification), announcer_(a) {}
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && announcer_ ? announcer_->text : QString();
    }

private:
    QPointer<Announcer> announcer_;
};

// The status bar is one for assistive technology too (screen readers read it on request, and
// speak a notification inside it without its role).
QAccessibleInterface* StatusAccessibleFactory(const QString&, QObject* object) {
    if (auto* a = dynamic_cast<Announcer*>(object)) return new AnnouncerAccessible(a);
    if (auto* s = dynamic_cast<StatusBar*>(object))
        return new QAccessibleWidget(s, QAccessible::StatusBar);
    return nullptr;
}

void InstallStatusAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(StatusAccessibleFactory);
        return true;
    }();
    (void)installed;
}

template <class T> T* FindChildOf(QWidget& parent) {
    for (QObject* o : parent.children())
        if (auto* t = dynamic_cast<T*>(o)) return t;
    return nullptr;
}

} // namespace

void Announce(Ctrl& from, std::string_view text) {
    InstallStatusAccessible();
    QWidget* window = from.window();
    if (!window || text.empty()) return;
    // In the window's status bar when it has one.
    QWidget* home = FindChildOf<StatusBar>(*window);
    if (!home) home = window;
    // A screen reader asks for the name when it comes to the event, which may be after the
    // next announcement: announcements take turns on a few objects, so that a quick burst of
    // them (a key held down) is still read with the texts they had.
    std::vector<Announcer*> ring;
    for (QObject* o : home->children())
        if (auto* a = dynamic_cast<Announcer*>(o)) ring.push_back(a);
    Announcer* announcer = nullptr;
    if (ring.size() < kAnnouncers) {
        announcer = new Announcer(home);
        announcer->turn = int(ring.size());
    } else {
        announcer = *std::min_element(ring.begin(), ring.end(),
                                      [](Announcer* a, Announcer* b) { return a->turn < b->turn; });
        announcer->turn += int(kAnnouncers);
    }
    announcer->text = ToQString(text);
    QAccessibleEvent name(announcer, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    QAccessibleEvent show(announcer, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&show);
}

// --- StatusBar -----------------------------------------------------------------------------------

StatusBar::StatusBar() : FrameCtrl(BOTTOM), label_(new QLabel(this)) {
    InstallStatusAccessible();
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
