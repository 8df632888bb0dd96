// One Quorvane per user: a launch while it runs brings the running one
// forward and ends, two launches at the same moment give one program, and
// a program that was killed never keeps the next one from starting.
#include "e2e/Driver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <map>
#include <vector>
#include <memory>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/InstanceLock.h"
#include "framework/SingleInstance.h"
#include "support/AnotherUsersLock.h"
#include "support/TestFiles.h"

using e2e::XWindow;

namespace {

// The files of a folder that were opened and closed without a write since
// the watch began ("" for the folder itself, read as a listing reads it).
class ReadsInFolder {
public:
    explicit ReadsInFolder(const QString& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CLOSE_NOWRITE);
    }
    ~ReadsInFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadsInFolder(const ReadsInFolder&) = delete;
    ReadsInFolder& operator=(const ReadsInFolder&) = delete;

    bool WaitFor(const QString& name)
    {
        return e2e::WaitUntil([&] {
            alignas(inotify_event) char buffer[4096];
            ssize_t got = 0;
            while (m_fd >= 0 && (got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    m_closed << (event->len > 0 ? QFile::decodeName(event->name) : QString());
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            }
            return m_closed.contains(name);
        });
    }

private:
    int m_fd;
    QStringList m_closed;
};

class SingleInstanceE2e : public ProgramTest {
protected:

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

    // A new window of another program at geometry, which the window
    // manager makes the active one: a program that comes forward shows over
    // it.
    std::optional<XWindow> ActivateOtherWindow(const QString& geometry = QStringLiteral("700x500+290+150"))
    {
        const QString title = QStringLiteral("Over it %1").arg(++m_others);
        EXPECT_TRUE(desktop.Launch(QStringLiteral("xev"),
            { QStringLiteral("-geometry"), geometry, QStringLiteral("-name"), title }));
        const std::optional<XWindow> other = desktop.WaitForWindowTitled(title);
        EXPECT_TRUE(other.has_value()) << "the other window did not appear";
        if (other) {
            EXPECT_TRUE(e2e::WaitUntil([&] { return desktop.ActiveWindow() == other->id; }))
                << "the other window is not active";
        }
        return other;
    }

    // Whether a lock is held on the data folder's .lock, as another process
    // asking for it there finds.
    bool LockFileLocked() const { return LockedForOthers(home.DataFolder() + QStringLiteral("/.lock")); }

