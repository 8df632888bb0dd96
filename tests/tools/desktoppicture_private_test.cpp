// What the desktop-picture tool keeps in the state folder is the user's
// alone: the folders it makes are 0700, the files it writes 0600 (the PNG
// copy of a picture from the user's private folder among them), a state
// folder an earlier version left open is made private when the tool starts
// (what it holds replaced by private copies, its lock by a file nobody
// else can hold), and the tool runs only with its lock, in the folder a
// link of the user's own leads to, never through another user's.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <vector>
#include <memory>
#include <sys/stat.h>

#include "PrivateFiles.h"
#include "support/AnotherUsersLock.h"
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

    // A link of the user's own to a folder of the user's own is followed
    // (a dotfiles set-up); never a folder at a file's name.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(dir.filePath("a"), link));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("a")).constData(), 0755), 0);
    EXPECT_TRUE(PrivateFiles::MakeStateFolder(link));
    EXPECT_EQ(modeOf(dir.filePath("a")), 0700);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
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
    int Run(const QString& program, const QStringList& arguments, QByteArray* said = nullptr) const
    {
        QProcess process;
        process.setProcessEnvironment(TestEnvironment::bareXSession(x.Display(), Home()));
        process.start(program, arguments);
        if (!process.waitForStarted(5000) || !process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(2000);
            return -1;
        }
        if (said)
            *said = process.readAllStandardError();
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

// What an earlier version, a copy or a restore left open to others in the
// state folder (the folder, the PNG copies' folder, the copies and their
// original's paths, the screen's pixels, the lock file): after one "get"
// nothing there is open to others, and each file is a new one, with the
// same bytes, which no descriptor opened before reaches.
TEST_F(StateFolderTest, AStateFolderAnEarlierVersionLeftOpenIsMadePrivate)
{
    const QString state = StateHome() + QStringLiteral("/quorvane");
    ASSERT_TRUE(QDir().mkpath(state + QStringLiteral("/desktop-pictures")));
    for (const QString& folder : { StateHome(), state, state + QStringLiteral("/desktop-pictures") })
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const QStringList files { QStringLiteral("desktop-setting.json"), QStringLiteral("desktop-setting.lock"),
                              QStringLiteral("desktop-background.png"), QStringLiteral("desktop-pictures/0a1b.png"),
                              QStringLiteral("desktop-pictures/0a1b.png.path") };
    // Each held open, as a descriptor opened before reaches it.
    std::map<QString, HeldFile> before;
    for (const QString& name : files) {
        const QString path = state + u'/' + name;
        WriteTestFile(path, name == QStringLiteral("desktop-setting.json") ? "{}" : name.toUtf8());
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        ASSERT_TRUE(before.try_emplace(name, path).first->second.Valid()) << name.toStdString();
    }

    ASSERT_EQ(Script(171), 0);
    EXPECT_EQ(OpenToGroupOrOthers(state), QStringList());
    for (const QString& name : files)
        EXPECT_TRUE(before.at(name).Replaced()) << name.toStdString() << " was not replaced";
    for (const QString& name : files.mid(2))
        EXPECT_EQ(FileBytes(state + u'/' + name), name.toUtf8());
    EXPECT_EQ(QDir(state + QStringLiteral("/desktop-pictures")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2)
        << "a copy was left over";
    // ~/.local/state was not the tool's to make.
    EXPECT_EQ(modeOf(StateHome()), 0755);
}

// What runs of the tool that were killed left in the state folder goes at
// the next run: private copies never ended, and what a run whose process is
// gone put aside beside the lock file (a new lock file, or a folder of the
// user's that stood at its name, with what it held). What a run that still
// goes on put aside stays, and so does anything else named alike.
TEST_F(StateFolderTest, WhatAKilledRunLeftIsRemovedAtTheNextRun)
{
    const QString state = StateHome() + QStringLiteral("/quorvane");
    ASSERT_TRUE(QDir().mkpath(state + QStringLiteral("/desktop-pictures")));
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const QString dead = QString::number(ended.processId());
    ASSERT_TRUE(ended.waitForFinished());
    const QString running = QString::number(QCoreApplication::applicationPid());
    const struct {
        QString name;
        bool folder;
        bool removed;
    } entries[] = {
        { QStringLiteral(".desktop-setting.lock.%1-0").arg(dead), false, true },
        { QStringLiteral(".desktop-setting.lock.%1-1").arg(dead), true, true },
        { QStringLiteral(".desktop-setting.lock.%1-0").arg(running), false, false },
        { QStringLiteral(".desktop-setting.json.private-%1-0").arg(running), false, true },
        { QStringLiteral("desktop-pictures/.0a1b.png.private-%1-0").arg(dead), false, true },
        { QStringLiteral(".desktop-setting.lock.backup"), false, false },
    };
    for (const auto& e : entries) {
        const QString path = state + u'/' + e.name;
        if (e.folder) {
            ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
            WriteTestFile(path + QStringLiteral("/inside/picture.png"), QByteArray(4096, 'x'));
        } else {
            WriteTestFile(path, "left");
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        }
    }

    ASSERT_EQ(Script(171), 0);
    for (const auto& e : entries)
        EXPECT_NE(QFileInfo::exists(state + u'/' + e.name), e.removed) << e.name.toStdString();
}

// What another user put in a state folder left open to all (at the names
// of what the tool keeps: its lock, its kept setting, the screen's pixels,
// the folder of copies and a copy in the user's own folder of copies; the
// menu bar's translucency), each file kept open: the tool's next run moves
// it all aside, untouched, and reads none of it: the kept setting and the
// translucency are the user's own again.
TEST_F(StateFolderTest, WhatAnotherUserPutInTheStateFolderGoesAsideUnread)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    const QString state = StateHome() + QStringLiteral("/quorvane");
    ASSERT_TRUE(QDir().mkpath(state + QStringLiteral("/mine")));
    for (QString up = state; up.startsWith(dir.path()); up = QFileInfo(up).path())
        ASSERT_EQ(::chmod(QFile::encodeName(up).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(state).constData(), 0777), 0);
    using Kind = AnotherUsersEntries::Kind;
    const std::vector<AnotherUsersEntries::Entry> entries {
        { "desktop-setting.lock", Kind::File }, { "desktop-setting.json", Kind::File },
        { "desktop-background.png", Kind::File }, { "desktop-pictures", Kind::Folder },
        { "menubar-translucent", Kind::File },
    };
    const AnotherUsersEntries other(QFile::encodeName(state), entries);
    ASSERT_TRUE(other.Made());
    // Their translucency says "true"; the user never made it so.
    WriteTestFile(state + QStringLiteral("/menubar-translucent"), "true\n");
    const auto translucency = [&] {
        QProcess process;
        process.setProcessEnvironment(TestEnvironment::bareXSession(x.Display(), Home()));
        process.start(TestEnvironment::bundleDir() + QStringLiteral("/Resources/Scripts/175"), {});
        return process.waitForFinished(30000) ? process.readAllStandardOutput() : QByteArray("did not end");
    };
    EXPECT_EQ(translucency(), "false\n") << "another user's file was read";

    QByteArray said;
    ASSERT_EQ(Run(TestEnvironment::bundleDir() + QStringLiteral("/Resources/Scripts/171"), {}, &said), 0);
    EXPECT_TRUE(said.contains("moved aside desktop-setting.json")) << said.constData();
    for (const auto& entry : entries) {
        const QString aside = state + u'/' + QLatin1String(entry.name) + QStringLiteral(".another-user-65534");
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(aside).constData(), &info), 0) << entry.name << " is not aside";
        EXPECT_EQ(info.st_uid, kNobodyId);
        if (entry.kind == Kind::File && std::strcmp(entry.name, "menubar-translucent") != 0) {
            EXPECT_EQ(FileBytes(aside), "theirs") << entry.name;
        }
        if (::lstat(QFile::encodeName(state + u'/' + QLatin1String(entry.name)).constData(), &info) == 0) {
            EXPECT_EQ(info.st_uid, ::geteuid()) << entry.name << " is another user's";
        }
    }
    EXPECT_EQ(modeOf(state), 0700);
    EXPECT_EQ(translucency(), "false\n");
    EXPECT_EQ(Script(174), 0);
    EXPECT_EQ(translucency(), "true\n");
}

