// Starts that a user meets seldom: after a first start that was killed,
// with a stored position beyond what the display holds, and with a relative
// HOME. Each time the program works and ends by itself.
#include "e2e/Driver.h"

#include <QDir>
#include <QProcess>
#include <QFileInfo>
#include <QDirIterator>
#include <algorithm>
#include <QSet>
#include <QThread>
#include <map>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestFiles.h"

using e2e::XWindow;

namespace {

class UnusualStartsTest : public ProgramTest {
protected:

    // The main window, not a message box of the same title.
    XWindow StartMainWindow()
    {
        const XWindow main = StartMain();
        EXPECT_EQ(main.client.width(), kMainWidth) << "not the main window: " << main.title.toStdString();
        return main;
    }
};

// The first start killed at several moments (as a crash or a power cut
// would), with the leftovers of an earlier killed start lying there too:
// the next start opens the main window without a message, and the data
// folder then holds the three files, complete, and nothing else.
TEST_F(UnusualStartsTest, AKilledFirstStartNeverLocksTheUserOut)
{
    for (int ms : { 0, 60, 150, 300, 600 }) {
        ASSERT_TRUE(quorvane.Start());
        QThread::msleep(static_cast<unsigned long>(ms));
        quorvane.Kill();
    }
    QDir().mkpath(home.DataFolder());
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 dead = ended.processId();
    ended.waitForFinished();
    WriteTestFile(home.DataFolder() + QStringLiteral("/.Preferences2.%1.new").arg(dead), QByteArray(1024, 'x'));
    WriteTestFile(home.DataFolder() + QStringLiteral("/.Preferences2.%1.new-journal").arg(dead), "journal");

    StartMainWindow();
    QuitWithCtrlQ();
    EXPECT_EQ(FolderEntries(home.DataFolder()), QStringList({ ".lock.d", "Data", "Preferences1", "Preferences2" }));
    EXPECT_EQ(StoredMainWindowPlace().size(), 2);
    DatabasePtr prefs = home.OpenDatabase(QStringLiteral("Preferences2"));
    ASSERT_TRUE(prefs);
    RecordSetPtr row = prefs->SQLSelect(QStringLiteral("SELECT x3 FROM Prefs"));
    ASSERT_TRUE(row && !row->Eof());
    EXPECT_EQ(row->IdxField(1)->StringValue(), "My picture");
}

// The names opened in a folder (IN_OPEN) since the watch began.
class OpensInFolder {
public:
    explicit OpensInFolder(const QString& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_watching = m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN) >= 0;
    }
    ~OpensInFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpensInFolder(const OpensInFolder&) = delete;
    OpensInFolder& operator=(const OpensInFolder&) = delete;
    bool Watching() const { return m_watching; }
    // Every name opened so far (the events are queued by the kernel as they
    // happen: nothing opened before this call is missed).
    QSet<QString> Opened()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while (m_fd >= 0 && (got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW)
                    m_overflow = true;
                if (event->len > 0)
                    m_opened.insert(QFile::decodeName(event->name));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_opened;
    }
    bool Overflowed() const { return m_overflow; }

private:
    int m_fd;
    bool m_watching = false;
    bool m_overflow = false;
    QSet<QString> m_opened;
};

mode_t ModeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(07777);
}

// The data folder as an earlier version left it (no owner folder, which
// this version makes on its first start, and the program's files 0644),
// and twenty pictures the user saved there (4 MiB each, 0644).
QStringList MakeUpgradedFolderWithPictures(const QString& folder)
{
    QDir(folder + QStringLiteral("/.lock.d")).removeRecursively();
    for (const QString& name : FolderEntries(folder))
        ::chmod(QFile::encodeName(folder + u'/' + name).constData(), 0644);
    QStringList pictures;
    for (int n = 1; n <= 20; ++n) {
        const QString name = QStringLiteral("Quick shot %1.png").arg(n);
        WriteTestFile(folder + u'/' + name, QByteArray(4 << 20, char('a' + n)));
        ::chmod(QFile::encodeName(folder + u'/' + name).constData(), 0644);
        pictures << name;
    }
    return pictures;
}

