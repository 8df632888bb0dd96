// The data folder is the user's alone: private when it is made, made
// private at start where an earlier version left it open to others, and
// nothing another user holds on it keeps the user's program from starting.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/App.h"
#include "core/Startup.h"
#include "framework/InstanceLock.h"
#include "framework/SingleInstance.h"
#include "support/AnotherUsersLock.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Whether user nobody can open the folder now: "opened", or why not.
QByteArray WhatNobodyGets(const QByteArray& folder)
{
    int answer[2];
    if (::pipe(answer) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        char said = 'x';
        if (::setgid(kNobodyId) == 0 && ::setuid(kNobodyId) == 0) {
            const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
            said = fd >= 0 ? 'o' : errno == EACCES ? 'a' : 'e';
        }
        [[maybe_unused]] const ssize_t n = ::write(answer[1], &said, 1);
        ::_exit(0);
    }
    ::close(answer[1]);
    char said = 'x';
    [[maybe_unused]] const ssize_t n = ::read(answer[0], &said, 1);
    ::close(answer[0]);
    ::waitpid(pid, nullptr, 0);
    return said == 'o' ? "opened" : said == 'a' ? "refused" : said == 'e' ? "other error" : "cannot become nobody";
}

class StartupPrivateFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_base = qEnvironmentVariable("XDG_DATA_HOME");
        m_folder = m_base + QStringLiteral("/") + App::AppFolderName;
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_base));
    }
    void TearDown() override
    {
        SingleInstance::Release();
        if (QFileInfo(m_folder).isSymLink())
            QFile::remove(m_folder);
        QDir(m_folder).removeRecursively();
    }
    // The data folder as an earlier version made it, and (as root) the
    // folders above it passable for others, as home folders often are.
    void MakeOpenFolder()
    {
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ASSERT_EQ(::chmod(QFile::encodeName(m_folder).constData(), 0755), 0);
        if (::geteuid() == 0) {
            for (QString up = m_base; up.startsWith(TestEnvironment::root()); up = QFileInfo(up).path())
                ASSERT_EQ(::chmod(QFile::encodeName(up).constData(), 0711), 0);
        }
    }
    // The data folder on a small file system (2 MiB) of the test's own,
    // seen by no other process (as root).
    void MountSmallDataFolder()
    {
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
        ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ASSERT_EQ(::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, "size=2m,mode=0755"), 0);
    }
    QString m_base;
    QString m_folder;
};

TEST_F(StartupPrivateFolderTest, TheDataFolderIsMadePrivate)
{
    ASSERT_EQ(_ClaimDataFolder(), SingleInstance::Outcome::Owner);
    EXPECT_EQ(ModeOf(m_folder), mode_t(0700)) << "made";
    SingleInstance::Release();

    MakeOpenFolder();
    ASSERT_EQ(ModeOf(m_folder), mode_t(0755));
    ASSERT_EQ(_ClaimDataFolder(), SingleInstance::Outcome::Owner);
    EXPECT_EQ(ModeOf(m_folder), mode_t(0700)) << "an earlier version's, at start";
}