    // The lock still held, a second launch ends with 0 and the program's
    // front window (front) comes forward over another program's.
    void ExpectASecondLaunchReachesTheProgram(const XWindow& front)
    {
        EXPECT_TRUE(LockFileLocked()) << ".lock is not locked";
        ActivateOtherWindow();
        ExpectASecondLaunchRaises(front);
    }
    // A second launch ends by itself with 0, showing no window, and the
    // program's front window (front) is the active window.
    void ExpectASecondLaunchRaises(const XWindow& front)
    {
        e2e::Program second(desktop, home);
        ASSERT_TRUE(second.Start());
        EXPECT_TRUE(second.WaitForExit()) << "the second launch did not end by itself";
        EXPECT_EQ(second.ExitStatus(), 0);
        EXPECT_TRUE(e2e::WaitUntil([&] { return desktop.ActiveWindow() == front.id; }))
            << front.title.toStdString() << " is not the active window";
        EXPECT_TRUE(desktop.WindowsOf(second.Pid()).empty()) << "the second launch showed a window";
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
        EXPECT_EQ(FolderEntries(user.DataFolder()), QStringList({ ".lock.d", "Data", "Preferences1", "Preferences2" }));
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

    QString LockFile() const { return home.DataFolder() + QStringLiteral("/.lock"); }

    // Waits until one window of the program with that pid is up that is as
    // wide as the main window.
    bool WaitForMainWindow(qint64 pid) const
    {
        return e2e::WaitUntil([&] {
            for (const XWindow& w : ShownWindows(pid)) {
                if (w.client.width() == kMainWidth)
                    return true;
            }
            return false;
        });
    }

    // program runs under the stand-in that takes every lock away.
    static void WithoutLocks(e2e::Program& program)
    {
        program.SetExecutable(QStringLiteral(QUORVANE_NO_LOCKS));
        program.SetEnv(QStringLiteral("QUORVANE_NO_LOCKS_COMMAND"), e2e::Program::Executable());
    }

    int m_others = 0;
};

TEST_F(SingleInstanceE2e, ASecondLaunchBringsTheRunningMainWindowForwardAndEndsWithZero)
{
    const XWindow main = StartMain();
    ASSERT_EQ(main.client.width(), kMainWidth);
    // Another program's window over it, active.
    ASSERT_TRUE(ActivateOtherWindow());
    ASSERT_NE(desktop.Stacking().back(), main.id);
    const std::map<QString, QByteArray> before = DataFolderState();

    ExpectASecondLaunchRaises(main);
    EXPECT_EQ(desktop.Stacking().back(), main.id) << "the main window is not on top";
    EXPECT_TRUE(before == DataFolderState()) << "the second launch wrote to the data folder";
    QuitWithCtrlQ();
}

TEST_F(SingleInstanceE2e, TheFrontWindowComesForwardEvenWhenItIsNotTheMainWindow)
{
    OpenQuickShot();
    std::optional<XWindow> quick = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot"));
    ASSERT_TRUE(quick.has_value());
    ASSERT_TRUE(ActivateOtherWindow(QStringLiteral("700x500+200+150")));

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
        e2e::Pause(300); // time for a message that should never come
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

// An earlier version left the data folder open to others, and another user
// of this machine opened it then and holds its lock. The program starts
// all the same, the folder is the user's alone from then on, and the
// program is still the only one: a second launch brings it forward.
TEST_F(SingleInstanceE2e, AnotherUsersLockOnTheDataFolderKeepsNobodyOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    const QByteArray folder = QFile::encodeName(home.DataFolder());
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
    // Home folders others may pass through, as on many systems.
    for (QString up = QFileInfo(home.DataFolder()).path(); up.startsWith(home.Root()); up = QFileInfo(up).path())
        ASSERT_EQ(::chmod(QFile::encodeName(up).constData(), 0711), 0);
    const AnotherUsersLock other(folder);
    EXPECT_TRUE(other.Locked()) << "the other user holds no lock";

    const XWindow main = StartMain();
    EXPECT_EQ(main.client.width(), kMainWidth);
    struct stat info {};
    EXPECT_EQ(::stat(folder.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0700));
    ExpectASecondLaunchReachesTheProgram(main);
    QuitWithCtrlQ();
}

// The data folder as an earlier version, a copy or a restore left it:
// the folder, its lock file and every file in it open to others, and
// another user of this machine, who opened the folder and every file in it
// then, holds the folder's lock and a shared lockf on the lock file. The
// program starts all the same, nothing in the data folder is open to
// others from then on, none of those descriptors reaches a file of it as
// it is now, and the program is still the only one: a second launch brings
// it forward and ends by itself.
TEST_F(SingleInstanceE2e, AnotherUsersReadLockOnAnOpenLockFileKeepsNobodyOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    StartMain();
    QuitWithCtrlQ();
    if (!QFileInfo::exists(LockFile()))
        WriteTestFile(LockFile(), ""); // as a program that was killed leaves it
    const auto entries = [&] {
        return QDir(home.DataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(07777);
    };
    // As an earlier version left it: no owner folder yet.
    QDir(InstanceLock::OwnerFolder(LockFile())).removeRecursively();
    ASSERT_EQ(::chmod(QFile::encodeName(home.DataFolder()).constData(), 0755), 0);
    for (const QString& name : entries())
        ASSERT_EQ(::chmod(QFile::encodeName(home.DataFolder() + u'/' + name).constData(), 0644), 0);
    for (QString up = QFileInfo(home.DataFolder()).path(); up.startsWith(home.Root()); up = QFileInfo(up).path())
        ASSERT_EQ(::chmod(QFile::encodeName(up).constData(), 0711), 0);
    const AnotherUsersDescriptors other(QFile::encodeName(home.DataFolder()), QFile::encodeName(SingleInstance::LockFileName),
                                        true);
    ASSERT_TRUE(other.Locked()) << "the other user holds no lock";
    ASSERT_EQ(other.Descriptors().size(), entries().size() + 1) << "the other user could not open every file";

    const XWindow main = StartMain();
    EXPECT_EQ(main.client.width(), kMainWidth);
    EXPECT_EQ(modeOf(home.DataFolder()), mode_t(0700));
    const QStringList names = entries();
    EXPECT_TRUE(names.contains(QStringLiteral(".lock")) && names.contains(QStringLiteral("Data")));
    for (const QString& name : names) {
        const QString path = home.DataFolder() + u'/' + name;
        EXPECT_EQ(modeOf(path) & 077, mode_t(0)) << name.toStdString() << " is open to others";
        if (QFileInfo(path).isFile()) {
            EXPECT_FALSE(other.Reaches(QFile::encodeName(path))) << name.toStdString() << " is what the other user opened";
        }
    }
    EXPECT_TRUE(other.Running());
    ExpectASecondLaunchReachesTheProgram(main);
    QuitWithCtrlQ();
    ExpectThreeCompleteFiles(home);
}

// A data folder restored open before the first start of this version, and
// another user of this machine who took what a lock could be there: a write
// lock (POSIX, or an open file description's) on a lock file restored 0666
// in a 0755 folder, which they opened to read and write; or, in a folder
// restored 0777, an owner folder and a lock file of their own making, with
// the folder's lock held. None of it counts: the program starts to its main
// window with no question, and it stays the only one (a second launch
// brings it forward and ends by itself), on a lock of the user's own.
TEST_F(SingleInstanceE2e, WhatAnotherUserTookInAFolderRestoredOpenLocksNobodyOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    StartMain();
    QuitWithCtrlQ();
    const QByteArray folder = QFile::encodeName(home.DataFolder());
    const QByteArray lock = QFile::encodeName(LockFile());
    const QByteArray owner = QFile::encodeName(InstanceLock::OwnerFolder(LockFile()));
    for (QString up = QFileInfo(home.DataFolder()).path(); up.startsWith(home.Root()); up = QFileInfo(up).path())
        ASSERT_EQ(::chmod(QFile::encodeName(up).constData(), 0711), 0);
    using Kind = AnotherUsersLock::Kind;
    const struct {
        const char* what;
        mode_t folderMode;
        int theirFolders;   // their folders at the owner folder's names (".lock.d", ".lock.d.1" ...)
        bool theirLockFile; // their lock file, else the user's own, open to all
        Kind kind;          // their lock: on the folder, else on the lock file
    } cases[] = {
        { "a POSIX write lock on a restored lock file", 0755, 0, false, Kind::PosixWrite },
        { "an open file description's write lock on a restored lock file", 0755, 0, false, Kind::OfdWrite },
        { "their owner folder and lock file, and the folder's lock", 0777, 1, true, Kind::Folder },
        { "their folders at 65 owner folder names and lock file, and the folder's lock", 0777, 65, true, Kind::Folder },
        { "their folders at 65 owner folder names, and a POSIX write lock on the lock file", 0777, 65, false,
          Kind::PosixWrite },
        { "their folders at 65 owner folder names, and an open file description's write lock on the lock file", 0777,
          65, false, Kind::OfdWrite },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // As restored: no owner folder of the user's.
        for (const QString& name : FolderEntries(home.DataFolder())) {
            if (name.startsWith(QStringLiteral(".lock")) && !QDir(home.DataFolder() + u'/' + name).removeRecursively())
                QFile::remove(home.DataFolder() + u'/' + name);
        }
        ASSERT_EQ(::chmod(folder.constData(), c.folderMode), 0);
        WriteTestFile(LockFile(), c.theirLockFile ? "" : "a restored record\n");
        ASSERT_EQ(::chmod(lock.constData(), c.theirLockFile ? 0644 : 0666), 0);
        if (c.theirLockFile) {
            ASSERT_EQ(::chown(lock.constData(), kNobodyId, kNobodyId), 0);
        }
        QStringList theirFolders;
        for (int index = 0; index < c.theirFolders; ++index) {
            const QByteArray name = index == 0 ? owner : owner + '.' + QByteArray::number(index);
            ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
            WriteTestFile(QFile::decodeName(name) + QStringLiteral("/theirs"), "");
            for (const QByteArray& path : { name + "/theirs", name })
                ASSERT_EQ(::chown(path.constData(), kNobodyId, kNobodyId), 0);
            theirFolders << QFileInfo(QFile::decodeName(name)).fileName();
        }
        const AnotherUsersLock other(c.kind == Kind::Folder ? folder : lock, c.kind);
        ASSERT_TRUE(other.Locked()) << "the other user holds no lock";

        const XWindow main = StartMain();
        EXPECT_EQ(main.client.width(), kMainWidth) << "not the main window: a question or a message";
        struct stat info {};
        ASSERT_EQ(::lstat(owner.constData(), &info), 0);
        EXPECT_EQ(info.st_uid, ::geteuid()) << "the owner folder is not the user's";
        ASSERT_EQ(::lstat(lock.constData(), &info), 0);
        EXPECT_EQ(info.st_uid, ::geteuid()) << "the lock file is not the user's";
        EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
        EXPECT_TRUE(other.Running());
        ExpectASecondLaunchReachesTheProgram(main);
        QuitWithCtrlQ();
        // Nothing of theirs is at a name of the program's; their folders
        // are aside, whole.
        for (const QString& name : FolderEntries(home.DataFolder())) {
            ASSERT_EQ(::lstat(QFile::encodeName(home.DataFolder() + u'/' + name).constData(), &info), 0);
            if (info.st_uid != ::geteuid()) {
                EXPECT_TRUE(name.contains(QStringLiteral(".another-user-65534")))
                    << name.toStdString() << " is another user's";
            }
        }
        for (const QString& name : theirFolders) {
            EXPECT_TRUE(QFileInfo::exists(home.DataFolder() + u'/' + name + QStringLiteral(".another-user-65534/theirs")))
                << name.toStdString() << ": their folder was not moved aside whole";
        }
    }
}

// Another user's files at the names of the program's database journals and
// scratch files, made while the data folder was open to all and kept open:
// a start and an import write the user's store and nothing of it into
// theirs, and nothing of theirs is rolled into the store.
TEST_F(SingleInstanceE2e, AnotherUsersFilesAtTheStoresNamesNeverReceiveIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    StartMain();
    QuitWithCtrlQ();
    for (QString up = QFileInfo(home.DataFolder()).path(); up.startsWith(home.Root()); up = QFileInfo(up).path())
        ASSERT_EQ(::chmod(QFile::encodeName(up).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home.DataFolder()).constData(), 0777), 0);
    using Kind = AnotherUsersEntries::Kind;
    const std::vector<AnotherUsersEntries::Entry> entries {
        { "Data-journal", Kind::File },         { "Preferences1-journal", Kind::File },
        { "Preferences2-journal", Kind::File }, { "Data-wal", Kind::File },
        { "Temp0.jpg", Kind::File },            { "Temp1.jpg", Kind::File },
        { "Pict.png", Kind::File },
    };
    const AnotherUsersEntries other(QFile::encodeName(home.DataFolder()), entries);
    ASSERT_TRUE(other.Made());
    const QString picture = home.Home() + QStringLiteral("/beach.png");
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));

