// The data folder is the user's alone: private when it is made, made
// private at start where an earlier version left it open to others, and
// nothing another user holds on it keeps the user's program from starting.
#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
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

// Files an earlier version, a copy or a restore left open to others are
// the user's alone once the program owns the folder; what a link there
// leads to is left as it is.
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
    } files[] = {
        { "Data", 0644, 0600 },
        { "Preferences1", 0666, 0600 },
        { "Preferences2", 0640, 0600 },
        { "Temp0.jpg", 0600, 0600 },
        { "kept", 0755, 0700 },
    };
    for (const auto& f : files) {
        WriteTestFile(m_folder + u'/' + QLatin1String(f.name), "bytes");
        ASSERT_EQ(::chmod(QFile::encodeName(m_folder + u'/' + QLatin1String(f.name)).constData(), f.before), 0);
    }
    ASSERT_TRUE(QDir().mkpath(m_folder + QStringLiteral("/inside")));
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder + QStringLiteral("/inside")).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(outside, m_folder + QStringLiteral("/link")));

    ASSERT_EQ(_ClaimDataFolder(), SingleInstance::Outcome::Owner);
    for (const auto& f : files)
        EXPECT_EQ(ModeOf(m_folder + u'/' + QLatin1String(f.name)), f.after) << f.name;
    EXPECT_EQ(ModeOf(m_folder + QStringLiteral("/inside")), mode_t(0700));
    EXPECT_EQ(ModeOf(m_folder + QStringLiteral("/.lock")), mode_t(0600));
    EXPECT_EQ(ModeOf(outside), mode_t(0644)) << "followed a link";
    EXPECT_EQ(FileBytes(m_folder + QStringLiteral("/Data")), "bytes");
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