// The program's own files an earlier version, a copy or a restore left
// open to others are the user's alone once the program owns the folder:
// each is a new file in its place, a private copy with the same bytes and
// times, which nothing opened before reaches. The first program that owns
// the folder with a lock no other user can hold replaces every one of them
// (earlier versions only changed modes, which takes nothing from a
// descriptor opened before); later ones those open to others. Nothing else
// in the folder is the program's: the pictures the user saved there, other
// files and folders, and links stay as they are, not even opened.
TEST_F(StartupPrivateFolderTest, WhatIsInTheDataFolderIsMadePrivate)
{
    MakeOpenFolder();
    const QString outside = m_base + QStringLiteral("/outside");
    WriteTestFile(outside, "not the program's");
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0644), 0);
    const struct {
        const char* name;
        mode_t before;
        mode_t after;
        bool replaced;
    } files[] = {
        { "Data", 0644, 0600, true },
        { "Data-journal", 0644, 0600, true },
        { "Preferences1", 0666, 0600, true },
        { "Preferences2", 0640, 0600, true },
        { "Preferences2-wal", 0640, 0600, true },
        { "Temp0.jpg", 0600, 0600, true },
        { "Temp1.jpg", 0644, 0600, true },
        { "Pict.png", 0644, 0600, true },
        { "Quick shot 1.png", 0644, 0644, false },
        { "kept", 0755, 0755, false },
    };
    const QDateTime written = QDateTime::currentDateTime().addDays(-3);
    for (const auto& f : files) {
        const QString path = m_folder + u'/' + QLatin1String(f.name);
        WriteTestFile(path, QByteArray("bytes of ") + f.name);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), f.before), 0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("/inside")));
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder + QStringLiteral("/inside")).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(outside, m_folder + QStringLiteral("/link")));
    // Each held open, as a descriptor opened before reaches it.
    const auto hold = [&](std::map<QString, HeldFile>& held, const QString& name) {
        ASSERT_TRUE(held.try_emplace(name, m_folder + u'/' + name).first->second.Valid()) << name.toStdString();
    };
    std::map<QString, HeldFile> before;
    for (const auto& f : files)
        hold(before, QString::fromLatin1(f.name));
    hold(before, QStringLiteral("inside"));
    const QStringList entries = FolderEntries(m_folder);

    ASSERT_EQ(_ClaimDataFolder(), SingleInstance::Outcome::Owner);
    EXPECT_TRUE(_FilesLeftOpen().isEmpty());
    for (const auto& f : files) {
        const QString path = m_folder + u'/' + QLatin1String(f.name);
        EXPECT_EQ(ModeOf(path), f.after) << f.name;
        EXPECT_EQ(FileBytes(path), QByteArray("bytes of ") + f.name);
        EXPECT_EQ(before.at(QString::fromLatin1(f.name)).Replaced(), f.replaced) << f.name;
        EXPECT_EQ(QFileInfo(path).lastModified(), written) << f.name;
    }
    EXPECT_EQ(ModeOf(m_folder + QStringLiteral("/inside")), mode_t(0755));
    EXPECT_FALSE(before.at(QStringLiteral("inside")).Replaced());
    EXPECT_EQ(ModeOf(m_folder + QStringLiteral("/.lock")), mode_t(0600));
    EXPECT_EQ(ModeOf(outside), mode_t(0644)) << "followed a link";
    EXPECT_TRUE(QFileInfo(m_folder + QStringLiteral("/link")).isSymLink());
    EXPECT_EQ(FolderEntries(m_folder), QStringList({ ".lock", ".lock.d" }) + entries) << "a copy was left over";
    SingleInstance::Release();

    // Later starts replace only what is open to others again.
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder + QStringLiteral("/Data")).constData(), 0644), 0);
    const QStringList untouched { QStringLiteral("Preferences1"), QStringLiteral("Preferences2"), QStringLiteral("Temp0.jpg"),
                                  QStringLiteral("kept"), QStringLiteral("Quick shot 1.png") };
    std::map<QString, HeldFile> again;
    for (const QString& name : untouched + QStringList { QStringLiteral("Data") })
        hold(again, name);
    ASSERT_EQ(_ClaimDataFolder(), SingleInstance::Outcome::Owner);
    EXPECT_TRUE(again.at(QStringLiteral("Data")).Replaced());
    EXPECT_EQ(ModeOf(m_folder + QStringLiteral("/Data")), mode_t(0600));
    EXPECT_EQ(FileBytes(m_folder + QStringLiteral("/Data")), "bytes of Data");
    for (const QString& name : untouched) {
        EXPECT_TRUE(QFileInfo::exists(m_folder + u'/' + name)) << name.toStdString();
        EXPECT_FALSE(again.at(name).Replaced()) << name.toStdString();
    }
}

