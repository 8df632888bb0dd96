// Without a session bus (no address, no bus socket in the runtime folder),
// nothing of the program's starts one: after the program and its capture
// tool have ended, no process they started is left, and no dbus-launch or
// dbus-daemon of theirs either.
#include "e2e/Driver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>

#include "support/TestEnvironment.h"

namespace {

class SessionBusE2e : public ProgramTest {
protected:
    // Every process started from here carries this mark in its environment,
    // and so does whatever it starts, however far it detaches.
    const QString kMarkName = QStringLiteral("QUORVANE_E2E_MARK");
    const QString kMark = QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());

    // The processes that carry the mark: pid, a blank and the command line.
    QStringList MarkedProcesses() const
    {
        const QByteArray entry = (kMarkName + u'=' + kMark).toUtf8();
        QStringList found;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList({ QStringLiteral("[0-9]*") }, QDir::Dirs)) {
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(entry))
                continue;
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
            command.open(QIODevice::ReadOnly);
            found << pid + u' ' + QString::fromUtf8(command.readAll().replace('\0', ' '));
        }
        return found;
    }

    // None is left; one that is gets reported and ended, by its pid.
    void ExpectNothingLeft() const
    {
        QStringList left;
        EXPECT_TRUE(e2e::WaitUntil([&] { return (left = MarkedProcesses()).isEmpty(); }, 3000))
            << "left running: " << left.join(QStringLiteral("; ")).toStdString();
        for (const QString& process : left)
            ::kill(static_cast<pid_t>(process.section(u' ', 0, 0).toLongLong()), SIGKILL);
    }
};

TEST_F(SessionBusE2e, AStartAndQuitLeaveNothingRunning)
{
    quorvane.SetEnv(kMarkName, kMark);
    StartMain();
    QuitWithCtrlQ();
    ExpectNothingLeft();
}

// The capture tool, on an X11 session and (for want of the portal's bus)
// on a Wayland one.
TEST_F(SessionBusE2e, TheCaptureToolStartsNoSessionBus)
{
    ASSERT_TRUE(desktop.Ready());
    QTemporaryDir dir;
    const std::pair<const char*, int> sessions[] = { { "x11", 0 }, { "wayland", 3 } };
    for (const auto& [session, status] : sessions) {
        SCOPED_TRACE(session);
        QProcessEnvironment env = desktop.Environment();
        home.ApplyTo(env);
        env.insert(kMarkName, kMark);
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QString::fromLatin1(session));
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(TestEnvironment::bundleDir() + QStringLiteral("/Resources/Tools/screencapture"),
                   { QStringLiteral("-tpng"), dir.filePath(QStringLiteral("screen.png")) });
        ASSERT_TRUE(tool.waitForFinished(15000));
        EXPECT_EQ(tool.exitCode(), status) << tool.readAllStandardError().toStdString();
        ExpectNothingLeft();
    }
}

// The desktop-picture scripts, run on their own (not by the program, which
// already says that there is no bus): neither the tool nor the desktop's
// commands it runs (gsettings with dconf, which would start a bus to write)
// start one.
TEST_F(SessionBusE2e, TheDesktopPictureScriptsStartNoSessionBus)
{
    ASSERT_TRUE(desktop.Ready());
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = home.Home() + QStringLiteral("/red.png");
    ASSERT_TRUE(picture.save(file, "PNG"));
    const QString scripts = TestEnvironment::bundleDir() + QStringLiteral("/Resources/Scripts/");
    for (const char* session : { "GNOME", "XFCE", "KDE" }) {
        SCOPED_TRACE(session);
        QProcessEnvironment env = desktop.Environment();
        home.ApplyTo(env);
        env.insert(kMarkName, kMark);
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString::fromLatin1(session));
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
        for (const QStringList& run : { QStringList { QStringLiteral("172"), file }, QStringList { QStringLiteral("171") } }) {
            QProcess script;
            script.setProcessEnvironment(env);
            script.start(scripts + run.first(), run.mid(1));
            ASSERT_TRUE(script.waitForFinished(15000)) << run.join(u' ').toStdString();
        }
        ExpectNothingLeft();
    }
}

} // namespace
