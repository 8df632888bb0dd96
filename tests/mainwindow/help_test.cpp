// The Help menu's handlers: the web pages, About, and opening the
// Preferences window with the quick pictures in its Auto-select pop-up.
#include <gtest/gtest.h>

#include "core/Module1.h"
#include "framework/PopupMenu.h"
#include "framework/RecordSet.h"
#include "mainwindow/AboutWindow.h"
#include "mainwindow/PopulateListBox.h"
#include "preferences/WindowP.h"
#include "support/MainwinFixture.h"

namespace {

// handler is a pointer to a Window1 member, called on the main window through the .* operator.
struct PageCase {
    const char* name;
    bool (Window1::*handler)();
    const char* url;
};

// Each Help handler must open exactly its own page, and no other.
const PageCase kPages[] = {
    { "Website", &Window1::_HelpWeb_Action, "http://quorvane.github.io/software/eng/quorvane.php" },
    { "Guide", &Window1::_HelpGuide_Action, "http://quorvane.github.io/software/eng/quorvane/usersguide.php" },
    { "History", &Window1::_HelpHistory_Action, "http://quorvane.github.io/software/eng/quorvane.php#history" },
    { "Support", &Window1::_HelpSupport_Action, "http://quorvane-support.github.io/?p=1731" },
};

class HelpPageTest : public MainwinFixture, public ::testing::WithParamInterface<PageCase> { };

TEST_P(HelpPageTest, OpensItsPageAndAnswersFalse)
{
    Window1& main = StartMain();
    // The handler answers false, opens one URL and leaves the main window visible.
    EXPECT_FALSE((main.*GetParam().handler)());
    EXPECT_EQ(desktop.urls.opened, QStringList({ GetParam().url }));
    EXPECT_TRUE(main.Visible());
}

INSTANTIATE_TEST_SUITE_P(Pages, HelpPageTest, ::testing::ValuesIn(kPages),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

class HelpTest : public MainwinFixture {
protected:
    // Reads the rows of the Preferences window's Auto-select pop-up in order; calling instance()
    // builds that window if none is live.
    static QStringList PopupRows()
    {
        QStringList rows;
        PopupMenu& popup = WindowP::instance().PopupMenuD2;
        for (int i = 0; i < popup.ListCount(); ++i)
            rows << popup.List(i);
        return rows;
    }
};

TEST_F(HelpTest, AboutAndPreferencesAnswerFalse)
{
    Window1& main = StartMain();
    EXPECT_FALSE(main._HelpAbout_Action());
    EXPECT_TRUE(AboutWindow::HasInstance());
    EXPECT_TRUE(main.Visible());
    AboutWindow::instance().CloseAbout.Push();
    ProcessEvents();
    EXPECT_FALSE(main._HelpPrefs_Action());
    EXPECT_TRUE(WindowP::instance().Visible());
    // Opening Preferences hides the main window, unlike About, which leaves it visible.
    EXPECT_FALSE(main.Visible());
    EXPECT_TRUE(desktop.urls.opened.isEmpty());
}

TEST_F(HelpTest, PreferencesOpenAtTheMainWindowsPlace)
{
    Window1& main = StartMain();
    main.SetLeft(100);
    main.SetTop(200);
    // Moving the main window updates Module1::WindowLeft, and Preferences opens at that left and
    // top.
    EXPECT_EQ(Module1::WindowLeft, 100);
    main._HelpPrefs_Action();
    WindowP& prefs = WindowP::instance();
    EXPECT_TRUE(prefs.Visible());
    EXPECT_EQ(prefs.Left(), 100);
    EXPECT_EQ(prefs.Top(), 200);
    EXPECT_FALSE(main.Visible());
}

// The number of stored pictures, the setting held in MyText31 beforehand, the pop-up row expected
// to be selected, and the setting expected in both EditFieldD7 and MyText31 afterwards.
struct AutoSelectCase {
    const char* name;
    int pictures;
    const char* stored;
    int row;
    const char* after;
};

class AutoSelectTest : public HelpTest, public ::testing::WithParamInterface<AutoSelectCase> { };

TEST_P(AutoSelectTest, PopupHoldsOffAndThePicturesAndSelectsTheSetting)
{
    const AutoSelectCase& c = GetParam();
    QStringList names;
    for (int i = 1; i <= c.pictures; ++i)
        names << QStringLiteral("Picture %1.jpg").arg(i);
    PrepareFiles();
    StoreQuickPictures(names);
    App& app = StartApp();
    app.MyText31 = c.stored;

    Window1::instance().PrefButton1.Push();

    // Row 0 is always Off, followed by the pictures in stored order, so a setting of n selects row
    // n.
    EXPECT_EQ(PopupRows(), QStringList({ "Off" }) + names);
    EXPECT_EQ(WindowP::instance().PopupMenuD2.ListIndex(), c.row);
    EXPECT_EQ(WindowP::instance().EditFieldD7.Text(), c.after);
    EXPECT_EQ(app.MyText31, c.after);
}

// A setting beyond the pictures (5 of 3), a negative one, or an empty one falls back to row 0 and
// "0". The fraction 2.7 is truncated to row 2 and stored as "2".
INSTANTIATE_TEST_SUITE_P(Cases, AutoSelectTest,
    ::testing::Values(AutoSelectCase { "NoPicturesOff", 0, "0", 0, "0" },
                      AutoSelectCase { "NoPicturesEmpty", 0, "", 0, "0" },
                      AutoSelectCase { "SecondOfThree", 3, "2", 2, "2" },
                      AutoSelectCase { "LastOfThree", 3, "3", 3, "3" },
                      AutoSelectCase { "GoneFifth", 3, "5", 0, "0" },
                      AutoSelectCase { "Negative", 3, "-1", 0, "0" },
                      AutoSelectCase { "Fraction", 3, "2.7", 2, "2" }),
    [](const ::testing::TestParamInfo<AutoSelectCase>& info) { return std::string(info.param.name); });

// Closing and reopening Preferences must rebuild the pop-up, not append the pictures a second
// time, and must keep the selected row.
TEST_F(HelpTest, ReopeningDoesNotRepeatRows)
{
    PrepareFiles();
    StoreQuickPictures({ "a.jpg", "b.jpg", "c.jpg" });
    App& app = StartApp();
    app.MyText31 = QStringLiteral("2");
    Window1& main = Window1::instance();
    main._HelpPrefs_Action();
    WindowP::instance().CloseButton1.Push();
    ProcessEvents();
    ASSERT_TRUE(main.Visible());
    main._HelpPrefs_Action();
    EXPECT_EQ(PopupRows(), QStringList({ "Off", "a.jpg", "b.jpg", "c.jpg" }));
    EXPECT_EQ(WindowP::instance().PopupMenuD2.ListIndex(), 2);
}

TEST_F(HelpTest, UnreadablePicturesOfferOnlyOff)
{
    App& app = StartApp();
    // With the database closed the picture query fails: the pop-up offers only Off, the setting
    // resets to "0", and the window still opens.
    app.myDB2->Close();   // the picture query fails
    app.MyText31 = QStringLiteral("2");
    Window1::instance().PrefButton1.Push();
    EXPECT_EQ(PopupRows(), QStringList({ "Off" }));
    EXPECT_EQ(app.MyText31, "0");
    EXPECT_TRUE(WindowP::instance().Visible());
}

// An empty record set leaves the list empty. A full one adds one row per record, in record order,
// with one cell per selected field, and reads the set through to Eof.
TEST_F(HelpTest, PopulateListBoxKeepsEveryFieldInRecordOrder)
{
    PrepareFiles();
    StoreQuickPictures({ "b.jpg", "a.jpg" });
    StartApp();
    Listbox& list = Window1::instance().Listbox1;
    RecordSetPtr none = App::instance().myDB2->SQLSelect(QStringLiteral("SELECT x1 FROM Quick WHERE x1='none'"));
    ASSERT_TRUE(none);
    PopulateListBox(list, *none);
    EXPECT_EQ(list.ListCount(), 0);

    RecordSetPtr all = App::instance().myDB2->SQLSelect(
        QStringLiteral("SELECT x1,x2,x3,x4,x5,theDate,theTime FROM Quick"));
    ASSERT_TRUE(all);
    PopulateListBox(list, *all);
    EXPECT_TRUE(all->Eof());
    ASSERT_EQ(list.ListCount(), 2);
    EXPECT_EQ(list.Cell(0, 0), "b.jpg");
    EXPECT_EQ(list.Cell(1, 0), "a.jpg");
    EXPECT_EQ(list.Cell(1, 1), "/pictures/a.jpg");
    // Cells follow the field order of the SELECT: column 1 is x2 and column 6 is theTime.
    EXPECT_EQ(list.Cell(0, 6), "time 0");
}

}
