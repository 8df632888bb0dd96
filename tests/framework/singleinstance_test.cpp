// One program per user and data folder: the folder's lock, which no ended
// process can keep, and the channel over which a launch asks the running
// program to come forward.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <cstddef>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/InstanceChannel.h"
#include "framework/InstanceLock.h"
#include "framework/SingleInstance.h"
#include "UiFakes.h"
#include "support/EnvGuard.h"
#include "support/TestFiles.h"

namespace {

// Another process holding a POSIX write lock on path, as a running program
// does. The child makes only plain system calls.
class LockHolder {
public:
    explicit LockHolder(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT, 0600);
            struct flock whole = {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            const char answer = fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0 ? 'y' : 'n';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &answer, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 'n';
        m_locked = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() { Kill(); }
    bool Locked() const { return m_locked; }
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
    bool m_locked = false;
};

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString LockPath() const { return m_dir.filePath(".lock"); }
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

TEST_F(InstanceLockTest, ALockHeldByAnotherProcessIsFreeTheMomentThatProcessIsKilled)
{
    LockHolder other(LockPath());
    ASSERT_TRUE(other.Locked());
    InstanceLock lock(LockPath());
    EXPECT_EQ(lock.TryAcquire(), InstanceLock::State::HeldByAnother);
    EXPECT_FALSE(lock.Owned());
    // Killed: its file stays behind, its lock does not.
    other.Kill();
    ASSERT_TRUE(QFileInfo::exists(LockPath()));
    EXPECT_EQ(lock.TryAcquire(), InstanceLock::State::Owned);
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

    ASSERT_TRUE(QDir(m_dir.path()).mkdir(".lock"));
    InstanceLock folder(LockPath());
    EXPECT_EQ(folder.TryAcquire(), InstanceLock::State::Unavailable);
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
    for (int i = 0; i < 100 && forward == 0; ++i)
        QTest::qWait(10);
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
    EXPECT_EQ(InstanceChannel::Ask(name, 300), InstanceChannel::Answer::NoAnswer);
    EXPECT_LT(clock.elapsed(), 2000);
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
// own with mode 0700. Anywhere else it is a name in the abstract namespace.
TEST(SingleInstanceTest, TheChannelIsASocketFileInAPrivateRuntimeFolderElseAnAbstractName)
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
    const bool haveOthers = ::chown(others.constData(), 65534, 65534) == 0;

    const struct {
        const char* what;
        QByteArray runtimeDir; // empty: unset
        QByteArray address;
    } cases[] = {
        { "a private runtime folder", runtime, runtime + '/' + name },
        { "the same, spelt with a slash at its end", runtime + '/', runtime + '/' + name },
        { "none", {}, name },
        { "a relative path", "runtime", name },
        { "a folder others may read", open, name },
        { "another mode than 0700", sticky, name },
        { "a file", QFile::encodeName(dir.filePath("file")), name },
        { "a path too long for a socket", deep, name },
        { "another user's folder", haveOthers ? others : open, name },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EnvGuard guard { "XDG_RUNTIME_DIR" };
        if (c.runtimeDir.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", c.runtimeDir);
        EXPECT_EQ(SingleInstance::ChannelAddress("quorvane", folder), c.address);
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

} // namespace