// What private copies that were never ended left (their start was killed,
// by this version or an earlier one, which copied every file) is removed at
// the next start: hidden files of the user's own, private, named as a copy
// in the making. Anything else, however it is named, stays.
TEST_F(StartupPrivateFolderTest, CopiesAKilledStartLeftAreRemovedAndNothingElse)
{
    MakeOpenFolder();
    const struct {
        const char* name;
        mode_t mode;
        bool removed;
    } files[] = {
        { ".Data.private-4194000-0", 0600, true },
        { ".Temp0.jpg.private-12-3", 0600, true },
        { ".Quick shot 1.png.private-77-0", 0600, true },
        { ".Preferences1.private-1-99", 0400, true },
        { ".notes.private-1-0", 0644, false },      // open to others: never a copy
        { "Data.private-1-0", 0600, false },        // not hidden
        { ".Data.private-1", 0600, false },         // no round
        { ".Data.private-x-0", 0600, false },       // no process id
        { ".Data.private-01-0", 0600, false },
    };
    for (const auto& f : files) {
        const QString path = m_folder + u'/' + QLatin1String(f.name);
        WriteTestFile(path, "a copy");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), f.mode), 0);
    }
    const QString link = m_folder + QStringLiteral("/.Pict.png.private-5-0");
    ASSERT_TRUE(QFile::link(m_base, link));
    ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("/.Temp1.jpg.private-5-0")));

    ASSERT_EQ(_ClaimDataFolder(), SingleInstance::Outcome::Owner);
    for (const auto& f : files)
        EXPECT_NE(QFileInfo::exists(m_folder + u'/' + QLatin1String(f.name)), f.removed) << f.name;
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(m_folder + QStringLiteral("/.Temp1.jpg.private-5-0")).isDir());
}

// No room for a private copy (a full disk): the file stays as it was, made
// private by its mode at least, nothing of the copy is left, the start goes
// on as the folder's owner, and what could not be made private is known with
// why, for the user to be told. The folder is not counted as settled: the
// next start tries again.
TEST_F(StartupPrivateFolderTest, AFileThatCannotBeCopiedForLackOfRoomIsToldAndTheStartGoesOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can mount a small file system";
    MountSmallDataFolder();
    const QByteArray folder = QFile::encodeName(m_folder);
    const QByteArray data(1536 * 1024, 'd');
    WriteTestFile(m_folder + QStringLiteral("/Data"), data);
    WriteTestFile(m_folder + QStringLiteral("/Temp0.jpg"), "a small one");
    for (const char* name : { "/Data", "/Temp0.jpg" })
        ASSERT_EQ(::chmod((folder + name).constData(), 0644), 0);

    const SingleInstance::Outcome outcome = _ClaimDataFolder();
    const QList<FolderItem::LeftOpenFile> leftOpen = _FilesLeftOpen();
    const bool settled = SingleInstance::Settled();
    const QStringList entries = FolderEntries(m_folder);
    const QByteArray bytes = FileBytes(m_folder + QStringLiteral("/Data"));
    const mode_t dataMode = ModeOf(m_folder + QStringLiteral("/Data"));
    const mode_t tempMode = ModeOf(m_folder + QStringLiteral("/Temp0.jpg"));
    SingleInstance::Release();
    EXPECT_EQ(::umount2(folder.constData(), MNT_DETACH), 0);

    EXPECT_EQ(outcome, SingleInstance::Outcome::Owner);
    ASSERT_EQ(leftOpen.size(), 1);
    EXPECT_EQ(leftOpen.at(0).name, "Data");
    EXPECT_EQ(leftOpen.at(0).error, ENOSPC);
    EXPECT_FALSE(settled);
    EXPECT_TRUE(bytes == data) << "the file was changed";
    EXPECT_EQ(dataMode, mode_t(0600));
    EXPECT_EQ(tempMode, mode_t(0600));
    EXPECT_EQ(entries, QStringList({ ".lock", ".lock.d", "Data", "Temp0.jpg" })) << "a copy was left over";
}

