#include "ToolkitFixture.h"

#include "draw/DarkColors.h"
#include "toolkit/QtBridge.h"

#include <QApplication>

#include <QAccessible>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

class Bars : public ToolkitTest {};

Image Dot() {
    return Image({16, 16}, std::vector<RGBA>(256, RGBA{0, 0, 255, 255}));
}

// A window with a menu bar, a tool bar and a status bar, wired as the program wires them.
struct Fixture {
    TopWindow win;
    MenuBar menu;
    ToolBar tools;
    StatusBar status;
    std::vector<std::string> ran;
    bool back_enabled = false;

    void FileMenu(Bar& bar) {
        bar.Add(t_("Exit"), Dot(), [this] { ran.push_back("exit"); })
            .Key(K_CTRL_X)
            .Help(t_("Quit running this program"));
    }
    void HelpMenu(Bar& bar) {
        bar.Add(t_("Contents"), Dot(), [this] { ran.push_back("contents"); })
            .Key(K_F1)
            .Help("View the help");
        bar.Add("About", [this] { ran.push_back("about"); }).Help("");
    }
    void Tools(Bar& bar) {
        bar.Add(back_enabled, t_("Go Back"), Dot(), [this] { ran.push_back("back"); })
            .Key(K_ALT_LEFT);
        bar.Gap(8);
        bar.Add(Dot(), [this] { ran.push_back("print"); }).Tip("Print");
        bar.Separator();
    }

    Fixture() {
        win.SetRect(0, 0, 400, 300);
        win.AddFrame(tools);
        win.InsertFrame(0, menu);
        win.AddFrame(status);
        menu.Set([this](Bar& bar) {
            bar.Sub("File", [this](Bar& b) { FileMenu(b); });
            bar.Sub("Help", [this](Bar& b) { HelpMenu(b); });
        });
        menu.WhenHelp = status.Setter();
        tools.Set([this](Bar& bar) { Tools(bar); });
    }
};

QMenu* OpenSubMenu(QMenuBar* bar, int i) {
    QMenu* menu = bar->actions().at(i)->menu();
    emit menu->aboutToShow();
    return menu;
}

TEST_F(Bars, MenuBarListsItsMenusAndItemsInOrder) {
    Fixture f;
    QMenuBar* bar = f.menu.GetQMenuBar();
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(bar->actions().at(0)->text(), "File");
    EXPECT_EQ(bar->actions().at(1)->text(), "Help");

    QMenu* help = OpenSubMenu(bar, 1);
    ASSERT_EQ(help->actions().size(), 2);
    EXPECT_EQ(help->actions().at(0)->text(), "Contents\tF1");
    EXPECT_FALSE(help->actions().at(0)->icon().isNull());
    EXPECT_EQ(help->actions().at(1)->text(), "About");
    EXPECT_TRUE(help->actions().at(1)->icon().isNull());

    // Opening again rebuilds rather than appends.
    help = OpenSubMenu(bar, 1);
    EXPECT_EQ(help->actions().size(), 2);

    help->actions().at(1)->trigger();
    EXPECT_TRUE(f.ran.empty()) << "commands run from the event loop, after the click";
    ProcessEvents();
    EXPECT_EQ(f.ran, (std::vector<std::string>{"about"}));
}

TEST_F(Bars, CheckItemsShowTheirState) {
    QMenu menu;
    FillMenu(menu, [](Bar& bar) {
        bar.Add("Plain", [] {});
        bar.Add("On", [] {}).Check(true);
        bar.Add("Off", [] {}).Check(false);
    });
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_FALSE(menu.actions().at(0)->isCheckable());
    EXPECT_TRUE(menu.actions().at(1)->isCheckable());
    EXPECT_TRUE(menu.actions().at(1)->isChecked());
    EXPECT_TRUE(menu.actions().at(2)->isCheckable());
    EXPECT_FALSE(menu.actions().at(2)->isChecked());
}

