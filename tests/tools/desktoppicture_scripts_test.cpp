// Scripts 171 and 172 against each desktop's real back-end, never the
// user's: gsettings with dconf (GNOME, Cinnamon, MATE) and xfconf (XFCE)
// on a session bus of the test's own, feh on an X server of the test's
// own, and Plasma's own shell on both, with a layout file of the test's.
// Each script runs in a C locale, as the scripts once forced on the tools
// they call; names outside ASCII must still pass.
//
// For each desktop and each odd file name: 171 reads the user's picture,
// 172 shows the name (as the desktop's own setting or the screen says),
// 172 with what 171 reported puts the desktop back exactly; 171 never
// takes a picture that 172 showed for the user's own (the program may have
// ended before it asked for the user's back), and reads a picture the user
// set by its name. No name is ever run as a command.
#include <Magick++.h>
#include <QColor>
#include <QDir>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GVariantText.h"
#include "PlasmaConfig.h"
#include "PlasmaLayout.h"
#include "framework/PlainFile.h"
#include "support/PrivateSessionBus.h"
#include "support/PlasmaShell.h"
#include "support/PrivateXServer.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

// The file names every desktop must set and read back exactly, each shown
// in a colour of its own (never the blue of the user's picture). Those
// that a shell would act on make a file "pwned" in the working folder if
// anything ever runs them.
struct OddName {
    QString name;
    QColor colour;
};
const QList<OddName> kOddNames = {
    { QStringLiteral("with blank.png"), Qt::red },
    { QStringLiteral("it's \"quoted\".png"), Qt::green },
    { QStringLiteral("new\nline.png"), Qt::yellow },
    { QStringLiteral("\u00e9t\u00e9.png"), Qt::magenta },
    { QStringLiteral("\u65e5\u672c.png"), Qt::cyan },
    // Grouped by what they try, a name each, to keep the runs few: command
    // substitution; a leading option dash; escapes of URIs, GVariant and
    // KConfig text, then a shell's operators and wildcards.
    { QStringLiteral("$(touch pwned) `touch pwned`.png"), Qt::darkRed },
    { QStringLiteral("--dash.png"), Qt::darkGreen },
    { QStringLiteral("100% %41%20 back\\slash;&|<>*?.png"), Qt::darkMagenta },
};

struct Outcome {
    int exitCode = -1;
    QString out; // less one trailing line end
    QByteArray err;
};

// A GVariant string literal, as a user would type it for gsettings.
QString literal(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"))
        + QLatin1Char('\'');
}

QString uriOf(const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

class DesktopPictureScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* folder : { "home", "config", "state", "data", "cache", "runtime", "pictures" })
            QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(m_dir.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Whatever ran, no file name was run as a command.
    void TearDown() override
    {
        QDirIterator it(m_dir.path(), { QStringLiteral("pwned") }, QDir::AllEntries | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
        // Names no text holds, which the temporary folder could not remove.
        for (const QByteArray& path : m_named)
            ::unlink(path.constData());
    }

    // The test's own home and folders; no display, bus or desktop unless
    // the test starts its own.
    QProcessEnvironment Base() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : env.keys()) {
            if (name.startsWith(QLatin1String("LC_")) || name.startsWith(QLatin1String("XDG_")) || name.startsWith(QLatin1String("DBUS_")))
                env.remove(name);
        }
        for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "DESKTOP_SESSION", "SESSION_MANAGER", "LANG", "LANGUAGE", "GSETTINGS_BACKEND" })
            env.remove(QString::fromLatin1(name));
        env.insert("HOME", m_dir.filePath("home"));
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("XDG_STATE_HOME", m_dir.filePath("state"));
        env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        env.insert("XDG_CACHE_HOME", m_dir.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", m_dir.filePath("runtime"));
        env.insert("GSETTINGS_BACKEND", "dconf");
        if (m_bus)
            env.insert("DBUS_SESSION_BUS_ADDRESS", m_bus->Address());
        if (m_x)
            env.insert("DISPLAY", m_x->Display());
        return env;
    }

    void StartBus()
    {
        QProcessEnvironment env = Base();
        env.insert("LC_ALL", "C.UTF-8");
        m_bus = std::make_unique<PrivateSessionBus>(env);
        ASSERT_TRUE(m_bus->Valid()) << "no private session bus";
    }

    void StartX()
    {
        m_x = std::make_unique<PrivateXServer>();
        ASSERT_TRUE(m_x->Valid()) << "no private X server";
    }

    // Runs one of the bundle's scripts as the program does, on the desktop
    // named (XDG_CURRENT_DESKTOP), in a C locale.
    Outcome Script(int number, const QStringList& arguments = {}) const
    {
        return run(ScriptPath(number), arguments, ScriptEnvironment(), Home());
    }
    static QString ScriptPath(int number)
    {
        return TestEnvironment::bundleDir() + QStringLiteral("/Resources/Scripts/") + QString::number(number);
    }
    QProcessEnvironment ScriptEnvironment() const
    {
        QProcessEnvironment env = Base();
        env.insert("LC_ALL", "C");
        if (!m_desktop.isEmpty())
            env.insert("XDG_CURRENT_DESKTOP", m_desktop);
        return env;
    }

    // What 171 reports, less "alias ".
    QString Reported() const
    {
        const Outcome r = Script(171);
        EXPECT_TRUE(r.out.startsWith(QLatin1String("alias /"))) << r.out.toStdString();
        return r.out.mid(6);
    }

    // Runs a desktop's own command, as the user does in a UTF-8 locale.
    Outcome Command(const QString& program, const QStringList& arguments) const
    {
        QProcessEnvironment env = Base();
        env.insert("LC_ALL", "C.UTF-8");
        return run(program, arguments, env, Home());
    }

    // A picture file of one colour in the test's pictures folder.
    QString Picture(const QString& name, const QColor& colour) const
    {
        QImage image(160, 100, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath("pictures/" + name);
        EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
        return path;
    }

    // A picture file of one colour in the test's pictures folder under a
    // name given as bytes (one that no text may hold); its path's bytes.
    QByteArray PictureNamed(const QByteArray& name, const QColor& colour)
    {
        const QString made = Picture("named.png", colour);
        const QByteArray path = QFile::encodeName(m_dir.filePath("pictures")) + '/' + name;
        EXPECT_EQ(::rename(QFile::encodeName(made).constData(), path.constData()), 0) << path.toStdString();
        m_named << path;
        return path;
    }

    // Runs one of the bundle's scripts as Script does, its one argument
    // the bytes of path as they are, as a user's shell passes them.
    Outcome ScriptWithBytes(int number, const QByteArray& path) const
    {
        QString escaped;
        for (const char byte : path)
            escaped += QStringLiteral("\\%1").arg(uint(uchar(byte)), 3, 8, QLatin1Char('0'));
        return run("/bin/sh", { "-c", "exec \"$0\" \"$(printf \"$1\")\"", ScriptPath(number), escaped }, ScriptEnvironment(), Home());
    }

    // Each desktop whose picture the user sets with its own command, and
    // its setting as that desktop's command prints it (feh: the screen's
    // pixel). Needs the bus and the X server.
    struct OwnDesktop {
        QString name;
        std::function<void(const QString& picture)> set;
        std::function<std::string()> setting;
    };
    std::vector<OwnDesktop> OwnDesktops() const
    {
        const QString xfceImage = "/backdrop/screen0/monitor0/workspace0/last-image";
        auto gsettings = [this](const char* desktop, const QString& schema, const QString& key, bool uri) {
            return OwnDesktop { desktop,
                [this, schema, key, uri](const QString& picture) {
                    Command("gsettings", { "set", schema, key, literal(uri ? uriOf(picture) : picture) });
                },
                [this, schema] { return Command("gsettings", { "list-recursively", schema }).out.toStdString(); } };
        };
        return {
            gsettings("GNOME", "org.gnome.desktop.background", "picture-uri", true),
            gsettings("X-Cinnamon", "org.cinnamon.desktop.background", "picture-uri", true),
            gsettings("MATE", "org.mate.background", "picture-filename", false),
            { "XFCE",
                [this, xfceImage](const QString& picture) {
                    Command("xfconf-query", { "-c", "xfce4-desktop", "-p", xfceImage, "-n", "-t", "string", "-s", picture });
                },
                [this] { return Command("xfconf-query", { "-c", "xfce4-desktop", "-lv" }).out.toStdString(); } },
            { "", [this](const QString& picture) { Command("feh", { "--bg-fill", picture }); },
                [this] {
                    const QImage screen = m_x->Grab();
                    return QString::number(screen.pixel(screen.width() / 2, screen.height() / 2), 16).toStdString();
                } },
        };
    }

    QString StateFolder() const { return m_dir.filePath("state/quorvane"); }
    QString Home() const { return m_dir.filePath("home"); }

    QTemporaryDir m_dir;
    QList<QByteArray> m_named; // pictures PictureNamed made
    QString m_desktop;
    std::unique_ptr<PrivateSessionBus> m_bus;
    std::unique_ptr<PrivateXServer> m_x;

private:
    // Runs in folder, as a user's commands run in a folder of theirs.
    static Outcome run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                       const QString& folder)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        process.start(program, arguments);
        Outcome r;
        if (!process.waitForStarted(10000) || !process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(2000);
            return r;
        }
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        if (r.out.endsWith(QLatin1Char('\n')))
            r.out.chop(1);
        r.err = process.readAllStandardError();
        if (process.exitStatus() == QProcess::NormalExit)
            r.exitCode = process.exitCode();
        return r;
    }
};

// ---- GNOME, Cinnamon, MATE ----------------------------------------------------------

