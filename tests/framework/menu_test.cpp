// The menu rules: the reset before a menu opens or a shortcut is
// dispatched, enabling by the front window, shortcuts of disabled items,
// and which handler runs a command.
#include <QMenuBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "framework/Application.h"
#include "framework/MenuBar.h"
#include "framework/TextField.h"
#include "framework/Window.h"
#include "UiFakes.h"

namespace {

// A small bar shaped like the program's.
class TestBar : public MenuBar {
public:
    // The last argument behaves as AutoEnable in the tests below; EditRedo, with false, stays
    // disabled unless a window enables it.
    TestBar()
    {
        MenuItem* file = AddMenuItem(*this, new MenuItem, "FileMenu", "&File", "", false);
        AddMenuItem(*file, new MenuItem, "FileNew", "New", "Cmd+N", true);
        AddMenuItem(*file, new MenuItem, "FileClose", "Close", "Cmd+W", true);
        AddMenuItem(*file, new MenuItem, "UntitledSeparator", "-", "", true);
        AddMenuItem(*file, new QuitMenuItem, "FileQuit", "Quit", "Cmd+Q", true);
        MenuItem* edit = AddMenuItem(*this, new MenuItem, "EditMenu", "&Edit", "", false);
        AddMenuItem(*edit, new MenuItem, "EditRedo", "Redo", "Cmd+Shift+Z", false);
        AddMenuItem(*edit, new MenuItem, "EditSelectAll", "Select All", "Cmd+A", true);
        MenuItem* help = AddMenuItem(*this, new MenuItem, "HelpMenu", "Help", "", true);
        AddMenuItem(*help, new AppleMenuItem, "HelpAbout", "About", "", true);
        AddMenuItem(*help, new AppleMenuItem, "HelpCheckUpdate", "Check Update", "", true);
        AddMenuItem(*help, new PrefsMenuItem, "HelpPrefs", "Preferences...", "Cmd+,", true);
    }
};

// Records, in order, every handler that runs; SetUp clears it.
QStringList g_commands;

class TestApp : public Application {
public:
    // Returning false from this non-Quit item ends the command with no quit, as
    // CommandsTryTheFrontWindowThenTheApplicationThenQuit expects.
    TestApp() { AddMenuHandler("FileNew", [] { g_commands << "App FileNew"; return false; }); }
    // Logged only once pending events run after a quit is requested.
    void Event_Close() override { g_commands << "App Close"; }
};

// Disables what its enable handler names; handles FileClose and HelpAbout.
class MenuWindow : public ImplicitWindow<MenuWindow> {
public:
    // Read by Event_EnableMenuItems at each Update, so tests can change them between updates or
    // shortcuts.
    QStringList disable;
    QStringList enable;
    // The HelpAbout handler returns this value.
    bool aboutHandled = true;
    TextField Field1;

    explicit MenuWindow()
    {
        SetSize(200, 100);
        Field1.Create(this, "Field1", 10, 10, 100, 22);
    }
    void install(::MenuBar* bar) { SetMenuBar(bar); }

protected:
    void AddMenuHandlers() override
    {
        AddMenuHandler("FileClose", [] { g_commands << "Window FileClose"; return true; });
        AddMenuHandler("HelpAbout", [this] { g_commands << "Window HelpAbout"; return aboutHandled; });
        AddMenuHandler("HelpCheckUpdate", [] { g_commands << "Window CheckUpdate"; return true; });
    }
    // Runs after the reset; disable is applied first, so a name in both lists ends enabled.
    void Event_EnableMenuItems() override
    {
        for (const QString& name : disable)
            MenuItemNamed(name).SetEnabled(false);
        for (const QString& name : enable)
            MenuItemNamed(name).SetEnabled(true);
    }
};

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_commands.clear();
        app.SetMenuBar(&bar);
    }
    void TearDown() override
    {
        // Destroying every window and draining events keeps a window of this test from staying in
        // front in the next.
        Window::DestroyAll();
        RunPendingEvents();
    }
    // Reads the item's own flag; EffectivelyEnabled also takes the enclosing menu into account.
    bool enabled(const QString& name) { return bar.FindItem(name)->Enabled(); }

    FakeScreen screen;
    FakeDialogs dialogs;
    TestBar bar;
    TestApp app;
};

