/*
 * Tests ProcessScriptRunner, which runs numbered scripts from a folder and passes ScriptParam
 * values to them as arguments. The fixture writes shell scripts into a temporary folder. Each
 * script records the arguments it received in a shared "args" file and prints a stored output, so
 * a test can compare what arrived with what was passed. The tests cover arguments that reach the
 * script without any shell reading them, the removal of one trailing line end, success only on
 * exit status 0, missing scripts, and a time limit that ends the script together with its
 * children.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

#include "desktop/ScriptRunner.h"
#include "support/TestFiles.h"

namespace {

class ProcessScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Script `number` writes each argument NUL-terminated to "args" and
    // prints `output` exactly.
    void writeScript(int number, const QByteArray& output)
    {
        // The output is kept in its own file and printed with cat, so any bytes, line ends
        // included, reach standard output unchanged and need no shell quoting.
        QFile out(m_dir.filePath("output-" + QString::number(number)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(output);
        out.close();
        QFile script(m_dir.filePath(QString::number(number)));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Each argument ends with a NUL, the one byte an argument cannot hold, so an empty
        // argument still shows as a lone NUL. The exit status of 3 shows that RunScript returns
        // the printed text even when the script fails.
        script.write("#!/bin/sh\n"
                     "here=$(dirname \"$0\")\n"
                     "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$here/args\"\n"
                     "cat \"$here/output-$(basename \"$0\")\"\n"
                     "exit 3\n");
        script.close();
        // Execute permission is needed because the runner starts the script file itself.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QStringList receivedArguments() const
    {
        QFile file(m_dir.filePath("args"));
        // "<no run>" tells a script that never ran apart from one run with no arguments, which
        // gives an empty list.
        if (!file.open(QIODevice::ReadOnly))
            return { "<no run>" };
        QList<QByteArray> parts = file.readAll().split('\0');
        // Example: the arguments "a" and "" are written as "a\0\0", which splits into "a", "", "";
        // dropping the last part leaves "a", "".
        parts.removeLast(); // after the last terminator
        QStringList out;
        for (const QByteArray& part : parts)
            out << QString::fromUtf8(part);
        return out;
    }

    QTemporaryDir m_dir;
};

TEST_F(ProcessScriptRunnerTest, PassesEachParameterAsOneArgumentExactly)
{
    writeScript(172, "");
    // Quotes, command substitution, a glob, a leading dash, an empty string, line breaks and
    // non-ASCII text must each arrive as one argument, byte for byte.
    const QList<ScriptParam> params {
        ScriptParam::Text("/tmp/a b/it's \"$(touch pwned)\" `id`; *.png"),
        ScriptParam::Text("-n"),
        ScriptParam::Text(""),
        ScriptParam::Text("line\nbreak\n"),
        ScriptParam::Text("123"),
        ScriptParam::Integer(-42),
        ScriptParam::Text(QString::fromUtf8("\xce\xb1\xce\xb2")),
    };
    ProcessScriptRunner runner(m_dir.path());
    runner.RunScript(172, params);

    QStringList expected;
    for (const ScriptParam& p : params)
        expected << p.ArgumentText();
    EXPECT_EQ(receivedArguments(), expected);
    EXPECT_EQ(expected[5], "-42");
    // Both folders are checked, since an expanded command could run in either one.
    EXPECT_FALSE(QFile::exists(m_dir.filePath("pwned")));
    EXPECT_FALSE(QFile::exists("pwned"));
}

TEST_F(ProcessScriptRunnerTest, DirectRunHasNoArguments)
{
    writeScript(175, "true\n");
    ProcessScriptRunner runner(m_dir.path());
    EXPECT_EQ(runner.RunScript(175, {}), "true");
    EXPECT_EQ(receivedArguments(), QStringList {});
}

TEST_F(ProcessScriptRunnerTest, RemovesExactlyOneTrailingLineEnd)
{
    const struct {
        QByteArray printed;
        QString expected;
    } cases[] = {
        { "alias /p/x.jpg\n", "alias /p/x.jpg" },
        { "alias /p/x.jpg", "alias /p/x.jpg" },
        { "alias /p/x.jpg\n\n", "alias /p/x.jpg\n" },
        { " true \n", " true " },
        { "\n", "" },
        { "", "" },
        { "a\r\n", "a\r" },
    };
    ProcessScriptRunner runner(m_dir.path());
    for (const auto& c : cases) {
        // The same script number is rewritten on each pass, and the same runner must print the new
        // output each time. Only one "\n" is removed: "\n\n" keeps one, and "\r\n" keeps its "\r".
        writeScript(171, c.printed);
        EXPECT_EQ(runner.RunScript(171, {}), c.expected) << c.printed.constData();
    }
}

// A run succeeds only when its script ended by itself with status 0,
// whatever it printed.
TEST_F(ProcessScriptRunnerTest, ARunSucceedsOnlyWhenItsScriptEndsWithStatusZero)
{
    const struct {
        const char* body;
        bool succeeded;
    } cases[] = {
        { "printf 'done'; exit 0", true },
        { "exit 0", true },
        { "printf 'alias /p/x.jpg'; exit 1", false },
        { "echo 'could not be set' >&2; exit 2", false },
        { "kill -KILL $$", false },
    };
    ProcessScriptRunner runner(m_dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        QFile script(m_dir.filePath("172"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QByteArray("#!/bin/sh\n") + c.body + "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A script killed by a signal has no exit status and fails like a nonzero status, whatever
        // it printed.
        EXPECT_EQ(runner.Execute(172, { ScriptParam::Text("/p/x.jpg") }).succeeded, c.succeeded);
    }
    EXPECT_FALSE(runner.Execute(171, {}).succeeded) << "no script 171";
}

TEST_F(ProcessScriptRunnerTest, MissingScriptGivesEmptyText)
{
    ProcessScriptRunner runner(m_dir.path());
    EXPECT_EQ(runner.RunScript(171, {}), "");
    // A negative number, or a folder that does not exist, also gives empty text.
    EXPECT_EQ(runner.RunScript(-1, {}), "");
    ProcessScriptRunner nowhere(m_dir.filePath("no such folder"));
    EXPECT_EQ(nowhere.RunScript(171, { ScriptParam::Text("x") }), "");
}

// A script held up (by a lock another process holds, a desktop's service
// that does not answer) holds the program up only so long: it is ended
// with everything it started, and what it printed so far is no answer.
TEST_F(ProcessScriptRunnerTest, AScriptThatDoesNotEndInTimeIsEndedWithWhatItStarted)
{
    QFile script(m_dir.filePath("171"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script records the pid of a background sleep, writing to a temporary file and then
    // renaming it so the file only ever appears complete. It then prints part of an answer and
    // replaces itself with a second sleep.
    script.write("#!/bin/sh\n"
                 "here=$(dirname \"$0\")\n"
                 "sleep 600 &\n"
                 "echo $! > \"$here/started.tmp\" && mv \"$here/started.tmp\" \"$here/started\"\n"
                 "printf 'alias /half'\n"
                 "exec sleep 600\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The limit of 3000 must end the run long before either 600-second sleep would.
    ProcessScriptRunner runner(m_dir.path(), 3000);
    const ScriptRun run = runner.Execute(171, {});
    // The text printed before the limit ("alias /half") is thrown away.
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(run.succeeded);

    // The process it started in the background ends too.
    const QByteArray started = FileBytes(m_dir.filePath("started")).trimmed();
    ASSERT_FALSE(started.isEmpty());
    const pid_t child = pid_t(started.toLongLong());
    const auto ended = [child] {
        // Signal 0 only tests whether the pid still exists.
        if (::kill(child, 0) != 0)
            return true;
        // Killed, and not yet reaped by whoever took it over.
        const QByteArray stat = FileBytes(QStringLiteral("/proc/%1/stat").arg(child));
        // The state follows the last ')' and a space; the command name may itself hold
        // parentheses. An unreadable stat gives -1 + 2 = 1, which the range check refuses.
        const qsizetype state = stat.lastIndexOf(')') + 2;
        return state > 1 && state < stat.size() && stat.at(state) == 'Z';
    };
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms for up to 10 seconds, since the child may end, or be reaped, only some
    // time after the script is stopped.
    while (!ended() && clock.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_TRUE(ended()) << child;
    // Kills a leftover child, so a failing test leaves no process sleeping behind it.
    if (!ended())
        ::kill(child, SIGKILL);
}

TEST(ProcessScriptRunner, BundleScriptsLieInTheResourcesFolderBesideBin)
{
    // <root>/bin/program -> <root>/Resources/Scripts; for a test program that
    // is a folder without the real scripts.
    const QString folder = ProcessScriptRunner::BundleScriptsFolder();
    EXPECT_TRUE(folder.endsWith("/Resources/Scripts"));
    EXPECT_FALSE(QFile::exists(folder + "/170"));
}

}