// An upgraded data folder that holds twenty saved pictures: two starts
// open none of them and change none (the same file, the same mode), and
// nothing the program made there (its own files, its owner folder and what
// that holds) is open to others afterwards, whatever the umask it ran with.
TEST_F(UnusualStartsTest, StartsNeverOpenThePicturesTheUserSavedInTheDataFolder)
{
    StartMainWindow();
    QuitWithCtrlQ();
    const QString folder = home.DataFolder();
    const QStringList pictures = MakeUpgradedFolderWithPictures(folder);
    std::map<QString, ino_t> before;
    for (const QString& name : pictures) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder + u'/' + name).constData(), &info), 0);
        before[name] = info.st_ino;
    }
    OpensInFolder opens(folder);
    ASSERT_TRUE(opens.Watching());

    // Started with a umask that takes nothing away: only the modes the
    // program gives what it makes count.
    const mode_t umaskBefore = ::umask(0);
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start == 1 ? "the first start of this version" : "the next start");
        StartMainWindow();
        QuitWithCtrlQ();
    }
    ::umask(umaskBefore);
    const QSet<QString> opened = opens.Opened();
    EXPECT_FALSE(opens.Overflowed());
    EXPECT_TRUE(opened.contains(QStringLiteral("Data"))) << "the watch saw nothing";
    for (const QString& name : pictures) {
        EXPECT_FALSE(opened.contains(name)) << name.toStdString() << " was opened";
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder + u'/' + name).constData(), &info), 0);
        EXPECT_EQ(info.st_ino, before[name]) << name.toStdString() << " was replaced";
        EXPECT_EQ(info.st_mode & 07777, mode_t(0644)) << name.toStdString();
    }
    QDirIterator made(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (made.hasNext()) {
        const QString path = made.next();
        if (!pictures.contains(QFileInfo(path).fileName())) {
            EXPECT_EQ(ModeOf(path) & 077, mode_t(0)) << path.toStdString() << " is open to others";
        }
    }
}

// The data folder is where pictures are saved unless the user chose
// another folder: it may hold them by the thousand. A start lists it once,
// for all it looks for there (what another user put there, copies and
// database files a killed start left), whether it is the first start of
// this version on an upgraded folder or any start after.
TEST_F(UnusualStartsTest, AStartListsTheDataFolderOnce)
{
    StartMainWindow();
    QuitWithCtrlQ();
    const QString folder = home.DataFolder();
    for (int n = 1; n <= 3000; ++n)
        WriteTestFile(folder + QStringLiteral("/Quick shot %1.png").arg(n), "");
    QDir(folder + QStringLiteral("/.lock.d")).removeRecursively();
    for (const char* start : { "the first start of this version", "the next start" }) {
        SCOPED_TRACE(start);
        const QString trace = home.Root() + QStringLiteral("/start.trace");
        QFile::remove(trace);
        ASSERT_TRUE(quorvane.TraceCalls(QStringLiteral("getdents64"), trace)) << "strace is not installed";
        StartMainWindow();
        QuitWithCtrlQ();
        // "getdents64(7</…/Quorvane>, 0x…, 32768) = 4096"; a listing ends
        // with the call that returns 0.
        const QByteArray listed = '<' + QFile::encodeName(folder) + ">,";
        int calls = 0;
        int listings = 0;
        for (const QByteArray& line : FileBytes(trace).split('\n')) {
            if (!line.contains("getdents64(") || !line.contains(listed))
                continue;
            ++calls;
            if (line.endsWith("= 0"))
                ++listings;
        }
        EXPECT_GT(calls, 2) << "the trace saw no listing of the folder";
        EXPECT_EQ(listings, 1) << calls << " calls";
    }
}

// First starts of this version on an upgraded data folder, killed (as a
// crash or a power cut would) while they make the program's own files
// private, beside what an earlier version's killed start left: the next
// start leaves no hidden copy in the folder, and the program's files are
// whole and private.
TEST_F(UnusualStartsTest, FirstStartsKilledWhileTheyCopyLeaveNoHiddenCopy)
{
    StartMainWindow();
    QuitWithCtrlQ();
    const QString folder = home.DataFolder();
    MakeUpgradedFolderWithPictures(folder);
    // A large scratch file, so that copies take a while.
    const QByteArray scratch(96 << 20, 's');
    WriteTestFile(folder + QStringLiteral("/Temp0.jpg"), scratch);
    ASSERT_EQ(::chmod(QFile::encodeName(folder + QStringLiteral("/Temp0.jpg")).constData(), 0644), 0);
    const QString earlier = folder + QStringLiteral("/.Quick shot 3.png.private-%1-0").arg(::getpid());
    WriteTestFile(earlier, QByteArray(1 << 20, 'c'));
    ASSERT_EQ(::chmod(QFile::encodeName(earlier).constData(), 0600), 0);
    const auto hiddenCopies = [&] {
        QStringList copies;
        for (const QString& name : FolderEntries(folder)) {
            if (name.contains(QStringLiteral(".private-")))
                copies << name;
        }
        return copies;
    };

    for (const int ms : { 150, 300, 450, 600, 800 }) {
        ASSERT_TRUE(quorvane.Start());
        QThread::msleep(static_cast<unsigned long>(ms));
        quorvane.Kill();
    }
    StartMainWindow();
    QuitWithCtrlQ();
    const QStringList copies = hiddenCopies();
    EXPECT_TRUE(copies.isEmpty()) << "left: " << copies.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(FileBytes(folder + QStringLiteral("/Temp0.jpg")) == scratch);
    for (const char* name : { "Data", "Preferences1", "Preferences2", "Temp0.jpg" })
        EXPECT_EQ(ModeOf(folder + u'/' + QLatin1String(name)), mode_t(0600)) << name;
}