// A lock file restored open to others (0644), which another user opened
// then and holds a lock on: the tool neither waits for that lock nor runs
// without its own. A new lock file takes the old one's place.
TEST_F(StateFolderTest, AnotherUsersLockOnARestoredLockFileHoldsNothingUp)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user";
    const QString state = StateHome() + QStringLiteral("/quorvane");
    ASSERT_TRUE(QDir().mkpath(state));
    for (QString up = state; up.startsWith(dir.path()); up = QFileInfo(up).path())
        ASSERT_EQ(::chmod(QFile::encodeName(up).constData(), 0755), 0);
    const QString lock = state + QStringLiteral("/desktop-setting.lock");
    WriteTestFile(lock, "");
    ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), 0644), 0);
    const AnotherUsersLock other(QFile::encodeName(lock), AnotherUsersLock::Kind::FileFlock);
    ASSERT_TRUE(other.Locked());
    const HeldFile restored(lock);
    ASSERT_TRUE(restored.Valid());

    ASSERT_EQ(Script(171), 0);
    EXPECT_TRUE(restored.Replaced());
    EXPECT_EQ(modeOf(lock), 0600);
    EXPECT_EQ(modeOf(state), 0700);
    EXPECT_TRUE(other.Running());
    // A second run takes the new lock as the first did.
    ASSERT_EQ(Script(171), 0);
}

