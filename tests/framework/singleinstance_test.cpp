// One program per user and data folder: the folder's lock, which no ended
// process can keep, and the channel over which a launch asks the running
// program to come forward.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <poll.h>
#include <cstddef>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/InstanceChannel.h"
#include "framework/InstanceLock.h"
#include "framework/QuitSignals.h"
#include "framework/SingleInstance.h"
#include "UiFakes.h"
#include "support/AnotherUsersLock.h"
#include "support/ChildProcesses.h"
#include "support/EnvGuard.h"
#include "support/TestFiles.h"

namespace {

// Another process that sets something up (setUp says whether it could) and
// then keeps it until it is killed. The child makes only plain system
// calls.
class OtherProcess {
public:
    explicit OtherProcess(const std::function<bool()>& setUp)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            const char answer = setUp() ? 'y' : 'n';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &answer, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 'n';
        m_ready = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~OtherProcess() { Kill(); }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;
    bool Ready() const { return m_ready; }
    // Ends it as a crash would: it cleans nothing up.
    void Kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// Another process holding a POSIX write lock on path, as a running program
// of an older kind, or on another machine, does.
class LockHolder : public OtherProcess {
public:
    explicit LockHolder(const QString& path)
        : OtherProcess([name = QFile::encodeName(path)] {
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT, 0600);
            struct flock whole = {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            return fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0;
        })
    {
    }
    bool Locked() const { return Ready(); }
};

// Another process holding the lock of a folder (made private when
// missing), as a running program does on its owner folder.
class FolderLockHolder : public OtherProcess {
public:
    explicit FolderLockHolder(const QString& folder)
        : OtherProcess([name = QFile::encodeName(folder)] {
            ::mkdir(name.constData(), 0700);
            const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY);
            return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        })
    {
    }
    bool Locked() const { return Ready(); }
};

// Runs body in a process of its own, as user nobody when this is root (who
// may read any folder); its answer (one line) comes back.
QByteArray AsAnotherUserIfRoot(const std::function<QByteArray()>& body, uid_t user = 65534)
{
    int answer[2];
    if (::pipe(answer) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(answer[0]);
        QByteArray said = "cannot become nobody";
        if (::getuid() != 0 || (::setgid(user) == 0 && ::setuid(user) == 0))
            said = body();
        [[maybe_unused]] const ssize_t n = ::write(answer[1], said.constData(), size_t(said.size()));
        ::_exit(0);
    }
    ::close(answer[1]);
    QByteArray said;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(answer[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, n);
    ::close(answer[0]);
    ::waitpid(pid, nullptr, 0);
    return said;
}

const char* StateName(InstanceLock::State state)
{
    switch (state) {
    case InstanceLock::State::Owned:
        return "owned";
    case InstanceLock::State::HeldByAnother:
        return "held";
    case InstanceLock::State::Unavailable:
        return "unavailable";
    }
    return "?";
}

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString LockPath() const { return m_dir.filePath(".lock"); }
    QByteArray LockName() const { return QFile::encodeName(LockPath()); }
    QString OwnerFolder() const { return InstanceLock::OwnerFolder(LockPath()); }
    // What stands at the lock file's name, by lstat.
    mode_t LockKind() const
    {
        struct stat info {};
        return ::lstat(LockName().constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
    }
    QTemporaryDir m_dir;
};

TEST_F(InstanceLockTest, TheOwnerHoldsAPrivateFileThatGoesWhenItLetsGo)
{
    InstanceLock lock(LockPath());
    EXPECT_EQ(lock.TryAcquire(), InstanceLock::State::Owned);
    EXPECT_TRUE(lock.Owned());
    EXPECT_EQ(QFileInfo(LockPath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    lock.Release();
    EXPECT_FALSE(lock.Owned());
    EXPECT_FALSE(QFileInfo::exists(LockPath()));
}

// The folder's own lock (a running program) and the lock file's (a
// program on another machine that shares the folder, or of an older kind):
// either keeps the folder from a second owner until its process ends.
TEST_F(InstanceLockTest, ALockHeldByAnotherProcessIsFreeTheMomentThatProcessIsKilled)
{
    for (const bool onTheFolder : { true, false }) {
        SCOPED_TRACE(onTheFolder ? "the folder's lock" : "the lock file's lock");
        std::unique_ptr<OtherProcess> other;
        if (onTheFolder)
            other = std::make_unique<FolderLockHolder>(OwnerFolder());
        else
            other = std::make_unique<LockHolder>(LockPath());
        ASSERT_TRUE(other->Ready());
        InstanceLock lock(LockPath());
        EXPECT_EQ(lock.TryAcquire(), InstanceLock::State::HeldByAnother);
        EXPECT_FALSE(lock.Owned());
        // Killed: whatever file it had stays behind, its lock does not.
        other->Kill();
        EXPECT_EQ(lock.TryAcquire(), InstanceLock::State::Owned);
        lock.Release();
    }
}

// A lock file an earlier version left readable by others (0644), which
// somebody opened then and holds a lock on that no program holds (a shared
// lockf, an open file description's read lock, a lock on a part of the
// file): it never counts. The owner of the folder's lock puts a private
// file of its own in its place, as it does of a file nobody holds (which
// somebody may still have open to read the owner's record).
TEST_F(InstanceLockTest, ALockOnTheLockFileThatNoProgramHoldsNeverCounts)
{
    const struct {
        const char* what;
        int command;   // 0: no lock
        short type;
        off_t length;  // 0: the whole file
    } cases[] = {
        { "a shared lockf", F_SETLK, F_RDLCK, 0 },
        { "an open file description's read lock", F_OFD_SETLK, F_RDLCK, 0 },
        { "a write lock on a part", F_SETLK, F_WRLCK, 1 },
        { "no lock", 0, F_UNLCK, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTestFile(LockPath(), "an earlier record\n");
        ASSERT_EQ(::chmod(LockName().constData(), 0644), 0);
        struct stat before {};
        ASSERT_EQ(::stat(LockName().constData(), &before), 0);
        OtherProcess other([&] {
            const int fd = ::open(LockName().constData(), O_RDWR);
            struct flock region = {};
            region.l_type = c.type;
            region.l_whence = SEEK_SET;
            region.l_len = c.length;
            return fd >= 0 && (c.command == 0 || ::fcntl(fd, c.command, &region) == 0);
        });
        ASSERT_TRUE(other.Ready());

        InstanceLock lock(LockPath());
        EXPECT_EQ(lock.TryAcquire(), InstanceLock::State::Owned);
        struct stat after {};
        ASSERT_EQ(::stat(LockName().constData(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, mode_t(0600));
        EXPECT_NE(after.st_ino, before.st_ino) << "not replaced";
        // The new file is locked as an owner's is.
        InstanceLock second(LockPath());
        EXPECT_EQ(second.TryAcquire(), InstanceLock::State::HeldByAnother);
        lock.Release();
    }
}

// Another user holds the folder's lock and a read lock on the lock file,
// both taken while they were open to others. Neither is in the way: the
// lock is on the owner folder, which no other user can have opened, and
// the lock file gives way to a new one, which the owner holds as any
// owner's.
TEST_F(InstanceLockTest, AnotherUsersLocksOnTheFolderAndItsOpenLockFileAreNotInTheWay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    WriteTestFile(LockPath(), "");
    ASSERT_EQ(::chmod(LockName().constData(), 0644), 0);
    const AnotherUsersLock folder(QFile::encodeName(m_dir.path()));
    const AnotherUsersLock file(LockName(), AnotherUsersLock::Kind::OfdRead);
    ASSERT_TRUE(folder.Locked());
    ASSERT_TRUE(file.Locked());
    struct stat before {};
    ASSERT_EQ(::stat(LockName().constData(), &before), 0);

    InstanceLock lock(LockPath());
    EXPECT_EQ(lock.TryAcquire(false), InstanceLock::State::Owned);
    EXPECT_FALSE(lock.Settled());
    lock.Settle();
    struct stat after {};
    ASSERT_EQ(::stat(LockName().constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, mode_t(0600));
    struct stat owner {};
    ASSERT_EQ(::lstat(QFile::encodeName(OwnerFolder()).constData(), &owner), 0);
    EXPECT_TRUE(S_ISDIR(owner.st_mode));
    EXPECT_EQ(owner.st_mode & 07777, mode_t(0700));
    InstanceLock second(LockPath());
    EXPECT_EQ(second.TryAcquire(), InstanceLock::State::HeldByAnother);
    lock.Release();
    EXPECT_EQ(second.TryAcquire(false), InstanceLock::State::Owned);
    EXPECT_TRUE(second.Settled()) << "the owner folder went";
}

// A lock file restored open to others (0666), which another user opened
// to read and write then and holds a write lock on (a POSIX one, or an open
// file description's), as a program's would be: it never was a program's
// (a program locks only a file private from its making), so it does not
// count, whether the file is still open to others or was made private since
// (as an earlier version did, by its mode only). The owner puts a private
// file of its own in its place. The same lock held by a process of the
// user's own (a program of an older kind) still keeps the folder.
TEST_F(InstanceLockTest, AnotherUsersWriteLockOnALockFileFoundOpenDoesNotCount)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    const struct {
        const char* what;
        AnotherUsersLock::Kind kind;
        bool privateSince;
    } cases[] = {
        { "a POSIX lock", AnotherUsersLock::Kind::PosixWrite, false },
        { "an open file description's lock", AnotherUsersLock::Kind::OfdWrite, false },
        { "a POSIX lock, the file made private since", AnotherUsersLock::Kind::PosixWrite, true },
        { "an open file description's lock, the file made private since", AnotherUsersLock::Kind::OfdWrite, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        WriteTestFile(LockPath(), "a restored record\n");
        ASSERT_EQ(::chmod(LockName().constData(), 0666), 0);
        const AnotherUsersLock other(LockName(), c.kind);
        ASSERT_TRUE(other.Locked());
        if (c.privateSince) {
            ASSERT_EQ(::chmod(LockName().constData(), 0600), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(LockName().constData(), &before), 0);

        InstanceLock lock(LockPath());
        EXPECT_EQ(lock.TryAcquire(false), InstanceLock::State::Owned);
        struct stat after {};
        ASSERT_EQ(::stat(LockName().constData(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "not replaced";
        EXPECT_EQ(after.st_mode & 07777, mode_t(0600));
        EXPECT_TRUE(other.Running());
        InstanceLock second(LockPath());
        EXPECT_EQ(second.TryAcquire(), InstanceLock::State::HeldByAnother);
        lock.Release();
    }
    for (const int command : { F_SETLK, F_OFD_SETLK }) {
        SCOPED_TRACE(command == F_SETLK ? "the user's own POSIX lock" : "the user's own open file description's lock");
        WriteTestFile(LockPath(), "");
        ASSERT_EQ(::chmod(LockName().constData(), 0600), 0);
        OtherProcess own([&] {
            const int fd = ::open(LockName().constData(), O_RDWR);
            struct flock whole = {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            return fd >= 0 && ::fcntl(fd, command, &whole) == 0;
        });
        ASSERT_TRUE(own.Ready());
        InstanceLock lock(LockPath());
        EXPECT_EQ(lock.TryAcquire(true), InstanceLock::State::HeldByAnother);
        own.Kill();
        EXPECT_EQ(lock.TryAcquire(true), InstanceLock::State::Owned);
        lock.Release();
    }
}

// Another user made their own owner folder and lock file in the folder while
// it was open to all (0777), and holds the folder's lock. Neither counts:
// the owner takes the next name for its owner folder, then puts an owner
// folder of its own at the first name and moves the other user's aside (it
// stays there, under a name that says whose, while it holds anything; an
// empty one goes). The lock stays one: a second try finds it held, now and
// after the owner took the name back; the next owner uses the first name
// and removes the one taken in its place.
TEST_F(InstanceLockTest, AnotherUsersOwnerFolderAndLockFileAreMovedOutOfTheWay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    const QByteArray owner = QFile::encodeName(OwnerFolder());
    for (const bool holdsSomething : { true, false }) {
        SCOPED_TRACE(holdsSomething ? "their folder holds a file" : "their folder is empty");
        ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0777), 0);
        ASSERT_EQ(::mkdir(owner.constData(), 0755), 0);
        if (holdsSomething)
            WriteTestFile(OwnerFolder() + QStringLiteral("/theirs"), "");
        WriteTestFile(LockPath(), "");
        for (const QByteArray& path : { owner, owner + "/theirs", LockName() })
            ::chown(path.constData(), kNobodyId, kNobodyId);
        const AnotherUsersLock folder(QFile::encodeName(m_dir.path()));
        ASSERT_TRUE(folder.Locked());

        InstanceLock lock(LockPath());
        EXPECT_EQ(lock.TryAcquire(false), InstanceLock::State::Owned);
        struct stat info {};
        ASSERT_EQ(::lstat(owner.constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid()) << "the first name is not the user's again";
        EXPECT_EQ(info.st_mode & 07777, mode_t(0700));
        ASSERT_EQ(::lstat(LockName().constData(), &info), 0);
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
        const QString aside = OwnerFolder() + QStringLiteral(".another-user-65534");
        EXPECT_EQ(QFileInfo::exists(aside + QStringLiteral("/theirs")), holdsSomething);
        EXPECT_EQ(QFileInfo::exists(aside), holdsSomething);
        const QString fileAside = LockPath() + QStringLiteral(".another-user-65534");
        ASSERT_EQ(::lstat(QFile::encodeName(fileAside).constData(), &info), 0) << "their lock file is not aside";
        EXPECT_EQ(info.st_uid, kNobodyId);
        lock.Settle();
        {
            InstanceLock second(LockPath());
            EXPECT_EQ(second.TryAcquire(), InstanceLock::State::HeldByAnother);
        }
        lock.Release();

        InstanceLock next(LockPath());
        EXPECT_EQ(next.TryAcquire(false), InstanceLock::State::Owned);
        EXPECT_TRUE(next.Settled());
        EXPECT_FALSE(QFileInfo::exists(OwnerFolder() + QStringLiteral(".1"))) << "the name taken in its place stays";
        next.Release();
        QDir(aside).removeRecursively();
        QFile::remove(fileAside);
        QDir(OwnerFolder()).removeRecursively();
        EXPECT_EQ(FolderEntries(m_dir.path()), QStringList()) << "something else was left";
    }
}

// However many folders another user made at the owner folder's names while
// the folder was open to them (and whatever lock they hold on the folder,
// and their lock file), the first name after them serves: the user gets the
// lock, and it stays one. The owner then takes the first name back, and
// nothing of theirs stays at a name a launch passes over.
TEST_F(InstanceLockTest, HoweverManyOwnerFoldersAnotherUserMadeTheLockIsTheUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    constexpr int theirs = 70;
    for (int index = 0; index < theirs; ++index) {
        const QString name = index == 0 ? OwnerFolder() : OwnerFolder() + u'.' + QString::number(index);
        ASSERT_TRUE(QDir().mkdir(name));
        ASSERT_EQ(::chown(QFile::encodeName(name).constData(), kNobodyId, kNobodyId), 0);
    }
    WriteTestFile(LockPath(), "");
    ASSERT_EQ(::chown(LockName().constData(), kNobodyId, kNobodyId), 0);
    const AnotherUsersLock folder(QFile::encodeName(m_dir.path()));
    ASSERT_TRUE(folder.Locked());

    InstanceLock lock(LockPath());
    ASSERT_EQ(lock.TryAcquire(false), InstanceLock::State::Owned);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(OwnerFolder()).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid()) << "the first name is not the user's again";
    ASSERT_EQ(::lstat(LockName().constData(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid()) << "the lock file is not the user's";
    EXPECT_FALSE(QFileInfo::exists(OwnerFolder() + u'.' + QString::number(theirs))) << "the name that served stays";
    EXPECT_FALSE(lock.Keeps(".lock.d.5")) << "a name passed over is kept after the first name is the user's";
    InstanceLock second(LockPath());
    EXPECT_EQ(second.TryAcquire(), InstanceLock::State::HeldByAnother);
    lock.Release();
    EXPECT_EQ(second.TryAcquire(), InstanceLock::State::Owned);
}

// Where no owner folder can be made (a folder the user may not write), the
// folder itself is locked. Another user holds that lock and a read lock on
// the lock file, both taken while they were open to others. A try that does
// not look at the lock's holders takes the folder for another program's;
// one that looks finds nothing that can be locked, and never takes the lock
// file over without the folder's lock (two launches could each take it).
TEST_F(InstanceLockTest, WithoutTheFoldersLockAnotherUsersReadLockLeavesNoCheck)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as two users";
    // The user is one who cannot write in the folder; nobody the other.
    constexpr uid_t user = 65533;
    const QString shared = m_dir.filePath(QStringLiteral("shared"));
    const QByteArray folderName = QFile::encodeName(shared);
    const QString lockPath = shared + QStringLiteral("/.lock");
    const QByteArray lockName = QFile::encodeName(lockPath);
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
    ASSERT_TRUE(QDir().mkdir(shared));
    WriteTestFile(lockPath, "");
    for (const QByteArray& path : { folderName, lockName })
        ASSERT_EQ(::chown(path.constData(), user, user), 0);
    ASSERT_EQ(::chmod(lockName.constData(), 0644), 0);
    ASSERT_EQ(::chmod(folderName.constData(), 0555), 0);
    const AnotherUsersLock folder(folderName);
    const AnotherUsersLock file(lockName, AnotherUsersLock::Kind::SharedLockf);
    ASSERT_TRUE(folder.Locked());
    ASSERT_TRUE(file.Locked());
    struct stat before {};
    ASSERT_EQ(::stat(lockName.constData(), &before), 0);

    const QByteArray said = AsAnotherUserIfRoot(
        [&] {
            InstanceLock lock(lockPath);
            QByteArray answer = StateName(lock.TryAcquire(false));
            answer += QByteArray(" ") + StateName(lock.TryAcquire(true));
            return answer + " " + lock.Error().toUtf8();
        },
        user);
    EXPECT_EQ(said, "held unavailable locked by another user");
    struct stat after {};
    ASSERT_EQ(::stat(lockName.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, mode_t(0600));
    EXPECT_FALSE(QFileInfo::exists(shared + QStringLiteral("/.lock.d")));
}

// The owner folder is the program's alone: made private, found open made
// private again, and anything else at its name (a link, a file) gives way
// without being followed. A folder there is never removed.
TEST_F(InstanceLockTest, TheOwnerFolderIsAPrivateFolderOfItsOwn)
{
    const QString elsewhere = m_dir.filePath("elsewhere");
    const struct {
        const char* what;
        std::function<bool(const QByteArray& owner)> make;
    } shapes[] = {
        { "nothing", [](const QByteArray&) { return true; } },
        { "a folder open to others",
          [](const QByteArray& owner) { return ::mkdir(owner.constData(), 0755) == 0 && ::chmod(owner.constData(), 0755) == 0; } },
        { "a link to a folder",
          [&](const QByteArray& owner) {
              return QDir().mkpath(elsewhere) && ::chmod(QFile::encodeName(elsewhere).constData(), 0755) == 0
                  && ::symlink(QFile::encodeName(elsewhere).constData(), owner.constData()) == 0;
          } },
        { "a file",
          [](const QByteArray& owner) {
              WriteTestFile(QFile::decodeName(owner), "a file");
              return true;
          } },
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString lockPath = folder.filePath(".lock");
        const QByteArray owner = QFile::encodeName(InstanceLock::OwnerFolder(lockPath));
        ASSERT_TRUE(shape.make(owner));
        InstanceLock lock(lockPath);
        ASSERT_EQ(lock.TryAcquire(), InstanceLock::State::Owned);
        EXPECT_FALSE(lock.Settled());
        struct stat info {};
        ASSERT_EQ(::lstat(owner.constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, mode_t(0700));
        EXPECT_FALSE(FolderLockHolder(QFile::decodeName(owner)).Locked());
        lock.Release();
        EXPECT_TRUE(QFileInfo(QFile::decodeName(owner)).isDir()) << "the owner folder went";
    }
    struct stat target {};
    ASSERT_EQ(::stat(QFile::encodeName(elsewhere).constData(), &target), 0);
    EXPECT_EQ(target.st_mode & 07777, mode_t(0755)) << "a link was followed";
}

TEST_F(InstanceLockTest, LettingGoNeverRemovesAnotherOwnersFile)
{
    // The file was removed under the owner, and another process made and
    // locked a new one at the same path.
    InstanceLock lock(LockPath());
    ASSERT_EQ(lock.TryAcquire(), InstanceLock::State::Owned);
    ASSERT_TRUE(QFile::remove(LockPath()));
    LockHolder other(LockPath());
    ASSERT_TRUE(other.Locked());
    lock.Release();
    EXPECT_TRUE(QFileInfo::exists(LockPath()));
    InstanceLock later(LockPath());
    EXPECT_EQ(later.TryAcquire(), InstanceLock::State::HeldByAnother);
}

TEST_F(InstanceLockTest, WhereNoLockCanBeHadItSaysWhy)
{
    InstanceLock missingFolder(m_dir.filePath("missing/.lock"));
    EXPECT_EQ(missingFolder.TryAcquire(), InstanceLock::State::Unavailable);
    EXPECT_FALSE(missingFolder.Error().isEmpty());
}

// A folder the user may not read takes no lock of its own, and where no
// owner folder can be used either (one the user may not open stands at its
// name) the lock file's lock is then the check, and a lock file that is not a plain file of the
// user's is left as it is, since nothing tells that nobody else takes its
// place at the same time: no check can be had.
TEST_F(InstanceLockTest, InAFolderThatCannotBeLockedTheLockFileIsTheCheck)
{
    const QString plain = m_dir.filePath("plain");
    const QString linked = m_dir.filePath("linked");
    ASSERT_TRUE(QDir().mkpath(plain));
    ASSERT_TRUE(QDir().mkpath(linked));
    WriteTestFile(m_dir.filePath("target"), "the test's own");
    ASSERT_TRUE(QFile::link(m_dir.filePath("target"), linked + "/.lock"));
    for (const QString& folder : { plain, linked }) {
        const QByteArray owner = QFile::encodeName(InstanceLock::OwnerFolder(folder + "/.lock"));
        ASSERT_EQ(::mkdir(owner.constData(), 0), 0);
        if (::getuid() == 0) {
            ASSERT_EQ(::chown(owner.constData(), 65534, 65534), 0);
        }
    }
    if (::getuid() == 0) {
        // nobody passes through the test's folder to folders of its own.
        ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0711), 0);
        for (const QString& folder : { plain, linked })
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    }
    for (const QString& folder : { plain, linked })
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0300), 0);

    const QByteArray said = AsAnotherUserIfRoot([&] {
        InstanceLock first(plain + "/.lock");
        InstanceLock second(plain + "/.lock");
        InstanceLock onALink(linked + "/.lock");
        QByteArray answer = StateName(first.TryAcquire());
        answer += QByteArray(" ") + StateName(second.TryAcquire());
        answer += QByteArray(" ") + StateName(onALink.TryAcquire());
        answer += " " + QByteArray::number(!onALink.Error().isEmpty());
        answer += QByteArray(" ") + (SingleInstance::Claim("quorvane", linked, {}) == SingleInstance::Outcome::Unchecked
                                         ? "unchecked"
                                         : "checked");
        answer += " " + QByteArray::number(!SingleInstance::UncheckedReason().isEmpty());
        return answer;
    });
    EXPECT_EQ(said, "owned held unavailable 1 unchecked 1");
    EXPECT_EQ(FileBytes(m_dir.filePath("target")), "the test's own");
    for (const QString& folder : { plain, linked })
        ::chmod(QFile::encodeName(folder).constData(), 0700);
}

// A file dialog that looks into the folder lists it and reads the lock
// file to guess its type: opening and closing the folder and the file
// elsewhere in the process keeps the lock, against another process and
// against another lock of this one.
TEST_F(InstanceLockTest, TheLockHoldsWhateverElseInTheProcessOpensAndClosesItsFile)
{
    InstanceLock lock(LockPath());
    ASSERT_EQ(lock.TryAcquire(), InstanceLock::State::Owned);
    QFile elsewhere(LockPath());
    ASSERT_TRUE(elsewhere.open(QIODevice::ReadOnly));
    elsewhere.readAll();
    elsewhere.close();
    for (const QString& path : { LockPath(), m_dir.path(), OwnerFolder() }) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden).contains(".lock"));

    LockHolder other(LockPath());
    EXPECT_FALSE(other.Locked());
    FolderLockHolder otherOnTheFolder(OwnerFolder());
    EXPECT_FALSE(otherOnTheFolder.Locked());
    InstanceLock second(LockPath());
    EXPECT_EQ(second.TryAcquire(), InstanceLock::State::HeldByAnother);
    EXPECT_TRUE(lock.Owned());
}

// The owner's record is read in whole lines or not at all: a launch never
// takes a part of a line, or what another writer left, for an address.
TEST_F(InstanceLockTest, TheRecordIsReadOnlyInWholeLines)
{
    EXPECT_EQ(InstanceLock::Recorded(LockPath()), QByteArrayList()) << "no file";
    InstanceLock lock(LockPath());
    EXPECT_FALSE(lock.Record({ "not owned" }));
    ASSERT_EQ(lock.TryAcquire(), InstanceLock::State::Owned);
    EXPECT_EQ(InstanceLock::Recorded(LockPath()), QByteArrayList()) << "nothing recorded yet";
    EXPECT_TRUE(lock.Record({ "/run/user/1000/a-longer-address", "and-a-second-one" }));
    EXPECT_TRUE(lock.Record({ "short", "two" }));
    EXPECT_EQ(InstanceLock::Recorded(LockPath()), QByteArrayList({ "short", "two" }));
    EXPECT_EQ(FileBytes(LockPath()), "short\ntwo\n");
    const QByteArrayList refused[] = {
        {},
        { QByteArray() },
        { "one", QByteArray() },
        { "two\nlines" },
        { QByteArray("a\0b", 3) },
        { QByteArray(InstanceLock::kRecordMax + 1, 'x') },
        QByteArrayList(InstanceLock::kRecordLines + 1, "line"),
    };
    for (const QByteArrayList& lines : refused)
        EXPECT_FALSE(lock.Record(lines)) << lines.join('|').constData();
    const QByteArrayList longest(InstanceLock::kRecordLines, QByteArray(InstanceLock::kRecordMax, 'x'));
    EXPECT_TRUE(lock.Record(longest));
    EXPECT_EQ(InstanceLock::Recorded(LockPath()), longest);

    // Files of nobody's, as a reader may find them.
    const QString other = m_dir.filePath("other");
    const struct {
        const char* what;
        QByteArray bytes;
    } written[] = {
        { "a line not yet ended", "/run/user/1000/quorvane" },
        { "a second line not yet ended", "/run/user/1000/quorvane\nquorvane-0-a1" },
        { "more lines than a record holds", QByteArray("line\n").repeated(InstanceLock::kRecordLines + 1) },
        { "an empty line", "\n" },
        { "an empty line among others", "one\n\ntwo\n" },
        { "a NUL", QByteArray("a\0b\n", 4) },
        { "too long", QByteArray(InstanceLock::kRecordMax + 1, 'x') + '\n' },
    };
    for (const auto& w : written) {
        WriteTestFile(other, w.bytes);
        EXPECT_EQ(InstanceLock::Recorded(other), QByteArrayList()) << w.what;
    }
}

// What may stand at the lock file's name when the program starts: nothing
// there is ever followed, opened for writing when it is not a plain file
// of the user's own, or waited on; the owner of the folder's lock puts a
// file of its own in its place, with its record. Only a folder with
// something in it is left as it is (the owner still owns the folder, but
// can record nothing).
TEST_F(InstanceLockTest, WhateverStandsAtTheLockFilesNameIsNeverFollowedAndGivesWay)
{
    const QString target = m_dir.filePath("target");
    const bool root = ::getuid() == 0;
    const struct {
        const char* what;
        std::function<bool(const QString& lock, const QString& target)> make;
        bool recorded;
    } shapes[] = {
        { "nothing", [](const QString&, const QString&) { return true; }, true },
        { "a link to /dev/null", [](const QString& lock, const QString&) { return QFile::link("/dev/null", lock); }, true },
        { "a link to nothing", [](const QString& lock, const QString& t) { return QFile::link(t + "-missing", lock); }, true },
        { "a link to a file of the user's", [](const QString& lock, const QString& t) { return QFile::link(t, lock); }, true },
        { "a link to another user's file",
          [root](const QString& lock, const QString& t) {
              // Only root can give a file away; for anybody else a file of
              // root's is another user's.
              const QString other = root ? t : QStringLiteral("/etc/hostname");
              return (!root || ::chown(QFile::encodeName(t).constData(), 65534, 65534) == 0) && QFile::link(other, lock);
          },
          true },
        { "a second name of a file of the user's",
          [](const QString& lock, const QString& t) {
              return ::link(QFile::encodeName(t).constData(), QFile::encodeName(lock).constData()) == 0;
          },
          true },
        { "a FIFO", [](const QString& lock, const QString&) { return ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0; }, true },
        { "an empty folder", [](const QString& lock, const QString&) { return QDir().mkdir(lock); }, true },
        { "a file the user may not open",
          [](const QString& lock, const QString&) {
              WriteTestFile(lock, "unreadable");
              return ::chmod(QFile::encodeName(lock).constData(), 0) == 0;
          },
          true },
        { "a socket file",
          [](const QString& lock, const QString&) {
              const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
              sockaddr_un address = {};
              address.sun_family = AF_UNIX;
              const QByteArray path = QFile::encodeName(lock);
              std::copy(path.begin(), path.end(), address.sun_path);
              const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
              ::close(fd);
              return bound;
          },
          true },
        { "a folder with something in it",
          [](const QString& lock, const QString&) {
              if (!QDir().mkdir(lock))
                  return false;
              WriteTestFile(lock + "/kept", "kept");
              return QFileInfo::exists(lock + "/kept");
          },
          false },
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString lockPath = folder.filePath(".lock");
        WriteTestFile(target, "the user's own");
        ASSERT_TRUE(shape.make(lockPath, target));

        InstanceLock lock(lockPath);
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(lock.TryAcquire(), InstanceLock::State::Owned);
        // Held up by nothing at its name (a pipe would be for good).
        EXPECT_LT(clock.elapsed(), 15000);
        InstanceLock second(lockPath);
        EXPECT_EQ(second.TryAcquire(), InstanceLock::State::HeldByAnother);
        EXPECT_EQ(lock.Record({ "an-address" }), shape.recorded);
        if (shape.recorded) {
            EXPECT_EQ(InstanceLock::Recorded(lockPath), QByteArrayList({ "an-address" }));
            struct stat info {};
            ASSERT_EQ(::lstat(QFile::encodeName(lockPath).constData(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_mode & 07777, 0600u);
            EXPECT_EQ(info.st_nlink, 1u);
            EXPECT_TRUE(LockedForOthers(lockPath));
        } else {
            EXPECT_EQ(FileBytes(lockPath + "/kept"), "kept");
        }
        lock.Release();
        EXPECT_EQ(FileBytes(target), "the user's own");
        EXPECT_EQ(QFileInfo::exists(lockPath), !shape.recorded);
        EXPECT_EQ(second.TryAcquire(), InstanceLock::State::Owned);
        second.Release();
        QFile::remove(target);
    }
}

// While the owner runs, whatever happens to its lock file (removed, put
// aside, replaced, written over), the file with its record is back at its
// place at once, still locked; nothing that took its place is followed.
TEST_F(InstanceLockTest, TheOwnerKeepsItsRecordAtItsPlace)
{
    const QString target = m_dir.filePath("target");
    WriteTestFile(target, "the user's own");
    const QByteArray lockName = LockName();
    const QByteArray aside = lockName + "-new";
    // Puts what was made aside in the lock file's place at once, as a
    // rename does (the owner would make its file anew in between); the
    // file that was there goes.
    const auto replace = [&](bool made) {
        if (!made)
            return false;
        if (::renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, lockName.constData(), RENAME_EXCHANGE) != 0)
            return false;
        return ::unlink(aside.constData()) == 0;
    };
    const struct {
        const char* what;
        std::function<bool()> happen;
    } happenings[] = {
        { "removed", [&] { return ::unlink(lockName.constData()) == 0; } },
        { "put aside", [&] { return ::rename(lockName.constData(), (lockName + "-aside").constData()) == 0; } },
        { "written over", [&] { WriteTestFile(LockPath(), "garbage\n"); return true; } },
        { "emptied", [&] { return ::truncate(lockName.constData(), 0) == 0; } },
        { "replaced by a link to /dev/null", [&] { return replace(::symlink("/dev/null", aside.constData()) == 0); } },
        { "replaced by a link to a file of the user's", [&] { return replace(QFile::link(target, QFile::decodeName(aside))); } },
        { "replaced by a FIFO", [&] { return replace(::mkfifo(aside.constData(), 0600) == 0); } },
        { "replaced by a folder", [&] { return replace(::mkdir(aside.constData(), 0700) == 0); } },
    };
    InstanceLock lock(LockPath());
    ASSERT_EQ(lock.TryAcquire(), InstanceLock::State::Owned);
    const QByteArrayList record { "/run/user/1000/an-address", "quorvane-1000-secret" };
    ASSERT_TRUE(lock.Record(record));
    for (const auto& h : happenings) {
        SCOPED_TRACE(h.what);
        ASSERT_TRUE(h.happen());
        EXPECT_TRUE(QTest::qWaitFor([&] { return InstanceLock::Recorded(LockPath()) == record; }, 30000));
        EXPECT_EQ(LockKind(), mode_t(S_IFREG));
        EXPECT_TRUE(LockedForOthers(LockPath()));
        InstanceLock second(LockPath());
        EXPECT_EQ(second.TryAcquire(), InstanceLock::State::HeldByAnother);
    }
    EXPECT_EQ(FileBytes(target), "the user's own");
    lock.Release();
    EXPECT_FALSE(QFileInfo::exists(LockPath()));
}

class InstanceChannelTest : public ::testing::Test {
protected:
    // A name of this test's own.
    QByteArray Name() const { return "quorvane-test-" + QByteArray::number(::getpid()) + '-' + m_suffix; }
    QByteArray m_suffix = QByteArray::number(qint64(this));
};

TEST_F(InstanceChannelTest, ALaunchIsAnsweredAtOnceAndTheOwnerComesForwardInItsLoop)
{
    InstanceChannel channel(Name());
    int forward = 0;
    ASSERT_TRUE(channel.Listen([&] { ++forward; }));
    EXPECT_EQ(InstanceChannel::Ask(Name(), 2000), InstanceChannel::Answer::Yes);
    EXPECT_EQ(forward, 0); // on the main thread, once its loop runs
    EXPECT_TRUE(QTest::qWaitFor([&] { return forward != 0; }, 30000));
    EXPECT_EQ(forward, 1);

    channel.StopAnswering();
    EXPECT_EQ(InstanceChannel::Ask(Name(), 2000), InstanceChannel::Answer::Ending);
    QTest::qWait(50);
    EXPECT_EQ(forward, 1);

    channel.Close();
    EXPECT_EQ(InstanceChannel::Ask(Name(), 2000), InstanceChannel::Answer::NoListener);
}

TEST_F(InstanceChannelTest, OnlyOneOwnerTakesAName)
{
    InstanceChannel first(Name());
    InstanceChannel second(Name());
    ASSERT_TRUE(first.Listen({}));
    EXPECT_FALSE(second.Listen({}));
    EXPECT_EQ(InstanceChannel::Ask(Name(), 2000), InstanceChannel::Answer::Yes);
}

TEST_F(InstanceChannelTest, AListenerThatNeverAnswersIsNoAnswerInTime)
{
    // Somebody holds the name and takes calls into its queue, but is
    // stopped: nothing is ever read or written.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = Name();
    std::copy(name.begin(), name.end(), address.sun_path + 1);
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    QElapsedTimer clock;
    clock.start();
    // Its time given is kept: a tenth of a minute at most for a question
    // of 300 ms, however busy the machine; a wait for the answer would last.
    EXPECT_EQ(InstanceChannel::Ask(name, 300), InstanceChannel::Answer::NoAnswer);
    EXPECT_LT(clock.elapsed(), 6000);
    ::close(fd);
}

TEST(SingleInstanceTest, EverySpellingOfAFolderReachesTheSameOwnerAndOtherFoldersOthers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("data/Quorvane"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("other/Quorvane"));
    ASSERT_TRUE(QFile::link(dir.filePath("data"), dir.filePath("link")));
    const QByteArray name = SingleInstance::ChannelName("quorvane", dir.filePath("data/Quorvane"));
    EXPECT_EQ(SingleInstance::ChannelName("quorvane", dir.filePath("data/../data/Quorvane/")), name);
    EXPECT_EQ(SingleInstance::ChannelName("quorvane", dir.filePath("link/Quorvane")), name);
    EXPECT_NE(SingleInstance::ChannelName("quorvane", dir.filePath("other/Quorvane")), name);
    EXPECT_TRUE(name.contains('-' + QByteArray::number(::getuid()) + '-'));
    // It fits an abstract socket's name.
    EXPECT_LT(name.size(), 100);
}

// The channel is a socket file where no other user can take its name
// first: in the user's runtime folder, when that is a folder of the user's
// own with mode 0700. Anywhere else there is no socket file.
TEST(SingleInstanceTest, TheChannelIsASocketFileOnlyInAPrivateRuntimeFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("data/Quorvane"));
    const QString folder = dir.filePath("data/Quorvane");
    const QByteArray name = SingleInstance::ChannelName("quorvane", folder);
    const auto makeFolder = [&](const QString& relative, mode_t mode) {
        const QString path = dir.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return QFile::encodeName(path);
    };
    const QByteArray runtime = makeFolder("runtime", 0700);
    const QByteArray open = makeFolder("open", 0755);
    const QByteArray sticky = makeFolder("sticky", 01700);
    const QByteArray deep = makeFolder(QString(60, 'd') + '/' + QString(30, 'e'), 0700);
    WriteTestFile(dir.filePath("file"), "not a folder");
    // Another user's (where this test may make one).
    QByteArray others = makeFolder("others", 0700);
    // (Run as nobody, the folder would be the test's own.)
    const bool haveOthers = ::getuid() != 65534 && ::chown(others.constData(), 65534, 65534) == 0;

    const struct {
        const char* what;
        QByteArray runtimeDir; // empty: unset
        QByteArray address;
    } cases[] = {
        { "a private runtime folder", runtime, runtime + '/' + name },
        { "the same, spelt with a slash at its end", runtime + '/', runtime + '/' + name },
        { "none", {}, {} },
        { "a relative path", "runtime", {} },
        { "a folder others may read", open, {} },
        { "another mode than 0700", sticky, {} },
        { "a file", QFile::encodeName(dir.filePath("file")), {} },
        { "a path too long for a socket", deep, {} },
        { "another user's folder", haveOthers ? others : open, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EnvGuard guard { "XDG_RUNTIME_DIR" };
        if (c.runtimeDir.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", c.runtimeDir);
        EXPECT_EQ(SingleInstance::ChannelFile("quorvane", folder), c.address);
    }
}

// A socket file in a folder of its own: the owner takes the place of one
// that a killed owner left, is reached there, and removes it when it ends;
// anything else at that path is left alone.
TEST_F(InstanceChannelTest, ASocketFileLeftBehindIsTakenOverAndGoesWithItsOwner)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QString::fromLatin1(Name())));
    {
        // What a killed owner leaves: a socket file nobody listens on.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::copy(path.begin(), path.end(), address.sun_path);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    EXPECT_EQ(InstanceChannel::Ask(path, 500), InstanceChannel::Answer::NoListener);

    InstanceChannel channel(path);
    ASSERT_TRUE(channel.Listen({}));
    EXPECT_EQ(InstanceChannel::Ask(path, 2000), InstanceChannel::Answer::Yes);
    // Its name in the abstract namespace is another channel.
    EXPECT_EQ(InstanceChannel::Ask(path.mid(1), 500), InstanceChannel::Answer::NoListener);
    channel.Close();
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(path)));
    EXPECT_EQ(InstanceChannel::Ask(path, 500), InstanceChannel::Answer::NoListener);

    WriteTestFile(QFile::decodeName(path), "a file of the user's");
    InstanceChannel blocked(path);
    EXPECT_FALSE(blocked.Listen({}));
    EXPECT_EQ(FileBytes(QFile::decodeName(path)), "a file of the user's");
}

// The owner records where it listens in the lock file, and a launch goes
// there: a socket file in the user's private runtime folder, else a secret
// name. Another user who took the name the channel would have had in the
// abstract namespace (nobody, where the test may become that user) and
// never answers is never asked.
TEST(SingleInstanceTest, TheOwnerRecordsWhereItListensWhichNobodyCouldTakeFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("Quorvane");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray runtime = QFile::encodeName(dir.filePath("runtime"));
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(runtime)));
    ASSERT_EQ(::chmod(runtime.constData(), 0700), 0);

    const QByteArray foreseeable = SingleInstance::ChannelName("quorvane", folder);
    OtherProcess squatter([&] {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return false;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::copy(foreseeable.begin(), foreseeable.end(), address.sun_path + 1);
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + foreseeable.size());
        return ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 16) == 0;
    });
    ASSERT_TRUE(squatter.Ready());

    const QByteArray secret = SingleInstance::SecretChannelName("quorvane");
    EXPECT_TRUE(secret.startsWith("quorvane-" + QByteArray::number(::getuid()) + '-'));
    EXPECT_LT(secret.size(), 108);
    EXPECT_NE(SingleInstance::SecretChannelName("quorvane"), secret);

    for (const QByteArray& runtimeDir : { QByteArray(), runtime }) {
        SCOPED_TRACE(runtimeDir.isEmpty() ? "no runtime folder" : "a private runtime folder");
        EnvGuard guard { "XDG_RUNTIME_DIR" };
        if (runtimeDir.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtimeDir);
        ASSERT_EQ(SingleInstance::Claim("quorvane", folder, {}), SingleInstance::Outcome::Owner);
        const QByteArrayList recorded = InstanceLock::Recorded(folder + "/.lock");
        // A socket file where there is a private runtime folder, and always
        // a secret name.
        ASSERT_EQ(recorded.size(), runtimeDir.isEmpty() ? 1 : 2) << recorded.join('|').constData();
        if (!runtimeDir.isEmpty()) {
            EXPECT_EQ(recorded.front(), runtime + '/' + foreseeable);
        }
        EXPECT_TRUE(recorded.back().startsWith("quorvane-" + QByteArray::number(::getuid()) + '-'))
            << recorded.back().constData();
        EXPECT_NE(recorded.back(), foreseeable);
        for (const QByteArray& address : recorded)
            EXPECT_EQ(InstanceChannel::Ask(address, 2000), InstanceChannel::Answer::Yes) << address.constData();
        SingleInstance::Release();
        for (const QByteArray& address : recorded)
            EXPECT_EQ(InstanceChannel::Ask(address, 500), InstanceChannel::Answer::NoListener) << address.constData();
    }
}

// A launch in a process of its own, as the program runs it: quit signals
// caught from the start (signalBefore, if any, already came), then the
// claim. As the owner it says 'o' on report and then ends with 0 once a
// quit signal reached the program's pipe.
pid_t startLaunch(const QString& folder, int signalBefore, int report)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    QuitSignals::Catch();
    if (signalBefore)
        ::raise(signalBefore);
    const SingleInstance::Outcome outcome = SingleInstance::Claim("quorvane", folder, {});
    if (outcome != SingleInstance::Outcome::Owner)
        ::_exit(outcome == SingleInstance::Outcome::Forwarded ? 4 : 5);
    [[maybe_unused]] const ssize_t n = ::write(report, "o", 1);
    for (int i = 0; i < 2000; ++i) {
        if (QuitSignals::Drain())
            ::_exit(0);
        ::usleep(10000);
    }
    ::_exit(3);
}

// Whether the launch pid waits for the owner now, as one that got no
// answer it could act on does between two tries: asleep, with quit signals
// no longer caught. The launch ends, or the deadline passes, first: false.
bool waitsForTheOwner(pid_t pid)
{
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    while (clock.elapsed() < 30000 && ::waitpid(pid, &status, WNOHANG) == 0) {
        if (InTimedSleep(pid) && !CatchesSignal(pid, SIGTERM))
            return true;
        ::usleep(1000);
    }
    return false;
}

// Its wait status once it ended, within timeoutMs; else it is killed and
// the answer is -1.
int endOf(pid_t pid, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (clock.elapsed() > timeoutMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        ::usleep(10000);
    }
    return status;
}

class LaunchSignalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Folder()));
        ASSERT_EQ(::pipe2(m_report, O_CLOEXEC), 0);
    }
    void TearDown() override
    {
        ::close(m_report[0]);
        ::close(m_report[1]);
    }
    QString Folder() const { return m_dir.filePath("Quorvane"); }
    QString LockPath() const { return Folder() + "/.lock"; }
    // Writes the owner's record in place, as the owner does.
    void Record(const QByteArray& address) const { WriteTestFile(LockPath(), address + '\n'); }

    QTemporaryDir m_dir;
    int m_report[2] = { -1, -1 };
};

