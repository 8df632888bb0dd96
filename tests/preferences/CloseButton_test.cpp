// Closing the Preferences window.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "PrefsFixture.h"
#include "framework/Text.h"
#include "mainwindow/Window1.h"

namespace {

// The exact message expected whenever Preferences2 is missing at close.
const QString kCannotSave = QStringLiteral("Settings cannot be saved because the application folder is not accessible.");

// For tests that push Close directly; they need by hand the window state that the main window's
// Preferences command would set up.
class CloseButtonTest : public PrefsTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the windows and fakes exist before they are hidden or
        // shown.
        PrefsTest::SetUp();
        // As the main window's Preferences command leaves them.
        Window1::instance().Hide();
        prefs().Show();
    }
};

TEST_F(CloseButtonTest, StoresShowsTheMainWindowAndHides)
{
    // The padded name checks that storing trims it while the field keeps its spaces.
    prefs().PictFieldC1.SetText(QStringLiteral("  Partial  "));

    prefs().CloseButton1.Push();
    ProcessEvents();

    EXPECT_TRUE(dialogs.messages.isEmpty());
    // Settings column 7 holds the Partial shot picture name, trimmed.
    EXPECT_EQ(SettingsRow().value(7), "Partial");
    EXPECT_TRUE(Window1::instance().Visible());
    EXPECT_FALSE(prefs().Visible());
    // CheckBoxA2 is not set, so nothing is launched and no quit is requested.
    EXPECT_TRUE(launcher.started.isEmpty());
    EXPECT_FALSE(app().QuitRequested());
    // Only hidden: the same window, with its values, is there afterwards.
    EXPECT_TRUE(WindowP::HasInstance());
    EXPECT_EQ(prefs().PictFieldC1.Text(), "  Partial  ");
}

// Uses plain PrefsTest, so the window is opened through the main window's Preferences button
// rather than by CloseButtonTest's setup.
TEST_F(PrefsTest, OpenedFromTheMainWindowClosedAndOpenedAgain)
{
    Window1::instance().PrefButton1.Push();
    ASSERT_TRUE(prefs().Visible());
    EXPECT_FALSE(Window1::instance().Visible());
    prefs().CheckBoxB2.SetValue(true);
    prefs().PopupMenuC2.SetListIndex(4);

    prefs().CloseButton1.Push();

    const QStringList row = SettingsRow();
    // Column 5 stores CheckBoxB2 as "1" and column 15 stores PopupMenuC2's index.
    EXPECT_EQ(row.value(5), "1");
    EXPECT_EQ(row.value(15), "4");
    EXPECT_EQ(row.value(30), "0");   // auto-select: "Off"
    EXPECT_TRUE(Window1::instance().Visible());

    // Reopening must show the values set before the close.
    Window1::instance().PrefButton1.Push();
    EXPECT_TRUE(prefs().CheckBoxB2.Value());
    EXPECT_EQ(prefs().PopupMenuC2.ListIndex(), 4);
    EXPECT_EQ(prefs().PopupMenuD2.ListCount(), 1);
}

// Empty delays become "5" and empty dimensions become the screen's width and height, both in the
// fields and in columns 11, 24, 13 and 14.
TEST_F(CloseButtonTest, EmptyDelaysAndDimensionsAreFilledAndStored)
{
    WindowP& w = prefs();
    for (TextField* f : { &w.EditFieldC3a, &w.EditFieldD3a, &w.DimField1a, &w.DimField1b })
        f->SetText(QString());

    w.CloseButton1.Push();

    EXPECT_EQ(w.EditFieldC3a.Text(), "5");
    EXPECT_EQ(w.EditFieldD3a.Text(), "5");
    EXPECT_EQ(w.DimField1a.Text(), Str(screen.geometry.width()));
    EXPECT_EQ(w.DimField1b.Text(), Str(screen.geometry.height()));
    const QStringList row = SettingsRow();
    EXPECT_EQ(row.value(11), "5");
    EXPECT_EQ(row.value(24), "5");
    EXPECT_EQ(row.value(13), Str(screen.geometry.width()));
    EXPECT_EQ(row.value(14), Str(screen.geometry.height()));
}

// A scaled screen: the geometry is 1280x720 but there are 1920x1080 pixels. Empty dimensions take
// the pixel size, so the width becomes 1920, not 1280.
TEST_F(CloseButtonTest, EmptyDimensionsOfAScaledScreenAreItsPixels)
{
    screen.geometry = QRect(0, 0, 1280, 720);
    screen.pixels = QRect(0, 0, 1920, 1080);
    WindowP& w = prefs();
    w.DimField1a.SetText(QString());
    w.DimField1b.SetText(QString());

    w.CloseButton1.Push();

    EXPECT_EQ(w.DimField1a.Text(), "1920");
    EXPECT_EQ(w.DimField1b.Text(), "1080");
    EXPECT_EQ(SettingsRow().value(13), "1920");
}