class GSettingsDesktopTest : public DesktopPictureScriptsTest {
protected:
    QString Get(const QString& schema, const QString& key) const { return Command("gsettings", { "get", schema, key }).out; }
    void Set(const QString& schema, const QString& key, const QString& value) const
    {
        const Outcome r = Command("gsettings", { "set", schema, key, value });
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    std::map<QString, QString> Values(const QString& schema, const QStringList& keys) const
    {
        std::map<QString, QString> out;
        for (const QString& key : keys)
            out[key] = Get(schema, key);
        return out;
    }
    // The path a key shows: a file URI's, or a plain path's.
    QString ShownPath(const QString& schema, const QString& key, bool uri) const
    {
        const QString text = GVariantText::ParseString(Get(schema, key)).value_or(QStringLiteral("?"));
        return uri ? QUrl(text).toLocalFile() : text;
    }
};

TEST_F(GSettingsDesktopTest, GnomeShowsEachNameInBothStylesAndGetsBothPicturesAndTheOptionsBack)
{
    StartBus();
    m_desktop = "ubuntu:GNOME";
    const QString schema = "org.gnome.desktop.background";
    const QStringList keys = { "picture-uri", "picture-uri-dark", "picture-options" };
    const QString light = Picture("user's light.png", Qt::white);
    const QString dark = Picture("user's dark.png", Qt::black);
    for (const OddName& odd : kOddNames) {
        const QString picture = Picture(odd.name, odd.colour);
        SCOPED_TRACE(picture.toStdString());
        Set(schema, "picture-uri", literal(uriOf(light)));
        Set(schema, "picture-uri-dark", literal(uriOf(dark)));
        // No picture is drawn with "none": showing one changes that too.
        Set(schema, "picture-options", "'none'");
        const std::map<QString, QString> before = Values(schema, keys);

        EXPECT_EQ(Reported(), light);
        EXPECT_EQ(Script(172, { picture }).exitCode, 0);
        EXPECT_EQ(ShownPath(schema, "picture-uri", true), picture);
        EXPECT_EQ(ShownPath(schema, "picture-uri-dark", true), picture);
        EXPECT_EQ(Get(schema, "picture-options"), "'zoom'");

        EXPECT_EQ(Script(172, { light }).exitCode, 0);
        EXPECT_EQ(Values(schema, keys), before);

        EXPECT_EQ(Script(172, { picture }).exitCode, 0);
        EXPECT_EQ(Reported().toStdString(), light.toStdString());
        EXPECT_EQ(Script(172, { light }).exitCode, 0);
        EXPECT_EQ(Values(schema, keys), before);
        Set(schema, "picture-uri", literal(uriOf(picture)));
        EXPECT_EQ(Reported().toStdString(), picture.toStdString());
    }
}

TEST_F(GSettingsDesktopTest, GnomeWithoutAPictureIsLeftWithout)
{
    StartBus();
    m_desktop = "GNOME";
    const QString schema = "org.gnome.desktop.background";
    Set(schema, "picture-uri", "''");
    Set(schema, "picture-uri-dark", "''");
    const QString picture = Picture("slot.png", Qt::red);

    // Nothing is shown: 171 names what 172 puts back, an existing file.
    const QString reported = Reported();
    EXPECT_TRUE(QFileInfo::exists(reported)) << reported.toStdString();
    EXPECT_EQ(Script(172, { picture }).exitCode, 0);
    EXPECT_EQ(ShownPath(schema, "picture-uri", true), picture);
    EXPECT_EQ(Script(172, { reported }).exitCode, 0);
    EXPECT_EQ(Get(schema, "picture-uri"), "''");
    EXPECT_EQ(Get(schema, "picture-uri-dark"), "''");
}

TEST_F(GSettingsDesktopTest, GnomeInTheDarkStyleReadsTheDarkPictureAndKeysNeverSetStayUnset)
{
    StartBus();
    m_desktop = "GNOME";
    const QString schema = "org.gnome.desktop.background";
    const QString dark = Picture("dark.png", Qt::black);
    Set("org.gnome.desktop.interface", "color-scheme", "'prefer-dark'");
    Set(schema, "picture-uri-dark", literal(uriOf(dark)));

    EXPECT_EQ(Reported(), dark);
    EXPECT_EQ(Script(172, { Picture("slot.png", Qt::red) }).exitCode, 0);
    ASSERT_NE(Command("dconf", { "read", "/org/gnome/desktop/background/picture-uri" }).out, "");
    EXPECT_EQ(Script(172, { dark }).exitCode, 0);
    EXPECT_EQ(ShownPath(schema, "picture-uri-dark", true), dark);
    // The user never set the light picture: it is the default again, not
    // a value of the same text.
    EXPECT_EQ(Command("dconf", { "read", "/org/gnome/desktop/background/picture-uri" }).out, "");
    EXPECT_EQ(Command("dconf", { "read", "/org/gnome/desktop/background/picture-options" }).out, "");
}

TEST_F(GSettingsDesktopTest, APictureTheUserSetsOverTheToolsIsReadAfresh)
{
    StartBus();
    m_desktop = "GNOME";
    const QString schema = "org.gnome.desktop.background";
    const QString first = Picture("first.png", Qt::white);
    const QString second = Picture("second.png", Qt::black);
    const QString slot = Picture("slot.png", Qt::red);
    Set(schema, "picture-uri", literal(uriOf(first)));
    EXPECT_EQ(Reported().toStdString(), first.toStdString());
    EXPECT_EQ(Script(172, { slot }).exitCode, 0);
    EXPECT_EQ(Reported().toStdString(), first.toStdString());

    // The program ended with the slot's picture shown; the user then set
    // another picture of their own.
    Set(schema, "picture-uri", literal(uriOf(second)));
    EXPECT_EQ(Reported().toStdString(), second.toStdString());
    EXPECT_EQ(Script(172, { slot }).exitCode, 0);
    EXPECT_EQ(Script(172, { second }).exitCode, 0);
    EXPECT_EQ(ShownPath(schema, "picture-uri", true).toStdString(), second.toStdString());
}

TEST_F(GSettingsDesktopTest, CinnamonAndMateShowEachNameAndGetTheirSettingBack)
{
    StartBus();
    const struct {
        const char* desktop;
        const char* schema;
        const char* key;
        bool uri;
    } desktops[] = {
        { "X-Cinnamon", "org.cinnamon.desktop.background", "picture-uri", true },
        { "MATE", "org.mate.background", "picture-filename", false },
    };
    const QString user = Picture("user's own.png", Qt::white);
    for (const auto& d : desktops) {
        m_desktop = d.desktop;
        const QStringList keys = { d.key, "picture-options" };
        for (const OddName& odd : kOddNames) {
            const QString picture = Picture(odd.name, odd.colour);
            SCOPED_TRACE(std::string(d.desktop) + " " + picture.toStdString());
            Set(d.schema, d.key, literal(d.uri ? uriOf(user) : user));
            Set(d.schema, "picture-options", "'centered'");
            const std::map<QString, QString> before = Values(d.schema, keys);

            EXPECT_EQ(Reported(), user);
            EXPECT_EQ(Script(172, { picture }).exitCode, 0);
            EXPECT_EQ(ShownPath(d.schema, d.key, d.uri), picture);
            EXPECT_EQ(Get(d.schema, "picture-options"), "'centered'");
            EXPECT_EQ(Script(172, { user }).exitCode, 0);
            EXPECT_EQ(Values(d.schema, keys), before);

            EXPECT_EQ(Script(172, { picture }).exitCode, 0);
            EXPECT_EQ(Reported().toStdString(), user.toStdString());
            EXPECT_EQ(Script(172, { user }).exitCode, 0);
            EXPECT_EQ(Values(d.schema, keys), before);
            Set(d.schema, d.key, literal(d.uri ? uriOf(picture) : picture));
            EXPECT_EQ(Reported().toStdString(), picture.toStdString());
        }
    }
}

// The user's own picture file goes (deleted, renamed) while a slot's
// picture is shown: 172 with what 171 reported still puts every key back as
// it was, and the slot's picture stays in none.
TEST_F(GSettingsDesktopTest, EveryKeyComesBackWhenTheUsersFileWentWhileASlotWasShown)
{
    StartBus();
    const struct {
        const char* desktop;
        const char* schema;
        QStringList keys;
        bool uri;
    } desktops[] = {
        { "GNOME", "org.gnome.desktop.background", { "picture-uri", "picture-uri-dark" }, true },
        { "X-Cinnamon", "org.cinnamon.desktop.background", { "picture-uri" }, true },
        { "MATE", "org.mate.background", { "picture-filename" }, false },
    };
    const QString slot = Picture("slot.png", Qt::red);
    for (const auto& d : desktops) {
        SCOPED_TRACE(d.desktop);
        m_desktop = d.desktop;
        const QString own = Picture("user's own.png", Qt::white);
        for (const QString& key : d.keys)
            Set(d.schema, key, literal(d.uri ? uriOf(own) : own));
        const QStringList keys = d.keys + QStringList { "picture-options" };
        const std::map<QString, QString> before = Values(d.schema, keys);

        EXPECT_EQ(Reported(), own);
        EXPECT_EQ(Script(172, { slot }).exitCode, 0);
        ASSERT_TRUE(QFile::remove(own));
        EXPECT_EQ(Script(172, { own }).exitCode, 0);
        EXPECT_EQ(Values(d.schema, keys), before);
    }
}

// A path where there is no file (not the one 171 reported) is never
// reported as shown, on any desktop; the desktop's setting stays as it is.
// The one 171 reported is put back, file or no file.
TEST_F(DesktopPictureScriptsTest, APathWithoutAFileIsNeverReportedAsShown)
{
    StartBus();
    StartX();
    const QString nowhere = m_dir.filePath("pictures/nowhere.png");
    const QString user = Picture("user's own.png", Qt::blue);
    const QString slot = Picture("slot.png", Qt::red);
    for (const OwnDesktop& desktop : OwnDesktops()) {
        SCOPED_TRACE(desktop.name.toStdString());
        m_desktop = desktop.name;
        desktop.set(user);
        const std::string before = desktop.setting();
        EXPECT_EQ(Reported(), user);
        const Outcome set = Script(172, { nowhere });
        EXPECT_EQ(set.exitCode, 1) << set.err.toStdString();
        EXPECT_EQ(desktop.setting(), before);
        // The path 171 reported is put back from what was kept, even once
        // its file has gone.
        EXPECT_EQ(Script(172, { slot }).exitCode, 0);
        ASSERT_TRUE(QFile::remove(user));
        EXPECT_EQ(Script(172, { user }).exitCode, 0);
        EXPECT_EQ(desktop.setting(), before);
        Picture("user's own.png", Qt::blue);
    }
}

// A name that is not valid UTF-8 is refused on every desktop, with the
// reason, whether or not a file stands beside it whose name has U+FFFD in
// that place (what the name becomes as text): the desktop's setting stays
// as it is, and the user's picture is still the one reported.
TEST_F(DesktopPictureScriptsTest, ANameThatIsNotUtf8IsRefusedAndChangesNothing)
{
    StartBus();
    StartX();
    const QString user = Picture("user's own.png", Qt::blue);
    const QByteArray name = PictureNamed("a\xff" "b.png", Qt::red);
    const QString lookAlike = m_dir.filePath(QStringLiteral("pictures/a\ufffdb.png"));
    for (const OwnDesktop& desktop : OwnDesktops()) {
        SCOPED_TRACE(desktop.name.toStdString());
        m_desktop = desktop.name;
        desktop.set(user);
        const std::string before = desktop.setting();
        EXPECT_EQ(Reported(), user);
        for (const bool beside : { true, false }) {
            SCOPED_TRACE(beside ? "beside its look-alike" : "alone");
            if (beside)
                Picture("a\ufffdb.png", Qt::green);
            else
                ASSERT_TRUE(QFile::remove(lookAlike));
            const Outcome set = ScriptWithBytes(172, name);
            EXPECT_EQ(set.exitCode, 1) << set.err.toStdString();
            EXPECT_TRUE(set.err.contains("not valid UTF-8")) << set.err.toStdString();
            EXPECT_EQ(desktop.setting(), before);
            EXPECT_EQ(Reported(), user);
        }
    }
}

// ---- XFCE ------------------------------------------------------------------------

class XfceDesktopTest : public DesktopPictureScriptsTest {
protected:
    QString Get(const QString& property) const { return Command("xfconf-query", { "-c", "xfce4-desktop", "-p", property }).out; }
    void Set(const QString& property, const QString& type, const QString& value) const
    {
        const Outcome r = Command("xfconf-query", { "-c", "xfce4-desktop", "-p", property, "-n", "-t", type, "-s", value });
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    static QString Property(const QString& monitor, int workspace, const QString& name)
    {
        return QStringLiteral("/backdrop/screen0/monitor%1/workspace%2/%3").arg(monitor).arg(workspace).arg(name);
    }
};

TEST_F(XfceDesktopTest, TwoMonitorsShowEachNameOnEveryWorkspaceAndGetTheirOwnPicturesBack)
{
    StartBus();
    m_desktop = "XFCE";
    const QStringList monitors = { "DP-1", "HDMI-1" };
    QStringList properties;
    for (const QString& monitor : monitors) {
        for (int workspace = 0; workspace < 2; ++workspace)
            properties << Property(monitor, workspace, "last-image") << Property(monitor, workspace, "image-style");
    }
    for (const OddName& odd : kOddNames) {
        const QString picture = Picture(odd.name, odd.colour);
        SCOPED_TRACE(picture.toStdString());
        // Each monitor and workspace its own picture; one shows none.
        std::map<QString, QString> before;
        for (const QString& monitor : monitors) {
            for (int workspace = 0; workspace < 2; ++workspace) {
                const QString own = Picture(QStringLiteral("%1 on %2.png").arg(workspace).arg(monitor), QColor(40 * workspace, 100, 0));
                Set(Property(monitor, workspace, "last-image"), "string", own);
                Set(Property(monitor, workspace, "image-style"), "int", monitor == "HDMI-1" && workspace == 1 ? "0" : "4");
            }
        }
        for (const QString& property : properties)
            before[property] = Get(property);

        EXPECT_EQ(Reported(), before[Property("DP-1", 0, "last-image")]);
        EXPECT_EQ(Script(172, { picture }).exitCode, 0);
        for (const QString& monitor : monitors) {
            for (int workspace = 0; workspace < 2; ++workspace) {
                EXPECT_EQ(Get(Property(monitor, workspace, "last-image")), picture);
                EXPECT_EQ(Get(Property(monitor, workspace, "image-style")), monitor == "HDMI-1" && workspace == 1 ? "5" : "4");
            }
        }
        const QString own = before[Property("DP-1", 0, "last-image")];
        const auto putBack = [&] {
            EXPECT_EQ(Script(172, { own }).exitCode, 0);
            for (const QString& property : properties)
                EXPECT_EQ(Get(property), before[property]) << property.toStdString();
        };
        putBack();

        EXPECT_EQ(Script(172, { picture }).exitCode, 0);
        EXPECT_EQ(Reported().toStdString(), own.toStdString());
        putBack();
        Set(Property("DP-1", 0, "last-image"), "string", picture);
        EXPECT_EQ(Reported().toStdString(), picture.toStdString());
    }
}

TEST_F(XfceDesktopTest, EveryPropertyComesBackWhenTheUsersFileWentWhileASlotWasShown)
{
    StartBus();
    m_desktop = "XFCE";
    const QString own = Picture("user's own.png", Qt::white);
    const QString image = Property("DP-1", 0, "last-image"), style = Property("DP-1", 0, "image-style");
    Set(image, "string", own);
    Set(style, "int", "0");

    EXPECT_EQ(Reported(), own);
    EXPECT_EQ(Script(172, { Picture("slot.png", Qt::red) }).exitCode, 0);
    ASSERT_TRUE(QFile::remove(own));
    EXPECT_EQ(Script(172, { own }).exitCode, 0);
    EXPECT_EQ(Get(image), own);
    EXPECT_EQ(Get(style), "0");
}

// The program ended with a slot's picture shown; the user then set a
// picture of their own on one monitor or one workspace only, as XFCE's
// settings dialog does. The next opening and closing put the user's old
// pictures back only where the slot's picture still shows.
TEST_F(XfceDesktopTest, AfterTheProgramEndedAPictureTheUserSetOnOneMonitorOrWorkspaceStays)
{
    StartBus();
    m_desktop = "XFCE";
    const QStringList monitors = { "DP-1", "HDMI-1" };
    const QString slot = Picture("slot.png", Qt::red);
    const QString users = Picture("users new.png", Qt::white);
    const struct {
        const char* what;
        const char* monitor;
        int workspace;
    } cases[] = {
        { "the first monitor's first workspace", "DP-1", 0 },
        { "another monitor", "HDMI-1", 0 },
        { "another workspace", "DP-1", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString changed = Property(c.monitor, c.workspace, "last-image");
        std::map<QString, QString> before;
        for (const QString& monitor : monitors) {
            for (int workspace = 0; workspace < 2; ++workspace) {
                const QString own = Picture(QStringLiteral("%1 on %2.png").arg(workspace).arg(monitor), QColor(40 * workspace, 100, 0));
                Set(Property(monitor, workspace, "last-image"), "string", own);
                // One shows no picture: showing the slot's changed its style.
                Set(Property(monitor, workspace, "image-style"), "int", monitor == "HDMI-1" ? "0" : "4");
                for (const char* name : { "last-image", "image-style" })
                    before[Property(monitor, workspace, name)] = Get(Property(monitor, workspace, name));
            }
        }
        EXPECT_EQ(Reported(), before[Property("DP-1", 0, "last-image")]);
        ASSERT_EQ(Script(172, { slot }).exitCode, 0);
        // Killed here: nothing puts the pictures back. The user sets one.
        Set(changed, "string", users);
        std::map<QString, QString> expected = before;
        expected[changed] = users;
        expected[Property(c.monitor, c.workspace, "image-style")] = c.monitor == QLatin1String("HDMI-1") ? "5" : "4";

        // The next opening and closing, then one that shows the slot's
        // picture again.
        for (int round = 0; round < 2; ++round) {
            const QString reported = Reported();
            EXPECT_EQ(reported.toStdString(), expected[Property("DP-1", 0, "last-image")].toStdString()) << round;
            if (round == 1) {
                EXPECT_EQ(Script(172, { slot }).exitCode, 0);
            }
            EXPECT_EQ(Script(172, { reported }).exitCode, 0);
            for (const auto& [property, value] : expected)
                EXPECT_EQ(Get(property).toStdString(), value.toStdString()) << property.toStdString() << " " << round;
        }
    }
}

// ---- feh on a plain X server ------------------------------------------------------------

class FehDesktopTest : public DesktopPictureScriptsTest {
protected:
    void SetUp() override
    {
        DesktopPictureScriptsTest::SetUp();
        StartX();
    }
    QColor RootColour() const
    {
        const QImage screen = m_x->Grab();
        return screen.isNull() ? QColor() : screen.pixelColor(screen.width() / 2, screen.height() / 2);
    }
    static bool Near(const QColor& a, const QColor& b)
    {
        return a.isValid() && std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
    }
    // A picture of one colour in another file format, written by ImageMagick.
    QString MagickPicture(const QString& name, const char* coder, const QColor& colour) const
    {
        Magick::Image image(Magick::Geometry(160, 100), Magick::Color(QStringLiteral("rgb(%1,%2,%3)")
                                                                     .arg(colour.red()).arg(colour.green()).arg(colour.blue()).toStdString()));
        image.magick(coder);
        Magick::Blob blob;
        image.write(&blob);
        const QString path = m_dir.filePath("pictures/" + name);
        WriteTestFile(path, QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length())));
        return path;
    }
    QString Fehbg() const { return m_dir.filePath("home/.fehbg"); }
    // What 171 reports for the screen as it is, a slot's picture shown over
    // it, then 172 with the report: the screen is as it was. Returns the
    // report.
    QString ExpectTheScreenBack() const
    {
        const QImage before = m_x->Grab();
        EXPECT_FALSE(before.isNull());
        const QString reported = Reported();
        EXPECT_TRUE(QFileInfo::exists(reported)) << reported.toStdString();
        EXPECT_EQ(Script(172, { Picture("slot.png", Qt::red) }).exitCode, 0);
        EXPECT_TRUE(Near(RootColour(), Qt::red));
        EXPECT_EQ(Script(172, { reported }).exitCode, 0);
        EXPECT_EQ(m_x->Grab(), before);
        return reported;
    }
};

TEST_F(FehDesktopTest, TheUsersFehBackgroundComesBackAndItsRecordIsLeftAlone)
{
    const QString user = Picture("user's own.png", Qt::blue);
    for (const OddName& odd : kOddNames) {
        const QString picture = Picture(odd.name, odd.colour);
        SCOPED_TRACE(picture.toStdString());
        // The user's background, set with feh, which records it.
        ASSERT_EQ(Command("feh", { "--bg-fill", user }).exitCode, 0);
        const QByteArray record = FileBytes(Fehbg());
        ASSERT_FALSE(record.isEmpty());

        EXPECT_EQ(Reported(), user);
        EXPECT_EQ(Script(172, { picture }).exitCode, 0);
        EXPECT_TRUE(Near(RootColour(), odd.colour)) << RootColour().name().toStdString();
        EXPECT_EQ(Script(172, { user }).exitCode, 0);
        EXPECT_TRUE(Near(RootColour(), Qt::blue)) << RootColour().name().toStdString();
        EXPECT_EQ(FileBytes(Fehbg()), record);

        EXPECT_EQ(Script(172, { picture }).exitCode, 0);
        EXPECT_EQ(Reported().toStdString(), user.toStdString());
        EXPECT_EQ(Script(172, { user }).exitCode, 0);
        EXPECT_TRUE(Near(RootColour(), Qt::blue)) << RootColour().name().toStdString();
        EXPECT_EQ(FileBytes(Fehbg()), record);

        ASSERT_EQ(Command("feh", { "--bg-fill", picture }).exitCode, 0);
        EXPECT_EQ(Reported().toStdString(), picture.toStdString());
    }
}

// The user's picture file goes while a slot's picture is shown: what the
// screen showed comes back all the same, and feh's record is left alone.
TEST_F(FehDesktopTest, WhatTheScreenShowedComesBackWhenTheUsersFileWentWhileASlotWasShown)
{
    const QString user = Picture("user's own.png", Qt::blue);
    ASSERT_EQ(Command("feh", { "--bg-fill", user }).exitCode, 0);
    const QByteArray record = FileBytes(Fehbg());
    const QImage before = m_x->Grab();
    ASSERT_FALSE(before.isNull());

    EXPECT_EQ(Reported(), user);
    EXPECT_EQ(Script(172, { Picture("slot.png", Qt::red) }).exitCode, 0);
    EXPECT_TRUE(Near(RootColour(), Qt::red));
    ASSERT_TRUE(QFile::remove(user));
    EXPECT_EQ(Script(172, { user }).exitCode, 0);
    EXPECT_EQ(m_x->Grab(), before);
    EXPECT_EQ(FileBytes(Fehbg()), record);
}

TEST_F(FehDesktopTest, EveryKindOfPictureIsShownThroughACopyAndReadAsItself)
{
    const QString user = Picture("user.png", Qt::blue);
    ASSERT_EQ(Command("feh", { "--bg-fill", user }).exitCode, 0);
    const struct {
        const char* name;
        const char* coder;
        QColor colour;
    } kinds[] = {
        { "picture.exr", "EXR", Qt::red },
        { "picture.psd", "PSD", Qt::green },
        { "picture.sgi", "SGI", Qt::yellow },
        { "picture.jp2", "JP2", Qt::magenta },
        { "picture.tif", "TIFF", Qt::cyan },
        { "picture.tga", "TGA", Qt::white },
    };
    // Nothing kept yet: a copy on the desktop is read as its original.
    const QString first = MagickPicture(QString::fromLatin1(kinds[0].name), kinds[0].coder, kinds[0].colour);
    ASSERT_EQ(Script(172, { first }).exitCode, 0);
    EXPECT_EQ(Script(171).out.toStdString(), ("alias " + first).toStdString());
    ASSERT_EQ(Command("feh", { "--bg-fill", user }).exitCode, 0);

    EXPECT_EQ(Reported().toStdString(), user.toStdString());
    for (const auto& kind : kinds) {
        const QString picture = MagickPicture(QString::fromLatin1(kind.name), kind.coder, kind.colour);
        EXPECT_EQ(Script(172, { picture }).exitCode, 0) << kind.name;
        EXPECT_TRUE(Near(RootColour(), kind.colour)) << kind.name << " " << RootColour().name().toStdString();
        // The copy is the tool's, not the user's picture.
        EXPECT_EQ(Reported().toStdString(), user.toStdString()) << kind.name;
    }
    EXPECT_EQ(Script(172, { Picture("slot.png", Qt::red) }).exitCode, 0);
    EXPECT_EQ(Script(172, { user }).exitCode, 0);
    EXPECT_TRUE(Near(RootColour(), Qt::blue));
    // No copy is kept once no desktop shows it.
    EXPECT_TRUE(QDir(StateFolder() + "/desktop-pictures").entryList(QDir::Files).isEmpty());
}

TEST_F(FehDesktopTest, WithoutARecordTheBackgroundOnTheScreenComesBack)
{
    // The server's own background, then one another program painted
    // without recording it.
    {
        SCOPED_TRACE("the server's own background");
        ExpectTheScreenBack();
    }
    ASSERT_EQ(Command("feh", { "--no-fehbg", "--bg-center", "--image-bg", "#336699", Picture("small.png", Qt::yellow) }).exitCode, 0);
    SCOPED_TRACE("painted without a record");
    ExpectTheScreenBack();
    EXPECT_FALSE(QFileInfo::exists(Fehbg()));
}

TEST_F(FehDesktopTest, WhatTheScreenShowsComesBackWhateverFehsRecordSays)
{
    // The user's background set with feh, then feh's record made wrong.
    const struct {
        const char* what;
        const char* reported; // "" for a file of the tool's own
        std::function<void(const QString& recorded)> after;
    } cases[] = {
        { "its picture deleted", "", [](const QString& recorded) { ASSERT_TRUE(QFile::remove(recorded)); } },
        { "its picture moved", "", [this](const QString& recorded) {
             ASSERT_TRUE(QFile::rename(recorded, m_dir.filePath("pictures/moved.png")));
         } },
        { "another setter painted since", "old.png", [this](const QString&) {
             ASSERT_EQ(Command("hsetroot", { "-solid", "#336699" }).exitCode, 0);
         } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Command("feh", { "--bg-fill", Picture("old.png", Qt::blue) }).exitCode, 0);
        const QByteArray record = FileBytes(Fehbg());
        c.after(m_dir.filePath("pictures/old.png"));
        const QString reported = ExpectTheScreenBack();
        if (*c.reported)
            EXPECT_EQ(reported.toStdString(), m_dir.filePath(QString::fromLatin1("pictures/") + c.reported).toStdString());
        else
            EXPECT_TRUE(reported.startsWith(StateFolder() + "/")) << reported.toStdString();
        EXPECT_EQ(FileBytes(Fehbg()), record);
    }
}

// Reading the desktop picture (every opening of Quick shot) only reads the
// root window's properties: the screen's pixels are kept once a slot's
// picture is about to cover them, and an opening and closing that showed
// none leave the background alone.
TEST_F(FehDesktopTest, TheScreensPixelsAreKeptOnlyOnceAPictureIsShownOverThem)
{
    const QString user = Picture("user.png", Qt::blue);
    const QString kept = StateFolder() + "/desktop-background.png";
    ASSERT_EQ(Command("feh", { "--bg-fill", user }).exitCode, 0);
    const QString pixmap = Command("xprop", { "-root", "_XROOTPMAP_ID" }).out;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Reported().toStdString(), user.toStdString());
        EXPECT_FALSE(QFileInfo::exists(kept)) << round;
        EXPECT_EQ(Script(172, { user }).exitCode, 0);
        EXPECT_EQ(Command("xprop", { "-root", "_XROOTPMAP_ID" }).out, pixmap);
    }
    ExpectTheScreenBack();
    EXPECT_TRUE(QFileInfo::exists(kept));

    // The background the tool put back, then one another setter painted
    // (which may get its pixmap's id again): the screen as it is comes back.
    ASSERT_EQ(Command("hsetroot", { "-solid", "#336699" }).exitCode, 0);
    ExpectTheScreenBack();
    ASSERT_EQ(Command("hsetroot", { "-fill", Picture("hsetroot.png", Qt::cyan) }).exitCode, 0);
    ExpectTheScreenBack();

    // The kept pixels gone while the slot's picture was shown: feh's
    // record paints the user's background again.
    ASSERT_EQ(Command("feh", { "--bg-fill", user }).exitCode, 0);
    const QString reported = Reported();
    EXPECT_EQ(Script(172, { Picture("slot.png", Qt::red) }).exitCode, 0);
    ASSERT_TRUE(QFile::remove(kept));
    EXPECT_EQ(Script(172, { reported }).exitCode, 0);
    EXPECT_TRUE(Near(RootColour(), Qt::blue)) << RootColour().name().toStdString();
}

