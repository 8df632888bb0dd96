// The program is asked to end from outside: `kill` (SIGTERM), a closed
// terminal (SIGHUP), Ctrl+C (SIGINT), the X server going away. Each runs
// the program's own quit: the window's place is stored (the next start
// opens there) and the process ends by itself.
#include "e2e/Driver.h"

#include <csignal>

#include "support/TestFiles.h"

using e2e::XWindow;

namespace {

class EndE2e : public ProgramTest {
protected:
    // The Quick shot window, moved by its title bar to a place of its own (up:
    // from the main window's place it stands at the foot of the screen; left:
    // the main window, wider, still fits there); its place once it stands
    // there.
    QPoint OpenAndMoveQuickShot()
    {
        const XWindow quick = OpenQuickShot();
        EXPECT_NE(quick.id, 0u);
        desktop.DragTitleBar(quick, -100, -10);
        const QPoint moved = quick.client.topLeft() + QPoint(-100, -10);
        EXPECT_TRUE(e2e::WaitUntil([&] {
            std::optional<XWindow> now = desktop.Window(quick.id);
            return now && now->client.topLeft() == moved;
        })) << "the Quick shot window did not move";
        // The program learns of the move from the window manager's notice,
        // which a busy machine may deliver a moment after the X server moved
        // the window; a person ends a program later than that.
        e2e::Pause(500);
        return moved;
    }

    // The program, started from now on, joins the session manager's session.
    bool StartsInTheSessionOf(const e2e::SessionManager& manager)
    {
        EXPECT_TRUE(manager.Ready()) << "the session manager does not listen";
        quorvane.SetEnv(QStringLiteral("SESSION_MANAGER"), manager.Address());
        return manager.Ready();
    }

    // The next start (a launch of its own) opens the main window where the
    // last window stood.
    void ExpectTheNextStartAt(QPoint place)
    {
        e2e::Program next(desktop, home);
        ASSERT_TRUE(next.Start());
        std::optional<XWindow> main = desktop.WaitForWindow(next.Pid(), QStringLiteral("Quorvane"));
        ASSERT_TRUE(main.has_value()) << "no main window";
        EXPECT_EQ(main->client.topLeft(), place);
        ASSERT_TRUE(desktop.KeyOn(*main, QStringLiteral("ctrl+q")));
        EXPECT_TRUE(next.WaitForExit());
        EXPECT_EQ(next.ExitStatus(), 0);
    }
};

TEST_F(EndE2e, QuitSignalsWithQuickShotOpenStoreItsPlaceAndEndWithZero)
{
    const std::pair<int, const char*> quitSignals[] = { { SIGTERM, "SIGTERM" }, { SIGHUP, "SIGHUP" }, { SIGINT, "SIGINT" } };
    for (const auto& [signalNumber, name] : quitSignals) {
        SCOPED_TRACE(name);
        const QPoint moved = OpenAndMoveQuickShot();
        quorvane.Signal(signalNumber);
        EXPECT_TRUE(quorvane.WaitForExit()) << "the program did not end";
        EXPECT_EQ(quorvane.ExitStatus(), 0);
        ExpectTheNextStartAt(moved);
    }
}

// Nobody may be there to answer a dialog: it is dismissed and the quit
// goes on.
TEST_F(EndE2e, SigtermWhileAFileDialogIsOpenStillQuits)
{
    const QPoint moved = OpenAndMoveQuickShot();
    ASSERT_TRUE(OpenImportWindow());
    ASSERT_TRUE(KeyOnWindowTitled(QStringLiteral("Untitled"), QStringLiteral("ctrl+i")));
    ASSERT_TRUE(desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Seleting a desktop picture..."))) << "no file dialog";

    quorvane.Signal(SIGTERM);
    EXPECT_TRUE(quorvane.WaitForExit()) << "the program did not end";
    EXPECT_EQ(quorvane.ExitStatus(), 0);
    ExpectTheNextStartAt(moved);
}

// The session manager ends the session: it asks the program to save its
// data, then tells it to die.
TEST_F(EndE2e, TheSessionEndingRunsTheQuitAndTheProgramEndsWithZero)
{
    e2e::SessionManager manager;
    ASSERT_TRUE(StartsInTheSessionOf(manager));

    const QPoint moved = OpenAndMoveQuickShot();
    ASSERT_TRUE(manager.WaitFor("registered")) << "the program did not join the session";
    manager.Send("end");
    EXPECT_TRUE(quorvane.WaitForExit()) << "the program did not end";
    EXPECT_EQ(quorvane.ExitStatus(), 0);
    EXPECT_TRUE(manager.WaitFor("closed")) << manager.Said().toStdString();
    ExpectTheNextStartAt(moved);
}

// A request to save is no end of the session: after a checkpoint, or a
// log-out that is then cancelled, the program goes on as it was; it ends
// when the session manager tells it to die.
TEST_F(EndE2e, ACheckpointOrACancelledLogOutKeepsTheProgramRunningUntilTheSessionEnds)
{
    e2e::SessionManager manager;
    ASSERT_TRUE(StartsInTheSessionOf(manager));
    for (const char* request : { "save", "end-cancelled" }) {
        SCOPED_TRACE(request);
        const QPoint moved = OpenAndMoveQuickShot();
        ASSERT_TRUE(manager.WaitFor("registered")) << "the program did not join the session";
        manager.Send(request);
        ASSERT_TRUE(manager.WaitFor("saved")) << manager.Said().toStdString();
        e2e::Pause(500); // time for an end that should never come
        EXPECT_TRUE(quorvane.Running(quorvane.Pid())) << "the program ended";
        std::optional<XWindow> quick = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot"), 1000);
        ASSERT_TRUE(quick.has_value()) << "the Quick shot window closed";
        EXPECT_EQ(quick->client.topLeft(), moved);

        manager.Send("die");
        EXPECT_TRUE(quorvane.WaitForExit()) << "the program did not end";
        EXPECT_EQ(quorvane.ExitStatus(), 0);
        ExpectTheNextStartAt(moved);
    }
}

// What the session keeps survives it whatever follows: the place stored at a
// checkpoint is where the next start opens, even after the program was
// killed.
TEST_F(EndE2e, ACheckpointStoresThePlace)
{
    e2e::SessionManager manager;
    ASSERT_TRUE(StartsInTheSessionOf(manager));
    const QPoint moved = OpenAndMoveQuickShot();
    ASSERT_TRUE(manager.WaitFor("registered")) << "the program did not join the session";
    manager.Send("save");
    ASSERT_TRUE(manager.WaitFor("saved")) << manager.Said().toStdString();
    quorvane.Kill();
    ExpectTheNextStartAt(moved);
}

// The session ends without a session manager: the X server goes, and with
// it every connection to it. The place is stored all the same.
TEST_F(EndE2e, TheXServerGoingAwayStillStoresThePlace)
{
    const QPoint moved = OpenAndMoveQuickShot();
    desktop.EndDisplay();
    EXPECT_TRUE(quorvane.WaitForExit()) << "the program did not end";
    EXPECT_NE(quorvane.ExitStatus(), -1) << "it crashed";
    EXPECT_EQ(FolderEntries(home.DataFolder()), QStringList({ ".lock.d", "Data", "Preferences1", "Preferences2" }));

    e2e::Desktop next;
    e2e::Program again(next, home);
    ASSERT_TRUE(again.Start());
    std::optional<XWindow> main = next.WaitForWindow(again.Pid(), QStringLiteral("Quorvane"));
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(main->client.topLeft(), moved);
    again.Signal(SIGTERM);
    EXPECT_TRUE(again.WaitForExit());
}

} // namespace
