// On a small and a large screen, with the main window at its default place:
// every window that opens in its place stands wholly on the screen, window
// manager's frame included, shows its whole content (nothing scrolls), and
// its Start (or Close) can be clicked and acts.
// The log-out prompt opens framed and titled over the Preferences window.
// So does Quick shot while the window manager is busy as it opens (the
// program cannot learn the window's decoration before it shows it, and
// hears of where the window manager put it late), under each window
// manager, and it gives the main window back its own place, round after
// round.
#include "e2e/Driver.h"

#include <QFile>
#include <QImage>

#include "support/PictureFiles.h"
#include "support/TestFiles.h"

using e2e::ContentPoint;
using e2e::XWindow;

namespace {

struct ScreenSize {
    const char* name;
    const char* screen; // as Xvfb takes it
    QSize size;
};

void PrintTo(const ScreenSize& s, std::ostream* os) { *os << s.name; }

// A screen of that size (as Xvfb takes it) under a window manager.
class OnScreenChecks : public ProgramTest {
protected:
    OnScreenChecks(const ScreenSize& size, e2e::WindowManager windowManager)
        : ProgramTest(QString::fromLatin1(size.screen), {}, windowManager), m_size(size.size)
    {
    }

    // The whole frame, the window manager's decoration with its title bar
    // included, lies on the screen.
    ::testing::AssertionResult OnScreen(const XWindow& w) const
    {
        const QRect screen(QPoint(0, 0), m_size);
        if (w.frame.top() < w.client.top() && screen.contains(w.frame))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << w.title.toStdString() << ": frame " << w.frame.x() << "," << w.frame.y()
                                             << " " << w.frame.width() << "x" << w.frame.height() << ", client top "
                                             << w.client.top();
    }

    // A window that fits shows its whole content below the menu bar (as
    // high as the main window's): nothing scrolls. Capture windows are 290
    // wide.
    void ExpectWhole(const XWindow& w, int contentHeight, const XWindow& main, int contentWidth = 290) const
    {
        const int menuHeight = main.client.height() - kMainContentHeight;
        EXPECT_EQ(w.client.size(), QSize(contentWidth, contentHeight + menuHeight)) << w.title.toStdString();
    }

    // The main window at its default place: centred on the screen.
    void ExpectDefaultPlace(const XWindow& main) const
    {
        const QSize size = m_size;
        EXPECT_EQ(ContentPoint(main, kMainContentHeight, 0, 0), QPoint((size.width() - kMainWidth) / 2, (size.height() - kMainContentHeight) / 2));
    }

    // Opens a capture window with the picture button of program whose left
    // edge is at buttonLeft, as the user presses it.
    XWindow OpenWith(const e2e::Program& program, const XWindow& main, int buttonLeft, const QString& title)
    {
        desktop.PressTrackingButton(ContentPoint(main, kMainContentHeight, buttonLeft + 50, 70));
        std::optional<XWindow> w = desktop.WaitForWindow(program.Pid(), title);
        EXPECT_TRUE(w.has_value()) << title.toStdString() << " did not appear";
        return w.value_or(XWindow {});
    }

    // Closes a capture window with its close box: the main window comes back
    // where it stood (stood), the capture window having been moved only by
    // the program, as far as it took to stand wholly on the screen.
    void CloseAndExpectMainBack(const e2e::Program& program, const XWindow& shot, const XWindow& stood)
    {
        desktop.ClickCloseBox(shot);
        EXPECT_TRUE(desktop.WaitForWindowGone(program.Pid(), shot.title));
        const std::optional<XWindow> main = desktop.WaitForWindow(program.Pid(), QStringLiteral("Quorvane"));
        ASSERT_TRUE(main.has_value()) << "the main window did not come back";
        EXPECT_EQ(main->client.topLeft(), stood.client.topLeft());
    }

    QString Saved() const { return home.DataFolder() + QStringLiteral("/My picture.png"); }

