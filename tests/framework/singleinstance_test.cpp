// One program per user and data folder: the folder's lock, which no ended
// process can keep, and the channel over which a launch asks the running
// program to come forward.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>
#include <fcntl.h>
#include <poll.h>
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
#include "framework/QuitSignals.h"
#include "framework/SingleInstance.h"
#include "UiFakes.h"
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

// A file dialog that looks into the folder reads the lock file to guess its
// type: opening and closing the file elsewhere in the process keeps the
// lock, against another process and against another lock of this one.
TEST_F(InstanceLockTest, TheLockHoldsWhateverElseInTheProcessOpensAndClosesItsFile)
{
    InstanceLock lock(LockPath());
    ASSERT_EQ(lock.TryAcquire(), InstanceLock::State::Owned);
    QFile elsewhere(LockPath());
    ASSERT_TRUE(elsewhere.open(QIODevice::ReadOnly));
    elsewhere.readAll();
    elsewhere.close();
    const int fd = ::open(QFile::encodeName(LockPath()).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ::close(fd);

    LockHolder other(LockPath());
    EXPECT_FALSE(other.Locked());
    InstanceLock second(LockPath());
    EXPECT_EQ(second.TryAcquire(), InstanceLock::State::HeldByAnother);
    EXPECT_TRUE(lock.Owned());
}

// The owner's record is read whole or not at all: a launch never takes a
// part of a line, or what another writer left, for an address.
TEST_F(InstanceLockTest, TheRecordIsReadOnlyAsOneWholeLine)
{
    EXPECT_EQ(InstanceLock::Recorded(LockPath()), QByteArray()) << "no file";
    InstanceLock lock(LockPath());
    EXPECT_FALSE(lock.Record("not owned"));
    ASSERT_EQ(lock.TryAcquire(), InstanceLock::State::Owned);
    EXPECT_EQ(InstanceLock::Recorded(LockPath()), QByteArray()) << "nothing recorded yet";
    EXPECT_TRUE(lock.Record("/run/user/1000/a-longer-address"));
    EXPECT_TRUE(lock.Record("short"));
    EXPECT_EQ(InstanceLock::Recorded(LockPath()), "short");
    EXPECT_EQ(FileBytes(LockPath()), "short\n");
    for (const QByteArray& refused : { QByteArray(), QByteArray("two\nlines"), QByteArray("a\0b", 3),
                                      QByteArray(InstanceLock::kRecordMax + 1, 'x') }) {
        EXPECT_FALSE(lock.Record(refused)) << refused.constData();
    }
    EXPECT_TRUE(lock.Record(QByteArray(InstanceLock::kRecordMax, 'x')));
    EXPECT_EQ(InstanceLock::Recorded(LockPath()), QByteArray(InstanceLock::kRecordMax, 'x'));

    const struct {
        const char* what;
        QByteArray bytes;
    } written[] = {
        { "a line not yet ended", "/run/user/1000/quorvane" },
        { "more than one line", "one\ntwo\n" },
        { "an empty line", "\n" },
        { "a NUL", QByteArray("a\0b\n", 4) },
        { "too long", QByteArray(InstanceLock::kRecordMax + 1, 'x') + '\n' },
    };
    for (const auto& w : written) {
        WriteTestFile(LockPath(), w.bytes);
        EXPECT_EQ(InstanceLock::Recorded(LockPath()), QByteArray()) << w.what;
    }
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
    const bool haveOthers = ::chown(others.constData(), 65534, 65534) == 0;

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
        const QByteArray recorded = InstanceLock::Recorded(folder + "/.lock");
        if (runtimeDir.isEmpty()) {
            EXPECT_TRUE(recorded.startsWith("quorvane-" + QByteArray::number(::getuid()) + '-')) << recorded.constData();
            EXPECT_NE(recorded, foreseeable);
        } else {
            EXPECT_EQ(recorded, runtime + '/' + foreseeable);
        }
        EXPECT_EQ(InstanceChannel::Ask(recorded, 2000), InstanceChannel::Answer::Yes);
        SingleInstance::Release();
        EXPECT_EQ(InstanceChannel::Ask(recorded, 500), InstanceChannel::Answer::NoListener);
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
    for (int i = 0; i < 500; ++i) {
        if (QuitSignals::Drain())
            ::_exit(0);
        ::usleep(10000);
    }
    ::_exit(3);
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
            QThread::msleep(400);
            ::kill(launch, c.signalNumber);
        }
        QElapsedTimer clock;
        clock.start();
        const int status = endOf(launch, 3000);
        EXPECT_LT(clock.elapsed(), 1000);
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
    QThread::msleep(300);
    owner.Kill();
    pollfd said = { m_report[0], POLLIN, 0 };
    ASSERT_EQ(::poll(&said, 1, 5000), 1) << "it did not become the owner";
    ::kill(launch, SIGTERM);
    const int status = endOf(launch, 6000);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

} // namespace