    StartMain();
    OpenQuickShot();
    EXPECT_TRUE(ImportQuickPicture(picture)) << "the import window stayed open";
    ASSERT_TRUE(desktop.KeyOnWindowOf(quorvane.Pid(), QStringLiteral("ctrl+w")));
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    QuitWithCtrlQ();

    for (const auto& entry : entries) {
        const QString name = QString::fromLatin1(entry.name);
        const QString aside = home.DataFolder() + u'/' + name + QStringLiteral(".another-user-65534");
        EXPECT_EQ(FileBytes(aside), "theirs") << entry.name << ": their file was changed or is not aside";
        struct stat info {};
        if (::lstat(QFile::encodeName(home.DataFolder() + u'/' + name).constData(), &info) == 0) {
            EXPECT_EQ(info.st_uid, ::geteuid()) << entry.name << " is another user's";
            EXPECT_EQ(info.st_mode & 077, mode_t(0)) << entry.name << " is open to others";
        }
    }
    EXPECT_EQ(QuickPictures(), 1) << "the import is not in the store";
}

// Twelve launches at the same moment on a data folder restored open to all
// (0777), where another user made an owner folder and a lock file of their
// own and holds the folder's lock: one program runs, with its main window
// and no message, and every other launch ends by itself with 0. What it left
// of the other user's is their folder and their lock file, moved aside.
TEST_F(SingleInstanceE2e, LaunchesAtOnceBesideAnotherUsersOwnerFolderGiveOneProgram)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    ASSERT_TRUE(desktop.Ready());
    const QByteArray folder = QFile::encodeName(home.DataFolder());
    const QByteArray owner = QFile::encodeName(InstanceLock::OwnerFolder(LockFile()));
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    for (QString up = QFileInfo(home.DataFolder()).path(); up.startsWith(home.Root()); up = QFileInfo(up).path())
        ASSERT_EQ(::chmod(QFile::encodeName(up).constData(), 0711), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    ASSERT_EQ(::mkdir(owner.constData(), 0700), 0);
    WriteTestFile(QFile::decodeName(owner) + QStringLiteral("/theirs"), "");
    WriteTestFile(LockFile(), "");
    for (const QByteArray& path : { owner + "/theirs", owner, QFile::encodeName(LockFile()) })
        ASSERT_EQ(::chown(path.constData(), kNobodyId, kNobodyId), 0);
    const AnotherUsersLock other(folder);
    ASSERT_TRUE(other.Locked());

    std::vector<std::unique_ptr<e2e::Program>> launches;
    for (int i = 0; i < 12; ++i) {
        launches.push_back(std::make_unique<e2e::Program>(desktop, home));
        ASSERT_TRUE(launches.back()->Start());
    }
    const auto running = [&] {
        std::vector<e2e::Program*> left;
        for (const auto& launch : launches) {
            if (launch->Running(launch->Pid()))
                left.push_back(launch.get());
        }
        return left;
    };
    ASSERT_TRUE(e2e::WaitUntil([&] { return running().size() <= 1; }, 60000)) << running().size() << " still run";
    ASSERT_EQ(running().size(), 1u) << "no program runs";
    e2e::Program& program = *running().front();
    for (const auto& launch : launches) {
        if (launch.get() != &program) {
            EXPECT_TRUE(launch->WaitForExit());
            EXPECT_EQ(launch->ExitStatus(), 0);
        }
    }
    const std::optional<XWindow> main = desktop.WaitForWindow(program.Pid(), QStringLiteral("Quorvane"));
    ASSERT_TRUE(main.has_value()) << "no main window";
    const std::vector<XWindow> shown = ShownWindows(program.Pid());
    ASSERT_EQ(shown.size(), 1u) << "a message or another window is up";
    EXPECT_EQ(shown.front().client.width(), kMainWidth) << "not the main window: " << shown.front().title.toStdString();
    struct stat info {};
    ASSERT_EQ(::lstat(owner.constData(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.WaitForExit());
    EXPECT_EQ(program.ExitStatus(), 0);

    // The next start uses the owner folder's own name and removes the one
    // that served in its place; the other user's folder stays aside, whole,
    // until its owner empties it.
    StartMain();
    QuitWithCtrlQ();
    const QString aside = QFile::decodeName(owner) + QStringLiteral(".another-user-65534");
    EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral("/theirs")));
    QDir(aside).removeRecursively();
    const QString lockAside = LockFile() + QStringLiteral(".another-user-65534");
    ASSERT_EQ(::lstat(QFile::encodeName(lockAside).constData(), &info), 0) << "their lock file is not aside";
    EXPECT_EQ(info.st_uid, kNobodyId);
    QFile::remove(lockAside);
    ExpectThreeCompleteFiles(home);
}

// Data and state folders that are links of the user's own to folders of
// the user's own (a dotfiles set-up), open to others as an earlier version
// left them: the program and its desktop-picture tool use them where they
// lead, and make them private there; the tool's lock is in the state
// folder the link leads to.
TEST_F(SingleInstanceE2e, LinkedDataAndStateFoldersEndPrivateWhereTheyLead)
{
    const QString dotfiles = home.Home() + QStringLiteral("/dotfiles");
    const QString data = dotfiles + QStringLiteral("/quorvane-data");
    const QString state = dotfiles + QStringLiteral("/quorvane-state");
    StartMain();
    QuitWithCtrlQ();
    ASSERT_TRUE(QDir().mkpath(dotfiles));
    ASSERT_TRUE(QDir().rename(home.DataFolder(), data));
    ASSERT_TRUE(QDir().mkpath(state));
    for (const QString& folder : { data, state })
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    for (const QString& name : FolderEntries(data))
        ASSERT_EQ(::chmod(QFile::encodeName(data + u'/' + name).constData(), QFileInfo(data + u'/' + name).isDir() ? 0755 : 0644), 0);
    ASSERT_TRUE(QDir().mkpath(home.StateHome()));
    ASSERT_TRUE(QFile::link(data, home.DataFolder()));
    ASSERT_TRUE(QFile::link(state, home.StateHome() + QStringLiteral("/quorvane")));

    // Quick shot asks the tool for the desktop picture when it opens.
    OpenQuickShot();
    EXPECT_TRUE(e2e::WaitUntil([&] { return QFileInfo(state + QStringLiteral("/desktop-setting.lock")).isFile(); }))
        << "the tool ran without its lock";
    QuitWithCtrlQ();
    EXPECT_TRUE(QFileInfo(home.DataFolder()).isSymLink());
    EXPECT_TRUE(QFileInfo(home.StateHome() + QStringLiteral("/quorvane")).isSymLink());
    EXPECT_EQ(OpenToGroupOrOthers(data), QStringList());
    EXPECT_EQ(OpenToGroupOrOthers(state), QStringList());
    ExpectThreeCompleteFiles(home);
}

// A data folder at whose place another user's link stands leads wherever
// that user wants: the program says it cannot use it, and ends with 1 once
// the message is dismissed, having written nothing there.
TEST_F(SingleInstanceE2e, ADataFolderLinkOfAnotherUsersIsRefusedWithAMessage)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a link away";
    ASSERT_TRUE(desktop.Ready());
    const QString target = home.Home() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(home.DataFolder()).path()));
    const QByteArray link = QFile::encodeName(home.DataFolder());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), kNobodyId, kNobodyId), 0);

    ASSERT_TRUE(quorvane.Start());
    const std::optional<XWindow> message = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Quorvane"));
    ASSERT_TRUE(message.has_value()) << "no message";
    EXPECT_LT(message->client.height(), 300) << "not a message box";
    ASSERT_TRUE(desktop.KeyOn(*message, QStringLiteral("Return")));
    EXPECT_TRUE(quorvane.WaitForExit()) << "it did not end";
    EXPECT_EQ(quorvane.ExitStatus(), 1);
    EXPECT_EQ(FolderEntries(target), QStringList());
}

