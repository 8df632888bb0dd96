// One Quorvane per user: a launch while it runs brings the running one
// forward and ends, two launches at the same moment give one program, and
// a program that was killed never keeps the next one from starting.
#include "e2e/Driver.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <map>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "framework/SingleInstance.h"
#include "support/TestFiles.h"

using e2e::XWindow;

namespace {

class SingleInstanceE2e : public ProgramTest {
protected:
    static constexpr int kMainWidth = 451;

    // Every file of the data folder with its bytes and its time of change.
    std::map<QString, QByteArray> DataFolderState() const
    {
        std::map<QString, QByteArray> state;
        for (const QString& name : FolderEntries(home.DataFolder())) {
            const QString path = home.DataFolder() + u'/' + name;
            state[name] = FileBytes(path) + '@'
                + QByteArray::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
        }
        return state;
    }

    // The viewable windows of a process.
    std::vector<XWindow> ShownWindows(qint64 pid) const
    {
        std::vector<XWindow> shown;
        for (const XWindow& w : desktop.WindowsOf(pid)) {
            if (w.viewable)
                shown.push_back(w);
        }
        return shown;
    }

    // The three files, each complete: it connects with its key and holds
    // its tables and first rows.
    void ExpectThreeCompleteFiles(const e2e::UserHome& user) const
    {
        EXPECT_EQ(FolderEntries(user.DataFolder()), QStringList({ "Data", "Preferences1", "Preferences2" }));
        const std::pair<const char*, const char*> checks[] = {
            { "Data", "SELECT count(*) FROM Quick" },
            { "Preferences1", "SELECT x1 FROM Location" },
            { "Preferences2", "SELECT x3 FROM Prefs" },
        };
        for (const auto& [file, query] : checks) {
            DatabasePtr db = user.OpenDatabase(QString::fromLatin1(file));
            ASSERT_TRUE(db) << file << " does not open";
            RecordSetPtr rows = db->SQLSelect(QString::fromLatin1(query));
            ASSERT_TRUE(rows && !rows->Eof()) << file << ": " << query;
            EXPECT_FALSE(rows->IdxField(1)->StringValue().isEmpty()) << file;
        }
    }
};

TEST_F(SingleInstanceE2e, ASecondLaunchBringsTheRunningMainWindowForwardAndEndsWithZero)
{
    const XWindow main = StartMain();
    ASSERT_EQ(main.client.width(), kMainWidth);
    // Another program's window over it, active.
    ASSERT_TRUE(desktop.Launch(QStringLiteral("xev"),
        { QStringLiteral("-geometry"), QStringLiteral("700x500+290+150"), QStringLiteral("-name"), QStringLiteral("Over it") }));
    std::optional<XWindow> over = desktop.WaitForWindowTitled(QStringLiteral("Over it"));
    ASSERT_TRUE(over.has_value());
    ASSERT_TRUE(e2e::WaitUntil([&] { return desktop.ActiveWindow() == over->id; })) << "the other window is not active";
    ASSERT_NE(desktop.Stacking().back(), main.id);
    const std::map<QString, QByteArray> before = DataFolderState();

    e2e::Program second(desktop, home);
    ASSERT_TRUE(second.Start());
    EXPECT_TRUE(second.WaitForExit()) << "the second launch did not end by itself";
    EXPECT_EQ(second.ExitStatus(), 0);

    EXPECT_TRUE(e2e::WaitUntil([&] { return desktop.ActiveWindow() == main.id; }))
        << "the running program's main window is not the active window";
    EXPECT_EQ(desktop.Stacking().back(), main.id) << "the main window is not on top";
    EXPECT_TRUE(before == DataFolderState()) << "the second launch wrote to the data folder";
    QuitWithCtrlQ();
}

TEST_F(SingleInstanceE2e, TheFrontWindowComesForwardEvenWhenItIsNotTheMainWindow)
{
    OpenQuickShot();
    std::optional<XWindow> quick = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot"));
    ASSERT_TRUE(quick.has_value());
    ASSERT_TRUE(desktop.Launch(QStringLiteral("xev"),
        { QStringLiteral("-geometry"), QStringLiteral("700x500+200+150"), QStringLiteral("-name"), QStringLiteral("Over it") }));
    std::optional<XWindow> over = desktop.WaitForWindowTitled(QStringLiteral("Over it"));
    ASSERT_TRUE(over.has_value());
    ASSERT_TRUE(e2e::WaitUntil([&] { return desktop.ActiveWindow() == over->id; }));

    e2e::Program second(desktop, home);
    ASSERT_TRUE(second.Start());
    EXPECT_TRUE(second.WaitForExit());
    EXPECT_EQ(second.ExitStatus(), 0);
    EXPECT_TRUE(e2e::WaitUntil([&] { return desktop.ActiveWindow() == quick->id; }))
        << "the Quick shot window is not the active window";
    // The main window stays hidden behind it, as it was.
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane"), 500));
    QuitWithCtrlQ();
}

TEST_F(SingleInstanceE2e, SimultaneousFirstStartsGiveOneProgramNoMessageAndThreeCompleteFiles)
{
    ASSERT_TRUE(desktop.Ready());
    for (int pair = 0; pair < 6; ++pair) {
        SCOPED_TRACE(pair);
        e2e::UserHome user;
        e2e::Program a(desktop, user);
        e2e::Program b(desktop, user);
        ASSERT_TRUE(a.Start());
        ASSERT_TRUE(b.Start());
        // One of them ends by itself with 0; the other runs on.
        e2e::Program* ended = nullptr;
        ASSERT_TRUE(e2e::WaitUntil([&] {
            if (!a.Running(a.Pid()))
                ended = &a;
            else if (!b.Running(b.Pid()))
                ended = &b;
            return ended != nullptr;
        })) << "both launches run";
        e2e::Program& running = ended == &a ? b : a;
        ASSERT_TRUE(ended->WaitForExit());
        EXPECT_EQ(ended->ExitStatus(), 0);

        std::optional<XWindow> main = desktop.WaitForWindow(running.Pid(), QStringLiteral("Quorvane"));
        ASSERT_TRUE(main.has_value()) << "no main window";
        e2e::Pause(300);
        const std::vector<XWindow> shown = ShownWindows(running.Pid());
        ASSERT_EQ(shown.size(), 1u) << "a message or another window is up";
        EXPECT_EQ(shown.front().client.width(), kMainWidth) << "not the main window: " << shown.front().title.toStdString();
        EXPECT_TRUE(running.Running(running.Pid()));

        running.Signal(SIGTERM);
        ASSERT_TRUE(running.WaitForExit());
        EXPECT_EQ(running.ExitStatus(), 0);
        ExpectThreeCompleteFiles(user);
    }
}

TEST_F(SingleInstanceE2e, AProgramThatWasKilledDoesNotKeepTheNextOneFromStarting)
{
    StartMain();
    quorvane.Kill();
    // Its lock file is still there; its lock is not.
    EXPECT_TRUE(QFileInfo::exists(home.DataFolder() + QStringLiteral("/.lock")));

    const XWindow main = StartMain();
    EXPECT_EQ(main.client.width(), kMainWidth);
    QuitWithCtrlQ();
    ExpectThreeCompleteFiles(home);
}

// The lock is held but nobody answers (a program stopped here, or running
// on another computer that shares the folder): the launch says so and
// ends with 1, writing nothing.
TEST_F(SingleInstanceE2e, ALaunchThatGetsNoAnswerSaysSoAndEnds)
{
    StartMain();
    quorvane.Signal(SIGSTOP);
    const std::map<QString, QByteArray> before = DataFolderState();

    e2e::Program second(desktop, home);
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(DismissMessage(second.Pid())) << "no message";
    EXPECT_TRUE(second.WaitForExit());
    EXPECT_EQ(second.ExitStatus(), 1);
    EXPECT_TRUE(before == DataFolderState());

    quorvane.Signal(SIGCONT);
    quorvane.Signal(SIGTERM);
    EXPECT_TRUE(quorvane.WaitForExit());
    EXPECT_EQ(quorvane.ExitStatus(), 0);
}

// Somebody else on this machine (another user could) took the name that
// the program's channel would have in the abstract namespace, and takes
// calls without ever answering. The program's channel is a socket file in
// the user's own runtime folder, which nobody else can take: a second
// launch still reaches the running program and ends with 0.
TEST_F(SingleInstanceE2e, ANameTakenInTheAbstractNamespaceDoesNotKeepALaunchFromTheProgram)
{
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    const QByteArray name = SingleInstance::ChannelName(QStringLiteral("quorvane"), home.DataFolder());
    const int squatter = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::copy(name.begin(), name.end(), address.sun_path + 1);
    ASSERT_EQ(::bind(squatter, reinterpret_cast<sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())), 0);
    ASSERT_EQ(::listen(squatter, 16), 0);

    StartMain();
    const std::map<QString, QByteArray> before = DataFolderState();
    e2e::Program second(desktop, home);
    ASSERT_TRUE(second.Start());
    EXPECT_TRUE(second.WaitForExit()) << "the second launch did not end by itself";
    EXPECT_EQ(second.ExitStatus(), 0);
    EXPECT_TRUE(desktop.WindowsOf(second.Pid()).empty()) << "the second launch showed a window";
    EXPECT_TRUE(before == DataFolderState());
    QuitWithCtrlQ();
    ::close(squatter);
}

} // namespace