// The program ended with a slot's picture on the screen, then the user set
// a background of their own with another setter, which freed the tool's
// pixmap and may well get its very id again: that background is the
// user's, and is what comes back.
TEST_F(FehDesktopTest, ABackgroundSetOverTheToolsPictureIsTheUsersWhateverItsPixmapsId)
{
    const QString user = Picture("user.png", Qt::blue);
    const struct {
        const char* setter;
        QStringList arguments;
    } setters[] = {
        { "nitrogen", { "--set-zoom-fill", "--save", Picture("nitrogen.png", Qt::green) } },
        { "feh", { "--bg-fill", Picture("feh.png", Qt::yellow) } },
        { "hsetroot", { "-fill", Picture("hsetroot.png", Qt::cyan) } },
    };
    int reused = 0;
    for (const auto& s : setters) {
        SCOPED_TRACE(s.setter);
        ASSERT_EQ(Command("feh", { "--bg-fill", user }).exitCode, 0);
        EXPECT_EQ(Reported().toStdString(), user.toStdString());
        ASSERT_EQ(Script(172, { Picture("slot.png", Qt::red) }).exitCode, 0);
        ASSERT_TRUE(Near(RootColour(), Qt::red));
        const QString slotPixmap = Command("xprop", { "-root", "_XROOTPMAP_ID" }).out;

        const Outcome set = Command(QString::fromLatin1(s.setter), s.arguments);
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        ASSERT_FALSE(Near(RootColour(), Qt::red));
        if (Command("xprop", { "-root", "_XROOTPMAP_ID" }).out == slotPixmap)
            ++reused;
        ExpectTheScreenBack();
    }
    // The case that matters happened at least once.
    EXPECT_GT(reused, 0);
}

