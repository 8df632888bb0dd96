// The system's requests to end (SIGTERM, SIGHUP, SIGINT, the session
// ending, the X server going away) run the same quit as File > Quit.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

#include "framework/Application.h"
#include "framework/QuitSignals.h"
#include "framework/Shell.h"
#include "framework/Window.h"
#include "framework/WidgetSupport.h"
#include "UiFakes.h"
#include "support/TestFiles.h"

namespace {

QStringList g_log;
// Where a forked child's close handlers leave their note.
QString g_notes;
// The close handler during which the X server goes away, if any.
QString g_displayBreaksIn;

void note(const QString& line)
{
    g_log << line;
    if (g_notes.isEmpty())
        return;
    QFile file(g_notes);
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
    file.close();
    // As Qt does when it finds the X server gone: it says so, and ends the
    // process right after.
    if (!g_displayBreaksIn.isEmpty() && line.startsWith(g_displayBreaksIn + ' ')) {
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
        std::exit(1);
    }
}

class MainWindow : public ImplicitWindow<MainWindow> {
public:
    MainWindow() { SetSize(451, 160); }

protected:
    void Event_Close() override { note("MainWindow Close"); }
};

class CaptureWindow : public ImplicitWindow<CaptureWindow> {
public:
    CaptureWindow() { SetSize(290, 380); }

protected:
    void Event_Close() override { note("CaptureWindow Close"); }
};

class TestApp : public Application {
protected:
    void Event_Open() override { SetAutoQuit(true); }
    void Event_Close() override
    {
        note("App Close");
        Quit();
    }
};

// Opens the main window and a capture window over it, as a user would
// have them when the session ends.
void startWithCaptureWindow(TestApp& app)
{
    app.Start([] { MainWindow::instance(); });
    MainWindow::instance().Hide();
    CaptureWindow::instance();
}

const QStringList kQuit { "CaptureWindow Close", "MainWindow Close", "App Close" };

class EndRequestsTest : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    void TearDown() override { RunPendingEvents(); }

    // A forked child's close handlers leave their notes in a file of the
    // test's own; TakeNotes reads them once the child has ended.
    void KeepNotes() { g_notes = m_notesFolder.filePath("notes"); }
    QByteArray TakeNotes()
    {
        QFile notes(g_notes);
        g_notes.clear();
        const QByteArray said = notes.open(QIODevice::ReadOnly) ? notes.readAll() : QByteArray("(no notes)");
        notes.remove();
        return said;
    }

    QTemporaryDir m_notesFolder;
    FakeScreen screen;
    FakeDialogs dialogs;
};

TEST_F(EndRequestsTest, TheSessionManagersQuitRunsTheQuitInItsOrder)
{
    TestApp app;
    startWithCaptureWindow(app);
    // What Qt sends when the session manager tells the program to die.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_TRUE(app.QuitRequested());
    EXPECT_TRUE(g_log.isEmpty()) << "not inside the request";
    RunPendingEvents();
    EXPECT_TRUE(app.QuitCompleted());
    EXPECT_EQ(g_log, kQuit);
}

TEST_F(EndRequestsTest, ModalDialogsNobodyAnswersAreDismissedAndTheQuitGoesOn)
{
    TestApp app;
    startWithCaptureWindow(app);
    int first = -1;
    int second = -1;
    Application::Guard([&] {
        ModalScope modal;
        QDialog box;
        QTimer::singleShot(0, [&] { app.QuitFromOutside(); });
        first = box.exec();
        // The handler goes on and asks again while the quit waits.
        QDialog again;
        QTimer::singleShot(30000, &again, [&] { again.done(7); }); // never needed
        second = again.exec();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.QuitCompleted(); }, 30000));
    EXPECT_EQ(first, QDialog::Rejected);
    EXPECT_EQ(second, QDialog::Rejected);
    EXPECT_TRUE(app.QuitCompleted());
    EXPECT_EQ(g_log, kQuit);
}