TEST_F(MenuTest, ResetGivesTheAutoEnableDefaults)
{
    // With no window in front, only the application's handlers and the Quit item count.
    bar.Update(); // no window in front
    const std::vector<std::pair<QString, bool>> noWindow {
        { "FileMenu", true }, { "EditMenu", true }, // menus are enabled
        { "FileNew", true },                        // AutoEnable and the App's handler
        { "FileClose", false },                     // nobody handles it
        { "FileQuit", true },                       // the Quit item
        { "EditRedo", false }, { "EditSelectAll", false }, { "HelpAbout", false },
    };
    for (const auto& [name, on] : noWindow)
        EXPECT_EQ(enabled(name), on) << name.toStdString();

    MenuWindow& w = MenuWindow::instance();
    w.install(&bar);
    bar.Update();
    EXPECT_TRUE(enabled("FileClose"));  // the front window handles it
    EXPECT_TRUE(enabled("HelpAbout"));
}

TEST_F(MenuTest, FrontWindowsEnableHandlerRunsAfterTheResetEveryTime)
{
    MenuWindow& w = MenuWindow::instance();
    w.install(&bar);
    w.disable = QStringList { "FileNew", "HelpCheckUpdate", "FileQuit" };
    w.enable = QStringList { "EditRedo" };
    // Two passes show that the reset restores the defaults each time and the window's handler
    // reapplies its changes the same way.
    for (int i = 0; i < 2; ++i) {
        bar.Update();
        EXPECT_FALSE(enabled("FileNew"));
        EXPECT_FALSE(enabled("HelpCheckUpdate"));
        EXPECT_FALSE(enabled("FileQuit"));
        EXPECT_TRUE(enabled("EditRedo"));
    }
    // An item never enabled: AutoEnable off and no handler, or disabled by
    // every window.
    w.disable.clear();
    w.enable.clear();
    // With the lists cleared EditRedo goes back off: enabling is not kept from one update to the
    // next.
    bar.Update();
    EXPECT_FALSE(enabled("EditRedo"));
}

TEST_F(MenuTest, DisabledItemsAndMenusShowDisabledInEveryWindowsBar)
{
    MenuWindow& w = MenuWindow::instance();
    w.install(&bar);
    w.disable = QStringList { "HelpMenu" };
    bar.Update();
    auto* view = w.findChild<QMenuBar*>();
    ASSERT_NE(view, nullptr);
    const QList<QAction*> titles = view->actions();
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles[0]->text(), "&File");
    EXPECT_TRUE(titles[0]->isEnabled());
    // Index 2 is Help, the menu the window disabled; File keeps its title and stays enabled.
    EXPECT_FALSE(titles[2]->isEnabled());
    // The item itself stays enabled, but it counts as disabled inside a disabled menu.
    EXPECT_FALSE(bar.FindItem("HelpAbout")->EffectivelyEnabled());
}

TEST_F(MenuTest, ShortcutsRunTheEnabledItemAndDoNothingForADisabledOne)
{
    MenuWindow& w = MenuWindow::instance();
    w.install(&bar);
    struct Case {
        QStringList disable;
        QKeySequence keys;
        QStringList commands;
    };
    // Cmd in the bar's shortcuts is matched as Ctrl.
    const std::vector<Case> cases {
        { {}, QKeySequence("Ctrl+W"), { "Window FileClose" } },
        { { "FileClose" }, QKeySequence("Ctrl+W"), {} },
        { {}, QKeySequence("Ctrl+N"), { "App FileNew" } },
        { { "FileNew" }, QKeySequence("Ctrl+N"), {} },
        { { "FileMenu" }, QKeySequence("Ctrl+W"), {} }, // a disabled menu's items
        { {}, QKeySequence("Ctrl+Shift+Z"), {} },       // never enabled
        { {}, QKeySequence("Ctrl+K"), {} },             // no such shortcut
    };
    for (const Case& c : cases) {
        g_commands.clear();
        w.disable = c.disable;
        // No explicit Update is needed: the change to disable takes effect because dispatch goes
        // through the reset.
        bar.DispatchShortcut(c.keys);
        EXPECT_EQ(g_commands, c.commands) << c.keys.toString().toStdString();
    }
}