TEST_F(Bars, HelpTextsReachTheStatusBarAndEmptyShowsReady) {
    Fixture f;
    f.status.Set("Ready!");
    EXPECT_EQ(f.status.GetText(), "Ready!");

    QMenu* file = OpenSubMenu(f.menu.GetQMenuBar(), 0);
    emit file->actions().at(0)->hovered();
    EXPECT_EQ(f.status.GetText(), "Quit running this program");

    QMenu* help = OpenSubMenu(f.menu.GetQMenuBar(), 1);
    emit help->actions().at(1)->hovered();
    EXPECT_EQ(f.status.GetText(), "Ready") << "an item without help shows the default";

    emit help->actions().at(0)->hovered();
    emit help->aboutToHide();
    EXPECT_EQ(f.status.GetText(), "Ready") << "leaving the menus shows the default";
}

TEST_F(Bars, ToolBarKeepsOrderGapsSeparatorsAndEnabledStates) {
    Fixture f;
    const auto& items = f.tools.GetItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].type, Bar::Item::ACTION);
    EXPECT_EQ(items[0].text, "Go Back");
    EXPECT_FALSE(items[0].enabled);
    EXPECT_EQ(items[1].type, Bar::Item::GAP);
    EXPECT_EQ(items[1].gap, 8);
    EXPECT_EQ(items[2].tip, "Print");
    EXPECT_EQ(items[3].type, Bar::Item::SEPARATOR);

    QList<QAction*> actions = f.tools.GetQToolBar()->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_EQ(actions[0]->toolTip(), "Go Back (Alt+Left)");
    QWidget* gap = f.tools.GetQToolBar()->widgetForAction(actions[1]);
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->minimumWidth(), 8);
    EXPECT_EQ(actions[2]->toolTip(), "Print");
    EXPECT_TRUE(actions[3]->isSeparator());

    // Rebuilding replaces the content; a disabled item's key does nothing.
    EXPECT_FALSE(f.win.DispatchKey(K_ALT_LEFT));
    f.back_enabled = true;
    f.tools.Set([&](Bar& bar) { f.Tools(bar); });
    EXPECT_EQ(f.tools.GetQToolBar()->actions().size(), 4);
    EXPECT_TRUE(f.tools.GetQToolBar()->actions()[0]->isEnabled());
    EXPECT_TRUE(f.win.DispatchKey(K_ALT_LEFT));
    EXPECT_EQ(f.ran, (std::vector<std::string>{"back"}));
}

// Share of the visible pixels of `image` that stand out from `bar` by less than 3:1.
double WeakShare(const Image& image, Color bar) {
    int weak = 0, visible = 0;
    for (size_t i = 0; i < image.GetLength(); ++i) {
        const RGBA p = image.Pixels()[i];
        if (p.a < 128) continue;
        ++visible;
        if (ContrastRatio(Color(p.r, p.g, p.b), bar) < 3) ++weak;
    }
    return visible ? double(weak) / visible : 0;
}

// The tool icons on a dark tool bar: the dark-blue "font_size" and every other toolkit icon
// keep no part that the bar swallows; on a light bar they are the images themselves.
TEST_F(Bars, ToolIconsAreLegibleOnDarkBars) {
    const Color dark(45, 45, 45), light(240, 240, 240);
    EXPECT_GT(WeakShare(GetImage("CtrlImg", "font_size"), dark), 0.3) << "the known bad one";
    for (const char* name : {"help", "copy", "go_back", "go_forward", "font_size", "print"}) {
        const Image img = GetImage("CtrlImg", name);
        const Image icon = ToolBarIcon(img, dark);
        EXPECT_EQ(icon.GetSize(), img.GetSize()) << name;
        EXPECT_EQ(WeakShare(icon, dark), 0) << name;
        for (size_t i = 0; i < img.GetLength(); ++i)
            ASSERT_EQ(icon.Pixels()[i].a, img.Pixels()[i].a) << name << " keeps its shape";
        EXPECT_EQ(ToolBarIcon(img, light).GetId(), img.GetId()) << name;
    }

    // A palette change rebuilds the buttons with icons for the new bar.
    Fixture f;
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Window, QColor(dark.GetR(), dark.GetG(), dark.GetB()));
    const qint64 before = f.tools.GetQToolBar()->actions().at(0)->icon().cacheKey();
    QApplication::setPalette(palette);
    EXPECT_TRUE(ProcessUntil(
        [&] { return f.tools.GetQToolBar()->actions().at(0)->icon().cacheKey() != before; }));
    EXPECT_EQ(f.tools.GetQToolBar()->actions().size(), 4);
    QApplication::setPalette(saved);
}

