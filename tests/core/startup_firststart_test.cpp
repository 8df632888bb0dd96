// A first start on a clean home folder, and a second start that finds the
// files and restores what they hold.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/App.h"
#include "core/MenuBar1.h"
#include "core/Module1.h"
#include "framework/Window.h"
#include "mainwindow/Window1.h"
#include "preferences/WindowP.h"
#include "support/AppFixture.h"

namespace {

class StartupTest : public AppFixture { };

// The fixed screen's available area is 0, 27, 1920 x 1053; the main window
// is 451 x 160, so the centred position is 734, 473.
const QPoint kDefaultPosition(734, 473);

TEST_F(StartupTest, FirstStartCreatesFolderFilesTablesAndFirstRows)
{
    ASSERT_FALSE(QDir(DataFolderPath()).exists());
    App& app = StartApp();

    EXPECT_FALSE(app.StartupFailed());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
    EXPECT_EQ(app.AppTitle, "Quorvane");
    EXPECT_EQ(app.AppFolder, "Quorvane");
    EXPECT_TRUE(app.AutoQuit());
    EXPECT_TRUE(app.MySoundCmpl);
    ASSERT_TRUE(app.dFdr);
    EXPECT_EQ(app.dFdr->AbsolutePath(), DataFolderPath());
    EXPECT_TRUE(QDir(DataFolderPath()).exists());
    // The user's alone.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(DataFolderPath()).permissions() & others, QFileDevice::Permissions());
    for (const char* name : { "Data", "Preferences1", "Preferences2" })
        EXPECT_TRUE(QFile::exists(DataFilePath(name))) << name;
    EXPECT_TRUE(app.myDB0 && app.myDB1 && app.myDB2);

    // The first rows, as stored and as loaded.
    EXPECT_EQ(LocationRow(), QStringList({ "734", "473" }));
    const QStringList settings = SettingsRow();
    ASSERT_EQ(settings.size(), 40);
    for (int n = 1; n <= 40; ++n) {
        const QString expected = (n == 3 || n == 8) ? "My picture" : "0";
        EXPECT_EQ(settings[n - 1], expected) << "x" << n;
        EXPECT_EQ(app.MyText(n), expected) << "MyText" << n;
    }
    RecordSetPtr quick = OpenDataFile()->SQLSelect("SELECT * FROM Quick");
    ASSERT_TRUE(quick);
    EXPECT_TRUE(quick->Eof());

    // The default position, for both windows and the shared position.
    EXPECT_EQ(app.Left0, 734);
    EXPECT_EQ(app.Top0, 473);
    EXPECT_EQ(QPoint(Window1::instance().Left(), Window1::instance().Top()), kDefaultPosition);
    EXPECT_EQ(QPoint(WindowP::instance().Left(), WindowP::instance().Top()), kDefaultPosition);
    EXPECT_EQ(QPoint(Module1::WindowLeft, Module1::WindowTop), kDefaultPosition);

    // Exactly two windows: the main window shown, the Preferences window
    // hidden; the main window opened after the application (its title).
    EXPECT_EQ(Window::All().size(), 2u);
    EXPECT_TRUE(Window1::instance().Visible());
    EXPECT_FALSE(WindowP::instance().Visible());
    EXPECT_EQ(Window1::instance().Title(), "Quorvane");
}

TEST_F(StartupTest, FirstStartFillsThePreferencesWindowWithDefaults)
{
    App& app = StartApp();
    WindowP& w = WindowP::instance();
    const QString data = app.dFdr->AbsolutePath();
    for (TextField* field : { &w.DestFieldB1, &w.DestFieldC1, &w.DestFieldD1, &w.DefaultFieldA1 }) {
        EXPECT_EQ(field->Text(), data) << field->Name().toStdString();
        EXPECT_EQ(field->HelpTag(), data) << field->Name().toStdString();
    }
    for (TextField* field : { &w.PictFieldB1, &w.PictFieldC1, &w.PictFieldD1 })
        EXPECT_EQ(field->Text(), "My picture") << field->Name().toStdString();
    EXPECT_EQ(w.PopupMenuB1.ListIndex(), 7);
    EXPECT_EQ(w.PopupMenuC1.ListIndex(), 3);
    EXPECT_EQ(w.PopupMenuD1.ListIndex(), 7);
    EXPECT_EQ(w.PopupMenuC2.ListIndex(), 1);
    EXPECT_EQ(w.EditFieldC3a.Text(), "5");
    EXPECT_EQ(w.EditFieldD3a.Text(), "5");
    EXPECT_EQ(w.DimField1a.Text(), "1920");
    EXPECT_EQ(w.DimField1b.Text(), "1080");
    for (CheckBox* box : { &w.CheckBoxA2, &w.CheckBoxA3, &w.CheckBoxB1, &w.CheckBoxB2, &w.CheckBoxB4,
                           &w.CheckBoxC1, &w.CheckBoxC2, &w.CheckBoxC3, &w.CheckBoxC4, &w.CheckBoxC6,
                           &w.CheckBoxD1, &w.CheckBoxD2, &w.CheckBoxD3, &w.CheckBoxD4, &w.CheckBoxD6 })
        EXPECT_FALSE(box->Value()) << box->Name().toStdString();
    // The pop-ups' own handlers gave their mirrors the rows.
    EXPECT_EQ(w.EditFieldB1.Text(), "7");
    EXPECT_EQ(w.EditFieldC10.Text(), "3");
    EXPECT_EQ(w.EditFieldD1.Text(), "7");
    EXPECT_EQ(w.EditFieldC11.Text(), "1");
    // Auto-select is not applied at start-up.
    EXPECT_EQ(w.PopupMenuD2.ListCount(), 0);
    EXPECT_EQ(app.MyText31, "0");
}

TEST_F(StartupTest, SecondStartRestoresStoredPositionAndSettings)
{
    QTemporaryDir pictures;
    PrepareFiles({ { 1, "1" }, { 2, pictures.path() }, { 3, "Holiday" }, { 4, "9" }, { 12, "30" },
                   { 14, "640" }, { 15, "480" }, { 16, "4" }, { 30, "1" }, { 31, "2" } },
                 { "35", "80" });
    const QByteArray dataBefore = [] {
        QFile f(DataFilePath("Data"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    App& app = StartApp();
    EXPECT_FALSE(app.StartupFailed());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(QPoint(Window1::instance().Left(), Window1::instance().Top()), QPoint(35, 80));
    EXPECT_EQ(QPoint(WindowP::instance().Left(), WindowP::instance().Top()), QPoint(35, 80));
    EXPECT_EQ(QPoint(Module1::WindowLeft, Module1::WindowTop), QPoint(35, 80));

    WindowP& w = WindowP::instance();
    EXPECT_TRUE(w.CheckBoxA2.Value());
    EXPECT_EQ(w.EditFieldA2.Text(), "1");
    EXPECT_EQ(w.DestFieldB1.Text(), pictures.path());
    EXPECT_EQ(w.PictFieldB1.Text(), "Holiday");
    EXPECT_EQ(w.PopupMenuB1.ListIndex(), 9);
    EXPECT_EQ(w.EditFieldC3a.Text(), "30");
    EXPECT_EQ(w.DimField1a.Text(), "640");
    EXPECT_EQ(w.DimField1b.Text(), "480");
    EXPECT_EQ(w.PopupMenuC2.ListIndex(), 4);
    EXPECT_TRUE(w.CheckBoxA3.Value());
    EXPECT_EQ(app.MyText31, "2");

    // Opening changes no file.
    QFile data(DataFilePath("Data"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(data.readAll(), dataBefore);
}

// "Data" present, "Preferences2" missing: it is created with its first row
// and the stored position stays in use.
TEST_F(StartupTest, MissingSettingsFileIsCreatedAndPositionKept)
{
    PrepareFiles({}, { "35", "80" });
    ASSERT_TRUE(QFile::remove(DataFilePath("Preferences2")));

    App& app = StartApp();
    EXPECT_FALSE(app.StartupFailed());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(SettingsRow().value(2), "My picture");
    EXPECT_EQ(QPoint(Window1::instance().Left(), Window1::instance().Top()), QPoint(35, 80));
    EXPECT_EQ(WindowP::instance().PictFieldB1.Text(), "My picture");
}

// A file whose table has lost its row: the defaults apply, and the row is
// put back so that a later save has a row to store into.
TEST_F(StartupTest, LostRowsAreRestoredAndDefaultsApply)
{
    PrepareFiles({ { 3, "Holiday" } }, { "35", "80" });
    ASSERT_TRUE(OpenPreferences1File()->SQLExecute("DELETE FROM Location"));
    ASSERT_TRUE(OpenPreferences2File()->SQLExecute("DELETE FROM Prefs"));

    App& app = StartApp();
    EXPECT_FALSE(app.StartupFailed());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(QPoint(Window1::instance().Left(), Window1::instance().Top()), kDefaultPosition);
    EXPECT_EQ(WindowP::instance().PictFieldB1.Text(), "My picture");
    EXPECT_EQ(LocationRow(), QStringList({ "734", "473" }));
    EXPECT_EQ(SettingsRow().value(2), "My picture");
    EXPECT_EQ(SettingsRow().value(0), "0");
}

// A file with the right key but without its table (a foreign file, or one
// left half made by an older version): the table is made again with its
// first row, the defaults apply, and the position and settings can be
// stored again.
TEST_F(StartupTest, MissingTablesAreMadeAgainWithTheirFirstRows)
{
    PrepareFiles({}, { "35", "80" });
    ASSERT_TRUE(OpenPreferences1File()->SQLExecute("DROP TABLE Location"));
    ASSERT_TRUE(OpenPreferences2File()->SQLExecute("DROP TABLE Prefs"));

    App& app = StartApp();
    EXPECT_FALSE(app.StartupFailed());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(QPoint(Window1::instance().Left(), Window1::instance().Top()), kDefaultPosition);
    EXPECT_EQ(WindowP::instance().PictFieldB1.Text(), "My picture");
    EXPECT_EQ(WindowP::instance().PopupMenuB1.ListIndex(), 7);
    for (int n = 1; n <= 40; ++n)
        EXPECT_EQ(app.MyText(n), (n == 3 || n == 8) ? "My picture" : "0") << n;
    EXPECT_EQ(LocationRow(), QStringList({ "734", "473" }));

    // Saving works again.
    WindowP::instance().PictFieldB1.SetText("Holiday");
    WindowP::instance().RecordSettings();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(SettingsRow().value(2), "Holiday");
    Window1::instance().Close();
    ProcessEvents();
    EXPECT_EQ(LocationRow(), QStringList({ "734", "473" }));
    RecordSetPtr rows = OpenPreferences2File()->SQLSelect("SELECT count(*) FROM Prefs");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->IdxField(1)->IntegerValue(), 1);
}

// A table of another shape is never made again over what it holds: the
// defaults apply and the table stays as it is.
TEST_F(StartupTest, ATableOfAnotherShapeIsLeftAlone)
{
    PrepareFiles({}, { "35", "80" });
    DatabasePtr prefs = OpenPreferences2File();
    ASSERT_TRUE(prefs->SQLExecute("DROP TABLE Prefs"));
    ASSERT_TRUE(prefs->SQLExecute("CREATE TABLE prefs (note Text)"));
    ASSERT_TRUE(prefs->SQLExecute("INSERT INTO prefs (note) VALUES ('mine')"));
    prefs->Close();

    App& app = StartApp();
    EXPECT_FALSE(app.StartupFailed());
    EXPECT_EQ(WindowP::instance().PictFieldB1.Text(), "My picture");
    for (int n = 1; n <= 40; ++n)
        EXPECT_TRUE(app.MyText(n).isEmpty()) << n;
    EXPECT_EQ(FirstRow(OpenPreferences2File(), "SELECT * FROM Prefs"), QStringList { "mine" });
}

TEST_F(StartupTest, FileNewDoesNothingVisibleAndIsNotHandled)
{
    App& app = StartApp();
    const size_t windows = Window::All().size();
    EXPECT_EQ(app.MenuBar(), &MenuBar1::instance());
    EXPECT_TRUE(app.HasMenuHandler("FileNew"));
    EXPECT_FALSE(app.RunMenuHandler("FileNew"));
    EXPECT_EQ(Window::All().size(), windows);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(app.QuitRequested());
}

}
