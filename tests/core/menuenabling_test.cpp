// Every window's menu enabling, the Quick shot rules, the items that are
// never enabled, menus coming back after a window that disabled them, and
// shortcuts following the enabling.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <map>

#include "core/MenuBar1.h"
#include "foldershot/Window1a.h"
#include "framework/MenuItem.h"
#include "mainwindow/AboutWindow.h"
#include "partialshot/Window1b.h"
#include "preferences/WindowP.h"
#include "quickshot/Window1c.h"
#include "quickshot/Window1c2.h"
#include "support/MainwinFixture.h"

namespace {

// Which window BringToFront leaves in front. Import is the Quick shot window after its FileOpen
// action has run.
enum class Front { Main, About, Prefs, FolderShot, PartialShot, QuickShot, Import };

class MenuFixture : public MainwinFixture {
protected:
    // Starts the program and brings the window w to the front.
    void BringToFront(Front w)
    {
        Window1& main = StartMain();
        main.Show();
        // Each case starts from the shown main window. The shot windows are reached by a mouse
        // release on one of the main window's canvases at a fixed point, as a user's click would.
        switch (w) {
        case Front::Main:
            break;
        case Front::About:
            main._HelpAbout_Action();
            break;
        case Front::Prefs:
            main._HelpPrefs_Action();
            break;
        case Front::FolderShot:
            ReleaseAt(main.Canvas1, 60, 60);
            break;
        case Front::PartialShot:
            ReleaseAt(main.Canvas2, 200, 60);
            break;
        case Front::QuickShot:
            ReleaseAt(main.Canvas3, 350, 60);
            break;
        case Front::Import:
            // Import first opens the Quick shot window the same way, then runs its open action on
            // top of it.
            ReleaseAt(main.Canvas3, 350, 60);
            Window1c::instance()._FileOpen_Action();
            break;
        }
    }

    // Looks the item up by name across the whole bar. A name that is not found throws with that
    // name instead of returning null, so a misspelled table entry fails the test rather than
    // dereferencing null.
    static MenuItem& Item(const char* name)
    {
        MenuItem* item = MenuBar1::instance().FindItem(QString::fromLatin1(name));
        if (!item)
            throw std::runtime_error(name);
        return *item;
    }

