// What the desktop-picture tool keeps in the state folder is the user's
// alone: the folders it makes are 0700, the files it writes 0600 (the PNG
// copy of a picture from the user's private folder among them), and a state
// folder an earlier version left open is made private when the tool starts.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "PrivateFiles.h"
#include "support/PictureFiles.h"
#include "support/PrivateXServer.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

// The usual umask, which leaves what is made readable by everyone.
class UsualUmask {
public:
    UsualUmask() : m_before(::umask(022)) { }
    ~UsualUmask() { ::umask(m_before); }

private:
    mode_t m_before;
};

int modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

TEST(PrivateFilesTest, FoldersMadeAndFilesWrittenAreTheUsersAlone)
{
    const UsualUmask umask;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString deep = dir.filePath(QStringLiteral("a/b/c"));
    ASSERT_TRUE(PrivateFiles::MakeFolders(deep));
    EXPECT_EQ(modeOf(dir.filePath("a")), 0700);
    EXPECT_EQ(modeOf(dir.filePath("a/b")), 0700);
    EXPECT_EQ(modeOf(deep), 0700);
    // A folder that was there already is the user's business.
    EXPECT_EQ(modeOf(dir.path()), 0705);

    // A file an earlier version left readable by everyone is replaced by a
    // private one.
    const QString file = deep + QStringLiteral("/kept");
    WriteTestFile(file, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_TRUE(PrivateFiles::Write(file, [](QIODevice& out) { return out.write("new") == 3; }));
    EXPECT_EQ(FileBytes(file), "new");
    EXPECT_EQ(modeOf(file), 0600);
    ASSERT_TRUE(PrivateFiles::Write(deep + QStringLiteral("/fresh"), [](QIODevice& out) { return out.write("x") == 1; }));
    EXPECT_EQ(modeOf(deep + QStringLiteral("/fresh")), 0600);
    // A write that fails leaves the file as it was.
    EXPECT_FALSE(PrivateFiles::Write(file, [](QIODevice&) { return false; }));
    EXPECT_EQ(FileBytes(file), "new");

    // Never a link's target, nor a folder at a file's name.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(dir.filePath("a"), link));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("a")).constData(), 0755), 0);
    EXPECT_FALSE(PrivateFiles::MakeStateFolder(link));
    EXPECT_EQ(modeOf(dir.filePath("a")), 0755);
    EXPECT_FALSE(PrivateFiles::MakeFolders(file + QStringLiteral("/below")));
}

// The scripts on a bare X session, where feh paints the root window; the
// state folder in the home, ~/.local/state not there yet.
class StateFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("home")));
        ASSERT_TRUE(x.Valid());
    }

    QString Home() const { return dir.filePath(QStringLiteral("home")); }
    QString StateHome() const { return Home() + QStringLiteral("/.local/state"); }

    // Runs one of the bundle's scripts, or a command as the user does; its
    // exit status.
    int Script(int number, const QStringList& arguments = {}) const
    {
        return Run(TestEnvironment::bundleDir() + QStringLiteral("/Resources/Scripts/") + QString::number(number), arguments);
    }
    int Run(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(TestEnvironment::bareXSession(x.Display(), Home()));
        process.start(program, arguments);
        if (!process.waitForStarted(5000) || !process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(2000);
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // A TIFF (which feh is shown through a PNG copy) in a folder of the
    // user's own, 0700.
    QString PrivateTiff() const
    {
        const QString folder = Home() + QStringLiteral("/private");
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QString path = folder + QStringLiteral("/holiday.tif");
        WriteMagickPicture(path, "TIFF", Qt::cyan, QSize(160, 100));
        return path;
    }

    UsualUmask umask;
    QTemporaryDir dir;
    PrivateXServer x;
};

TEST_F(StateFolderTest, WhatTheToolKeepsOfAPrivatePictureIsTheUsersAlone)
{
    // The user's own background, painted with feh: the screen's pixels are
    // kept once the tool shows a picture over them.
    const QString own = Home() + QStringLiteral("/own.png");
    QImage blue(160, 100, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(own, "PNG"));
    ASSERT_EQ(Run(QStringLiteral("feh"), { QStringLiteral("--bg-fill"), own }), 0);
    ASSERT_EQ(Script(171), 0);
    ASSERT_EQ(Script(172, { PrivateTiff() }), 0);
    // The copy feh shows, its original's path, the kept setting and the
    // screen's pixels beside it.
    EXPECT_EQ(QDir(StateHome() + QStringLiteral("/quorvane/desktop-pictures")).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(QFileInfo::exists(StateHome() + QStringLiteral("/quorvane/desktop-background.png")));
    EXPECT_EQ(OpenToGroupOrOthers(Home() + QStringLiteral("/.local")), QStringList());
}

TEST_F(StateFolderTest, TheMenuBarsScriptsMakeTheStateFolderPrivateToo)
{
    ASSERT_EQ(Script(174), 0);
    EXPECT_EQ(FileBytes(StateHome() + QStringLiteral("/quorvane/menubar-translucent")), "true\n");
    EXPECT_EQ(OpenToGroupOrOthers(Home() + QStringLiteral("/.local")), QStringList());
}

TEST_F(StateFolderTest, AStateFolderAnEarlierVersionLeftOpenIsMadePrivate)
{
    const QString state = StateHome() + QStringLiteral("/quorvane");
    ASSERT_TRUE(QDir().mkpath(state + QStringLiteral("/desktop-pictures")));
    for (const QString& folder : { StateHome(), state, state + QStringLiteral("/desktop-pictures") })
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    WriteTestFile(state + QStringLiteral("/desktop-setting.json"), "{}");
    ASSERT_EQ(::chmod(QFile::encodeName(state + QStringLiteral("/desktop-setting.json")).constData(), 0644), 0);

    ASSERT_EQ(Script(171), 0);
    EXPECT_EQ(modeOf(state), 0700);
    // Rewritten by the tool, private now.
    EXPECT_EQ(modeOf(state + QStringLiteral("/desktop-setting.json")), 0600);
    // ~/.local/state was not the tool's to make.
    EXPECT_EQ(modeOf(StateHome()), 0755);
}

} // namespace