// A launch reaches the running program whatever happened to its lock file
// or its socket file while it ran, or stood at the lock file's name before
// it started, and a launch never becomes a second owner.
TEST_F(LaunchSignalsTest, ALaunchReachesTheOwnerWhateverHappenedToItsFiles)
{
    const QString runtime = m_dir.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    EnvGuard guard { "XDG_RUNTIME_DIR" };
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const QByteArray socketFile = SingleInstance::ChannelFile("quorvane", Folder());
    ASSERT_FALSE(socketFile.isEmpty());
    const QByteArray lockName = QFile::encodeName(LockPath());

    const struct {
        const char* what;
        std::function<bool()> before; // before the owner starts
        std::function<bool()> after;  // while it runs
    } cases[] = {
        { "the lock file removed", {}, [&] { return ::unlink(lockName.constData()) == 0; } },
        { "a link to /dev/null in its place", [&] { return ::symlink("/dev/null", lockName.constData()) == 0; }, {} },
        { "the socket file removed", {}, [&] { return ::unlink(socketFile.constData()) == 0; } },
        { "both removed", {},
          [&] { return ::unlink(lockName.constData()) == 0 && ::unlink(socketFile.constData()) == 0; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before) {
            ASSERT_TRUE(c.before());
        }
        const pid_t owner = startLaunch(Folder(), 0, m_report[1]);
        ASSERT_GT(owner, 0);
        pollfd said = { m_report[0], POLLIN, 0 };
        ASSERT_EQ(::poll(&said, 1, 30000), 1) << "it did not become the owner";
        char o;
        ASSERT_EQ(::read(m_report[0], &o, 1), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return InstanceLock::Recorded(LockPath()).size() == 2; }, 30000));
        if (c.after) {
            ASSERT_TRUE(c.after());
        }

        const pid_t launch = startLaunch(Folder(), 0, m_report[1]);
        ASSERT_GT(launch, 0);
        const int status = endOf(launch, 30000);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 4) << "status " << status;

        ::kill(owner, SIGTERM);
        const int ownerStatus = endOf(owner, 30000);
        EXPECT_TRUE(ownerStatus != -1 && WIFEXITED(ownerStatus) && WEXITSTATUS(ownerStatus) == 0)
            << "status " << ownerStatus;
        ::unlink(lockName.constData());
    }
}