// Every tool icon has artwork twice its size, which its Qt icon gives a screen at scale 2 in
// place of the small one blown up, on tool bars light and dark alike; an image with no such
// artwork keeps its one size.
TEST_F(Bars, ToolIconsHaveTwiceAsLargeArtworkForScaleTwo) {
    using toolkit_internal::ToQIcon;
    // The pixels a pixmap of the image holds (a pixmap premultiplies them).
    auto pixels = [](const Image& img) {
        return QPixmap::fromImage(toolkit_internal::ToQImage(img))
            .toImage()
            .convertToFormat(QImage::Format_RGBA8888);
    };
    for (const char* name : {"help", "copy", "go_back", "go_forward", "font_size", "print"}) {
        const Image img = GetImage("CtrlImg", name);
        const Image large = GetImage2x(img);
        ASSERT_EQ(large.GetSize(), (Size{32, 32})) << name;
        EXPECT_EQ(large.GetId(), GetImage("CtrlImg@2x", name).GetId()) << name;
        const QPixmap sharp = ToQIcon(img).pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(sharp.devicePixelRatio(), 2.0) << name;
        EXPECT_EQ(sharp.toImage().convertToFormat(QImage::Format_RGBA8888), pixels(large)) << name;
        EXPECT_EQ(FindImage(name).GetId(), img.GetId()) << name << ": the 16 x 16 one";
    }
    EXPECT_TRUE(GetImage2x(Dot()).IsEmpty());
    EXPECT_TRUE(GetImage2x(Image()).IsEmpty());
    EXPECT_TRUE(GetImage2x(GetImage("CtrlImg@2x", "print")).IsEmpty());

    // The tool bar's buttons, on a light and on a dark bar.
    const QPalette saved = QApplication::palette();
    for (const Color bar : {Color(240, 240, 240), Color(45, 45, 45)}) {
        QPalette palette = saved;
        palette.setColor(QPalette::Window, QColor(bar.GetR(), bar.GetG(), bar.GetB()));
        QApplication::setPalette(palette);
        ToolBar tools;
        tools.Set([](Bar& b) {
            b.Add(GetImage("CtrlImg", "go_back"), [] {}).Tip("Go Back");
            b.Add(Dot(), [] {}).Tip("Dot");
        });
        const QList<QAction*> actions = tools.GetQToolBar()->actions();
        ASSERT_EQ(actions.size(), 2);
        const QPixmap back = actions[0]->icon().pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(back.size(), QSize(32, 32));
        const Image expected = ToolBarIcon(GetImage("CtrlImg@2x", "go_back"), bar);
        EXPECT_EQ(back.toImage().convertToFormat(QImage::Format_RGBA8888), pixels(expected));
        EXPECT_EQ(actions[1]->icon().availableSizes().size(), 1);
    }
    QApplication::setPalette(saved);
}

TEST_F(Bars, ClickedToolButtonMayRebuildItsOwnBar) {
    Fixture f;
    f.win.Open();
    f.tools.Set([&](Bar& bar) {
        bar.Add(Dot(), [&] {
            f.ran.push_back("rebuild");
            f.tools.Set([&](Bar& b) { f.Tools(b); });
        });
    });
    QAction* a = f.tools.GetQToolBar()->actions().at(0);
    auto* button = qobject_cast<QToolButton*>(f.tools.GetQToolBar()->widgetForAction(a));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ProcessEvents();
    EXPECT_EQ(f.ran, (std::vector<std::string>{"rebuild"}));
    EXPECT_EQ(f.tools.GetItems().size(), 4u);
}