// No room on the disk for a private copy of one of the program's files,
// which an earlier version left open to others: the start says which file
// stays as it was and why, and goes on to the main window once the user
// read it.
TEST_F(UnusualStartsTest, AStartWithNoRoomForAPrivateCopySaysSoAndGoesOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can mount a small file system";
    StartMainWindow();
    QuitWithCtrlQ();
    const QString folder = home.DataFolder();
    QDir(folder + QStringLiteral("/.lock.d")).removeRecursively();
    WriteTestFile(folder + QStringLiteral("/Temp0.jpg"), QByteArray(1536 * 1024, 't'));
    for (const QString& name : FolderEntries(folder))
        ASSERT_EQ(::chmod(QFile::encodeName(folder + u'/' + name).constData(), 0644), 0);
    // The program runs with its data folder on a small file system of its
    // own (2 MiB, its files copied in), seen by no other process.
    const QString said = home.Root() + QStringLiteral("/said");
    quorvane.SetExecutable(QStringLiteral("unshare"),
                           { QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                             QStringLiteral("sh"), QStringLiteral("-c"),
                             QStringLiteral("set -e; t=$(mktemp -d); cp -a \"$1\"/. \"$t\"/; "
                                            "mount -t tmpfs -o size=2m,mode=0755 tmpfs \"$1\"; cp -a \"$t\"/. \"$1\"/; "
                                            "rm -rf \"$t\"; exec \"$2\" 2>\"$3\""),
                             QStringLiteral("sh"), folder, e2e::Program::Executable(), said });
    ASSERT_TRUE(quorvane.Start());
    const std::optional<XWindow> message = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Quorvane"));
    ASSERT_TRUE(message.has_value()) << "nothing was shown";
    EXPECT_LT(message->client.height(), 300) << "not a message box";
    EXPECT_TRUE(e2e::WaitUntil([&] { return FileBytes(said).contains("Temp0.jpg"); }));
    const QByteArray line = FileBytes(said);
    EXPECT_TRUE(line.contains("cannot make Temp0.jpg in") && line.contains("private (No space left on device)"))
        << line.constData();
    ASSERT_TRUE(desktop.KeyOn(*message, QStringLiteral("Return")));
    EXPECT_TRUE(e2e::WaitUntil([&] {
        const std::vector<XWindow> shown = desktop.WindowsOf(quorvane.Pid());
        return std::any_of(shown.begin(), shown.end(), [](const XWindow& w) { return w.client.width() == kMainWidth; });
    })) << "the main window did not open";
    QuitWithCtrlQ();
}

