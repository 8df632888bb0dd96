/*
 * Exercises FolderItem, the program's handle on a path, against a fresh temporary folder that each
 * test builds paths under with root() and fills with touch(). The first tests cover how paths are
 * formed and checked: one-component child names, cleaned absolute paths and shell quoting. Later
 * tests cover file-system work and its errno in LastErrorCode, private folders by owner, and the
 * special folders taken from HOME and the XDG variables, which EnvGuard puts back at the end of
 * each test. The launch tests swap the Launcher and BundleLocation seams with ScopedFake for the
 * test's scope, or keep the real launcher to see a helper run.
 */
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "framework/Bundle.h"
#include "framework/FolderItem.h"
#include "framework/Launcher.h"
#include "framework/Seam.h"
#include "support/EnvGuard.h"
#include "support/FakeBundle.h"
#include "support/RecordingLauncher.h"
#include "support/TestEnvironment.h"

namespace {

class FolderItemTest : public ::testing::Test {
protected:
    // Every test relies on the temporary folder, so a folder that could not be made stops the test
    // here.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // A new item is built on each call, so items from root() compare by path, not by identity.
    FolderItemPtr root() const { return FolderItem::FromPath(m_dir.path()); }
    // An ASSERT in this void helper returns from the helper only, and the calling test carries on;
    // opening WriteOnly creates or truncates the file.
    void touch(const FolderItemPtr& item, const QByteArray& contents = "x")
    {
        QFile f(item->AbsolutePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    QTemporaryDir m_dir;
};

TEST_F(FolderItemTest, ChildRefusesAnythingButOneComponent)
{
    // Each refused name has a separator, is a dot entry or empty, or holds a NUL; the NUL case
    // checks that the name is not cut short at the null.
    const QString refused[] = { "a/b", "..", ".", "", "/", "a/", "/a", QString("a") + QChar(0) + "b" };
    for (const QString& name : refused)
        EXPECT_EQ(root()->Child(name), nullptr) << name.toStdString();
    // Only the one-component rule matters: quotes, shell characters, a leading dash, a newline and
    // non-ASCII text are all taken as they are and come back unchanged from Name().
    const QString accepted[] = { "...", ".hidden", "a b", "it's", "-n", "$(x)", "line\nbreak", "Ωμέγα" };
    for (const QString& name : accepted) {
        FolderItemPtr child = root()->Child(name);
        ASSERT_TRUE(child) << name.toStdString();
        EXPECT_EQ(child->Name(), name);
        EXPECT_EQ(child->AbsolutePath(), m_dir.path() + "/" + name);
        EXPECT_EQ(child->Parent()->AbsolutePath(), m_dir.path());
    }
}

TEST_F(FolderItemTest, PathsAreCleanAbsolutePaths)
{
    // Only absolute paths make an item; relative and empty ones give null.
    EXPECT_EQ(GetFolderItem("relative/path"), nullptr);
    EXPECT_EQ(GetFolderItem(""), nullptr);
    // Traced: doubled slashes collapse, "." drops, "c/.." cancels and the trailing slash goes,
    // giving "/a/b/d"; the path need not exist.
    EXPECT_EQ(GetFolderItem("/a//b/./c/../d/")->AbsolutePath(), "/a/b/d");
    FolderItemPtr top = GetFolderItem("/");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->AbsolutePath(), "/");
    EXPECT_EQ(top->Parent(), nullptr);
    // A child of "/" gets no doubled slash: "/tmp", not "//tmp".
    EXPECT_EQ(top->Child("tmp")->AbsolutePath(), "/tmp");
    EXPECT_EQ(GetFolderItem("/tmp")->Parent()->AbsolutePath(), "/");
    // The whole path is single-quoted and each quote inside becomes '\'' (close, escaped quote,
    // reopen), so "/a/it's" gives '/a/it'\''s'.
    EXPECT_EQ(GetFolderItem("/a/it's")->ShellPath(), "'/a/it'\\''s'");
}

TEST_F(FolderItemTest, ExistsDirectoryCreateAndDelete)
{
    FolderItemPtr folder = root()->Child("Quorvane");
    EXPECT_FALSE(folder->Exists());
    EXPECT_TRUE(folder->CreateAsFolder());
    EXPECT_TRUE(folder->Exists());
    EXPECT_TRUE(folder->Directory());
    EXPECT_TRUE(folder->CreateAsFolder()) << "an existing folder counts as created";

    // One level only.
    FolderItemPtr deep = root()->Child("missing")->Child("deeper");
    // Only the last component is made; a missing parent fails with errno ENOENT, kept in
    // LastErrorCode.
    EXPECT_FALSE(deep->CreateAsFolder());
    EXPECT_EQ(deep->LastErrorCode(), ENOENT);

    FolderItemPtr file = folder->Child("Temp0.jpg");
    touch(file, "12345");
    EXPECT_TRUE(file->Exists());
    EXPECT_FALSE(file->Directory());
    EXPECT_EQ(file->Length(), 5);
    // An existing file in the way is not taken as a created folder.
    EXPECT_FALSE(file->CreateAsFolder());

    EXPECT_FALSE(folder->Delete()) << "a folder that is not empty stays";
    EXPECT_TRUE(folder->Exists());
    EXPECT_TRUE(file->Delete());
    EXPECT_FALSE(file->Exists());
    // Deleting what is already gone fails and records ENOENT.
    EXPECT_FALSE(file->Delete());
    EXPECT_EQ(file->LastErrorCode(), ENOENT);
    EXPECT_TRUE(folder->Delete());
    EXPECT_FALSE(folder->Exists());
}

TEST_F(FolderItemTest, AMissingDataFolderOfAFreshAccountIsMadePrivate)
{
    EnvGuard guard { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME" };
    const QString home = m_dir.path() + "/fresh";
    // HOME names a folder that does not exist yet, so nothing below it exists either.
    qputenv("HOME", home.toUtf8());
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");

    // ApplicationData is expected to make the missing folder itself, with no read rights for group
    // or others.
    const FolderItemPtr folder = SpecialFolder::ApplicationData();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->Exists() && folder->Directory());
    EXPECT_EQ(QFileInfo(folder->AbsolutePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    // Making the data folder does not make the preferences folder too.
    EXPECT_FALSE(SpecialFolder::Preferences()->Exists());
    // The data folder of the program can then be made as one level.
    const FolderItemPtr data = SpecialFolder::ApplicationData()->Child("Quorvane");
    EXPECT_TRUE(data->CreateAsFolder());
}

// A folder of the user's own is made private, whatever mode it was made
// with, and so is the folder a link of the user's own leads to, when that
// folder is the user's own too (a dotfiles set-up). What is another
// user's (a folder, a link, the folder a link leads to) is left as it is.
TEST_F(FolderItemTest, MakePrivateFolderMakesTheUsersOwnFolderPrivateAndLeavesTheRest)
{
    // A folder elsewhere, open to others, of the user's or of another's.
    const auto elsewhere = [&](const char* name, bool another) {
        // chmod follows mkdir because the umask may trim the mode given to mkdir; the encoded path
        // is returned for symlink to point at.
        const QByteArray target = QFile::encodeName(m_dir.filePath(QString::fromLatin1(name)));
        ::mkdir(target.constData(), 0755);
        ::chmod(target.constData(), 0755);
        if (another)
            [[maybe_unused]] int r = ::chown(target.constData(), 65534, 65534);
        return target;
    };
    const struct {
        const char* name;
        std::function<void(const QByteArray&)> make;
        bool privateAfter;
        mode_t modeAfter; // of the folder itself (or the link's target)
        bool asRoot;      // only root can give a folder or a link away
    } cases[] = {
        { "missing", [](const QByteArray&) {}, true, 0700, false },
        { "open to all", [](const QByteArray& path) { ::mkdir(path, 0755); ::chmod(path, 0755); }, true, 0700, false },
        { "open to the group", [](const QByteArray& path) { ::mkdir(path, 0770); ::chmod(path, 0770); }, true, 0700, false },
        { "private already", [](const QByteArray& path) { ::mkdir(path, 0700); }, true, 0700, false },
        { "a link to a folder of the user's elsewhere",
          [&](const QByteArray& path) { [[maybe_unused]] int r = ::symlink(elsewhere("mine", false), path); },
          true, 0700, false },
        { "a link to another user's folder",
          [&](const QByteArray& path) { [[maybe_unused]] int r = ::symlink(elsewhere("theirs", true), path); },
          false, 0755, true },
        { "another user's link to a folder of the user's",
          [&](const QByteArray& path) {
              [[maybe_unused]] int r = ::symlink(elsewhere("mine-too", false), path);
              // lchown changes the owner of the link itself, leaving the folder it leads to the
              // user's.
              r = ::lchown(path, 65534, 65534);
          },
          false, 0755, true },
        { "another user's", [](const QByteArray& path) {
              ::mkdir(path, 0755);
              ::chmod(path, 0755);
              [[maybe_unused]] int r = ::chown(path, 65534, 65534);
          },
          false, 0755, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that need another owner are skipped unless the effective uid is 0.
        if (c.asRoot && ::geteuid() != 0)
            continue;
        const FolderItemPtr folder = root()->Child(QString::fromLatin1(c.name));
        const QByteArray path = QFile::encodeName(folder->AbsolutePath());
        c.make(path);
        EXPECT_EQ(folder->MakePrivateFolder(), c.privateAfter);
        // LastErrorCode is 0 after a success and EPERM when the folder is left as it was.
        EXPECT_EQ(folder->LastErrorCode(), c.privateAfter ? 0 : EPERM);
        struct stat info {};
        // stat follows links, so for the link cases the mode checked is that of the folder the
        // link leads to.
        ASSERT_EQ(::stat(path.constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file type.
        EXPECT_EQ(info.st_mode & 07777, c.modeAfter);
    }
}

TEST_F(FolderItemTest, SpecialFoldersFollowXdg)
{
    EnvGuard guard { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR" };
    const QString home = m_dir.path() + "/home";
    // .config is made now so that user-dirs.dirs can be written into it further down.
    QDir().mkpath(home + "/.config");
    qputenv("HOME", home.toUtf8());

    qputenv("XDG_DATA_HOME", (m_dir.path() + "/xdg/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/xdg/config").toUtf8());
    EXPECT_EQ(SpecialFolder::ApplicationData()->AbsolutePath(), m_dir.path() + "/xdg/data");
    EXPECT_EQ(SpecialFolder::Preferences()->AbsolutePath(), m_dir.path() + "/xdg/config");

    // Unset, empty or relative values fall back to the home folder.
    qunsetenv("XDG_DATA_HOME");
    // A relative value counts as unset, so the home fallback is used.
    qputenv("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(SpecialFolder::ApplicationData()->AbsolutePath(), home + "/.local/share");
    EXPECT_EQ(SpecialFolder::Preferences()->AbsolutePath(), home + "/.config");
    qputenv("XDG_DATA_HOME", "");
    EXPECT_EQ(SpecialFolder::ApplicationData()->AbsolutePath(), home + "/.local/share");

    qunsetenv("XDG_CONFIG_HOME");
    qputenv("XDG_DESKTOP_DIR", (m_dir.path() + "/Schreibtisch").toUtf8());
    EXPECT_EQ(SpecialFolder::Desktop()->AbsolutePath(), m_dir.path() + "/Schreibtisch");
    qunsetenv("XDG_DESKTOP_DIR");
    // With neither the variable nor user-dirs.dirs, Desktop is home plus "/Desktop".
    EXPECT_EQ(SpecialFolder::Desktop()->AbsolutePath(), home + "/Desktop");
    QFile dirs(home + "/.config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // The comment line and the download entry are passed over; "$HOME/Bureau" is expanded with
    // HOME to home + "/Bureau".
    dirs.write("# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
               "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    dirs.close();
    EXPECT_EQ(SpecialFolder::Desktop()->AbsolutePath(), home + "/Bureau");
}

// A home folder that is no absolute path (HOME relative, empty or unset)
// resolves no folder below it: each such special folder is none, and nothing
// is made relative to the working folder. Absolute XDG folders still count.
TEST_F(FolderItemTest, WithoutAnAbsoluteHomeTheFoldersBelowItAreNone)
{
    EnvGuard guard { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR" };
    const QString workingFolder = QDir::currentPath();
    // The working folder becomes the temporary folder, so any folder wrongly made relative to it
    // would show up in the listing at the end.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DESKTOP_DIR");
    // The null entry stands for HOME unset; "~" is not expanded and counts as relative.
    for (const char* home : { "rel", "./rel", "~", "", static_cast<const char*>(nullptr) }) {
        if (home)
            qputenv("HOME", home);
        else
            qunsetenv("HOME");
        EXPECT_FALSE(SpecialFolder::ApplicationData()) << (home ? home : "unset");
        EXPECT_FALSE(SpecialFolder::Preferences()) << (home ? home : "unset");
        EXPECT_FALSE(SpecialFolder::Desktop()) << (home ? home : "unset");
    }

    qputenv("HOME", "rel");
    qputenv("XDG_DATA_HOME", (m_dir.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toUtf8());
    // Absolute XDG values are used even while HOME is relative.
    EXPECT_EQ(SpecialFolder::ApplicationData()->AbsolutePath(), m_dir.path() + "/data");
    EXPECT_EQ(SpecialFolder::Preferences()->AbsolutePath(), m_dir.path() + "/config");
    EXPECT_FALSE(SpecialFolder::Desktop());
    QDir().mkpath(m_dir.path() + "/config");
    QFile dirs(m_dir.path() + "/config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // A "$HOME" entry cannot be expanded with a relative HOME, so Desktop stays none.
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    dirs.close();
    EXPECT_FALSE(SpecialFolder::Desktop());
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // An absolute entry in the file still counts without a usable HOME; opening WriteOnly again
    // replaces the old contents.
    dirs.write("XDG_DESKTOP_DIR=\"/srv/desk\"\n");
    dirs.close();
    EXPECT_EQ(SpecialFolder::Desktop()->AbsolutePath(), "/srv/desk");

    QDir::setCurrent(workingFolder);
    // Only the two folders the test made are there, so nothing was created relative to the working
    // folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({ "config", "data" }));
}

TEST_F(FolderItemTest, LaunchRunsOnlyTheBundlesOwnHelpersAndOpensTheRest)
{
    RecordingLauncher launcher;
    // RecordingLauncher notes the paths it is asked to start or open instead of running anything.
    ScopedFake<Launcher> fakeLauncher(&launcher);
    FakeBundle bundle(m_dir.path() + "/bundle");
    // The bundle lives under the temporary folder, and BundleResourcesFolder resolves to its
    // Resources folder made next.
    ScopedFake<BundleLocation> fakeBundle(&bundle);
    QDir().mkpath(m_dir.path() + "/bundle/Resources");

    FolderItemPtr helper = BundleResourcesFolder()->Child("Relaunch.app");
    touch(helper, "#!/bin/sh\n");
    QFile::setPermissions(helper->AbsolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FolderItemPtr stranger = root()->Child("evil.sh");
    touch(stranger, "#!/bin/sh\n");
    QFile::setPermissions(stranger->AbsolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    FolderItemPtr picture = root()->Child("Shot.png");
    touch(picture);

    EXPECT_TRUE(helper->Launch(true));
    // An executable outside the bundle's resources is refused outright: it is neither started nor
    // opened, as the lists at the end show.
    EXPECT_FALSE(stranger->Launch(true));
    EXPECT_TRUE(root()->Launch(true));
    EXPECT_TRUE(picture->Launch());
    // A missing item fails and reaches neither list.
    EXPECT_FALSE(root()->Child("missing")->Launch());
    EXPECT_EQ(launcher.started, QStringList { helper->AbsolutePath() });
    EXPECT_EQ(launcher.opened, QStringList({ root()->AbsolutePath(), picture->AbsolutePath() }));
}

TEST_F(FolderItemTest, TheRealLauncherStartsAHelperDetachedAndNamesTheProcessToWaitFor)
{
    FakeBundle bundle(m_dir.path() + "/bundle");
    ScopedFake<BundleLocation> fakeBundle(&bundle);
    QDir().mkpath(m_dir.path() + "/bundle/Resources");
    FolderItemPtr helper = BundleResourcesFolder()->Child("Relaunch.app");
    const QString report = m_dir.path() + "/report";
    // The script writes to a .tmp file and then moves it into place, so the poll below never reads
    // a half-written report.
    touch(helper, ("#!/bin/sh\nprintf '%s' \"$QUORVANE_RELAUNCH_PID\" > '" + report + ".tmp' && mv '" + report
                   + ".tmp' '" + report + "'\n")
                      .toUtf8());
    QFile::setPermissions(helper->AbsolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(helper->Launch());
    // Polls up to 200 times 50 ms, about ten seconds, handling events meanwhile.
    for (int i = 0; i < 200 && !QFile::exists(report); ++i)
        QTest::qWait(50);
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The helper is expected to receive the test process's own pid in QUORVANE_RELAUNCH_PID.
    EXPECT_EQ(f.readAll(), QByteArray::number(qint64(::getpid())));
}

}