// A second launch while the program runs asks the program first: it does
// not read the kernel's list of locks, which is slow, to learn whose lock
// is on the data folder.
TEST_F(SingleInstanceE2e, ASecondLaunchAsksTheProgramWithoutReadingTheKernelsListOfLocks)
{
    const XWindow main = StartMain();
    ASSERT_TRUE(ActivateOtherWindow());
    const QString trace = home.Root() + QStringLiteral("/second-launch.trace");
    e2e::Program second(desktop, home);
    ASSERT_TRUE(second.TraceCalls(QStringLiteral("openat"), trace)) << "strace is not installed";
    ASSERT_TRUE(second.Start());
    EXPECT_TRUE(second.WaitForExit(10000)) << "the second launch did not end by itself";
    EXPECT_EQ(second.ExitStatus(), 0);
    EXPECT_TRUE(e2e::WaitUntil([&] { return desktop.ActiveWindow() == main.id; })) << "the main window is not active";
    EXPECT_TRUE(quorvane.Running(quorvane.Pid()));
    const QByteArray opened = FileBytes(trace);
    EXPECT_TRUE(opened.contains("/.lock")) << "no trace of the launch";
    EXPECT_FALSE(opened.contains("/proc/locks")) << "the launch read the kernel's list of locks";
    QuitWithCtrlQ();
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

// A file dialog that looks into the data folder opens and closes the files
// there (.lock among them) to guess their types. The program keeps its
// lock all the same: a second launch still brings it forward and ends.
TEST_F(SingleInstanceE2e, TheProgramStaysTheOnlyOneAfterTheImportDialogLookedIntoTheDataFolder)
{
    OpenQuickShot();
    XWindow import;
    ASSERT_TRUE(OpenImportWindow(&import));
    const QString dialog = QStringLiteral("Seleting a desktop picture...");
    ReadsInFolder reads(home.DataFolder());
    ASSERT_TRUE(desktop.KeyOn(import, QStringLiteral("ctrl+i")));
    ASSERT_TRUE(desktop.WaitForWindow(quorvane.Pid(), dialog)) << "the file dialog did not appear";
    ASSERT_TRUE(reads.WaitFor(SingleInstance::LockFileName)) << "the file dialog did not look into the data folder";
    ASSERT_TRUE(KeyOnWindowTitled(dialog, QStringLiteral("Escape")));
    ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), dialog));

    ExpectASecondLaunchReachesTheProgram(import);
    quorvane.Signal(SIGTERM);
    EXPECT_TRUE(quorvane.WaitForExit());
    EXPECT_EQ(quorvane.ExitStatus(), 0);
}