// "0" and "5000" are not empty, so they are stored unchanged, with no range applied.
TEST_F(CloseButtonTest, OnlyEmptyFieldsAreFilled)
{
    WindowP& w = prefs();
    w.EditFieldC3a.SetText(QStringLiteral("0"));
    w.DimField1a.SetText(QStringLiteral("5000"));

    w.CloseButton1.Push();

    EXPECT_EQ(SettingsRow().value(11), "0");
    EXPECT_EQ(SettingsRow().value(13), "5000");
}

TEST_F(CloseButtonTest, WithoutTheSettingsFileItSaysSoAndStillCloses)
{
    // Removing Preferences2 makes the store fail; the ASSERT confirms the file existed first.
    ASSERT_TRUE(QFile::remove(DataFilePath(QStringLiteral("Preferences2"))));

    prefs().CloseButton1.Push();

    EXPECT_EQ(dialogs.messages, QStringList { kCannotSave });
    // A failed store does not recreate the file.
    EXPECT_FALSE(QFile::exists(DataFilePath(QStringLiteral("Preferences2"))));
    EXPECT_TRUE(Window1::instance().Visible());
    EXPECT_FALSE(prefs().Visible());
}

TEST_F(CloseButtonTest, RequireRestartStoresThenStartsTheHelperThenQuits)
{
    prefs().CheckBoxA2.SetValue(true);
    QStringList rowWhenStarted;
    bool mainShownWhenStarted = false;
    // Runs onStart before recording, so the snapshot shows the state at the moment of launch.
    struct Observing : RecordingLauncher {
        std::function<void()> onStart;
        bool StartProgram(const QString& path) override
        {
            if (onStart)
                onStart();
            return RecordingLauncher::StartProgram(path);
        }
    } observing;
    observing.onStart = [&] {
        rowWhenStarted = SettingsRow();
        mainShownWhenStarted = Window1::instance().Visible() && !prefs().Visible();
    };
    // The observing launcher stands in for the fixture's launcher for the scope of this test.
    ScopedFake<Launcher> fake(&observing);

    prefs().CloseButton1.Push();

    ASSERT_EQ(observing.started.size(), 1);
    // The helper path is the bundle root plus "/Resources/Relaunch.app".
    EXPECT_EQ(observing.started[0], bundle.RootPath() + QStringLiteral("/Resources/Relaunch.app"));
    // Column 0 already reads "1" when the helper starts, and the main window is up with
    // Preferences hidden, so storing and switching windows come before the launch.
    EXPECT_EQ(rowWhenStarted.value(0), "1");
    EXPECT_TRUE(mainShownWhenStarted);
    EXPECT_TRUE(app().QuitRequested());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// A failed store still lets the relaunch and the quit go ahead.
TEST_F(CloseButtonTest, RequireRestartWithoutTheSettingsFileStillRelaunches)
{
    prefs().CheckBoxA2.SetValue(true);
    ASSERT_TRUE(QFile::remove(DataFilePath(QStringLiteral("Preferences2"))));

    prefs().CloseButton1.Push();

    EXPECT_EQ(dialogs.messages, QStringList { kCannotSave });
    EXPECT_EQ(launcher.started.size(), 1);
    EXPECT_TRUE(app().QuitRequested());
}

// A bundle whose Resources folder holds no relaunch helper.
class EmptyBundle : public BundleLocation {
public:
    // A temporary root, removed when the object is destroyed.
    QTemporaryDir root;
    QString RootPath() override { return root.path(); }
};

TEST_F(CloseButtonTest, WithoutAHelperThatStartsItSaysSoAndKeepsRunning)
{
    prefs().CheckBoxA2.SetValue(true);
    EmptyBundle empty;
    // Only an empty Resources folder is created, so the helper path does not exist.
    QDir(empty.root.path()).mkpath(QStringLiteral("Resources"));
    ScopedFake<BundleLocation> fake(&empty);

    prefs().CloseButton1.Push();
    ProcessEvents();

    EXPECT_TRUE(launcher.started.isEmpty());
    EXPECT_FALSE(app().QuitRequested());
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The single message names the missing helper.
    EXPECT_TRUE(dialogs.messages[0].contains("Relaunch.app"));
    // The settings were stored all the same.
    EXPECT_EQ(SettingsRow().value(0), "1");
    EXPECT_TRUE(Window1::instance().Visible());
}

// With the mirror field empty or "0", closing must neither launch nor quit.
TEST_F(CloseButtonTest, RequireRestartLeftOffDoesNotRelaunch)
{
    // Stored off and never switched in this run: the mirror stays empty.
    EXPECT_TRUE(prefs().EditFieldA2.Text() == "" || prefs().EditFieldA2.Text() == "0");

    prefs().CloseButton1.Push();

    EXPECT_TRUE(launcher.started.isEmpty());
    EXPECT_FALSE(app().QuitRequested());
}

}