TEST_F(Bars, RebuiltBarsHandOutTheSameIconForTheSamePicture) {
    // Bars are filled again on every change, each time with a fresh image of the same pixels.
    Fixture f;
    auto icon = [&](int i) { return f.tools.GetQToolBar()->actions().at(i)->icon(); };
    qint64 dot = icon(0).cacheKey();
    qint64 dimmed = icon(0).pixmap(16, QIcon::Disabled).cacheKey();
    EXPECT_EQ(icon(2).cacheKey(), dot);

    f.tools.Set([&](Bar& bar) { f.Tools(bar); });
    EXPECT_EQ(icon(0).cacheKey(), dot);
    EXPECT_EQ(icon(0).pixmap(16, QIcon::Disabled).cacheKey(), dimmed)
        << "the disabled look Qt derives from an icon is made once, not once per rebuild";
    EXPECT_EQ(OpenSubMenu(f.menu.GetQMenuBar(), 1)->actions().at(0)->icon().cacheKey(), dot);

    f.tools.Set([](Bar& bar) {
        bar.Add(Image({16, 16}, std::vector<RGBA>(256, RGBA{255, 0, 0, 255})), [] {});
        bar.Add(Image({16, 8}, std::vector<RGBA>(128, RGBA{0, 0, 255, 255})), [] {});
    });
    EXPECT_NE(icon(0).cacheKey(), dot) << "other pixels";
    EXPECT_NE(icon(1).cacheKey(), dot) << "the same pixel values in another size";
}

// What a screen reader finds on the tool bar: every button named by its tool tip (the text when
// there is none) and described by its help (the tool tip with its key when it has none), and
// after any number of rebuilds only the buttons of the last one.
TEST_F(Bars, ToolButtonsAreNamedAndRebuildsLeaveNoneBehind) {
    Fixture f;
    f.win.Open();
    auto buttons = [&] {
        std::vector<QToolButton*> found;
        for (QToolButton* b : f.tools.GetQToolBar()->findChildren<QToolButton*>())
            if (b->objectName() != "qt_toolbar_ext_button") found.push_back(b); // not the bar's own
        return found;
    };
    // The same buttons again (as after every topic change) and another set of them, which the
    // program first describes while its window is made, before any event loop runs: no
    // button of an earlier rebuild may wait for one.
    auto rebuild = [&](bool more) {
        f.tools.Set([&](Bar& bar) {
            f.Tools(bar);
            if (more) bar.Add(Dot(), [] {}).Tip("Leave").Help("Quit running this program");
        });
    };
    for (bool more : {false, false, true, true, false, true}) rebuild(more);
    std::vector<QToolButton*> shown = buttons();
    ASSERT_EQ(shown.size(), 3u);
    struct Case {
        const char* name;
        const char* description;
    } cases[] = {{"Go Back", "Go Back (Alt+Left)"},
                 {"Print", "Print"},
                 {"Leave", "Quit running this program"}};
    for (size_t i = 0; i < shown.size(); i++) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(shown[i]);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), cases[i].name) << i;
        EXPECT_EQ(a->text(QAccessible::Description).toStdString(), cases[i].description) << i;
    }
}