// No room for a private copy in a folder an owner settled before (a file of
// the program's open to others again, by a restore of that file): the file
// is private by its mode at least, the user is told to make room, and the
// next start after the user made room gives it its private copy, so that a
// descriptor opened while it was open to others no longer reaches it.
TEST_F(StartupPrivateFolderTest, AFileLeftForWantOfRoomIsReplacedAtTheNextStartWithRoom)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can mount a small file system";
    MountSmallDataFolder();
    const QByteArray folder = QFile::encodeName(m_folder);
    const QString data = m_folder + QStringLiteral("/Data");
    const QByteArray bytes(600 * 1024, 'd');
    WriteTestFile(data, bytes);
    ASSERT_EQ(_ClaimDataFolder(), SingleInstance::Outcome::Owner);
    ASSERT_TRUE(_FilesLeftOpen().isEmpty());
    ASSERT_TRUE(SingleInstance::Settled());
    SingleInstance::Release();

    // Restored open to others and opened by them; the disk is then full.
    ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0644), 0);
    const HeldFile theirs(data);
    ASSERT_TRUE(theirs.Valid());
    const QString filler = m_base + QStringLiteral("/") + App::AppFolderName + QStringLiteral("/filler");
    WriteTestFile(filler, QByteArray(1024 * 1024, 'f'));

    const SingleInstance::Outcome full = _ClaimDataFolder();
    const QList<FolderItem::LeftOpenFile> leftOpen = _FilesLeftOpen();
    const bool settledWhenFull = SingleInstance::Settled();
    SingleInstance::Release();
    EXPECT_EQ(full, SingleInstance::Outcome::Owner);
    ASSERT_EQ(leftOpen.size(), 1);
    EXPECT_EQ(leftOpen.at(0).error, ENOSPC);
    EXPECT_EQ(ModeOf(data), mode_t(0600));
    EXPECT_FALSE(theirs.Replaced());

    // The user makes room and opens the program again.
    ASSERT_TRUE(QFile::remove(filler));
    const SingleInstance::Outcome roomy = _ClaimDataFolder();
    const bool replaced = theirs.Replaced();
    const QList<FolderItem::LeftOpenFile> leftOpenAfter = _FilesLeftOpen();
    const QByteArray after = FileBytes(data);
    const mode_t modeAfter = ModeOf(data);
    const bool settledAfter = SingleInstance::Settled();
    SingleInstance::Release();
    EXPECT_EQ(::umount2(folder.constData(), MNT_DETACH), 0);

    EXPECT_FALSE(settledWhenFull) << "the next start would take the folder for settled";
    EXPECT_EQ(roomy, SingleInstance::Outcome::Owner);
    EXPECT_TRUE(leftOpenAfter.isEmpty());
    EXPECT_TRUE(replaced) << "a descriptor opened while it was open to others still reaches it";
    EXPECT_TRUE(after == bytes);
    EXPECT_EQ(modeAfter, mode_t(0600));
    EXPECT_TRUE(settledAfter);
}

struct EntryState {
    uid_t owner;
    dev_t device;
    ino_t inode;
};

std::optional<EntryState> StateOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return EntryState { info.st_uid, info.st_dev, info.st_ino };
}

