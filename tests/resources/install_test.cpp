// `cmake --install`: the bundle under the prefix, the command, the menu entry
// and the icon, as a user's desktop finds them.
#include <Magick++.h>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

#include "support/InstalledCopy.h"
#include "support/PrivateSessionBus.h"
#include "support/TestFiles.h"
#include "support/TestEnvironment.h"

namespace {

// gtest builds a new fixture, and so a new InstalledCopy, for each test; Path joins a path to the
// staged prefix and Bundle gives the installed bundle's folder.
class InstallTest : public ::testing::Test {
protected:
    InstalledCopy installed; // prefix /usr, staged in a temporary DESTDIR

    // A failed install stops each test before any check, with the install log attached to the
    // failure so its cause shows in the output.
    void SetUp() override { ASSERT_TRUE(installed.Valid()) << installed.Log().toStdString(); }

    // The desktop entry's keys of its [Desktop Entry] group.
    std::map<QString, QString> EntryKeys() const
    {
        // If the entry can't be opened the map stays empty, and every lookup in the tests then
        // reads an empty string, so the checks fail on values rather than crash.
        std::map<QString, QString> keys;
        QFile file(installed.Path(QStringLiteral("share/applications/quorvane.desktop")));
        if (!file.open(QIODevice::ReadOnly))
            return keys;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const int equals = line.indexOf(QLatin1Char('='));
            // equals > 0 skips lines without '=' (-1), such as group headers and blank lines, and
            // lines starting with '=' (0). The split is at the first '=', so "Exec=quorvane --x=1"
            // gives key Exec and value "quorvane --x=1". Nothing is trimmed, and a key seen twice
            // keeps its last value.
            if (equals > 0 && !line.startsWith(QLatin1Char('#')))
                keys[line.left(equals)] = line.mid(equals + 1);
        }
        return keys;
    }
};

TEST_F(InstallTest, TheBundleKeepsItsLayoutBelowThePrefix)
{
    // Each path is relative to the prefix, with whether the file must be executable.
    struct Entry {
        const char* path;
        bool executable;
    };
    const Entry entries[] = {
        { "lib/quorvane/bin/quorvane", true },
        { "lib/quorvane/Resources/Tools/screencapture", true },
        { "lib/quorvane/Resources/Tools/defaults", true },
        { "lib/quorvane/Resources/Tools/desktoppicture", true },
        { "lib/quorvane/Resources/Relaunch.app", true },
        { "lib/quorvane/Resources/Scripts/170", true },
        { "lib/quorvane/Resources/Scripts/175", true },
        { "lib/quorvane/Resources/Background2.png", false },
        { "lib/quorvane/Resources/Icon_128.png", false },
        { "lib/quorvane/Resources/Icon_128_mask.jpg", false },
        { "lib/quorvane/Resources/KeenBell13.wav", false },
        { "lib/quorvane/Resources/ImageMagick/policy.xml", false },
    };
    // EXPECT rather than ASSERT, so one missing file doesn't hide the state of the rest; the path
    // labels each failure.
    for (const Entry& entry : entries) {
        const QFileInfo file(installed.Path(QString::fromLatin1(entry.path)));
        EXPECT_TRUE(file.isFile()) << entry.path;
        EXPECT_EQ(file.isExecutable(), entry.executable) << entry.path;
    }
    // Every script the build's bundle holds is installed, runnable.
    const QDir builtScripts(TestEnvironment::bundleDir() + QStringLiteral("/Resources/Scripts"));
    // Checked against the build tree's bundle, so a script the build makes but the install leaves
    // out also fails here. isExecutable is false for a missing file, so absence and a missing mode
    // bit both fail.
    for (const QString& name : builtScripts.entryList(QDir::Files))
        EXPECT_TRUE(QFileInfo(installed.Bundle() + QStringLiteral("/Resources/Scripts/") + name).isExecutable()) << name.toStdString();
}

TEST_F(InstallTest, TheCommandInThePrefixsBinIsARelativeLinkToTheBundlesProgram)
{
    const QFileInfo command(installed.Path(QStringLiteral("bin/quorvane")));
    // The raw link text and the target check below only mean something on a link.
    ASSERT_TRUE(command.isSymLink());
    // Relative, so that it holds under any prefix and DESTDIR.
    const QString target = QFile::symLinkTarget(command.filePath());
    // readlink writes no terminator, so the buffer is zeroed and one byte is kept free; n is used
    // as the length anyway. A result of 0 or -1 fails the next check.
    char buffer[4096] = {};
    const QByteArray link = QFile::encodeName(command.filePath());
    const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    ASSERT_GT(n, 0);
    // The raw text is read with readlink because QFile::symLinkTarget reports the target as an
    // absolute path, which can't show whether the link itself is relative.
    EXPECT_FALSE(QDir::isAbsolutePath(QString::fromLocal8Bit(buffer, int(n))));
    // The link must lead to the bundle's program, resolved through any links, so both names reach
    // the same file.
    EXPECT_EQ(target, QFileInfo(installed.Bundle() + QStringLiteral("/bin/quorvane")).canonicalFilePath());
}