TEST_F(MenuTest, ShortcutTypedInAWindowGoesThroughTheReset)
{
    MenuWindow& w = MenuWindow::instance();
    w.install(&bar);
    ASSERT_NE(w.windowHandle(), nullptr);
    w.disable = QStringList { "FileClose" };
    // The key goes through the window handle, as typed input would, and the disabled FileClose
    // runs nothing.
    QTest::keyClick(w.windowHandle(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(g_commands.isEmpty());
    w.disable.clear();
    QTest::keyClick(w.windowHandle(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(g_commands, QStringList { "Window FileClose" });
}

TEST_F(MenuTest, CommandsTryTheFrontWindowThenTheApplicationThenQuit)
{
    MenuWindow& w = MenuWindow::instance();
    w.install(&bar);
    // The front window's handler runs and returns true, so the command stops there.
    bar.Choose(*bar.FindItem("HelpAbout"));
    EXPECT_EQ(g_commands, QStringList { "Window HelpAbout" });

    g_commands.clear();
    bar.Choose(*bar.FindItem("FileNew"));
    EXPECT_EQ(g_commands, QStringList { "App FileNew" });
    EXPECT_FALSE(app.QuitRequested()); // false from a non-Quit item: nothing more

    g_commands.clear();
    // Quit is requested at once, but Event_Close has not run yet.
    bar.Choose(*bar.FindItem("FileQuit")); // no handler: the framework quits
    EXPECT_TRUE(app.QuitRequested());
    EXPECT_TRUE(g_commands.isEmpty()); // not yet: after the handler
    // Event_Close runs only while pending events are processed.
    RunPendingEvents();
    EXPECT_TRUE(app.QuitCompleted());
    EXPECT_EQ(g_commands, QStringList { "App Close" });
}

TEST_F(MenuTest, LookupByName)
{
    MenuWindow& w = MenuWindow::instance();
    EXPECT_EQ(w.FindMenuItem("FileQuit"), nullptr); // no bar installed yet
    w.install(&bar);
    ASSERT_NE(w.FindMenuItem("FileQuit"), nullptr);
    EXPECT_EQ(w.FindMenuItem("FileQuit")->ItemKind(), MenuItem::Kind::Quit);
    EXPECT_EQ(w.FindMenuItem("HelpPrefs")->ItemKind(), MenuItem::Kind::Prefs);
    EXPECT_EQ(bar.Child("HelpMenu")->Child("HelpAbout")->Text(), "About");
    // Child looks among direct children only, while FindItem searches the whole bar.
    EXPECT_EQ(bar.Child("HelpAbout"), nullptr); // not a direct child of the bar
    EXPECT_EQ(w.FindMenuItem("UntitledMenu1"), nullptr);
    // For an unknown name FindMenuItem gives null but MenuItemNamed throws.
    EXPECT_THROW(w.MenuItemNamed("UntitledMenu1"), NilObjectException);
    EXPECT_EQ(bar.FindItem("HelpPrefs")->KeySequence(), QKeySequence("Ctrl+,"));
}

TEST_F(MenuTest, ContextualPopUpGoesThroughTheSeamAndRunsTheChoiceAsTheMenuBarWould)
{
    MenuWindow& w = MenuWindow::instance();
    w.install(&bar);
    // FakeDialogs picks the queued name at the next pop-up and counts pop-ups in popUps.
    dialogs.popUpChoices.push_back("EditSelectAll");
    MenuItem* chosen = bar.FindItem("EditMenu")->PopUp();
    EXPECT_EQ(dialogs.popUps, 1);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Name(), "EditSelectAll");
    // EditSelectAll is returned, but no handler serves it, so nothing is logged.
    EXPECT_TRUE(g_commands.isEmpty());

    // An item the window serves runs its handler; a disabled one nothing.
    dialogs.popUpChoices.push_back("HelpAbout");
    EXPECT_EQ(bar.FindItem("HelpMenu")->PopUp(), bar.FindItem("HelpAbout"));
    EXPECT_EQ(g_commands, QStringList { "Window HelpAbout" });
    w.disable = QStringList { "HelpAbout" };
    dialogs.popUpChoices.push_back("HelpAbout");
    bar.FindItem("HelpMenu")->PopUp();
    // The disabled HelpAbout runs nothing, so the log holds only the earlier call.
    EXPECT_EQ(g_commands, QStringList { "Window HelpAbout" });
}

}