// A run of the tool waits while another holds what the tool keeps (the
// program's "set" and a "get" the user runs, say), so that neither writes
// over what the other has just noted.
TEST_F(FehDesktopTest, ARunWaitsItsTurnWhileAnotherHoldsTheKeptSetting)
{
    const QString user = Picture("user.png", Qt::blue);
    ASSERT_EQ(Command("feh", { "--bg-fill", user }).exitCode, 0);
    EXPECT_EQ(Reported().toStdString(), user.toStdString());
    const int held = ::open(QFile::encodeName(StateFolder() + "/desktop-setting.lock").constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    QProcess set;
    set.setProcessEnvironment(ScriptEnvironment());
    set.start(ScriptPath(172), { Picture("slot.png", Qt::red) });
    EXPECT_FALSE(set.waitForFinished(500));
    EXPECT_TRUE(Near(RootColour(), Qt::blue)) << RootColour().name().toStdString();
    ::close(held);
    EXPECT_TRUE(set.waitForFinished(10000));
    EXPECT_EQ(set.exitCode(), 0);
    EXPECT_TRUE(Near(RootColour(), Qt::red)) << RootColour().name().toStdString();
}

// Another process holds the lock for good (a run hung on a desktop's
// service, a script of the user's): each run gives up by itself, changes
// nothing, and says why. The setting kept before still serves the next
// closing once the lock is let go, also when the lock held up the closing
// that was to put it back.
TEST_F(FehDesktopTest, ARunTheLockHoldsUpGivesUpAndChangesNothing)
{
    const QString user = Picture("user.png", Qt::blue);
    ASSERT_EQ(Command("feh", { "--bg-fill", user }).exitCode, 0);
    const QString reported = Reported();
    ASSERT_EQ(reported.toStdString(), user.toStdString());
    const QString keptFile = StateFolder() + "/desktop-setting.json";
    const QByteArray kept = FileBytes(keptFile);
    ASSERT_FALSE(kept.isEmpty());
    const int held = ::open(QFile::encodeName(StateFolder() + "/desktop-setting.lock").constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const QString slot = Picture("slot.png", Qt::red);
    const Outcome get = Script(171);
    EXPECT_EQ(get.exitCode, 1) << "did not end by itself";
    EXPECT_EQ(get.out.toStdString(), "");
    EXPECT_TRUE(get.err.contains("lock")) << get.err.toStdString();
    const Outcome set = Script(172, { slot });
    EXPECT_EQ(set.exitCode, 1) << "did not end by itself";
    EXPECT_TRUE(Near(RootColour(), Qt::blue)) << RootColour().name().toStdString();
    EXPECT_EQ(FileBytes(keptFile), kept);
    ::close(held);

    // The slot's picture shown, then the closing held up.
    EXPECT_EQ(Script(172, { slot }).exitCode, 0);
    EXPECT_TRUE(Near(RootColour(), Qt::red)) << RootColour().name().toStdString();
    const QByteArray shownOver = FileBytes(keptFile);
    const int heldAgain = ::open(QFile::encodeName(StateFolder() + "/desktop-setting.lock").constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(heldAgain, 0);
    ASSERT_EQ(::flock(heldAgain, LOCK_EX), 0);
    EXPECT_EQ(Script(172, { reported }).exitCode, 1) << "did not end by itself";
    EXPECT_TRUE(Near(RootColour(), Qt::red)) << RootColour().name().toStdString();
    EXPECT_EQ(FileBytes(keptFile), shownOver);
    ::close(heldAgain);

    // The next opening reads the user's own, and its closing puts it back.
    EXPECT_EQ(Reported().toStdString(), user.toStdString());
    EXPECT_EQ(Script(172, { reported }).exitCode, 0);
    EXPECT_TRUE(Near(RootColour(), Qt::blue)) << RootColour().name().toStdString();
}

// A pipe where the tool keeps or reads a file of its own (only the user
// can put one there) never holds a run up: it is read as no file, and
// written over by the next run that writes that file.
TEST_F(FehDesktopTest, APipeAtANameTheToolReadsNeverHoldsItUp)
{
    const QString user = Picture("user.png", Qt::blue);
    ASSERT_EQ(Command("feh", { "--bg-fill", user }).exitCode, 0);
    const auto pipeAt = [](const QString& path) {
        QFile::remove(path);
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    };
    // Runs the script; a run still going after a minute is let go (its
    // pipe given a writer) and fails the test.
    const auto within = [&](int number, const QStringList& arguments, const QString& pipe) {
        QProcess script;
        script.setProcessEnvironment(ScriptEnvironment());
        script.start(ScriptPath(number), arguments);
        Outcome r;
        if (!script.waitForStarted(10000))
            return r;
        if (!EndsWithoutWaitingOnPipe(script, pipe, 60000)) {
            ADD_FAILURE() << number << " waited on " << pipe.toStdString();
            return r;
        }
        r.out = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
        r.exitCode = script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
        return r;
    };

    // feh's record, read to name the user's picture.
    {
        SCOPED_TRACE("~/.fehbg");
        const QByteArray record = FileBytes(Fehbg());
        ASSERT_TRUE(pipeAt(Fehbg()));
        const Outcome get = within(171, {}, Fehbg());
        EXPECT_EQ(get.exitCode, 0);
        EXPECT_TRUE(get.out.startsWith("alias /")) << get.out.toStdString();
        QFile::remove(Fehbg());
        WriteTestFile(Fehbg(), record);
        EXPECT_EQ(Reported().toStdString(), user.toStdString());
    }

    // A TIFF is shown through a copy, which names its original.
    const QString tif = MagickPicture("slot.tif", "TIFF", Qt::red);
    ASSERT_EQ(Script(172, { tif }).exitCode, 0);
    ASSERT_TRUE(Near(RootColour(), Qt::red)) << RootColour().name().toStdString();
    const QDir copies(StateFolder() + "/desktop-pictures");
    const QStringList pngs = copies.entryList({ QStringLiteral("*.png") }, QDir::Files);
    ASSERT_EQ(pngs.size(), 1) << pngs.join(' ').toStdString();
    const QString copy = copies.filePath(pngs.first());
    const struct {
        const char* what;
        QString pipe;
        QString reported; // by 171 over the copy
    } cases[] = {
        // The copy's original is unknown: the desktop shows the tool's copy
        // still, and the user's own is reported.
        { "a copy's .path", copy + ".path", user },
        // The kept setting is gone: the copy is read as its original.
        { "the kept setting", StateFolder() + "/desktop-setting.json", tif },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(pipeAt(c.pipe));
        const Outcome get = within(171, {}, c.pipe);
        EXPECT_EQ(get.exitCode, 0);
        EXPECT_EQ(get.out.toStdString(), ("alias " + c.reported).toStdString());
        // Shown again: the copy and what it keeps are the tool's own again.
        const Outcome set = within(172, { tif }, c.pipe);
        EXPECT_EQ(set.exitCode, 0);
        EXPECT_TRUE(Near(RootColour(), Qt::red)) << RootColour().name().toStdString();
        EXPECT_TRUE(QFileInfo(c.pipe).isFile()) << c.pipe.toStdString();
    }
}

// What stands where the tool kept the screen's pixels while a slot's
// picture was shown is painted only when it is a plain file of the tool's:
// a link to another picture of the user's, a pipe, a folder (feh would
// paint what is in it) are never painted, and the run says so and fails.
// feh's record of the user's background is painted instead where there is
// one; without one the desktop is left as it is (the server's own
// background would be a guess). What the link leads to is left alone.
TEST_F(FehDesktopTest, KeptPixelsThatAreNotAPlainFileOfTheToolsAreNeverPainted)
{
    const QString user = Picture("user.png", Qt::blue);
    const QString other = Picture("another of the user's.png", Qt::green);
    const QByteArray otherBytes = FileBytes(other);
    const QString slot = Picture("slot.png", Qt::red);
    const QString kept = StateFolder() + "/desktop-background.png";
    const struct {
        const char* what;
        std::function<bool()> put;
    } kinds[] = {
        { "a link to another picture", [&] { return QFile::link(other, kept); } },
        { "a pipe", [&] { return ::mkfifo(QFile::encodeName(kept).constData(), 0600) == 0; } },
        { "an empty folder", [&] { return QDir().mkdir(kept); } },
        { "a folder holding a picture", [&] { return QDir().mkdir(kept) && QFile::copy(other, kept + "/inside.png"); } },
    };
    for (const auto& kind : kinds) {
        for (const bool recorded : { true, false }) {
            SCOPED_TRACE(std::string(kind.what) + (recorded ? ", feh's record there" : ", no record"));
            ASSERT_EQ(Command("feh", { "--bg-fill", user }).exitCode, 0);
            if (!recorded) {
                ASSERT_TRUE(QFile::remove(Fehbg()));
            }
            const QString reported = Reported();
            ASSERT_EQ(Script(172, { slot }).exitCode, 0);
            ASSERT_TRUE(Near(RootColour(), Qt::red)) << RootColour().name().toStdString();
            ASSERT_TRUE(PlainFile::IsOwn(kept));
            ASSERT_TRUE(QFile::remove(kept));
            ASSERT_TRUE(kind.put());

            QProcess closing;
            closing.setProcessEnvironment(ScriptEnvironment());
            closing.start(ScriptPath(172), { reported });
            ASSERT_TRUE(closing.waitForStarted(10000));
            ASSERT_TRUE(EndsWithoutWaitingOnPipe(closing, kept, 60000)) << "waited on the pipe";
            EXPECT_EQ(closing.exitCode(), 1);
            EXPECT_TRUE(closing.readAllStandardError().contains("not a plain file of this tool's"));
            EXPECT_TRUE(Near(RootColour(), recorded ? Qt::blue : Qt::red)) << RootColour().name().toStdString();
            EXPECT_EQ(FileBytes(other), otherBytes);

            QFile::remove(kept + "/inside.png");
            ASSERT_TRUE(QFile::remove(kept) || QDir().rmdir(kept));
        }
    }
}

// A link at a name where the tool writes a file of its own (the kept
// setting, a picture's copy and the note of its original) gives way to the
// tool's file: the file it leads to, another of the user's, is never
// written through it.
TEST_F(FehDesktopTest, ALinkAtANameTheToolWritesIsReplacedNeverWrittenThrough)
{
    const QString user = Picture("user.png", Qt::blue);
    ASSERT_EQ(Command("feh", { "--bg-fill", user }).exitCode, 0);
    const QString notes = m_dir.filePath("home/notes.txt");
    const QString green = Picture("green.png", Qt::green);
    const QByteArray greenBytes = FileBytes(green);
    // Puts a link to leadsTo at name, runs the script, and expects the
    // tool's own plain file at name and leadsTo as it was.
    const auto linkedThenRun = [&](const QString& name, const QString& leadsTo, int script, const QStringList& arguments) {
        WriteTestFile(notes, "the user's own notes\n");
        const QByteArray before = FileBytes(leadsTo);
        ASSERT_TRUE(QFile::remove(name));
        ASSERT_TRUE(QFile::link(leadsTo, name));
        EXPECT_EQ(Script(script, arguments).exitCode, 0);
        EXPECT_EQ(FileBytes(leadsTo), before);
        EXPECT_TRUE(PlainFile::IsOwn(name)) << name.toStdString();
    };
    {
        SCOPED_TRACE("the kept setting");
        EXPECT_EQ(Reported().toStdString(), user.toStdString());
        linkedThenRun(StateFolder() + "/desktop-setting.json", notes, 171, {});
    }

    // A TIFF is shown through a copy, which notes its original.
    const QString tif = MagickPicture("slot.tif", "TIFF", Qt::red);
    ASSERT_EQ(Script(172, { tif }).exitCode, 0);
    const QDir copies(StateFolder() + "/desktop-pictures");
    const QStringList pngs = copies.entryList({ QStringLiteral("*.png") }, QDir::Files);
    ASSERT_EQ(pngs.size(), 1) << pngs.join(' ').toStdString();
    const QString copy = copies.filePath(pngs.first());
    const struct {
        const char* what;
        QString name;
        QString leadsTo;
    } cases[] = {
        { "a copy's note of its original", copy + ".path", notes },
        { "a copy", copy, green },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        linkedThenRun(c.name, c.leadsTo, 172, { tif });
        EXPECT_TRUE(Near(RootColour(), Qt::red)) << RootColour().name().toStdString();
    }
    EXPECT_EQ(FileBytes(green), greenBytes);
    EXPECT_EQ(Script(172, { Reported() }).exitCode, 0);
    EXPECT_TRUE(Near(RootColour(), Qt::blue)) << RootColour().name().toStdString();
}

TEST_F(FehDesktopTest, SetRejectsAnythingButOneAbsolutePath)
{
    const QString user = Picture("user.png", Qt::blue);
    ASSERT_EQ(Script(172, { user }).exitCode, 0);
    for (const QStringList& arguments : QList<QStringList> { {}, { "" }, { "relative.png" }, { "-x" }, { user, user } })
        EXPECT_EQ(Script(172, arguments).exitCode, 2) << arguments.join(' ').toStdString();
    EXPECT_EQ(Reported(), user);
    EXPECT_TRUE(Near(RootColour(), Qt::blue));
}

// ---- KDE Plasma ------------------------------------------------------------------------

// Plasma's real shell on an X server and a session bus of the test's own;
// what it paints is read from the screen, what it keeps from its layout
// file.
class PlasmaDesktopTest : public DesktopPictureScriptsTest {
protected:
    void SetUp() override
    {
        DesktopPictureScriptsTest::SetUp();
        m_desktop = "KDE";
    }
    // Starts the shell with the layout of PlasmaLayout showing image.
    void StartPlasmaWith(const std::optional<QString>& image)
    {
        WriteTestFile(Layout(), PlasmaLayout(image));
        WriteTestFile(m_dir.filePath("config/kactivitymanagerdrc"), PlasmaActivities());
        StartPlasmaOnAFreshHome();
    }
    // Starts the shell on the home as it is (without a layout, Plasma makes
    // its own).
    void StartPlasmaOnAFreshHome()
    {
        m_x = std::make_unique<PrivateXServer>(QStringLiteral("640x480x24"));
        ASSERT_TRUE(m_x->Valid()) << "no private X server";
        StartBus();
        m_shell = std::make_unique<PlasmaShell>(Base());
        ASSERT_TRUE(m_shell->Ready()) << "Plasma's shell did not start";
    }
    QString Layout() const { return m_dir.filePath("config/plasma-org.kde.plasma.desktop-appletsrc"); }
    // Sets picture on every desktop with Plasma's own command, as a user
    // does; a failure says what the command said.
    ::testing::AssertionResult ApplyWithPlasmasCommand(const QString& picture) const
    {
        const Outcome r = Command("plasma-apply-wallpaperimage", { picture });
        if (r.exitCode == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "plasma-apply-wallpaperimage ended with " << r.exitCode << ": "
                                             << r.out.toStdString() << r.err.toStdString();
    }
    std::string WallpaperLines(const QStringList& only = {}) const { return PlasmaWallpaperLines(FileBytes(Layout()), only); }
    // The Image value of a desktop as Plasma's shell holds it.
    std::string ImageInShell(const QString& id) const
    {
        return m_shell->Evaluate("var d = desktopById(" + id + ");\n"
                                 "d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
                                 "print(d.readConfig(\"Image\"));\n")
            .value_or(QStringLiteral("(no answer)"))
            .toStdString();
    }
    // The file the first desktop shows, as its Image value names it.
    QString Shown() const
    {
        for (const PlasmaDesktop& d : PlasmaDesktops(PlasmaConfig::Parse(FileBytes(Layout())))) {
            if (d.id == "1")
                return d.image.startsWith('/') ? d.image : QUrl(d.image).toLocalFile();
        }
        return {};
    }

    // The colour Plasma paints amid its desktop.
    QColor Painted() const
    {
        const QImage screen = m_x->Grab();
        return screen.isNull() ? QColor() : screen.pixelColor(screen.width() / 2, screen.height() / 2);
    }
    static bool Near(const QColor& a, const QColor& b)
    {
        return a.isValid() && std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
    }
    static bool WaitUntil(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 30000)
                return false;
            QThread::msleep(100);
        }
        return true;
    }
    // Plasma fades a new picture in over a second or two after it was set.
    bool WaitUntilPainted(const QColor& colour) const
    {
        return WaitUntil([&] { return Near(Painted(), colour); });
    }
    // The colour Plasma paints once a fade has ended: the same for two
    // seconds; invalid when it does not settle.
    QColor Settled() const
    {
        QColor now;
        const bool settled = WaitUntil([&] {
            const QColor first = Painted();
            QThread::msleep(1000);
            const QColor second = Painted();
            QThread::msleep(1000);
            now = Painted();
            return now.isValid() && Near(now, first) && Near(now, second);
        });
        return settled ? now : QColor();
    }

    std::unique_ptr<PlasmaShell> m_shell;
};

// Names that Plasma's own command would send as a URL's parts or as
// escapes; "slot%41.png" beside a "slotA.png" that would be shown instead.
const QList<OddName> kPlasmaNames = {
    { QStringLiteral("slot#1.png"), Qt::darkCyan },
    { QStringLiteral("what?.png"), Qt::darkBlue },
    { QStringLiteral("slot%41.png"), Qt::darkYellow },
};

// The user's picture named by a plain path, as Plasma's settings dialog
// stores it; another monitor's desktop shows a colour of its own.
TEST_F(PlasmaDesktopTest, EveryNameIsPaintedAsItselfAndTheUsersOwnLinesComeBack)
{
    const QString user = Picture("users own.png", Qt::blue);
    Picture("slotA.png", Qt::gray);
    StartPlasmaWith(user);
    ASSERT_TRUE(WaitUntilPainted(Qt::blue)) << Painted().name().toStdString();
    const std::string users = WallpaperLines();
    // The test's own desktops (Plasma may have made another while starting).
    ASSERT_EQ(WallpaperLines({ "1", "20" }), ("[1]\nwallpaperplugin=org.kde.image\nImage=" + user + "\n[20]\nwallpaperplugin=org.kde.color\n").toStdString());

    for (const OddName& odd : kOddNames + kPlasmaNames) {
        const QString picture = Picture(odd.name, odd.colour);
        SCOPED_TRACE(picture.toStdString());
        EXPECT_EQ(Reported().toStdString(), user.toStdString());
        const Outcome shown = Script(172, { picture });
        EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
        EXPECT_EQ(Shown().toStdString(), picture.toStdString());
        EXPECT_TRUE(WaitUntilPainted(odd.colour)) << Painted().name().toStdString();
        // The tool's picture is never taken for the user's.
        EXPECT_EQ(Reported().toStdString(), user.toStdString());

        EXPECT_EQ(Script(172, { user }).exitCode, 0);
        EXPECT_EQ(WallpaperLines(), users);
    }
    EXPECT_TRUE(WaitUntilPainted(Qt::blue)) << Painted().name().toStdString();
    EXPECT_EQ(m_shell->Evaluate("print(desktopById(20).wallpaperPlugin)"), "org.kde.color");
}

// A new user's home: Plasma's own layout, whose desktop has no Image line
// and shows Plasma's own picture.
TEST_F(PlasmaDesktopTest, AFreshHomeGetsPlasmasOwnPictureBackWithoutAnImageLine)
{
    StartPlasmaOnAFreshHome();
    const QString slot = Picture("slot.png", Qt::red);
    // Plasma's picture, once it has faded in: the same for two seconds.
    QColor own;
    ASSERT_TRUE(WaitUntil([&] {
        const QColor first = Painted();
        QThread::msleep(1000);
        const QColor second = Painted();
        QThread::msleep(1000);
        own = Painted();
        return own.isValid() && own != Qt::black && Near(own, first) && Near(own, second);
    }));
    const std::string lines = WallpaperLines();
    ASSERT_TRUE(IsPlasmasNewUserLayout(lines)) << lines;

    // Without a picture file, the kept setting is what is reported.
    const QString reported = Reported();
    EXPECT_TRUE(reported.startsWith(StateFolder() + "/")) << reported.toStdString();
    EXPECT_EQ(Script(172, { slot }).exitCode, 0);
    EXPECT_TRUE(WaitUntilPainted(Qt::red)) << Painted().name().toStdString();
    EXPECT_EQ(Script(172, { reported }).exitCode, 0);
    EXPECT_EQ(WallpaperLines(), lines);
    EXPECT_TRUE(WaitUntilPainted(own)) << Painted().name().toStdString() << " " << own.name().toStdString();
}

// The user's picture set with Plasma's own command (a file URL), then the
// program ended with the tool's picture on the desktop: the next run still
// puts the user's back.
TEST_F(PlasmaDesktopTest, TheUsersWallpaperFromPlasmasCommandComesBackAfterTheProgramEnded)
{
    StartPlasmaWith(std::nullopt);
    const QString user = Picture("beach.png", Qt::blue);
    ASSERT_TRUE(ApplyWithPlasmasCommand(user));
    ASSERT_TRUE(WaitUntilPainted(Qt::blue)) << Painted().name().toStdString();
    const std::string users = WallpaperLines();
    // Plasma's command gives every desktop the picture.
    const QString line = "wallpaperplugin=org.kde.image\nImage=file://" + user + "\n";
    ASSERT_EQ(users, ("[1]\n" + line + "[20]\n" + line).toStdString());

    EXPECT_EQ(Reported(), user);
    EXPECT_EQ(Script(172, { Picture("slot.png", Qt::red) }).exitCode, 0);
    EXPECT_TRUE(WaitUntilPainted(Qt::red)) << Painted().name().toStdString();
    // The next run reads the desktop afresh, and finds the tool's picture.
    EXPECT_EQ(Reported(), user);
    EXPECT_EQ(Script(172, { user }).exitCode, 0);
    EXPECT_EQ(WallpaperLines(), users);
    EXPECT_TRUE(WaitUntilPainted(Qt::blue)) << Painted().name().toStdString();
}

// The user's picture is one Plasma cannot load, and Plasma still paints
// what it painted before: its file deleted; a name that Plasma's own
// command sent as a URL with a query ("what?.png" as ".../what"); a file
// that is there, whose name ends in a space, which Plasma reads without it.
// Closing never leaves the slot's picture painted (Plasma paints its own
// instead), and the user's line comes back as it was.
TEST_F(PlasmaDesktopTest, AUsersPictureThatCannotBeLoadedNeverLeavesTheSlotsPicturePainted)
{
    const QString user = Picture("users own.png", Qt::blue);
    StartPlasmaWith(user);
    ASSERT_TRUE(WaitUntilPainted(Qt::blue)) << Painted().name().toStdString();
    const QString slot = Picture("slot.png", Qt::red);
    const QString named = Picture("what?.png", Qt::yellow);
    const QString spaced = Picture("ends in a space.png ", Qt::green);
    auto setWithPlasmasCommand = [&](const QString& picture, const std::string& line) {
        ASSERT_TRUE(ApplyWithPlasmasCommand(picture));
        ASSERT_TRUE(WaitUntil([&] { return WallpaperLines().find(line) != std::string::npos; })) << WallpaperLines();
    };
    const struct {
        std::string how;
        std::function<void()> make;
        QString reported; // none: the kept setting's own file
    } cases[] = {
        { "deleted", [&] { ASSERT_TRUE(QFile::remove(user)); }, {} },
        { "named by Plasma's command", [&] { setWithPlasmasCommand(named, "what?.png"); }, {} },
        { "its name ending in a space", [&] { setWithPlasmasCommand(spaced, "ends in a space.png\\s"); }, spaced },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.make();
        const std::string users = WallpaperLines();
        const QString reported = Reported();
        if (c.reported.isEmpty())
            EXPECT_TRUE(reported.startsWith(StateFolder() + "/")) << reported.toStdString();
        else
            EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(Script(172, { slot }).exitCode, 0);
        EXPECT_TRUE(WaitUntilPainted(Qt::red)) << Painted().name().toStdString();

        EXPECT_EQ(Script(172, { reported }).exitCode, 0);
        EXPECT_EQ(WallpaperLines(), users);
        const QColor painted = Settled();
        EXPECT_TRUE(painted.isValid() && !Near(painted, Qt::red) && !Near(painted, Qt::black)) << painted.name().toStdString();
        EXPECT_EQ(WallpaperLines(), users);
    }
}

// A name that is not valid UTF-8, beside its look-alike (U+FFFD in its
// place, what the name becomes as text): refused with the reason; the
// layout, the shell's setting and what Plasma paints stay the user's.
TEST_F(PlasmaDesktopTest, ANameThatIsNotUtf8BesideItsLookAlikeIsRefusedAndNothingChanges)
{
    const QString user = Picture("users own.png", Qt::blue);
    StartPlasmaWith(user);
    ASSERT_TRUE(WaitUntilPainted(Qt::blue)) << Painted().name().toStdString();
    const std::string users = WallpaperLines();
    Picture("a\ufffdb.png", Qt::red);
    const QByteArray name = PictureNamed("a\xff" "b.png", Qt::green);
    EXPECT_EQ(Reported(), user);

    const Outcome set = ScriptWithBytes(172, name);
    EXPECT_EQ(set.exitCode, 1) << set.err.toStdString();
    EXPECT_TRUE(set.err.contains("not valid UTF-8")) << set.err.toStdString();
    EXPECT_EQ(WallpaperLines(), users);
    EXPECT_EQ(ImageInShell("1"), user.toStdString());
    EXPECT_TRUE(Near(Settled(), Qt::blue)) << Painted().name().toStdString();
    EXPECT_EQ(Reported(), user);
}

// Plasma's shell dies while a slot is shown: the closing cannot show the
// user's picture (and says so), but puts the user's setting back in the
// layout, so that the shell's next start paints the user's own.
TEST_F(PlasmaDesktopTest, WhenTheShellDiedItsNextStartPaintsTheUsersOwn)
{
    const QString user = Picture("users own.png", Qt::blue);
    StartPlasmaWith(user);
    ASSERT_TRUE(WaitUntilPainted(Qt::blue)) << Painted().name().toStdString();
    const std::string users = WallpaperLines();
    EXPECT_EQ(Reported(), user);
    const Outcome shown = Script(172, { Picture("slot.png", Qt::red) });
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_TRUE(WaitUntilPainted(Qt::red)) << Painted().name().toStdString();
    ASSERT_NE(WallpaperLines(), users);

    m_shell->Kill();
    EXPECT_EQ(Script(172, { user }).exitCode, 1);
    EXPECT_EQ(WallpaperLines(), users);

    m_shell.reset();
    m_shell = std::make_unique<PlasmaShell>(Base());
    ASSERT_TRUE(m_shell->Ready()) << "Plasma's shell did not start again";
    EXPECT_TRUE(WaitUntilPainted(Qt::blue)) << Painted().name().toStdString();
    EXPECT_EQ(m_shell->Evaluate("print(desktopById(20).wallpaperPlugin)"), "org.kde.color");
    // The desktops the closing put back; a desktop the new start made is
    // Plasma's own doing.
    EXPECT_EQ(WallpaperLines(PlasmaDesktopIds(users)), users);
    // The next run finds the user's own.
    EXPECT_EQ(Reported(), user);
}

// The user's picture set with Plasma's own command, its file deleted while
// a slot's picture is shown, and Plasma's shell stopped (hung): putting
// the user's setting back returns within seconds, and once the shell runs
// again (and runs what it was sent) the layout keeps the user's line, and
// Plasma paints no slot's picture. A path where there is no file is never
// reported as shown.
TEST_F(PlasmaDesktopTest, AStoppedShellNeitherHoldsTheToolUpNorLosesTheUsersLine)
{
    StartPlasmaWith(std::nullopt);
    const QString user = Picture("beach.png", Qt::blue);
    ASSERT_TRUE(ApplyWithPlasmasCommand(user));
    ASSERT_TRUE(WaitUntil([&] { return WallpaperLines().find("beach.png") != std::string::npos; })) << WallpaperLines();
    const std::string users = WallpaperLines();

    EXPECT_EQ(Script(172, { m_dir.filePath("pictures/nowhere.png") }).exitCode, 1);
    EXPECT_EQ(WallpaperLines(), users);

    const QString reported = Reported();
    ASSERT_EQ(Script(172, { Picture("slot.png", Qt::red) }).exitCode, 0);
    ASSERT_TRUE(WaitUntilPainted(Qt::red)) << Painted().name().toStdString();
    // The user's file goes while the slot's picture is shown. (Gone before,
    // while Plasma painted it, Plasma would have seen it go, and an image
    // wallpaper that has found its image unloadable paints no new one.)
    ASSERT_TRUE(QFile::remove(user));

    m_shell->Stop();
    QElapsedTimer clock;
    clock.start();
    const Outcome back = Script(172, { reported });
    const qint64 took = clock.elapsed();
    m_shell->Continue();
    EXPECT_LT(took, 5000) << took;
    EXPECT_EQ(back.exitCode, 1) << back.err.toStdString();
    EXPECT_EQ(WallpaperLines(), users);
    // Answered once the shell has run what the tool sent before: the
    // script turns Blur over and back, and the shell saves that value too
    // (the layout had none), with the rest of what the script set.
    EXPECT_TRUE(m_shell->Evaluate("print(1)"));
    EXPECT_TRUE(WaitUntil([&] { return FileBytes(Layout()).contains("\nBlur="); })) << FileBytes(Layout()).toStdString();
    EXPECT_EQ(WallpaperLines(), users);
    const QColor painted = Settled();
    EXPECT_TRUE(painted.isValid() && !Near(painted, Qt::red) && !Near(painted, Qt::black)) << painted.name().toStdString();
}

// Plasma's shell busy when it is asked (as right after log-in on a loaded
// machine) answers late: the tool waits for it while it runs, and the
// slot's picture is shown. A shell still busy when the program would end
// the script is not waited for that long: the closing says the picture is
// not set, and the user's lines go back in the layout.
TEST_F(PlasmaDesktopTest, ABusyShellIsWaitedForButNeverPastTheScriptsLimit)
{
    const QString user = Picture("users own.png", Qt::blue);
    StartPlasmaWith(user);
    ASSERT_TRUE(WaitUntilPainted(Qt::blue)) << Painted().name().toStdString();
    const std::string users = WallpaperLines();
    const QString reported = Reported();
    EXPECT_EQ(reported, user);

    m_shell->Occupy(8000);
    QElapsedTimer clock;
    clock.start();
    const Outcome shown = Script(172, { Picture("slot.png", Qt::red) });
    qint64 took = clock.elapsed();
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    // Answered only once the shell was done, later than a shell that makes
    // no progress is waited for.
    EXPECT_GT(took, 2500);
    EXPECT_TRUE(WaitUntilPainted(Qt::red)) << Painted().name().toStdString();

    // The program ends a script after 20 s.
    m_shell->Occupy(40000);
    clock.restart();
    const Outcome back = Script(172, { reported });
    took = clock.elapsed();
    EXPECT_LT(took, 20000);
    EXPECT_EQ(back.exitCode, 1) << back.err.toStdString();
    EXPECT_EQ(WallpaperLines(), users);
}

// Owns the name of Plasma's shell on a bus and takes its calls, but only
// this process's main thread would answer them, and it sleeps meanwhile
// (it waits for the tool): a shell hung on something that does not come,
// running but taking no processor time.
class AsleepShell : public QDBusVirtualObject {
public:
    explicit AsleepShell(const QString& address)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, kConnection);
        m_owned = bus.registerVirtualObject(QStringLiteral("/PlasmaShell"), this) && bus.registerService(QStringLiteral("org.kde.plasmashell"));
    }
    ~AsleepShell() override { QDBusConnection::disconnectFromBus(kConnection); }
    bool Owned() const { return m_owned; }

    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
    QString introspect(const QString&) const override { return {}; }

private:
    static inline const QString kConnection = QStringLiteral("asleep-shell");
    bool m_owned = false;
};

