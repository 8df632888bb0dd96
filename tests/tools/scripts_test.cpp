#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestEnvironment.h"

// The bundle's scripts, run with a home, state folder and PATH of their own.
// The desktop tools they may call (gsettings, xfconf-query, feh, dbus-send)
// are recording fakes first on PATH, so no test can change the real desktop
// picture or reach the real session.
namespace {

const QString kLastImage = "/backdrop/screen0/monitor0/workspace0/last-image";

class ScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath("bin");
        QDir(m_dir.path()).mkpath("home");
        // Each fake appends its arguments (NUL-separated, each call ended by a \\001 byte)
        // to <name>.log; gsettings and xfconf-query keep what is set.
        const QByteArray log = "printf '%s\\0' \"$@\" >> \"$FAKE_LOG_DIR/$(basename \"$0\").log\"; "
                               "printf '\\001' >> \"$FAKE_LOG_DIR/$(basename \"$0\").log\"\n";
        writeFake("feh", log);
        writeFake("gsettings", log + "case $1 in\n"
                                     "set) printf '%s' \"$4\" > \"$FAKE_LOG_DIR/gs-$2-$3\" ;;\n"
                                     "get) f=\"$FAKE_LOG_DIR/gs-$2-$3\"; [ -f \"$f\" ] || exit 1; cat \"$f\"; echo ;;\n"
                                     "esac\n");
        writeFake("xfconf-query", log + "case $3 in\n"
                                        "-l) echo /backdrop/screen0/monitor0/workspace0/color-style; echo " + kLastImage.toUtf8() + " ;;\n"
                                        "-p) f=\"$FAKE_LOG_DIR/xfconf-$(printf '%s' \"$4\" | tr / _)\"\n"
                                        "    if [ \"${5:-}\" = -s ]; then printf '%s' \"$6\" > \"$f\"; else [ -f \"$f\" ] || exit 1; cat \"$f\"; echo; fi ;;\n"
                                        "esac\n");
        writeFake("dbus-send", log + "case \"$*\" in\n"
                                     "*NameHasOwner*string:org.gnome.SessionManager*) echo '   boolean true' ;;\n"
                                     "*NameHasOwner*) echo '   boolean false' ;;\n"
                                     "esac\n");
    }

    void writeFake(const QString& name, const QByteArray& body)
    {
        QFile file(m_dir.filePath("bin/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QProcessEnvironment environment(const QString& desktop = {}) const
    {
        QProcessEnvironment env;
        env.insert("PATH", m_dir.filePath("bin") + ":/usr/bin:/bin");
        env.insert("HOME", m_dir.filePath("home"));
        env.insert("XDG_STATE_HOME", m_dir.filePath("state"));
        env.insert("XDG_RUNTIME_DIR", m_dir.filePath("runtime"));
        env.insert("FAKE_LOG_DIR", m_dir.path());
        // A display, so that the plain-X11 road (feh) is taken; feh is a fake.
        env.insert("DISPLAY", ":975");
        if (!desktop.isEmpty())
            env.insert("XDG_CURRENT_DESKTOP", desktop);
        return env;
    }

    struct Outcome {
        int exitCode;
        QString result; // standard output less one trailing line end
    };

    Outcome run(const QString& number, const QStringList& arguments, const QProcessEnvironment& env) const
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(TestEnvironment::bundleDir() + "/Resources/Scripts/" + number, arguments);
        process.waitForFinished(-1);
        QString out = QString::fromUtf8(process.readAllStandardOutput());
        if (out.endsWith('\n'))
            out.chop(1);
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, out };
    }

    // The calls a fake received, each as its list of arguments.
    QList<QStringList> calls(const QString& fake) const
    {
        QFile file(m_dir.filePath(fake + ".log"));
        QList<QStringList> out;
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : file.readAll().split('\001')) {
            if (line.isEmpty())
                continue;
            QStringList args;
            for (const QByteArray& a : line.split('\0'))
                args << QString::fromUtf8(a);
            args.removeLast();
            out << args;
        }
        return out;
    }

    QString stateFile(const QString& name) const { return m_dir.filePath("state/quorvane/" + name); }

    QTemporaryDir m_dir;
};

const QStringList hostilePictures()
{
    return {
        "/home/u/Pictures/plain.jpg",
        "/home/u/My Pictures/it's a \"test\" $(touch pwned) `id`.png",
        "/home/u/-leading/--dash.png",
        "/home/u/100% %41%20 back\\slash;&|<>*?.png",
        QString::fromUtf8("/home/u/\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1/\xe5\x86\x99\xe7\x9c\x9f.jpg"),
        "/home/u/new\nline.png",
    };
}

TEST_F(ScriptsTest, WithoutADesktopThePictureRoundTripsThroughTheStateFile)
{
    EXPECT_EQ(run("171", {}, environment()).result, "");
    for (const QString& picture : hostilePictures()) {
        EXPECT_EQ(run("172", { picture }, environment()).exitCode, 0);
        EXPECT_EQ(run("171", {}, environment()).result, "alias " + picture) << picture.toStdString();
        ASSERT_FALSE(calls("feh").isEmpty());
        EXPECT_EQ(calls("feh").last(), QStringList({ "--no-fehbg", "--bg-fill", picture }));
    }
    EXPECT_TRUE(calls("gsettings").isEmpty());
    EXPECT_TRUE(calls("xfconf-query").isEmpty());
    EXPECT_FALSE(QFile::exists(m_dir.filePath("pwned")));
}