    // Recomputes the enabling for whatever window is in front at the moment of the call.
    static void Update() { MenuBar1::instance().Update(); }
};

// expected lists only the items a window's rule is checked for. Items missing from the map are not
// looked at for that row.
struct EnableRow {
    const char* name;
    Front front;
    std::map<const char*, bool> expected;
};

// One row per window. Only Main enables FileMenu and HelpMenu. About and Preferences turn both
// off. The shot windows keep FileClose and FileQuit on but HelpMenu off.
const EnableRow kEnableTable[] = {
    { "Main", Front::Main,
      { { "HelpCheckUpdate", false }, { "HelpDownload", false }, { "FileNew", false }, { "FileClose", false },
        { "HelpAbout", true }, { "HelpGuide", true }, { "HelpPrefs", true }, { "HelpSupport", true },
        { "HelpWeb", true }, { "HelpHistory", true }, { "FileQuit", true }, { "FileMenu", true },
        { "HelpMenu", true } } },
    { "About", Front::About,
      { { "HelpMenu", false }, { "HelpPrefs", false }, { "FileMenu", false }, { "FileNew", false },
        { "FileQuit", false }, { "HelpCheckUpdate", false }, { "HelpDownload", false } } },
    { "Preferences", Front::Prefs,
      { { "HelpMenu", false }, { "HelpPrefs", false }, { "FileMenu", false }, { "FileNew", false },
        { "FileQuit", false }, { "HelpCheckUpdate", false }, { "HelpDownload", false } } },
    { "FolderShot", Front::FolderShot,
      { { "HelpMenu", false }, { "HelpPrefs", false }, { "FileNew", false }, { "FileClose", true },
        { "FileQuit", true }, { "HelpCheckUpdate", false }, { "HelpDownload", false } } },
    { "PartialShot", Front::PartialShot,
      { { "HelpMenu", false }, { "HelpPrefs", false }, { "FileNew", false }, { "FileClose", true },
        { "FileQuit", true }, { "HelpCheckUpdate", false }, { "HelpDownload", false } } },
    // No quick picture, no slot selected.
    { "QuickShot", Front::QuickShot,
      { { "HelpMenu", false }, { "HelpPrefs", false }, { "FileNew", false }, { "FileClose", true },
        { "FileQuit", true }, { "HelpCheckUpdate", false }, { "HelpDownload", false },
        { "QuickshotOff", false }, { "QuickshotDelAll", false }, { "QuickshotDel", false },
        { "QuickshotAuto", false }, { "FileOpen", true } } },
    { "Import", Front::Import,
      { { "HelpMenu", false }, { "HelpPrefs", false }, { "FileNew", false }, { "FileQuit", false },
        { "FileImport", true }, { "HelpCheckUpdate", false }, { "HelpDownload", false } } },
};

class EnableTableTest : public MenuFixture, public ::testing::WithParamInterface<EnableRow> { };

TEST_P(EnableTableTest, FrontWindowSetsItsRow)
{
    const EnableRow& row = GetParam();
    BringToFront(row.front);
    // Whatever state the items had before, the update gives the row.
    MenuBar1::instance().forEach([](MenuItem& item) { item.SetEnabled(!item.Enabled()); });
    Update();
    for (const auto& [name, enabled] : row.expected)
        EXPECT_EQ(Item(name).Enabled(), enabled) << name;
}

// The lambda turns each row's name into the case name, for example
// AllWindows/EnableTableTest.FrontWindowSetsItsRow/About.
INSTANTIATE_TEST_SUITE_P(AllWindows, EnableTableTest, ::testing::ValuesIn(kEnableTable),
    [](const ::testing::TestParamInfo<EnableRow>& info) { return std::string(info.param.name); });

// The Quick shot rules: n quick pictures, the selected slot (-1: none) and
// whether its picture's date and time are known.
struct QuickRow {
    const char* name;
    // Number of rows put into ListboxC0.
    int pictures;
    // Index into RadioButtonC2 of the button to set, or -1 to set none.
    int slot;
    // Text for DateFieldC1; time goes into TimeFieldC1.
    const char* date;
    const char* time;
    bool off;       // QuickshotOff and QuickshotDelAll
    bool open;      // FileOpen
    bool del;       // QuickshotDel
    int autoSel;    // QuickshotAuto: 0 off, 1 on, -1 left as it was
};

// Eight pictures leave FileOpen on and nine turn it off. LastSlotSelected pairs nine pictures with
// a filled slot, so FileOpen is off while QuickshotDel is on. An empty slot, or a date without a
// time, leaves QuickshotAuto untouched.
const QuickRow kQuickRules[] = {
    { "NoPictures", 0, -1, "", "", false, true, false, 0 },
    { "OnePicture", 1, -1, "", "", true, true, false, 0 },
    { "EightPictures", 8, -1, "", "", true, true, false, 0 },
    { "NinePictures", 9, -1, "", "", true, false, false, 0 },
    { "FilledSlotSelected", 3, 1, "12/11/26", "10:15:01 AM", true, true, true, 1 },
    { "LastSlotSelected", 9, 8, "12/11/26", "10:15:02 AM", true, false, true, 1 },
    { "EmptySlotSelected", 3, 5, "", "", true, true, false, -1 },
    { "DateWithoutTime", 3, 0, "12/11/26", "", true, true, false, -1 },
};

class QuickRulesTest : public MenuFixture, public ::testing::WithParamInterface<QuickRow> { };

TEST_P(QuickRulesTest, FollowThePicturesAndTheSelectedSlot)
{
    const QuickRow& row = GetParam();
    BringToFront(Front::QuickShot);
    Window1c& quick = Window1c::instance();
    // Clears any rows left from earlier state, so the list holds exactly row.pictures entries.
    quick.ListboxC0.DeleteAllRows();
    for (int i = 0; i < row.pictures; ++i)
        quick.ListboxC0.AddRow(QStringLiteral("picture %1").arg(i));
    if (row.slot >= 0)
        quick.RadioButtonC2[row.slot].SetValue(true);
    quick.DateFieldC1.SetText(row.date);
    quick.TimeFieldC1.SetText(row.time);

    // Running once with every item disabled and once with every item enabled shows which items the
    // handler sets either way. Only QuickshotAuto with autoSel -1 is expected to keep its earlier
    // value.
    for (bool before : { false, true }) {
        SCOPED_TRACE(before ? "items enabled before" : "items disabled before");
        MenuBar1::instance().forEach([before](MenuItem& item) { item.SetEnabled(before); });
        // Calls the window's own enabling handler directly. The checks on FileClose, HelpMenu and
        // the rest show it also sets the window's general row.
        quick.Event_EnableMenuItems();
        EXPECT_EQ(Item("QuickshotOff").Enabled(), row.off);
        EXPECT_EQ(Item("QuickshotDelAll").Enabled(), row.off);
        EXPECT_EQ(Item("FileOpen").Enabled(), row.open);
        EXPECT_EQ(Item("QuickshotDel").Enabled(), row.del);
        // For EmptySlotSelected, autoSel is -1, so the first pass expects QuickshotAuto off and
        // the second expects it on.
        EXPECT_EQ(Item("QuickshotAuto").Enabled(), row.autoSel < 0 ? before : row.autoSel == 1);
        EXPECT_TRUE(Item("FileClose").Enabled());
        EXPECT_TRUE(Item("FileQuit").Enabled());
        EXPECT_FALSE(Item("HelpMenu").Enabled());
        EXPECT_FALSE(Item("HelpPrefs").Enabled());
        EXPECT_FALSE(Item("FileNew").Enabled());
    }
}

INSTANTIATE_TEST_SUITE_P(QuickShot, QuickRulesTest, ::testing::ValuesIn(kQuickRules),
    [](const ::testing::TestParamInfo<QuickRow>& info) { return std::string(info.param.name); });

class MenuSequenceTest : public MenuFixture { };

TEST_F(MenuSequenceTest, NoMenuStaysDisabledAfterAboutOrPreferences)
{
    for (Front w : { Front::About, Front::Prefs }) {
        BringToFront(w);
        Update();
        // Both windows disable FileMenu and HelpMenu, which makes the return to the main window
        // meaningful.
        ASSERT_FALSE(Item("FileMenu").Enabled());
        ASSERT_FALSE(Item("HelpMenu").Enabled());

        // Leave the window the way the user does.
        if (w == Front::About)
            AboutWindow::instance().CloseAbout.Push();
        else
            WindowP::instance().CloseButton1.Push();
        // Lets the close finish, so the main window is in front before Update runs.
        ProcessEvents();
        ASSERT_EQ(Window::Front(), static_cast<Window*>(&Window1::instance()));
        Update();
        EXPECT_TRUE(Item("FileMenu").Enabled());
        EXPECT_TRUE(Item("HelpMenu").Enabled());
        EXPECT_TRUE(Item("FileQuit").EffectivelyEnabled());
        EXPECT_TRUE(Item("HelpPrefs").EffectivelyEnabled());
        EXPECT_TRUE(Item("HelpAbout").EffectivelyEnabled());
        // Stops the program so the next pass's BringToFront starts a new one.
        StopApp();
    }
}

TEST_F(MenuSequenceTest, CheckUpdateAndDownloadAreNeverEnabled)
{
    // Every Front value except Import.
    for (Front w : { Front::Main, Front::About, Front::Prefs, Front::FolderShot, Front::PartialShot,
                     Front::QuickShot }) {
        BringToFront(w);
        Update();
        EXPECT_FALSE(Item("HelpCheckUpdate").Enabled());
        EXPECT_FALSE(Item("HelpDownload").Enabled());
        StopApp();
    }
}

// The Edit items follow the focused text field in the program's windows,
// and the window's own row stays as it is.
TEST_F(MenuSequenceTest, EditItemsFollowTheFocusedTextField)
{
    // Puts text on the clipboard so there is something to paste once a field has focus.
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    BringToFront(Front::QuickShot);
    Update();
    for (const char* name : { "EditUndo", "EditRedo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll" })
        EXPECT_FALSE(Item(name).Enabled()) << "no field focused: " << name;

    Window1c& quick = Window1c::instance();
    quick.PathFieldC1.SetText(QStringLiteral("/pictures/beach.jpg"));
    quick.PathFieldC1.Widget()->setFocus();
    // Selects the first ten characters, "/pictures/".
    qobject_cast<QLineEdit*>(quick.PathFieldC1.Widget())->setSelection(0, 10); // the user's drag
    Update();
    for (const char* name : { "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll" })
        EXPECT_TRUE(Item(name).Enabled()) << name;
    // Undo and Redo stay off even with a focused field.
    EXPECT_FALSE(Item("EditUndo").Enabled());
    EXPECT_FALSE(Item("EditRedo").Enabled());
    EXPECT_TRUE(Item("FileClose").Enabled());
    EXPECT_FALSE(Item("HelpMenu").Enabled());
    // The field's focus does not change the window's own row: with no slot selected, QuickshotDel
    // stays off.
    EXPECT_FALSE(Item("QuickshotDel").Enabled());

    // Ctrl+X cuts through the menu.
    EXPECT_TRUE(MenuBar1::instance().DispatchShortcut(QKeySequence(QStringLiteral("Ctrl+X"))));
    // Cutting the ten selected characters leaves "beach.jpg" in the field and puts "/pictures/" on
    // the clipboard.
    EXPECT_EQ(quick.PathFieldC1.Text(), "beach.jpg");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/pictures/");
    // Clears the clipboard so later tests do not see this text.
    QGuiApplication::clipboard()->clear();
    StopApp();
}

// A shortcut runs its command only while the front window has it enabled.
struct ShortcutRow {
    const char* name;
    Front front;
    const char* keys;
    // Whether DispatchShortcut is expected to return true.
    bool runs;
};

// Ctrl+W is refused on Main, where FileClose is off, but runs on the shot windows. Ctrl+, runs
// only from Main, the one window with HelpPrefs on.
const ShortcutRow kShortcuts[] = {
    { "MainCloseDisabled", Front::Main, "Ctrl+W", false },
    { "MainNewDisabled", Front::Main, "Ctrl+N", false },
    { "MainPreferences", Front::Main, "Ctrl+,", true },
    { "AboutQuitDisabled", Front::About, "Ctrl+Q", false },
    { "AboutPreferencesDisabled", Front::About, "Ctrl+,", false },
    { "PreferencesQuitDisabled", Front::Prefs, "Ctrl+Q", false },
    { "FolderShotPreferencesDisabled", Front::FolderShot, "Ctrl+,", false },
    { "FolderShotClose", Front::FolderShot, "Ctrl+W", true },
    { "QuickShotCloseEnabled", Front::QuickShot, "Ctrl+W", true },
};

class ShortcutTest : public MenuFixture, public ::testing::WithParamInterface<ShortcutRow> { };

TEST_P(ShortcutTest, ShortcutFollowsTheEnabling)
{
    const ShortcutRow& row = GetParam();
    BringToFront(row.front);
    // Records the front window and the two visibilities before dispatching, so a refused shortcut
    // can be shown to change nothing.
    Window* front = Window::Front();
    Window1& main = Window1::instance();
    const bool mainVisible = main.Visible();
    const bool prefsVisible = WindowP::instance().Visible();

    const bool ran = MenuBar1::instance().DispatchShortcut(QKeySequence(QString::fromLatin1(row.keys)));
    // Lets the shown or hidden windows settle before they are checked.
    ProcessEvents();

    EXPECT_EQ(ran, row.runs);
    if (!row.runs) {
        // Nothing happened: same window in front, nothing shown, hidden or quit.
        EXPECT_EQ(Window::Front(), front);
        EXPECT_EQ(main.Visible(), mainVisible);
        EXPECT_EQ(WindowP::instance().Visible(), prefsVisible);
        EXPECT_FALSE(App::instance().QuitRequested());
    } else if (QString::fromLatin1(row.keys) == "Ctrl+,") {
        EXPECT_TRUE(WindowP::instance().Visible());
        EXPECT_FALSE(main.Visible());
    } else {
        EXPECT_TRUE(main.Visible());
        EXPECT_EQ(Window::Front(), static_cast<Window*>(&main));
    }
}

// Each case is named after its row, as in the other suites.
INSTANTIATE_TEST_SUITE_P(Shortcuts, ShortcutTest, ::testing::ValuesIn(kShortcuts),
    [](const ::testing::TestParamInfo<ShortcutRow>& info) { return std::string(info.param.name); });

}
