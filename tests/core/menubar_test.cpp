// The menu bar MenuBar1: built once, with every item's design properties.
#include <gtest/gtest.h>

#include "core/MenuBar1.h"
#include "framework/MenuItem.h"

namespace {

// One expected item: menu names the parent menu, or is empty for a menu that sits directly on the
// bar. The other fields are compared one for one with the item's design properties.
struct ItemRow {
    const char* menu;
    const char* name;
    MenuItem::Kind kind;
    const char* text;
    const char* shortcut;
    bool autoEnable;
};

using K = MenuItem::Kind;

// Rows are in bar order: each row with an empty menu starts a new menu, and the rows after it are
// that menu's items by position. The loop below walks the bar with two counters, so reordering or
// dropping a row breaks the walk.
const ItemRow kBar[] = {
    { "", "FileMenu", K::Plain, "&File", "", false },
    { "FileMenu", "FileNew", K::Plain, "New", "Cmd+N", true },
    { "FileMenu", "FileOpen", K::Plain, "Open...", "Cmd+O", true },
    { "FileMenu", "FileClose", K::Plain, "Close", "Cmd+W", true },
    { "FileMenu", "UntitledSeparator0", K::Plain, "-", "", true },
    { "FileMenu", "FileImport", K::Plain, "Import...", "Cmd+I", true },
    { "FileMenu", "UntitledSeparator", K::Plain, "-", "", true },
    { "FileMenu", "FileQuit", K::Quit, "Quit", "Cmd+Q", true },
    { "", "EditMenu", K::Plain, "&Edit", "", false },
    { "EditMenu", "EditUndo", K::Plain, "Undo", "Cmd+Z", false },
    { "EditMenu", "EditRedo", K::Plain, "Redo", "Cmd+Shift+Z", false },
    { "EditMenu", "UntitledMenu0", K::Plain, "-", "", false },
    { "EditMenu", "EditCut", K::Plain, "Cut", "Cmd+X", false },
    { "EditMenu", "EditCopy", K::Plain, "Copy", "Cmd+C", false },
    { "EditMenu", "EditPaste", K::Plain, "Paste", "Cmd+V", false },
    { "EditMenu", "EditClear", K::Plain, "Clear", "", false },
    { "EditMenu", "EditSelectAll", K::Plain, "Select All", "Cmd+A", true },
    { "", "QuickMenu", K::Plain, "Quick shot", "", true },
    { "QuickMenu", "QuickshotOff", K::Plain, "Turn Off Auto-Select", "", true },
    { "QuickMenu", "QuickshotAuto", K::Plain, "Auto-Select Picture", "", true },
    { "QuickMenu", "UntitledSeparator1", K::Plain, "-", "", true },
    { "QuickMenu", "QuickshotDel", K::Plain, "Remove Picture", "", true },
    { "QuickMenu", "QuickshotDelAll", K::Plain, "Remove All Pictures", "", true },
    { "", "HelpMenu", K::Plain, "Help", "", true },
    { "HelpMenu", "HelpAbout", K::Apple, "About Quorvane", "", true },
    { "HelpMenu", "HelpCheckUpdate", K::Apple, "Check Update", "", true },
    { "HelpMenu", "HelpDownload", K::Apple, "Download", "", true },
    { "HelpMenu", "Separator1", K::Apple, "-", "", true },
    { "HelpMenu", "HelpPrefs", K::Prefs, "Preferences...", "Cmd+,", true },
    { "HelpMenu", "HelpWeb", K::Plain, "Quorvane's Website", "", true },
    { "HelpMenu", "HelpGuide", K::Plain, "User's Guide", "", true },
    { "HelpMenu", "HelpHistory", K::Plain, "Version History", "", true },
    { "HelpMenu", "HelpSupport", K::Plain, "Support", "", true },
};

TEST(MenuBar1Test, IsBuiltOnceWithEveryItemInOrder)
{
    MenuBar1& bar = MenuBar1::instance();
    // A second call must return the same object, so the bar is built once and shared, not rebuilt
    // per call.
    EXPECT_EQ(&bar, &MenuBar1::instance());
    // The table has four top-level rows, and the walk below indexes menus 0 to 3.
    ASSERT_EQ(bar.Count(), 4);

    // menuIndex starts at -1 so the first top-level row pre-increments it to menu 0. itemIndex
    // restarts at 0 for each menu and post-increments per child, so FileQuit, the seventh File
    // row, is read as Item(6) of menu 0.
    int menuIndex = -1;
    int itemIndex = 0;
    for (const ItemRow& row : kBar) {
        SCOPED_TRACE(row.name);
        MenuItem* item = nullptr;
        if (QString::fromLatin1(row.menu).isEmpty()) {
            item = bar.Item(++menuIndex);
            itemIndex = 0;
            ASSERT_TRUE(item);
            // A top-level menu's parent is the bar itself.
            EXPECT_EQ(item->Parent(), static_cast<MenuItem*>(&bar));
        } else {
            MenuItem* menu = bar.Item(menuIndex);
            ASSERT_TRUE(menu);
            // Confirms the counters are still on the menu the row names, which catches a row
            // placed under the wrong menu.
            EXPECT_EQ(menu->Name(), row.menu);
            item = menu->Item(itemIndex++);
            ASSERT_TRUE(item);
        }
        EXPECT_EQ(item->Name(), row.name);
        EXPECT_EQ(item->ItemKind(), row.kind);
        EXPECT_EQ(item->Text(), row.text);
        EXPECT_EQ(item->KeyboardShortcut(), row.shortcut);
        EXPECT_EQ(item->AutoEnable(), row.autoEnable);
    }
    // The per-menu counts catch items the table does not list: 7 File rows, 8 Edit, 5 Quick shot
    // and 9 Help.
    EXPECT_EQ(bar.Item(0)->Count(), 7);
    EXPECT_EQ(bar.Item(1)->Count(), 8);
    EXPECT_EQ(bar.Item(2)->Count(), 5);
    EXPECT_EQ(bar.Item(3)->Count(), 9);
}

}