TEST_F(SingleInstanceE2e, TheProgramStaysTheOnlyOneAfterFolderShotsSaveDialogLookedIntoTheDataFolder)
{
    const XWindow main = StartMain();
    const XWindow shot = OpenCaptureWindow(main, 20, QStringLiteral("Quorvane: Folder shot"));
    ASSERT_NE(shot.id, 0u);
    ASSERT_TRUE(WaitForStartEnabled(shot, kFolderShotContentHeight, 350)) << "the window's checks did not run";
    ReadsInFolder reads(home.DataFolder());
    desktop.Click(e2e::ContentPoint(shot, kFolderShotContentHeight, 235, 195)); // Select
    const QString dialog = QStringLiteral("Save");
    ASSERT_TRUE(desktop.WaitForWindow(quorvane.Pid(), dialog)) << "the save dialog did not appear";
    ASSERT_TRUE(reads.WaitFor(SingleInstance::LockFileName)) << "the save dialog did not look into the data folder";
    ASSERT_TRUE(KeyOnWindowTitled(dialog, QStringLiteral("Escape")));
    ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), dialog));

    ExpectASecondLaunchReachesTheProgram(shot);
    QuitWithCtrlQ();
}

// A launch from another environment (su, ssh, a script) has another
// runtime folder, or none: it reaches the running program all the same,
// through what the program recorded in its data folder.
TEST_F(SingleInstanceE2e, ALaunchWithAnotherRuntimeFolderOrNoneReachesTheProgram)
{
    ASSERT_TRUE(desktop.Ready());
    const struct {
        const char* what;
        const char* ownerRuntime;  // nullptr: unset; "" the home's; else a folder of the home's root
        const char* launchRuntime;
    } cases[] = {
        { "the launch in another runtime folder", "", "other-runtime" },
        { "the launch without one", "", nullptr },
        { "the program without one", nullptr, "" },
        { "the program in another runtime folder", "other-runtime", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::UserHome user;
        const QString other = user.Root() + QStringLiteral("/other-runtime");
        ASSERT_TRUE(QDir().mkpath(other));
        QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const auto applyRuntime = [&](e2e::Program& program, const char* runtime) {
            if (!runtime)
                program.UnsetEnv(QStringLiteral("XDG_RUNTIME_DIR"));
            else if (*runtime)
                program.SetEnv(QStringLiteral("XDG_RUNTIME_DIR"), user.Root() + u'/' + QString::fromLatin1(runtime));
        };
        e2e::Program owner(desktop, user);
        applyRuntime(owner, c.ownerRuntime);
        ASSERT_TRUE(owner.Start());
        const std::optional<XWindow> main = desktop.WaitForWindow(owner.Pid(), QStringLiteral("Quorvane"));
        ASSERT_TRUE(main.has_value()) << "no main window";
        ASSERT_TRUE(ActivateOtherWindow());

        e2e::Program second(desktop, user);
        applyRuntime(second, c.launchRuntime);
        ASSERT_TRUE(second.Start());
        EXPECT_TRUE(second.WaitForExit(8000)) << "the second launch did not end by itself";
        EXPECT_EQ(second.ExitStatus(), 0);
        EXPECT_TRUE(e2e::WaitUntil([&] { return desktop.ActiveWindow() == main->id; }))
            << "the running program's main window is not the active window";

        owner.Signal(SIGTERM);
        EXPECT_TRUE(owner.WaitForExit());
        EXPECT_EQ(owner.ExitStatus(), 0);
    }
}

// A launch that gets no answer (the program is stopped) ends at once on
// a quit signal, while it waits and while it says so.
TEST_F(SingleInstanceE2e, ALaunchThatGetsNoAnswerEndsAtOnceOnAQuitSignal)
{
    StartMain();
    quorvane.Signal(SIGSTOP);
    const struct {
        const char* what;
        int signalNumber;
        bool messageShown;
    } cases[] = {
        { "SIGTERM while it says so", SIGTERM, true },
        { "SIGHUP while it says so", SIGHUP, true },
        { "SIGINT while it waits", SIGINT, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::Program second(desktop, home);
        ReadsInFolder reads(home.DataFolder());
        ASSERT_TRUE(second.Start());
        if (c.messageShown) {
            ASSERT_TRUE(desktop.WaitForWindow(second.Pid(), QStringLiteral("Quorvane"))) << "no message";
        } else {
            // It waits once it has read where the program listens.
            ASSERT_TRUE(reads.WaitFor(SingleInstance::LockFileName)) << "it does not wait";
        }
        QElapsedTimer clock;
        clock.start();
        second.Signal(c.signalNumber);
        // Its wait lasts half a minute, and a message stays until answered:
        // ending well within that is ending by the signal.
        EXPECT_TRUE(second.WaitForExit(20000)) << "it did not end";
        EXPECT_LT(clock.elapsed(), 15000);
        EXPECT_EQ(second.ExitStatus(), -1) << "it did not end by the signal";
    }

    quorvane.Signal(SIGCONT);
    quorvane.Signal(SIGTERM);
    EXPECT_TRUE(quorvane.WaitForExit());
    EXPECT_EQ(quorvane.ExitStatus(), 0);
}

} // namespace

namespace {

// The data folder's .lock removed while the program runs: a second launch
// at that very moment still brings the running program forward and ends,
// and the lock file is back, locked.
TEST_F(SingleInstanceE2e, TheLockFileRemovedWhileTheProgramRunsChangesNothingForALaunch)
{
    const XWindow main = StartMain();
    ASSERT_TRUE(QFileInfo::exists(LockFile()));
    ASSERT_TRUE(ActivateOtherWindow());
    ASSERT_TRUE(QFile::remove(LockFile()));

    ExpectASecondLaunchRaises(main);
    EXPECT_EQ(desktop.PidsWithWindow(QStringLiteral("Quorvane")), std::vector<qint64> { quorvane.Pid() });
    EXPECT_TRUE(e2e::WaitUntil([&] { return LockFileLocked(); })) << ".lock is not back";

    // And again, once it is back.
    ExpectASecondLaunchReachesTheProgram(main);
    QuitWithCtrlQ();
}

// A link to /dev/null where .lock goes, before the first start: the program
// puts a file of its own in its place (and never writes through the link),
// and a second launch brings it forward and ends.
TEST_F(SingleInstanceE2e, ALinkInPlaceOfTheLockFileGivesWayToTheProgramsOwn)
{
    ASSERT_TRUE(QDir().mkpath(home.DataFolder()));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), LockFile()));
    const XWindow main = StartMain();
    EXPECT_FALSE(QFileInfo(LockFile()).isSymLink());
    EXPECT_TRUE(QFileInfo(LockFile()).isFile());

    ExpectASecondLaunchReachesTheProgram(main);
    EXPECT_EQ(desktop.PidsWithWindow(QStringLiteral("Quorvane")), std::vector<qint64> { quorvane.Pid() });
    QuitWithCtrlQ();
    struct stat null {};
    EXPECT_TRUE(::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode));
    ExpectThreeCompleteFiles(home);
}