// A state folder that is a link (a dotfiles set-up) is used where it leads
// when the link and the folder are the user's own: made private there, with
// the tool's lock in it. Another user's link, or a link to another user's
// folder, is refused: the tool says so, ends with 1 and touches nothing.
TEST_F(StateFolderTest, ALinkedStateFolderIsFollowedOnlyWhenItAndItsFolderAreTheUsersOwn)
{
    const QString state = StateHome() + QStringLiteral("/quorvane");
    const QString target = Home() + QStringLiteral("/dotfiles/state");
    const auto makeTarget = [&] {
        QDir(target).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
        WriteTestFile(target + QStringLiteral("/menubar-translucent"), "true\n");
    };
    ASSERT_TRUE(QDir().mkpath(StateHome()));
    makeTarget();
    ASSERT_TRUE(QFile::link(target, state));
    ASSERT_EQ(Script(171), 0);
    EXPECT_TRUE(QFileInfo(state).isSymLink());
    EXPECT_EQ(modeOf(target), 0700);
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/desktop-setting.lock")).isFile());
    EXPECT_EQ(OpenToGroupOrOthers(target), QStringList());
    ASSERT_TRUE(QFile::remove(state));

    if (::geteuid() != 0)
        return; // only root can give a folder or a link away
    const QByteArray link = QFile::encodeName(state);
    const QByteArray to = QFile::encodeName(target);
    for (const AnotherUsersPlace& r : AnotherUsersPlaces(link, to, false)) {
        SCOPED_TRACE(r.what);
        makeTarget();
        ASSERT_TRUE(r.make());
        QByteArray said;
        for (const QStringList& arguments : { QStringList(), QStringList { Home() + QStringLiteral("/own.png") } }) {
            EXPECT_EQ(Run(TestEnvironment::bundleDir() + QStringLiteral("/Resources/Scripts/") + (arguments.isEmpty() ? "171" : "172"),
                          arguments, &said),
                      1);
            EXPECT_TRUE(said.contains("another user's")) << said.constData();
        }
        EXPECT_EQ(modeOf(target), 0755);
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({ "menubar-translucent" }));
        ASSERT_TRUE(QFile::remove(state));
    }
}

} // namespace