// KConfig's lock on a layout file, as the shell holds it while it saves:
// the lock file names this process and is locked.
class LayoutLock {
public:
    explicit LayoutLock(const QString& layout) : m_path(QFile::encodeName(layout + ".lock"))
    {
        m_fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const QByteArray text = QByteArray::number(::getpid()) + "\nplasmashell\n\n";
        m_held = m_fd >= 0 && ::write(m_fd, text.constData(), size_t(text.size())) == text.size() && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~LayoutLock()
    {
        ::unlink(m_path.constData());
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Held() const { return m_held; }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_held = false;
};

// The shell takes calls and sleeps: neither showing a slot's picture nor
// putting the user's back holds the tool up for more than seconds. The
// user's lines go into the layout, unless the shell fell asleep in the
// middle of saving it, holding its lock: then the tool writes nothing,
// rather than wait for the lock.
TEST_F(PlasmaDesktopTest, AShellAsleepWithoutAnsweringHoldsTheToolUpOnlySeconds)
{
    const QString user = Picture("users own.png", Qt::blue);
    WriteTestFile(Layout(), PlasmaLayout(user));
    StartBus();
    const std::string users = WallpaperLines();
    EXPECT_EQ(Reported(), user);
    const QString slot = Picture("slot.png", Qt::red);
    // The layout as the shell saved it with the slot's picture shown.
    const QByteArray shown = PlasmaLayout(uriOf(slot));
    AsleepShell shell(m_bus->Address());
    ASSERT_TRUE(shell.Owned());
    const struct {
        std::string how;
        QString picture;
        bool locked;
        std::string lines; // the layout's afterwards
    } cases[] = {
        { "showing the slot's", slot, false, users },
        { "putting the user's back", user, false, users },
        { "putting the user's back, the layout locked", user, true, PlasmaWallpaperLines(shown) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        if (c.picture == user)
            WriteTestFile(Layout(), shown);
        std::optional<LayoutLock> lock;
        if (c.locked) {
            lock.emplace(Layout());
            ASSERT_TRUE(lock->Held());
        }
        QElapsedTimer clock;
        clock.start();
        const Outcome set = Script(172, { c.picture });
        const qint64 took = clock.elapsed();
        EXPECT_LT(took, 5000) << took;
        EXPECT_EQ(set.exitCode, 1) << set.err.toStdString();
        EXPECT_EQ(WallpaperLines(), c.lines);
    }
}

// The session ended with a slot's picture shown: no bus, no shell. The
// closing puts the user's own lines back in the layout (another desktop's
// own plugin too) for the next session's shell, and reports the picture as
// not set.
TEST_F(PlasmaDesktopTest, WithTheSessionGoneTheUsersLinesGoBackInTheLayout)
{
    const QString user = Picture("users own.png", Qt::blue);
    WriteTestFile(Layout(), PlasmaLayout(user));
    const std::string users = WallpaperLines();
    EXPECT_EQ(Reported(), user);
    // The layout as the shell saved it with the slot's picture shown.
    const QByteArray slot = uriOf(Picture("slot.png", Qt::red)).toUtf8();
    QByteArray shown = PlasmaLayout(QString::fromUtf8(slot));
    shown.replace("location=0\nplugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.color\n",
        "location=0\nplugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.image\n");
    shown.replace("Color=200,40,40\n", "Color=200,40,40\n\n[Containments][20][Wallpaper][org.kde.image][General]\nImage=" + slot + "\n");
    WriteTestFile(Layout(), shown);
    ASSERT_EQ(WallpaperLines(), "[1]\nwallpaperplugin=org.kde.image\nImage=" + slot.toStdString() + "\n[20]\nwallpaperplugin=org.kde.image\nImage="
            + slot.toStdString() + "\n");

    EXPECT_EQ(Script(172, { user }).exitCode, 1);
    EXPECT_EQ(WallpaperLines(), users);
    EXPECT_EQ(Reported(), user);
}

// Plasma's shell is not running (it crashed, or is still starting): no
// picture is reported as set.
TEST_F(PlasmaDesktopTest, WithoutPlasmasShellNothingIsReportedAsSet)
{
    const QString user = Picture("users own.png", Qt::blue);
    WriteTestFile(Layout(), PlasmaLayout(user));
    StartBus();
    EXPECT_EQ(Reported(), user);
    EXPECT_EQ(Script(172, { Picture("slot.png", Qt::red) }).exitCode, 1);
    EXPECT_EQ(Script(172, { user }).exitCode, 1);
    EXPECT_EQ(WallpaperLines(), ("[1]\nwallpaperplugin=org.kde.image\nImage=" + user + "\n[20]\nwallpaperplugin=org.kde.color\n").toStdString());
}

TEST_F(DesktopPictureScriptsTest, WithoutADesktopNothingIsReadOrSet)
{
    // No display, no known desktop: nothing to ask, nothing to paint.
    EXPECT_EQ(Script(171).out, "");
    const Outcome set = Script(172, { "/p/a.png" });
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_EQ(Script(171).out, "");
    EXPECT_FALSE(QFileInfo::exists(StateFolder() + "/desktop-setting.json"));
}

}
