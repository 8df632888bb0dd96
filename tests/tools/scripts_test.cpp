#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

// The bundle's scripts, run with a home, state folder and PATH of their own.
// The desktop tools they may call (feh, dbus-send) are recording fakes first
// on PATH, so no test can change the real desktop picture or reach the real
// session. The desktop-picture scripts are tested against the desktops' real
// back-ends in desktoppicture_scripts_test.cpp.
namespace {

class ScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath("bin");
        QDir(m_dir.path()).mkpath("home");
        // Each fake appends its arguments (NUL-separated, each call ended by a \\001 byte)
        // to <name>.log.
        const QByteArray log = "printf '%s\\0' \"$@\" >> \"$FAKE_LOG_DIR/$(basename \"$0\").log\"; "
                               "printf '\\001' >> \"$FAKE_LOG_DIR/$(basename \"$0\").log\"\n";
        writeFake("feh", log);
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
        // A display that does not exist, so that the plain-X11 road (feh) is
        // taken without reaching any X server; feh is a fake.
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
    QList<QStringList> calls(const QString& fake) const { return RecordedRuns(m_dir.filePath(fake + ".log")); }

    QString stateFile(const QString& name) const { return m_dir.filePath("state/quorvane/" + name); }

    QTemporaryDir m_dir;
};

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

// Only the scripts' own file is read as the translucency: anything else
// put at its name (a pipe, which would hold the read up for as long as
// nobody writes to it, or a link) reads as opaque at once, and is replaced
// by the next change.
TEST_F(ScriptsTest, WhatElseStandsAtTheTranslucencysNameReadsAsOpaqueAtOnce)
{
    const QString kept = stateFile("menubar-translucent");
    const QString elsewhere = m_dir.filePath("home/translucent");
    WriteTestFile(elsewhere, "true");
    for (const bool pipe : { true, false }) {
        SCOPED_TRACE(pipe ? "a pipe" : "a link");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).path()));
        QFile::remove(kept);
        if (pipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(elsewhere, kept));

        QProcess script;
        script.setProcessEnvironment(environment());
        script.start(TestEnvironment::bundleDir() + "/Resources/Scripts/175");
        ASSERT_TRUE(script.waitForStarted(5000));
        if (!EndsWithoutWaitingOnPipe(script, kept, 60000))
            FAIL() << "the script waited";
        EXPECT_EQ(QString::fromUtf8(script.readAllStandardOutput()), "false\n");

        EXPECT_EQ(run("174", {}, environment()).exitCode, 0);
        EXPECT_EQ(run("175", {}, environment()).result, "true");
        EXPECT_TRUE(QFileInfo(kept).isFile() && !QFileInfo(kept).isSymLink());
        EXPECT_EQ(FileBytes(elsewhere), "true");
    }
}

// A folder at the translucency's name is not the scripts' file: a change
// says it failed and leaves nothing inside the folder.
TEST_F(ScriptsTest, AFolderAtTheTranslucencysNameFailsTheChange)
{
    const QString kept = stateFile("menubar-translucent");
    ASSERT_TRUE(QDir().mkpath(kept));
    for (const QString script : { "174", "173" }) {
        EXPECT_NE(run(script, {}, environment()).exitCode, 0) << script.toStdString();
        EXPECT_TRUE(QDir(kept).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            << script.toStdString();
    }
    EXPECT_EQ(run("175", {}, environment()).result, "false");
    EXPECT_TRUE(QDir(QFileInfo(kept).path()).entryList({ ".menubar-translucent.*" }, QDir::Hidden | QDir::Files).isEmpty());
}

TEST_F(ScriptsTest, WithoutAnAbsoluteHomeNothingIsKeptAnywhere)
{
    // No absolute state or home folder: the scripts keep nothing, and never
    // below the folder they happen to run in.
    const QString picture = m_dir.filePath("a.png");
    QImage(4, 4, QImage::Format_RGB32).save(picture);
    for (const QString home : { "rel", "" }) {
        QProcessEnvironment env = environment();
        env.remove("XDG_STATE_HOME");
        env.insert("HOME", home);
        EXPECT_EQ(run("172", { picture }, env).exitCode, 0) << home.toStdString();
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