// The data folder on a small file system (2 MiB) of this test's own, which
// the programs it starts see and no other process does (as root), holding
// what the folder held.
class SmallDataFolder {
public:
    explicit SmallDataFolder(const QString& folder) : m_folder(QFile::encodeName(folder))
    {
        const QString kept = folder + QStringLiteral(".kept");
        m_mounted = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && QDir().rename(folder, kept) && QDir().mkdir(folder)
            && ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=2m,mode=0700") == 0
            && QProcess::execute(QStringLiteral("cp"), { QStringLiteral("-a"), kept + QStringLiteral("/."), folder }) == 0;
        QDir(kept).removeRecursively();
    }
    ~SmallDataFolder()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallDataFolder(const SmallDataFolder&) = delete;
    SmallDataFolder& operator=(const SmallDataFolder&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

// A file of the program's that an owner had made private was restored open
// to others (0644) and opened by them, and the disk then had no room for a
// private copy: the start says so and goes on. Once the user made room, the
// next start opens the main window without a word, and the file is a new
// one that the reader from before no longer reaches.
TEST_F(UnusualStartsTest, AFileLeftOpenForWantOfRoomIsMadePrivateOnceTheUserMadeRoom)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can mount a small file system";
    StartMainWindow();
    QuitWithCtrlQ();
    const QString folder = home.DataFolder();
    const SmallDataFolder small(folder);
    ASSERT_TRUE(small.Mounted());
    const QString scratch = folder + QStringLiteral("/Temp0.jpg");
    WriteTestFile(scratch, QByteArray(600 * 1024, 't'));
    ASSERT_EQ(::chmod(QFile::encodeName(scratch).constData(), 0644), 0);
    const HeldFile reader(scratch);
    ASSERT_TRUE(reader.Valid());
    const QString filler = folder + QStringLiteral("/Quick shot 1.png");
    WriteTestFile(filler, QByteArray(1024 * 1024, 'f'));

    ASSERT_TRUE(quorvane.Start());
    EXPECT_TRUE(DismissMessage(quorvane.Pid())) << "no message that a file stays open";
    WaitMain();
    QuitWithCtrlQ();
    EXPECT_FALSE(reader.Replaced());
    EXPECT_EQ(ModeOf(scratch), mode_t(0600));

    ASSERT_TRUE(QFile::remove(filler)); // room made
    ASSERT_TRUE(quorvane.Start());
    const std::optional<XWindow> first = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Quorvane"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->client.width(), kMainWidth) << "not the main window: a message";
    QuitWithCtrlQ();
    EXPECT_TRUE(reader.Replaced()) << "what a reader opened while it was open to others is still the file";
    EXPECT_EQ(ModeOf(scratch), mode_t(0600));
}

// Something of another user's in the data folder that cannot be moved
// aside (their folder with a file system mounted on it): the program says
// it cannot use its data folder and ends with 1, having opened nothing of
// its store there.
TEST_F(UnusualStartsTest, AnotherUsersEntryThatCannotBeMovedKeepsTheProgramFromTheFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user and mount";
    StartMainWindow();
    QuitWithCtrlQ();
    const QString theirs = home.DataFolder() + QStringLiteral("/Data-journal");
    const QByteArray name = QFile::encodeName(theirs);
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    ASSERT_EQ(::mkdir(name.constData(), 0777), 0);
    ASSERT_EQ(::mount("tmpfs", name.constData(), "tmpfs", 0, "size=64k,mode=0777"), 0);
    ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
    const QString data = home.DataFolder() + QStringLiteral("/Data");
    const QByteArray before = FileBytes(data);

    ASSERT_TRUE(quorvane.Start());
    EXPECT_TRUE(DismissMessage(quorvane.Pid())) << "no message";
    EXPECT_TRUE(quorvane.WaitForExit()) << "the program did not end";
    EXPECT_EQ(quorvane.ExitStatus(), 1);
    EXPECT_TRUE(FileBytes(data) == before);
    ::umount2(name.constData(), MNT_DETACH);
}

// X11 keeps window places in 16 bits: a stored 40000 would come out as
// -25536, beyond the screen's left and top. The window comes onto the
// screen at its right and bottom edges instead. Positions far beyond the
// integers start, run and quit too.
TEST_F(UnusualStartsTest, StoredPositionsBeyondTheDisplayDoNotWrapAround)
{
    StartMainWindow();
    QuitWithCtrlQ();

    StoreMainWindowPlace(QStringLiteral("40000"), QStringLiteral("40000"));
    const XWindow main = StartMainWindow();
    EXPECT_GT(main.client.left(), 1280 / 2);
    EXPECT_GT(main.client.top(), 800 / 2);
    QuitWithCtrlQ();

    StoreMainWindowPlace(QStringLiteral("-1e308"), QString(2000, QLatin1Char('9')));
    StartMainWindow();
    // The pointer is sampled every 100 ms from where the window stands.
    e2e::Pause(400);
    QuitWithCtrlQ();
}

// HOME=rel: the Desktop folder cannot be resolved. Preferences > System
// files > Set opens its folder dialog all the same, and nothing is made
// below the working folder.
TEST_F(UnusualStartsTest, ARelativeHomeStillOffersTheFolderDialog)
{
    quorvane.SetEnv(QStringLiteral("HOME"), QStringLiteral("rel"));
    quorvane.SetEnv(QStringLiteral("XDG_DESKTOP_DIR"), QString());
    StartMainWindow();
    ASSERT_TRUE(desktop.KeyOnWindowOf(quorvane.Pid(), QStringLiteral("ctrl+comma")));
    std::optional<XWindow> prefs = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Preferences"));
    ASSERT_TRUE(prefs.has_value()) << "Preferences did not open";
    desktop.Click(e2e::ContentPoint(*prefs, kPreferencesContentHeight, 434, 43));
    desktop.Click(e2e::ContentPoint(*prefs, kPreferencesContentHeight, 562, 230));
    const QString dialogTitle = QStringLiteral("Seleting a default export folder...");
    const std::optional<XWindow> dialog = desktop.WaitForWindow(quorvane.Pid(), dialogTitle);
    ASSERT_TRUE(dialog.has_value()) << "no folder dialog";
    ASSERT_TRUE(desktop.KeyOn(*dialog, QStringLiteral("Escape")));
    ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), dialogTitle));
    desktop.Click(e2e::ContentPoint(*prefs, kPreferencesContentHeight, 340, 440));
    WaitMain();
    QuitWithCtrlQ();
    EXPECT_FALSE(QFileInfo::exists(home.Home() + QStringLiteral("/rel")));
}

} // namespace