// The program's socket file in the runtime folder removed while it runs: a
// second launch still brings it forward, by the other way the program
// recorded.
TEST_F(SingleInstanceE2e, TheSocketFileRemovedWhileTheProgramRunsChangesNothingForALaunch)
{
    const XWindow main = StartMain();
    const QByteArrayList recorded = InstanceLock::Recorded(LockFile());
    ASSERT_EQ(recorded.size(), 2);
    const QByteArray socketFile = recorded.front();
    ASSERT_TRUE(socketFile.startsWith(QFile::encodeName(home.Root() + QStringLiteral("/runtime/"))));
    ASSERT_EQ(::unlink(socketFile.constData()), 0);

    ExpectASecondLaunchReachesTheProgram(main);
    QuitWithCtrlQ();
}

// Where no lock can be had (a file system that takes none), the program
// cannot tell whether it runs already: before anything starts the user is
// asked. "Open" opens it; "Quit" ends the launch with 1 and nothing more
// opens.
TEST_F(SingleInstanceE2e, WhereNoLockCanBeHadTheUserIsAskedBeforeTheProgramStarts)
{
    ASSERT_TRUE(desktop.Ready());
    WithoutLocks(quorvane);
    ASSERT_TRUE(quorvane.Start());
    const std::optional<XWindow> question = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Quorvane"));
    ASSERT_TRUE(question.has_value()) << "no question";
    EXPECT_LT(question->client.height(), 300) << "not a message box";
    EXPECT_FALSE(QFileInfo::exists(home.DataFolder() + QStringLiteral("/Preferences2"))) << "it started before the answer";
    ASSERT_TRUE(desktop.KeyOn(*question, QStringLiteral("Return")));
    EXPECT_TRUE(WaitForMainWindow(quorvane.Pid())) << "Open did not open it";

    e2e::Program second(desktop, home);
    WithoutLocks(second);
    ASSERT_TRUE(second.Start());
    const std::optional<XWindow> secondQuestion = desktop.WaitForWindow(second.Pid(), QStringLiteral("Quorvane"));
    ASSERT_TRUE(secondQuestion) << "no question";
    ASSERT_TRUE(desktop.KeyOn(*secondQuestion, QStringLiteral("Escape")));
    EXPECT_TRUE(second.WaitForExit()) << "Quit did not end it";
    EXPECT_EQ(second.ExitStatus(), 1);
    EXPECT_EQ(desktop.PidsWithWindow(QStringLiteral("Quorvane")), std::vector<qint64> { quorvane.Pid() });

    quorvane.Signal(SIGTERM);
    EXPECT_TRUE(quorvane.WaitForExit());
    EXPECT_EQ(quorvane.ExitStatus(), 0);
}

} // namespace