// Waiting for an owner that is ending (up to half a minute), a launch ends
// at once by the quit signal that comes, as if nobody caught it; one that
// came before it found the program running ends it as soon as it does.
TEST_F(LaunchSignalsTest, ALaunchThatWaitsEndsAtOnceByAQuitSignal)
{
    LockHolder owner(LockPath());
    ASSERT_TRUE(owner.Locked());
    const QByteArray name = "quorvane-test-ending-" + QByteArray::number(::getpid());
    InstanceChannel ending(name);
    ASSERT_TRUE(ending.Listen({}));
    ending.StopAnswering();
    Record(name);

    const struct {
        const char* what;
        int signalNumber;
        bool before;
    } cases[] = {
        { "SIGTERM while it waits", SIGTERM, false },
        { "SIGHUP while it waits", SIGHUP, false },
        { "SIGINT while it waits", SIGINT, false },
        { "SIGTERM that came before", SIGTERM, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t launch = startLaunch(Folder(), c.before ? c.signalNumber : 0, m_report[1]);
        ASSERT_GT(launch, 0);
        if (!c.before) {
            ASSERT_TRUE(waitsForTheOwner(launch));
            ::kill(launch, c.signalNumber);
        }
        QElapsedTimer clock;
        clock.start();
        // The wait it was in lasts half a minute: ending well within that is
        // ending by the signal, however busy the machine.
        const int status = endOf(launch, 20000);
        EXPECT_LT(clock.elapsed(), 15000);
        EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == c.signalNumber) << "status " << status;
    }
}

// A launch that waited and then became the owner (the other one ended)
// has a program to quit: a quit signal quits it again, through the pipe.
TEST_F(LaunchSignalsTest, ALaunchThatBecomesTheOwnerCatchesThemAgain)
{
    LockHolder owner(LockPath());
    ASSERT_TRUE(owner.Locked());
    EnvGuard guard { "XDG_RUNTIME_DIR" };
    qunsetenv("XDG_RUNTIME_DIR");
    const pid_t launch = startLaunch(Folder(), 0, m_report[1]);
    ASSERT_GT(launch, 0);
    ASSERT_TRUE(waitsForTheOwner(launch));
    owner.Kill();
    pollfd said = { m_report[0], POLLIN, 0 };
    ASSERT_EQ(::poll(&said, 1, 30000), 1) << "it did not become the owner";
    ::kill(launch, SIGTERM);
    const int status = endOf(launch, 30000);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

} // namespace