TEST_F(ScriptsTest, EachDesktopsSettingRoundTrips)
{
    for (const QString desktop : { "GNOME", "ubuntu:GNOME", "X-Cinnamon", "MATE", "XFCE" }) {
        for (const QString& picture : hostilePictures()) {
            EXPECT_EQ(run("172", { picture }, environment(desktop)).exitCode, 0);
            // The desktop's setting is read, not the state file.
            QFile::remove(stateFile("desktop-picture"));
            EXPECT_EQ(run("171", {}, environment(desktop)).result, "alias " + picture)
                << desktop.toStdString() << " " << picture.toStdString();
        }
    }
    EXPECT_TRUE(calls("feh").isEmpty());
    EXPECT_FALSE(QFile::exists(m_dir.filePath("pwned")));
}

TEST_F(ScriptsTest, GnomeReceivesAPercentEncodedFileUri)
{
    run("172", { "/p/it's a b.png" }, environment("GNOME"));
    const QList<QStringList> sets = calls("gsettings");
    const QString value = "'file:///p/it%27s%20a%20b.png'";
    EXPECT_TRUE(sets.contains(QStringList({ "set", "org.gnome.desktop.background", "picture-uri", value })));
    EXPECT_TRUE(sets.contains(QStringList({ "set", "org.gnome.desktop.background", "picture-uri-dark", value })));
    // The last picture set is kept in any case.
    QFile state(stateFile("desktop-picture"));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    EXPECT_EQ(state.readAll(), "/p/it's a b.png");
}

TEST_F(ScriptsTest, SetPictureRejectsAnythingButOneAbsolutePath)
{
    run("172", { "/kept.png" }, environment());
    for (const QStringList& arguments : QList<QStringList> { {}, { "" }, { "relative.png" }, { "-x" }, { "/a.png", "/b.png" } })
        EXPECT_EQ(run("172", arguments, environment()).exitCode, 2) << arguments.join(' ').toStdString();
    EXPECT_EQ(run("171", {}, environment()).result, "alias /kept.png");
}

TEST_F(ScriptsTest, TranslucencyIsKeptBetweenRuns)
{
    EXPECT_EQ(run("175", {}, environment()).result, "false");
    const struct {
        QString script;
        QString expected;
    } steps[] = { { "174", "true" }, { "174", "true" }, { "173", "false" }, { "174", "true" } };
    for (const auto& step : steps) {
        EXPECT_EQ(run(step.script, {}, environment()).exitCode, 0);
        EXPECT_EQ(run("175", {}, environment()).result, step.expected) << step.script.toStdString();
    }
}

TEST_F(ScriptsTest, WithoutAnAbsoluteHomeNothingIsKeptAnywhere)
{
    // No absolute state or home folder: the scripts keep nothing, and never
    // below the folder they happen to run in.
    for (const QString home : { "rel", "" }) {
        QProcessEnvironment env = environment();
        env.remove("XDG_STATE_HOME");
        env.insert("HOME", home);
        EXPECT_EQ(run("172", { "/p/a.png" }, env).exitCode, 0) << home.toStdString();
        EXPECT_EQ(run("171", {}, env).result, "") << home.toStdString();
        EXPECT_NE(run("174", {}, env).exitCode, 0) << home.toStdString();
        EXPECT_EQ(run("175", {}, env).result, "false") << home.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("rel")));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(".local")));
}

// The log-out script is never run against a real bus: the bus address names
// a socket that does not exist and dbus-send is the recording fake.
TEST_F(ScriptsTest, LogOutAsksTheSessionManagerWithoutForcing)
{
    QProcessEnvironment env = environment();
    env.remove("DISPLAY");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_dir.filePath("no-such-bus"));
    EXPECT_EQ(run("170", {}, env).exitCode, 0);

    QList<QStringList> logouts;
    for (const QStringList& call : calls("dbus-send"))
        if (call.join(' ').contains("Logout"))
            logouts << call;
    ASSERT_EQ(logouts.size(), 1);
    EXPECT_TRUE(logouts[0].contains("org.gnome.SessionManager.Logout"));
    EXPECT_TRUE(logouts[0].contains("uint32:1"));
    EXPECT_FALSE(logouts[0].contains("--print-reply")); // does not wait for the session to end
}

TEST_F(ScriptsTest, LogOutWithoutASessionBusDoesNothing)
{
    // No address at all, and the one the program gives what it starts
    // when there is no bus.
    for (const char* address : { "", "disabled:" }) {
        SCOPED_TRACE(address);
        QProcessEnvironment env = environment();
        env.remove("DISPLAY");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        if (*address)
            env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        EXPECT_EQ(run("170", {}, env).exitCode, 0);
        EXPECT_TRUE(calls("dbus-send").isEmpty());
    }
}

}