// Whatever another user put in the data folder while it was open (at the
// program's names, at the lock's names, or at any other), as a file they
// keep open, a folder, a link or a pipe: the first start moves it aside,
// whole and unopened, under a name that says whose it is, before the lock
// takes anything there or anything of the store is opened. The program's
// entries are the user's own afterwards, and what the user keeps there
// stays as it is.
TEST_F(StartupPrivateFolderTest, WhatAnotherUserPutInTheFolderGoesAside)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    MakeOpenFolder();
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder).constData(), 0777), 0);
    WriteTestFile(m_folder + QStringLiteral("/Data"), "the user's store");
    WriteTestFile(m_folder + QStringLiteral("/Quick shot 1.png"), "the user's picture");
    using Kind = AnotherUsersEntries::Kind;
    std::vector<AnotherUsersEntries::Entry> entries {
        { "Data-journal", Kind::File }, { "Preferences1-journal", Kind::File }, { "Data-wal", Kind::Pipe },
        { "Preferences2-journal", Kind::File }, { "Temp1.jpg", Kind::File }, { "Pict.png", Kind::Link },
        { ".lock", Kind::File }, { ".lock.d", Kind::Folder }, { "Holiday.png", Kind::File },
        { ".Data.4194000.new", Kind::File }, { "notes.another-user-65534", Kind::File },
    };
    std::string fallbacks[64];
    for (int index = 1; index < 64; ++index) {
        fallbacks[index] = ".lock.d." + std::to_string(index);
        entries.push_back({ fallbacks[index].c_str(), Kind::Folder });
    }
    const AnotherUsersEntries other(QFile::encodeName(m_folder), entries);
    ASSERT_TRUE(other.Made());
    std::map<QString, EntryState> before;
    for (const auto& entry : entries)
        before[QString::fromLatin1(entry.name)] = *StateOf(m_folder + u'/' + QLatin1String(entry.name));
    const std::optional<EntryState> store = StateOf(m_folder + QStringLiteral("/Data"));

    ASSERT_EQ(_ClaimDataFolder(), SingleInstance::Outcome::Owner);
    EXPECT_TRUE(_EntriesNotSetAside().isEmpty());
    QStringList said;
    for (const FolderItem::Listing::Moved& moved : _EntriesSetAside()) {
        said << moved.name;
        EXPECT_EQ(moved.now, moved.name + QStringLiteral(".another-user-65534"));
    }
    for (const auto& entry : entries) {
        const QString name = QString::fromLatin1(entry.name);
        const EntryState was = before.at(name);
        if (name == QStringLiteral("notes.another-user-65534")) {
            const std::optional<EntryState> now = StateOf(m_folder + u'/' + name);
            EXPECT_TRUE(now && now->inode == was.inode) << "what was aside already moved again";
            EXPECT_FALSE(said.contains(name));
            continue;
        }
        SCOPED_TRACE(entry.name);
        const std::optional<EntryState> aside = StateOf(m_folder + u'/' + name + QStringLiteral(".another-user-65534"));
        ASSERT_TRUE(aside.has_value()) << "not moved aside";
        EXPECT_EQ(aside->inode, was.inode);
        EXPECT_EQ(aside->owner, kNobodyId);
        // The lock's own names it takes back itself, before anything else.
        if (!name.startsWith(QStringLiteral(".lock")) || name.size() > 7) {
            EXPECT_TRUE(said.contains(name));
        }
        const std::optional<EntryState> there = StateOf(m_folder + u'/' + name);
        EXPECT_TRUE(!there || there->owner == ::geteuid()) << "another user's entry is at the program's name";
    }
    EXPECT_EQ(FileBytes(m_folder + QStringLiteral("/.lock.d.another-user-65534/inside")), QByteArray());
    EXPECT_EQ(FileBytes(m_folder + QStringLiteral("/Data-journal.another-user-65534")), "theirs");
    EXPECT_TRUE(QFileInfo(m_folder + QStringLiteral("/Pict.png.another-user-65534")).isSymLink());
    const std::optional<EntryState> storeAfter = StateOf(m_folder + QStringLiteral("/Data"));
    EXPECT_TRUE(storeAfter && storeAfter->owner == ::geteuid());
    EXPECT_EQ(FileBytes(m_folder + QStringLiteral("/Data")), "the user's store");
    EXPECT_EQ(FileBytes(m_folder + QStringLiteral("/Quick shot 1.png")), "the user's picture");
    EXPECT_EQ(ModeOf(m_folder), mode_t(0700));
    ASSERT_TRUE(store.has_value());
    for (const char* name : { ".lock", ".lock.d" }) {
        const std::optional<EntryState> mine = StateOf(m_folder + u'/' + QLatin1String(name));
        EXPECT_TRUE(mine && mine->owner == ::geteuid()) << name;
    }
    InstanceLock second(m_folder + QStringLiteral("/") + SingleInstance::LockFileName);
    EXPECT_EQ(second.TryAcquire(), InstanceLock::State::HeldByAnother);
    SingleInstance::Release();

    // The next start finds nothing of theirs to move.
    ASSERT_EQ(_ClaimDataFolder(), SingleInstance::Outcome::Owner);
    EXPECT_TRUE(_EntriesSetAside().isEmpty());
    EXPECT_TRUE(_EntriesNotSetAside().isEmpty());
}

// Another user opened the data folder and every file in it while they were
// open (an earlier version's 0755 and 0644; some files made private since,
// as an earlier version did, under the descriptors), and holds the
// folder's lock and a read lock on the lock file. The program owns the
// folder all the same, and none of those descriptors reaches a file of it
// as it is from then on.
TEST_F(StartupPrivateFolderTest, NothingAnotherUserOpenedWhileTheFolderWasOpenReachesItsFilesNow)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    MakeOpenFolder();
    const QStringList names { ".lock", "Data", "Preferences1", "Preferences2", "Temp0.jpg" };
    for (const QString& name : names) {
        WriteTestFile(m_folder + u'/' + name, "bytes of " + name.toUtf8());
        ASSERT_EQ(::chmod(QFile::encodeName(m_folder + u'/' + name).constData(), 0644), 0);
    }
    const AnotherUsersDescriptors other(QFile::encodeName(m_folder), ".lock");
    ASSERT_TRUE(other.Locked());
    ASSERT_EQ(other.Descriptors().size(), names.size() + 1);
    for (const char* name : { "Preferences2", "Temp0.jpg" })
        ASSERT_EQ(::chmod(QFile::encodeName(m_folder + u'/' + QLatin1String(name)).constData(), 0600), 0);

    ASSERT_EQ(_ClaimDataFolder(), SingleInstance::Outcome::Owner);
    for (const QString& name : FolderEntries(m_folder)) {
        const QString path = m_folder + u'/' + name;
        if (QFileInfo(path).isFile()) {
            EXPECT_FALSE(other.Reaches(QFile::encodeName(path))) << name.toStdString() << " is reached";
        }
        EXPECT_EQ(ModeOf(path) & 077, mode_t(0)) << name.toStdString();
    }
    for (const QString& name : names.mid(1))
        EXPECT_EQ(FileBytes(m_folder + u'/' + name), "bytes of " + name.toUtf8());
    EXPECT_TRUE(other.Running());
    InstanceLock second(m_folder + QStringLiteral("/") + SingleInstance::LockFileName);
    EXPECT_EQ(second.TryAcquire(), InstanceLock::State::HeldByAnother);
}

