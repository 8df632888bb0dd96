// Where the windows stand, and the windows that come and go.
#include "e2e/Driver.h"

#include <QFile>

#include "support/TestFiles.h"

using e2e::XWindow;

namespace {

class WindowsTest : public ProgramTest {
protected:
    // Opens the Folder shot window from the first picture button.
    XWindow OpenFolderShot(const XWindow& main)
    {
        return OpenCaptureWindow(main, 20, QStringLiteral("Quorvane: Folder shot"));
    }
    int WindowCount() { return static_cast<int>(desktop.WindowsOf(quorvane.Pid()).size()); }
};

TEST_F(WindowsTest, TheMainWindowStaysWhereItWasLeftOverThreeStarts)
{
    XWindow main = StartMain();
    desktop.DragTitleBar(main, 120, 70);
    const QPoint moved = main.client.topLeft() + QPoint(120, 70);
    ASSERT_TRUE(e2e::WaitUntil([&] { return desktop.Window(main.id)->client.topLeft() == moved; }))
        << "the window manager did not move the window";
    QuitWithCtrlQ();

    for (int start = 1; start <= 3; ++start) {
        main = StartMain();
        EXPECT_EQ(main.client.topLeft(), moved) << "start " << start;
        QuitWithCtrlQ();
    }
}

TEST_F(WindowsTest, ACaptureWindowTakesThePlaceAndHandsItBack)
{
    const XWindow main = StartMain();
    const XWindow shot = OpenFolderShot(main);
    ASSERT_NE(shot.id, 0u);
    // It opens where the main window stood (both place their content area
    // at the same point), and the main window goes.
    EXPECT_EQ(shot.client.left(), main.client.left());
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane")));

    desktop.DragTitleBar(shot, -150, 90);
    const QPoint moved = shot.client.topLeft() + QPoint(-150, 90);
    ASSERT_TRUE(e2e::WaitUntil([&] { return desktop.Window(shot.id)->client.topLeft() == moved; }));
    desktop.ClickCloseBox(*desktop.Window(shot.id));

    const XWindow back = WaitMain();
    EXPECT_EQ(back.client.topLeft(), moved);
    QuitWithCtrlQ();

    // And it was stored.
    EXPECT_EQ(StartMain().client.topLeft(), moved);
    QuitWithCtrlQ();
}

TEST_F(WindowsTest, ACaptureWindowOpenedAgainIsANewWindowAndNoneIsLeftBehind)
{
    XWindow main = StartMain();
    const int windowsAtStart = WindowCount();

    const XWindow first = OpenFolderShot(main);
    ASSERT_NE(first.id, 0u);
    ASSERT_TRUE(desktop.KeyOn(first, QStringLiteral("ctrl+w")));
    main = WaitMain();
    // Move the main window: a new opening takes the new place.
    desktop.DragTitleBar(main, 60, -40);
    const QPoint moved = main.client.topLeft() + QPoint(60, -40);
    ASSERT_TRUE(e2e::WaitUntil([&] { return desktop.Window(main.id)->client.topLeft() == moved; }));

    const XWindow second = OpenFolderShot(*desktop.Window(main.id));
    ASSERT_NE(second.id, 0u);
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(second.client.topLeft(), moved);
    ASSERT_TRUE(desktop.KeyOn(second, QStringLiteral("ctrl+w")));
    WaitMain();

    EXPECT_TRUE(e2e::WaitUntil([&] { return WindowCount() == windowsAtStart; }))
        << WindowCount() << " windows, " << windowsAtStart << " at the start";
    QuitWithCtrlQ();
}

TEST_F(WindowsTest, PreferencesTakeTheMainWindowsPlaceAndRequireRestartStartsANewProcess)
{
    const XWindow main = StartMain();
    ASSERT_TRUE(desktop.KeyOn(main, QStringLiteral("ctrl+comma")));
    std::optional<XWindow> prefs = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Preferences"));
    ASSERT_TRUE(prefs.has_value()) << "Preferences did not open";
    // In the main window's place, raised just enough to stand wholly on the
    // screen: from the default place it would reach one pixel below it.
    EXPECT_EQ(prefs->client.left(), main.client.left());
    EXPECT_EQ(prefs->frame.bottom(), 799);
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane")));

    // Close brings the main window back.
    desktop.Click(e2e::ContentPoint(*prefs, kPreferencesContentHeight, 340, 440));
    WaitMain();
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Preferences")));

    // "Require restart" on, then Close: this process ends, a new one starts.
    ASSERT_TRUE(desktop.KeyOnWindowOf(quorvane.Pid(), QStringLiteral("ctrl+comma")));
    prefs = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Preferences"));
    ASSERT_TRUE(prefs.has_value());
    desktop.Click(e2e::ContentPoint(*prefs, kPreferencesContentHeight, 80, 101));
    desktop.Click(e2e::ContentPoint(*prefs, kPreferencesContentHeight, 340, 440));
    EXPECT_TRUE(quorvane.WaitForExit()) << "the old process did not end";
    EXPECT_EQ(quorvane.ExitStatus(), 0);

    std::vector<qint64> pids;
    ASSERT_TRUE(e2e::WaitUntil([&] {
        pids = desktop.PidsWithWindow(QStringLiteral("Quorvane"));
        return !pids.empty();
    })) << "no new main window";
    const qint64 relaunched = pids.front();
    quorvane.Adopt(relaunched);
    EXPECT_NE(relaunched, quorvane.Pid());
    ASSERT_TRUE(desktop.KeyOnWindowOf(relaunched, QStringLiteral("ctrl+q")));
    EXPECT_TRUE(e2e::WaitUntil([&] { return !quorvane.Running(relaunched); }, 5000)) << "the new process did not end";
}

TEST_F(WindowsTest, LogOutAfterChangingTheSystemSettingsAsksForTheLogOutAndEnds)
{
    // A copy of the bundle whose log-out script only leaves a note: no test
    // ever logs a session out.
    const QString note = UseLogOutNote();

    ASSERT_TRUE(desktop.KeyOn(StartMain(), QStringLiteral("ctrl+comma")));
    std::optional<XWindow> prefs = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Preferences"));
    ASSERT_TRUE(prefs.has_value());
    const QString shots = home.Home() + QStringLiteral("/Shots");
    ASSERT_TRUE(ChangeSystemFilesToPng(*prefs, shots));

    // The log-out prompt: the program's title, no menu bar, 420 x 140.
    const std::optional<XWindow> prompt = WaitForLogOutPrompt();
    ASSERT_TRUE(prompt.has_value()) << "the log-out prompt did not appear";
    desktop.Click(prompt->client.topLeft() + QPoint(260, 110));

    EXPECT_TRUE(quorvane.WaitForExit());
    EXPECT_EQ(quorvane.ExitStatus(), 0);
    EXPECT_TRUE(QFile::exists(note)) << "the log-out script was not run";
    const QByteArray defaults = FileBytes(home.ConfigHome() + QStringLiteral("/com.apple.screencapture.plist"));
    EXPECT_TRUE(defaults.contains(shots.toUtf8())) << defaults.toStdString();
}

} // namespace