TEST_F(InstallTest, TheMenuEntryPassesDesktopFileValidate)
{
    const QString entry = installed.Path(QStringLiteral("share/applications/quorvane.desktop"));
    ASSERT_TRUE(QFileInfo::exists(entry));
    QProcess validate;
    // Merged channels put the validator's stdout and stderr lines into one report.
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), { entry });
    // waitForStarted is false when the program can't be run, e.g. it isn't on PATH; the message
    // names the package that provides it.
    ASSERT_TRUE(validate.waitForStarted()) << "desktop-file-validate is not installed (desktop-file-utils)";
    ASSERT_TRUE(validate.waitForFinished());
    const QString report = QString::fromUtf8(validate.readAll());
    EXPECT_EQ(validate.exitCode(), 0) << report.toStdString();
    // The report is checked as well as the exit status, so any line marked error or warning fails
    // the test.
    EXPECT_FALSE(report.contains(QStringLiteral("error:"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("warning:"))) << report.toStdString();
}

TEST_F(InstallTest, TheMenuEntryNamesTheProgramItsCommandAndItsIcon)
{
    // operator[] reads a missing key as an empty string and inserts it, which is why keys is not
    // const.
    std::map<QString, QString> keys = EntryKeys();
    EXPECT_EQ(keys[QStringLiteral("Type")], QStringLiteral("Application"));
    EXPECT_EQ(keys[QStringLiteral("Name")], QStringLiteral("Quorvane"));
    EXPECT_FALSE(keys[QStringLiteral("Comment")].trimmed().isEmpty());
    EXPECT_EQ(keys[QStringLiteral("Categories")], QStringLiteral("Graphics;Utility;"));
    // Exec is the command installed in the prefix's bin, Icon the theme
    // icon's name.
    EXPECT_EQ(keys[QStringLiteral("Exec")], QStringLiteral("quorvane"));
    // Exec is joined to the prefix's bin, so an Exec of quorvane checks bin/quorvane, the link
    // tested above.
    EXPECT_TRUE(QFileInfo(installed.Path(QStringLiteral("bin/") + keys[QStringLiteral("Exec")])).isExecutable());
    const QString icon = keys[QStringLiteral("Icon")];
    ASSERT_FALSE(icon.isEmpty());

    // 128 x 128 from the drawn icon: transparent outside its rounded tile.
    const QImage png(installed.Path(QStringLiteral("share/icons/hicolor/128x128/apps/%1.png").arg(icon)));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(128, 128));
    EXPECT_TRUE(png.hasAlphaChannel());
    // The corner must be fully transparent and the centre fully opaque. The values are exact, so a
    // partly transparent pixel at either point fails.
    EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(png.pixel(64, 64)), 255);
    // The installed PNG must match the build bundle's Icon_128.png image for image.
    EXPECT_EQ(png, QImage(TestEnvironment::bundleDir() + QStringLiteral("/Resources/Icon_128.png")));

    // And its drawing, for every other size.
    QSvgRenderer svg(installed.Path(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(icon)));
    // isValid only shows that the file loaded as SVG; no size is drawn.
    EXPECT_TRUE(svg.isValid());
}