// A data folder that is a link (a dotfiles set-up) is used where it leads
// when the link and the folder are the user's own, and made private there;
// another user's link, or a link to another user's folder, or another
// user's folder, is refused, and nothing there is touched.
TEST_F(StartupPrivateFolderTest, ALinkedDataFolderIsFollowedOnlyWhenItAndItsFolderAreTheUsersOwn)
{
    const QString target = m_base + QStringLiteral("/dotfiles-data");
    const auto makeTarget = [&] {
        QDir(target).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
        WriteTestFile(target + QStringLiteral("/Data"), "the user's pictures");
        ASSERT_EQ(::chmod(QFile::encodeName(target + QStringLiteral("/Data")).constData(), 0644), 0);
    };
    const QByteArray link = QFile::encodeName(m_folder);
    const QByteArray to = QFile::encodeName(target);

    makeTarget();
    ASSERT_EQ(::symlink(to.constData(), link.constData()), 0);
    ASSERT_EQ(_ClaimDataFolder(), SingleInstance::Outcome::Owner);
    EXPECT_TRUE(QFileInfo(m_folder).isSymLink());
    EXPECT_EQ(ModeOf(target), mode_t(0700));
    EXPECT_EQ(ModeOf(target + QStringLiteral("/Data")), mode_t(0600));
    EXPECT_EQ(FileBytes(target + QStringLiteral("/Data")), "the user's pictures");
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/.lock.d")).isDir());
    SingleInstance::Release();
    ASSERT_EQ(::unlink(link.constData()), 0);

    if (::geteuid() != 0)
        return; // only root can give a folder or a link away
    for (const AnotherUsersPlace& r : AnotherUsersPlaces(link, to, true)) {
        SCOPED_TRACE(r.what);
        makeTarget();
        ASSERT_TRUE(r.make());
        const QString reached = QFileInfo(m_folder).isSymLink() ? target : m_folder;
        EXPECT_EQ(_ClaimDataFolder(), SingleInstance::Outcome::Refused);
        EXPECT_EQ(ModeOf(reached), mode_t(0755));
        EXPECT_EQ(FolderEntries(reached), QStringList({ "Data" }));
        EXPECT_EQ(ModeOf(reached + QStringLiteral("/Data")), mode_t(0644));
        SingleInstance::Release();
        if (QFileInfo(m_folder).isSymLink())
            ASSERT_EQ(::unlink(link.constData()), 0);
        else
            QDir(m_folder).removeRecursively();
    }
}

// Another user opened the folder while it was open and holds its lock; the
// folder is made private under it. The user's program still starts, other
// users can no longer open the folder, and the program is still one.
TEST_F(StartupPrivateFolderTest, AnotherUsersLockOnTheDataFolderLocksNobodyOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    MakeOpenFolder();
    const QByteArray folder = QFile::encodeName(m_folder);
    const AnotherUsersLock other(folder);
    ASSERT_TRUE(other.Locked());

    EXPECT_EQ(_ClaimDataFolder(), SingleInstance::Outcome::Owner);
    EXPECT_EQ(ModeOf(m_folder), mode_t(0700));
    EXPECT_EQ(WhatNobodyGets(folder), "refused");
    InstanceLock second(m_folder + QStringLiteral("/") + SingleInstance::LockFileName);
    EXPECT_EQ(second.TryAcquire(), InstanceLock::State::HeldByAnother);
}

}