    const QSize m_size;
};

class OnScreenE2e : public OnScreenChecks, public ::testing::WithParamInterface<ScreenSize> {
protected:
    OnScreenE2e() : OnScreenChecks(GetParam(), e2e::WindowManager::Openbox) { }
};

TEST_P(OnScreenE2e, EachWindowOpensWhollyOnScreenAndItsButtonActs)
{
    const QSize screen = m_size;
    // A copy of the bundle whose log-out script only leaves a note: the
    // prompt is reached, and no test ever logs a session out.
    const QString note = UseLogOutNote();

    XWindow main = StartMain();
    ExpectDefaultPlace(main);

    // Folder shot: Start, then the window pick.
    ASSERT_TRUE(desktop.Launch(QStringLiteral("xev"),
        { QStringLiteral("-geometry"), QStringLiteral("260x140+940+80"), QStringLiteral("-name"), QStringLiteral("Capture me") }));
    const std::optional<XWindow> target = desktop.WaitForWindowTitled(QStringLiteral("Capture me"));
    ASSERT_TRUE(target.has_value());
    const XWindow folderShot = OpenWith(quorvane, main, 20, QStringLiteral("Quorvane: Folder shot"));
    EXPECT_TRUE(OnScreen(folderShot));
    ExpectWhole(folderShot, kFolderShotContentHeight, main);
    ASSERT_TRUE(WaitForStartEnabled(folderShot, kFolderShotContentHeight, 350)) << "Start was not enabled";
    desktop.Click(ContentPoint(folderShot, kFolderShotContentHeight, 145, 350));
    EXPECT_TRUE(desktop.PickWithCaptureTool(target->frame.center())) << "Start brought no window pick";
    ASSERT_TRUE(e2e::WaitUntil([&] { return QFile::exists(Saved()); })) << "Folder shot wrote nothing";
    EXPECT_EQ(PictureFileSize(FileBytes(Saved())), target->frame.size());
    QFile::remove(Saved());
    CloseAndExpectMainBack(quorvane, folderShot, main);
    main = WaitMain();
    ExpectDefaultPlace(main);

    // Preferences: Close brings the main window back.
    ASSERT_TRUE(desktop.KeyOn(main, QStringLiteral("ctrl+comma")));
    std::optional<XWindow> prefs = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Preferences"));
    ASSERT_TRUE(prefs.has_value()) << "Preferences did not open";
    EXPECT_TRUE(OnScreen(*prefs));
    ExpectWhole(*prefs, kPreferencesContentHeight, main, 680);
    EXPECT_EQ(prefs->client.left(), main.client.left());
    desktop.Click(ContentPoint(*prefs, kPreferencesContentHeight, 340, 440));
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Preferences")));
    main = WaitMain();
    ExpectDefaultPlace(main);

    // The log-out prompt, after a change of the system's screenshot
    // settings: framed, titled, centred on the top of Preferences.
    ASSERT_TRUE(desktop.KeyOn(main, QStringLiteral("ctrl+comma")));
    prefs = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Preferences"));
    ASSERT_TRUE(prefs.has_value());
    const auto inPrefs = [&](int x, int y) { return ContentPoint(*prefs, kPreferencesContentHeight, x, y); };
    ASSERT_TRUE(ChangeSystemFilesToPng(*prefs, home.Home() + QStringLiteral("/Shots")));
    const std::optional<XWindow> prompt = WaitForLogOutPrompt();
    ASSERT_TRUE(prompt.has_value()) << "the log-out prompt did not appear";
    EXPECT_TRUE(OnScreen(*prompt));
    EXPECT_EQ(prompt->client.topLeft(), inPrefs(130, 0));
    EXPECT_TRUE(prefs->frame.contains(prompt->frame));
    desktop.Click(prompt->client.topLeft() + QPoint(160, 110)); // Close
    EXPECT_TRUE(e2e::WaitUntil([&] {
        const std::optional<XWindow> w = desktop.Window(prompt->id);
        return !w || !w->viewable;
    })) << "the prompt did not close";
    EXPECT_TRUE(desktop.Window(prefs->id).value_or(XWindow {}).viewable);
    EXPECT_FALSE(QFile::exists(note));
    desktop.Click(inPrefs(340, 440));
    main = WaitMain();

    // Quick shot: a picture imported and chosen, then Start.
    QImage picture(160, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString picturePath = home.Home() + QStringLiteral("/cyan.png");
    ASSERT_TRUE(picture.save(picturePath));
    const XWindow quick = OpenWith(quorvane, main, 330, QStringLiteral("Quorvane: Quick shot"));
    EXPECT_TRUE(OnScreen(quick));
    ExpectWhole(quick, kQuickContentHeight, main);
    ASSERT_TRUE(ImportQuickPicture(picturePath));
    desktop.Click(ContentPoint(quick, kQuickContentHeight, 64, 284)); // slot 0
    ASSERT_TRUE(WaitForStartEnabled(quick, kQuickContentHeight, 665)) << "Start was not enabled";
    desktop.Click(ContentPoint(quick, kQuickContentHeight, 145, 665));
    ASSERT_TRUE(e2e::WaitUntil([&] { return QImage(Saved()).size() == screen; }, 20000)) << "Quick shot wrote nothing";
    QFile::remove(Saved());
    CloseAndExpectMainBack(quorvane, quick, main);
    QuitWithCtrlQ();

    // Partial shot, from the default place of a first start.
    e2e::UserHome fresh;
    e2e::Program second(desktop, fresh);
    ASSERT_TRUE(second.Start());
    const std::optional<XWindow> freshMain = desktop.WaitForWindow(second.Pid(), QStringLiteral("Quorvane"));
    ASSERT_TRUE(freshMain.has_value());
    ExpectDefaultPlace(*freshMain);
    const XWindow partial = OpenWith(second, *freshMain, 175, QStringLiteral("Quorvane: Partial shot"));
    EXPECT_TRUE(OnScreen(partial));
    ExpectWhole(partial, kPartialShotContentHeight, *freshMain);
    ASSERT_TRUE(WaitForStartEnabled(partial, kPartialShotContentHeight, 640)) << "Start was not enabled";
    desktop.Click(ContentPoint(partial, kPartialShotContentHeight, 145, 640));
    const QString cut = fresh.DataFolder() + QStringLiteral("/My picture.png");
    EXPECT_TRUE(e2e::WaitUntil([&] { return QImage(cut).size() == screen; })) << "Partial shot wrote nothing";
    CloseAndExpectMainBack(second, partial, *freshMain);
    ASSERT_TRUE(desktop.KeyOnWindowOf(second.Pid(), QStringLiteral("ctrl+q")));
    EXPECT_TRUE(second.WaitForExit());
}

INSTANTIATE_TEST_SUITE_P(Screens, OnScreenE2e,
    ::testing::Values(ScreenSize { "Screen1280x800", "1280x800x24", QSize(1280, 800) },
                      ScreenSize { "Screen1920x1080", "1920x1080x24", QSize(1920, 1080) }),
    [](const ::testing::TestParamInfo<ScreenSize>& info) { return std::string(info.param.name); });

struct ManagerCase {
    const char* name;
    e2e::WindowManager windowManager;
};

void PrintTo(const ManagerCase& c, std::ostream* os) { *os << c.name; }

// The small screen, where Quick shot is fitted up from the main window's
// height.
class BusyWindowManagerE2e : public OnScreenChecks, public ::testing::WithParamInterface<ManagerCase> {
protected:
    BusyWindowManagerE2e()
        : OnScreenChecks(ScreenSize { "Screen1280x800", "1280x800x24", QSize(1280, 800) }, GetParam().windowManager)
    {
    }
};

TEST_P(BusyWindowManagerE2e, QuickShotOpensWhollyOnScreenAndGivesTheMainWindowBackItsPlace)
{
    XWindow main = StartMain();
    ExpectDefaultPlace(main);
    // Every other round the program hears of all the window manager did at
    // once, the window on view by then.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const XWindow quick = AtRest(OpenCaptureWindowWhileTheWindowManagerIsBusy(
            main, 330, QStringLiteral("Quorvane: Quick shot"), 1.0, round % 2 == 1));
        EXPECT_TRUE(OnScreen(quick));
        ExpectWhole(quick, kQuickContentHeight, main);
        EXPECT_EQ(quick.client.left(), main.client.left());
        CloseAndExpectMainBack(quorvane, quick, main);
        main = WaitMain();
    }
    QuitWithCtrlQ();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, BusyWindowManagerE2e,
    ::testing::Values(ManagerCase { "openbox", e2e::WindowManager::Openbox },
                      ManagerCase { "metacity", e2e::WindowManager::Metacity },
                      ManagerCase { "xfwm4", e2e::WindowManager::Xfwm4 },
                      ManagerCase { "xfwm4_compositing", e2e::WindowManager::Xfwm4Compositing }),
    [](const ::testing::TestParamInfo<ManagerCase>& info) { return std::string(info.param.name); });

} // namespace