// Menu items as a screen reader reads them: named by their text (the key apart, as their
// accelerator), described by their help; a sub-menu's item leads to the sub-menu.
TEST_F(Bars, MenuItemsAreNamedByTextAndDescribedByHelp) {
    Fixture f;
    QMenu* help = OpenSubMenu(f.menu.GetQMenuBar(), 1);
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(help);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->childCount(), 2);
    struct Case {
        const char* name;
        const char* key;
        const char* description;
    } cases[] = {{"Contents", "F1", "View the help"}, {"About", "", ""}};
    for (int i = 0; i < 2; i++) {
        QAccessibleInterface* item = menu->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        EXPECT_EQ(item->parent(), menu);
        EXPECT_EQ(item->text(QAccessible::Name).toStdString(), cases[i].name) << i;
        EXPECT_EQ(item->text(QAccessible::Accelerator).toStdString(), cases[i].key) << i;
        EXPECT_EQ(item->text(QAccessible::Description).toStdString(), cases[i].description) << i;
    }
    // Pressing an item runs its command, as a click does.
    QAccessibleActionInterface* press = menu->child(1)->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(ProcessUntil([&] { return !f.ran.empty(); }));
    EXPECT_EQ(f.ran, (std::vector<std::string>{"about"}));

    // A menu's sub-menu: its item has the sub-menu as its child.
    QMenu top;
    FillMenu(top, [](Bar& bar) { bar.Sub("More", [](Bar& sub) { sub.Add("Inner", [] {}); }); });
    QAccessibleInterface* outer = QAccessible::queryAccessibleInterface(&top);
    ASSERT_EQ(outer->childCount(), 1);
    QAccessibleInterface* more = outer->child(0);
    EXPECT_EQ(more->text(QAccessible::Name), "More");
    EXPECT_TRUE(more->state().hasPopup);
    ASSERT_EQ(more->childCount(), 1);
    EXPECT_EQ(more->child(0)->object(), top.actions().at(0)->menu());
}

TEST_F(Bars, MenuKeysAreFoundInClosedSubMenus) {
    Fixture f;
    EXPECT_TRUE(f.win.DispatchKey(K_F1));
    EXPECT_TRUE(f.win.DispatchKey(K_CTRL_X));
    EXPECT_FALSE(f.win.DispatchKey(K_F2));
    EXPECT_EQ(f.ran, (std::vector<std::string>{"contents", "exit"}));
}

TEST_F(Bars, F10OpensTheFirstEnabledMenuUnlessAnItemHasTheKey) {
    struct Case {
        const char* name;
        bool first_enabled; // the "File" menu
        bool item_has_f10;  // an item of "Help" has F10 as its key
        const char* opened; // the menu F10 opens; nullptr: none
        const char* ran;    // the command F10 ran; nullptr: none
    } cases[] = {{"first menu", true, false, "File", nullptr},
                 {"first menu disabled", false, false, "Help", nullptr},
                 {"an item's key", true, true, nullptr, "inner"}};
    for (const Case& c : cases) {
        TopWindow win;
        MenuBar menu;
        win.SetRect(0, 0, 400, 300);
        win.InsertFrame(0, menu);
        std::vector<std::string> ran;
        menu.Set([&](Bar& bar) {
            bar.Sub("File", [](Bar& b) { b.Add("Exit", [] {}); }).Enable(c.first_enabled);
            bar.Sub("Help", [&](Bar& b) {
                Bar::Item& item = b.Add("Inner", [&] { ran.push_back("inner"); });
                if (c.item_has_f10) item.Key(K_F10);
            });
        });
        win.Open();
        ProcessEvents();
        EXPECT_TRUE(win.DispatchKey(K_F10)) << c.name;
        ProcessEvents();
        QMenuBar* bar = menu.GetQMenuBar();
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (c.opened) {
            ASSERT_NE(popup, nullptr) << c.name;
            EXPECT_EQ(popup->title(), c.opened) << c.name;
            ASSERT_NE(bar->activeAction(), nullptr) << c.name;
            EXPECT_EQ(bar->activeAction()->menu(), popup) << c.name;
            popup->hide();
        } else {
            EXPECT_EQ(popup, nullptr) << c.name;
        }
        EXPECT_EQ(ran, c.ran ? std::vector<std::string>{c.ran} : std::vector<std::string>{})
            << c.name;
        ProcessEvents();
    }
    // A bar without menus leaves F10 to others.
    TopWindow win;
    MenuBar menu;
    win.InsertFrame(0, menu);
    menu.Set([](Bar& bar) { bar.Add("Plain", [] {}); });
    EXPECT_FALSE(menu.HotKey(K_F10));
}