// In a child process of its own: the signal handlers stay there.
TEST_F(EndRequestsTest, QuitSignalsRunTheQuitAndTheProgramEndsWithZero)
{
    for (int signalNumber : { SIGTERM, SIGHUP, SIGINT }) {
        SCOPED_TRACE(signalNumber);
        EXPECT_EXIT(
            {
                QuitSignals::Catch();
                TestApp app;
                // Arrives before the loop runs: it waits in the pipe.
                std::raise(signalNumber);
                const int status = app.Run([] { MainWindow::instance(); });
                std::exit(status == 0 && g_log == QStringList({ "MainWindow Close", "App Close" }) ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// The process that reads as gone: ended, or ended and not reaped yet.
bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

// A command that waits for the user (a capture) does not hold the quit up:
// a quit signal that comes while the synchronous shell waits for it ends
// it, and everything it started, at once. Other commands run to their end.
TEST_F(EndRequestsTest, AQuitSignalEndsACommandThatWaitsButNoOther)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pidFile = dir.filePath("pid");
    EXPECT_EXIT(
        {
            QuitSignals::Catch();
            TestApp app;
            const auto signalSoon = [] {
                return std::thread([] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    ::kill(::getpid(), SIGTERM);
                });
            };

            // Runs to its end although the signal comes meanwhile; the
            // request waits for the event loop.
            std::thread first = signalSoon();
            Shell quick;
            quick.Execute("sleep 1; echo done");
            first.join();
            const bool ranToItsEnd = quick.Result() == "done\n" && !quick.EndedForQuit() && !app.QuitRequested();
            const bool requestKept = QuitSignals::Drain();

            QElapsedTimer clock;
            clock.start();
            // Once the command runs (it names what it started).
            std::thread second([&pidFile] {
                QElapsedTimer started;
                started.start();
                while (FileBytes(pidFile).trimmed().isEmpty() && started.elapsed() < 30000)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                ::kill(::getpid(), SIGTERM);
            });
            Shell waiting;
            waiting.SetEndOnQuit(true);
            waiting.Execute("sleep 30 & echo $! > " + ShellQuote(pidFile) + "; wait");
            second.join();
            const bool ended = waiting.EndedForQuit() && clock.elapsed() < 3000 && app.QuitRequested();
            const qint64 started = QString::fromLatin1(FileBytes(pidFile)).trimmed().toLongLong();
            bool startedGone = false;
            QElapsedTimer gone;
            gone.start();
            while (!(startedGone = started > 0 && processGone(started)) && gone.elapsed() < 30000)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));

            // Once the program is to quit, such a command does not start.
            Shell late;
            late.SetEndOnQuit(true);
            late.Execute("echo started");
            const bool notStarted = late.EndedForQuit() && late.Result().isEmpty();

            std::exit(ranToItsEnd ? requestKept ? ended ? startedGone ? notStarted ? 0 : 7 : 6 : 5 : 4 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(EndRequestsTest, ASignalTheProgramWasStartedIgnoringStaysIgnored)
{
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN); // nohup
            QuitSignals::Catch();
            std::raise(SIGHUP);
            struct sigaction now = {};
            ::sigaction(SIGHUP, nullptr, &now);
            std::exit(now.sa_handler == SIG_IGN && !QuitSignals::Drain() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// Qt ends the process with exit() when the X server goes away, right
// after it says so; the quit runs in between.
TEST_F(EndRequestsTest, WhenTheDisplayIsGoneTheQuitRunsBeforeQtEndsTheProcess)
{
    ASSERT_TRUE(m_notesFolder.isValid());
    KeepNotes();
    EXPECT_EXIT(
        {
            TestApp app;
            QTimer::singleShot(0, [] {
                qWarning("The X11 connection broke (error 1). Did the X11 server die?");
                std::exit(1);
            });
            app.Run([] { MainWindow::instance(); });
            std::exit(3);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(TakeNotes().toStdString(), "MainWindow Close\nApp Close\n");
}

// The X server goes away while the quit runs, inside one of its close
// handlers: the quit is not started again, and the steps it had not taken
// yet are taken before the process ends, each once.
TEST_F(EndRequestsTest, WhenTheDisplayGoesDuringTheQuitNoStepRunsTwice)
{
    for (const char* where : { "CaptureWindow", "MainWindow", "App" }) {
        SCOPED_TRACE(where);
        ASSERT_TRUE(m_notesFolder.isValid());
        KeepNotes();
        EXPECT_EXIT(
            {
                g_displayBreaksIn = QString::fromLatin1(where);
                TestApp app;
                QTimer::singleShot(0, [&app] {
                    MainWindow::instance().Hide();
                    CaptureWindow::instance();
                    app.Quit();
                });
                app.Run([] { MainWindow::instance(); });
                std::exit(3);
            },
            ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(TakeNotes().toStdString(), "CaptureWindow Close\nMainWindow Close\nApp Close\n");
    }
}

} // namespace
