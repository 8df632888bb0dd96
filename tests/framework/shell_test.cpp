/*
 * Runs command lines through a shell and checks what comes back: Result holds standard output,
 * ErrorOutput standard error, ErrorCode the exit status. ShellQuote and ShellPath turn any text or
 * file name into one shell word, which is tried against names that would run commands or read as
 * options. A FakeBundle put in place by ScopedFake makes the bundle's tools folder come first on
 * the path, and a ShellRunner fake shows that Execute hands each line to whatever runner is
 * installed.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/Bundle.h"
#include "framework/FolderItem.h"
#include "framework/Seam.h"
#include "framework/Shell.h"
#include "support/FakeBundle.h"
#include "support/TestFiles.h"

namespace {

class RecordingShell : public ShellRunner {
public:
    // Records each line and gives back the same answer until the test changes it.
    ShellOutcome Run(const QString& commandLine) override
    {
        lines << commandLine;
        return answer;
    }
    QStringList lines;
    ShellOutcome answer;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The tools folder must exist before a test writes a tool into it.
        QDir(m_dir.path()).mkpath("bundle/Resources/Tools");
        QDir(m_dir.path()).mkpath("files");
    }
    FolderItemPtr files() const { return FolderItem::FromPath(m_dir.path() + "/files"); }

    QTemporaryDir m_dir;
    // Members are made in the order declared: m_dir must exist before the bundle takes its path,
    // and the bundle before the fake that installs it.
    FakeBundle m_bundle { m_dir.path() + "/bundle" };
    ScopedFake<BundleLocation> m_bundleFake { &m_bundle };
};

TEST(ShellQuote, QuotesEveryTextAsOneWord)
{
    EXPECT_EQ(ShellQuote(""), "''");
    EXPECT_EQ(ShellQuote("plain"), "'plain'");
    // Each quote closes the word, adds an escaped quote and opens it again: "''" becomes '' then
    // '\'' twice then ', giving ''\'''\'''.
    EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
    EXPECT_EQ(ShellQuote("''"), "''\\'''\\'''");
}

// Each hostile name is created as a file holding its own name; cat on its
// shell path must print exactly that, and nothing else may run.
TEST_F(ShellTest, TheFileNamedIsTheFileReached)
{
    // Each name would, unquoted, run a command, split into words, expand, or be read by cat as an
    // option.
    const QString names[] = {
        "it's here", "$(touch pwned)", "a`touch pwned`b", "line\nbreak", "-n", "--help", "-", "*", "a b  c",
        "semi;touch pwned", "amp&&touch pwned", "pipe|touch pwned", "back\\slash", "\"double\"", "'", "~", "$HOME",
        "Ωμέγα", "tab\there", "trailing\n",
    };
    for (const QString& name : names) {
        FolderItemPtr item = files()->Child(name);
        ASSERT_TRUE(item) << name.toStdString();
        WriteTestFile(item->AbsolutePath(), name.toUtf8());
        Shell sh;
        sh.SetMode(0);
        sh.Execute("cat " + item->ShellPath());
        // The result is not trimmed: a name ending in a newline must come back with it.
        EXPECT_EQ(sh.Result(), name) << name.toStdString();
        EXPECT_EQ(sh.ErrorCode(), 0) << name.toStdString();
        EXPECT_TRUE(item->Delete());
    }
    // Nothing named pwned may appear in the working folder or the files folder.
    EXPECT_FALSE(QFile::exists("pwned"));
    EXPECT_FALSE(files()->Child("pwned")->Exists());
    // Each file was deleted, so the folder ends empty.
    EXPECT_TRUE(QDir(files()->AbsolutePath()).isEmpty());
}

TEST_F(ShellTest, AnyTextQuotedArrivesAsOneArgument)
{
    const QString texts[] = { "", " ", "$(id)", "`id`", "a'b\"c", "x\ny", "-e", "%s %d", "\\n" };
    for (const QString& text : texts) {
        Shell sh;
        // An empty text still arrives as one argument, printing just the bar.
        sh.Execute("printf '%s|' " + ShellQuote(text) + " ");
        EXPECT_EQ(sh.Result(), text + "|") << text.toStdString();
    }
}

TEST_F(ShellTest, ResultIsStandardOutputAndErrorCodeTheExitStatus)
{
    Shell sh;
    sh.Execute("printf 'out\\n'; printf 'err\\n' >&2; exit 3");
    // What went to standard error is not part of the result.
    EXPECT_EQ(sh.Result(), "out\n");
    EXPECT_EQ(sh.ErrorCode(), 3);
    sh.Execute("printf 'Ωμέγα'");
    EXPECT_EQ(sh.Result(), QStringLiteral("Ωμέγα"));
    EXPECT_EQ(sh.ErrorCode(), 0);
    sh.Execute("no-such-command-here");
    EXPECT_EQ(sh.Result(), "");
    // A command the shell cannot find gives exit status 127 and no output.
    EXPECT_EQ(sh.ErrorCode(), 127);
    sh.Close();
    // Close clears the last result and error code.
    EXPECT_EQ(sh.Result(), "");
    EXPECT_EQ(sh.ErrorCode(), 0);
}

TEST_F(ShellTest, ErrorOutputIsStandardErrorAndTheToolsKnowTheirOwner)
{
    Shell sh;
    sh.Execute("printf 'out'; printf 'first\\nsecond\\n' >&2; exit 4");
    EXPECT_EQ(sh.Result(), "out");
    EXPECT_EQ(sh.ErrorOutput(), "first\nsecond\n");
    EXPECT_EQ(sh.ErrorCode(), 4);
    sh.Execute("printf '%s' \"$QUORVANE_OWNER_PID\"");
    // The shell's environment carries the test process's own pid in this variable.
    EXPECT_EQ(sh.Result(), QString::number(::getpid()));
    EXPECT_EQ(sh.ErrorOutput(), "");
    sh.Execute("printf 'why' >&2");
    sh.Close();
    // Close also clears the error output of the last command.
    EXPECT_EQ(sh.ErrorOutput(), "");
}

TEST_F(ShellTest, TheBundlesToolsComeFirstOnThePath)
{
    const QString tools = m_dir.path() + "/bundle/Resources/Tools";
    WriteTestFile(tools + "/defaults", "#!/bin/sh\nprintf 'ours:%s' \"$*\"\n", true);
    EXPECT_EQ(BundleToolsFolder()->AbsolutePath(), tools);
    EXPECT_EQ(BundleResourcesFolder()->AbsolutePath(), m_dir.path() + "/bundle/Resources");
    Shell sh;
    sh.Execute("defaults read com.apple.screencapture location");
    // The bundle's script answers, not any other program of that name on the path.
    EXPECT_EQ(sh.Result(), "ours:read com.apple.screencapture location");
    sh.Execute("command -v defaults");
    EXPECT_EQ(sh.Result(), tools + "/defaults\n");
}

TEST(ShellSeam, AFakeRecordsLinesAndScriptsOutput)
{
    RecordingShell fake;
    // The answer holds output and exit status, and in the later one the error output as well.
    fake.answer = { "/home/u/Pictures\n", 0 };
    ScopedFake<ShellRunner> installed(&fake);
    Shell sh;
    sh.Execute("defaults read com.apple.screencapture location");
    // The runner gets the command line exactly as given, and no shell runs.
    EXPECT_EQ(fake.lines, QStringList { "defaults read com.apple.screencapture location" });
    EXPECT_EQ(sh.Result(), "/home/u/Pictures\n");
    fake.answer = { "", 1, "no such key\n" };
    sh.Execute("defaults read com.apple.screencapture type");
    EXPECT_EQ(sh.ErrorCode(), 1);
    EXPECT_EQ(sh.ErrorOutput(), "no such key\n");
    // One line recorded for each Execute.
    EXPECT_EQ(fake.lines.size(), 2);
}

}