TEST_F(Bars, MenuTextsShowAsWrittenWithoutAccessKeys) {
    TopWindow win;
    MenuBar menu;
    win.InsertFrame(0, menu);
    menu.Set([](Bar& bar) {
        bar.Sub("Save & Print", [](Bar& b) { b.Add("Copy & Paste", [] {}).Key(K_CTRL_C); });
        bar.Sub("File", [](Bar& b) { b.Add("Exit", [] {}); });
    });
    QMenuBar* bar = menu.GetQMenuBar();
    ASSERT_EQ(bar->actions().size(), 2);
    QMenu* sub = OpenSubMenu(bar, 0);
    ASSERT_EQ(sub->actions().size(), 1);
    // Qt reads a single "&" as the marker of an Alt+letter key: none of the texts has one.
    for (QAction* a : {bar->actions().at(0), bar->actions().at(1), sub->actions().at(0)})
        EXPECT_TRUE(QKeySequence::mnemonic(a->text()).isEmpty()) << a->text().toStdString();
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(sub)->child(0);
    EXPECT_EQ(item->text(QAccessible::Name), "Copy & Paste");
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(bar)->child(0);
    EXPECT_EQ(title->text(QAccessible::Name), "Save & Print");
}

// The names of the notifications among the children of `iface`, in child order.
std::vector<std::string> Notifications(QAccessibleInterface* iface) {
    std::vector<std::string> names;
    for (int i = 0; iface && i < iface->childCount(); ++i)
        if (QAccessibleInterface* c = iface->child(i); c && c->role() == QAccessible::Notification)
            names.push_back(c->text(QAccessible::Name).toStdString());
    return names;
}

// (Offscreen, Qt hands no accessibility event on; the Orca test hears them.)
TEST_F(Bars, AnnouncementsAreNotificationsOfTheStatusBarWithTheirOwnTexts) {
    Fixture f;
    Ctrl inner;
    f.win.Add(inner);
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(&f.status);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->role(), QAccessible::StatusBar);
    Announce(inner, "");
    EXPECT_TRUE(Notifications(status).empty()) << "an empty text says nothing";
    // A burst of five: the last four keep their own texts until a screen reader comes to them.
    for (const char* t : {"1 of 4", "2 of 4", "3 of 4", "4 of 4"}) Announce(inner, t);
    EXPECT_EQ(Notifications(status),
              (std::vector<std::string>{"1 of 4", "2 of 4", "3 of 4", "4 of 4"}));
    Announce(inner, "Caret browsing on");
    EXPECT_EQ(Notifications(status),
              (std::vector<std::string>{"Caret browsing on", "2 of 4", "3 of 4", "4 of 4"}));
    Announce(inner, "Text size 112 %");
    EXPECT_EQ(
        Notifications(status),
        (std::vector<std::string>{"Caret browsing on", "Text size 112 %", "3 of 4", "4 of 4"}));
    // A window without a status bar announces as itself.
    TopWindow plain;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&plain);
    Announce(plain, "Caret browsing off");
    EXPECT_EQ(Notifications(window), (std::vector<std::string>{"Caret browsing off"}));
}

TEST_F(Bars, OpenPopUpMenusAreChildrenOfTheApplication) {
    QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(app, nullptr);
    TopWindow win;
    win.SetRect(0, 0, 300, 200);
    win.Open();
    ProcessEvents();
    const int windows = app->childCount();
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (popup) {
            QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(popup);
            EXPECT_EQ(app->childCount(), windows + 1);
            EXPECT_EQ(app->child(windows), menu);
            EXPECT_EQ(app->indexOfChild(menu), windows);
            EXPECT_EQ(menu->parent(), app);
            EXPECT_EQ(app->focusChild(), menu);
            ASSERT_EQ(menu->childCount(), 2);
            EXPECT_EQ(menu->child(0)->text(QAccessible::Name), "Copy");
            EXPECT_EQ(menu->child(1)->text(QAccessible::Name), "More");
            checked = true;
            popup->hide();
        }
    });
    ExecuteMenu(
        [](Bar& bar) {
            bar.Add("Copy", [] {}).Key(K_CTRL_C);
            bar.Sub("More", [](Bar& b) { b.Add("Inner", [] {}); });
        },
        {20, 20});
    EXPECT_TRUE(checked) << "the pop-up menu opened";
    EXPECT_EQ(app->childCount(), windows) << "a closed pop-up menu is gone";
    // A menu bar's menus are not the application's: they belong to the bar.
    Fixture f;
    f.win.Open();
    ProcessEvents();
    const int with_bar = app->childCount();
    f.menu.OpenFirstMenu();
    ProcessEvents();
    EXPECT_NE(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(app->childCount(), with_bar);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->hide();
}