// Runs the installed script 172 with picture on GNOME (its settings in
// dconf, on a session bus of the test's own, with folders in dir) and
// returns the file the desktop was given. magickPath: ImageMagick's
// configuration path of the user, when not empty.
QString shownByInstalledScript(const InstalledCopy& installed, const QTemporaryDir& dir, const QString& picture,
                               const QString& magickPath = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Fresh XDG folders under dir keep the script's settings and its copy inside the temporary
    // folder; the state folder is where the copy is expected.
    for (const char* folder : { "config", "state", "runtime" })
        QDir(dir.path()).mkpath(QString::fromLatin1(folder));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    // The runtime folder is made owner-only (0700), the mode the XDG base directory rules ask of
    // it.
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
    env.remove(QStringLiteral("DISPLAY"));
    // The bus is started with the environment built so far. Its address is added afterwards for
    // the script and gsettings, so dconf writes go to this bus and not the user's desktop.
    PrivateSessionBus bus(env);
    EXPECT_TRUE(bus.Valid());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    // An empty magickPath removes any MAGICK_CONFIGURE_PATH inherited from the test run, so the
    // result doesn't depend on it.
    if (magickPath.isEmpty())
        env.remove(QStringLiteral("MAGICK_CONFIGURE_PATH"));
    else
        env.insert(QStringLiteral("MAGICK_CONFIGURE_PATH"), magickPath);
    QProcess set;
    set.setProcessEnvironment(env);
    set.start(installed.Bundle() + QStringLiteral("/Resources/Scripts/172"), { picture });
    // EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions returning void. A
    // failure here is recorded, but the function still reads and returns whatever gsettings gives.
    EXPECT_TRUE(set.waitForFinished(30000));
    EXPECT_EQ(set.exitCode(), 0) << set.readAllStandardError().toStdString();
    QProcess get;
    get.setProcessEnvironment(env);
    get.start(QStringLiteral("gsettings"), { QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri") });
    EXPECT_TRUE(get.waitForFinished(30000));
    const QString uri = QString::fromUtf8(get.readAllStandardOutput()).trimmed().remove(QLatin1Char('\''));
    // toLocalFile gives an empty string for a non-file or empty URI, so a failed run makes the
    // callers' checks fail.
    return QUrl(uri).toLocalFile();
}

// The picture is encoded in the format set on it with magick(), e.g. EXR below, and written to
// dir/name; the full path is returned.
QString magickFile(const QTemporaryDir& dir, const QString& name, const Magick::Image& picture)
{
    Magick::Image copy = picture;
    Magick::Blob blob;
    copy.write(&blob);
    const QString path = dir.filePath(name);
    WriteTestFile(path, QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length())));
    return path;
}

TEST_F(InstallTest, TheInstalledScriptsShowAPictureTheDesktopCannotReadThroughTheirOwnCopy)
{
    // The OpenEXR picture needs the installed decoder module to be copied.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A 40 x 20 picture of pure green.
    Magick::Image exr(Magick::Geometry(40, 20), Magick::Color("rgb(0,255,0)"));
    exr.magick("EXR");
    const QString picture = magickFile(dir, QStringLiteral("green.exr"), exr);

    const QString shown = shownByInstalledScript(installed, dir, picture);
    // The desktop must get the script's own copy under XDG_STATE_HOME, not the .exr file itself.
    EXPECT_TRUE(shown.startsWith(dir.filePath(QStringLiteral("state/quorvane/desktop-pictures/")))) << shown.toStdString();
    // Read as PNG. A file that can't be decoded gives a null image of size 0 x 0, which fails the
    // size check.
    const QImage copy(shown, "PNG");
    ASSERT_EQ(copy.size(), QSize(40, 20));
    EXPECT_EQ(copy.pixelColor(20, 10), QColor(0, 255, 0));
}

TEST_F(InstallTest, TheInstalledToolsKeepToTheInstalledImageMagickPolicy)
{
    // The user's own ImageMagick policy stops far below the program's
    // limits; the installed tool puts the installed policy before it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("policy"));
    // This user policy caps width at 1000 pixels and memory at 1MiB.
    WriteTestFile(dir.filePath(QStringLiteral("policy/policy.xml")),
                  "<policymap>\n  <policy domain=\"resource\" name=\"width\" value=\"1000\"/>\n"
                  "  <policy domain=\"resource\" name=\"memory\" value=\"1MiB\"/>\n</policymap>\n");
    // At 2000 pixels wide, this picture is twice the user's width cap, so reading it under that
    // policy would fail.
    Magick::Image wide(Magick::Geometry(2000, 10), Magick::Color("rgb(0,0,255)"));
    wide.magick("TIFF");
    const QString picture = magickFile(dir, QStringLiteral("wide.tif"), wide);

    const QString shown = shownByInstalledScript(installed, dir, picture, dir.filePath(QStringLiteral("policy")));
    const QImage copy(shown, "PNG");
    // A full 2000 x 10 copy shows the installed policy took precedence; the pixel at x 1500 lies
    // past the user's cap.
    ASSERT_EQ(copy.size(), QSize(2000, 10)) << shown.toStdString();
    EXPECT_EQ(copy.pixelColor(1500, 5), QColor(0, 0, 255));
}

} // namespace