TEST_F(Bars, FramesStackInFrameOrder) {
    Fixture f;
    f.win.Open();
    ProcessEvents();
    int menu_h = f.menu.FrameThickness();
    int tool_h = f.tools.FrameThickness();
    int status_h = f.status.FrameThickness();
    EXPECT_GT(menu_h, 0);
    EXPECT_GT(tool_h, 0);
    Rect view = f.win.GetView();
    EXPECT_EQ(view.top, menu_h + tool_h);
    EXPECT_EQ(view.bottom, 300 - status_h);
    // Each bar is a band of its own thickness, the menu on top, the tools under it, the status
    // bar at the bottom.
    EXPECT_EQ(f.menu.geometry(), QRect(0, 0, 400, menu_h)) << "the window is 400 wide";
    EXPECT_EQ(f.tools.geometry(), QRect(0, menu_h, 400, tool_h));
    EXPECT_EQ(f.status.geometry(), QRect(0, 300 - status_h, 400, status_h));
    EXPECT_EQ(f.win.FrameSizeFor({100, 50}), (Size{100, 50 + menu_h + tool_h + status_h}));
}

// A tool button's drop-down: described afresh each time it opens, its commands run after the
// menu's signal, kept (the same menu) across rebuilds of the same shape, gone when a rebuild
// describes none; a click on the button still runs the button's own command; menus ignore it.
TEST_F(Bars, ToolButtonDropDownFillsAsItOpensAndFollowsRebuilds) {
    Fixture f;
    int described = 0;
    std::vector<std::string> ran;
    auto tools = [&](bool drop_down) {
        f.tools.Set([&, drop_down](Bar& bar) {
            Bar::Item& item = bar.Add(Dot(), [&] { ran.push_back("button"); }).Tip("Go Back");
            if (!drop_down) return;
            item.DropDown([&](Bar& menu) {
                ++described;
                menu.Add("A & B", [&] { ran.push_back("first"); }).Help("first place");
                menu.Separator();
                menu.Add("Second", [&] { ran.push_back("second"); });
            });
        });
    };
    tools(true);
    QAction* a = f.tools.GetQToolBar()->actions().at(0);
    auto* button = qobject_cast<QToolButton*>(f.tools.GetQToolBar()->widgetForAction(a));
    ASSERT_NE(button, nullptr);
    QMenu* menu = button->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(described, 0) << "described when it opens, not before";
    for (int open = 1; open <= 2; ++open) {
        emit menu->aboutToShow();
        EXPECT_EQ(described, open);
        ASSERT_EQ(menu->actions().size(), 3) << "filled afresh, not appended to";
    }
    EXPECT_EQ(menu->actions()[0]->text(), "A && B") << "an ampersand shows as written";
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(menu->actions()[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(QAccessible::Name), "A & B") << "and is read as written";
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    menu->actions()[2]->trigger();
    EXPECT_TRUE(ran.empty()) << "the command runs from the event loop";
    ProcessEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"second"}));

    tools(true);
    EXPECT_EQ(button->menu(), menu) << "a rebuild of the same shape keeps the menu";
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
    ProcessEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"second", "button"}));

    tools(false);
    EXPECT_EQ(button->menu(), nullptr);

    // In a menu bar's menu the drop-down is no sub-menu.
    QMenu plain;
    FillMenu(plain,
             [](Bar& b) { b.Add("Item", [] {}).DropDown([](Bar& m) { m.Add("X", [] {}); }); });
    ASSERT_EQ(plain.actions().size(), 1);
    EXPECT_EQ(plain.actions()[0]->menu(), nullptr);
}

} // namespace
