// Start: the target file (auto number), the exact capture command line run
// through the shell, the completion sound and the reveal; Return; no
// capture without a target and none inside another.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "foldershot/FolderShotFixture.h"
#include "support/TestFiles.h"

namespace {

class StartTest : public FolderShotFixture {
protected:
    // The capture tool as the fake shell plays it: writes the file named by
    // the line's last word (when write is on).
    void CaptureWrites(bool write)
    {
        shell.answer = [write](const QString& line) {
            if (write && line.startsWith("screencapture")) {
                const qsizetype quote = line.indexOf(u'\'');
                WriteTestFile(line.mid(quote + 1, line.size() - quote - 2), "picture");
            }
            return ShellOutcome {};
        };
    }
    QStringList CaptureLines() const { return shell.lines.filter(QRegularExpression("^screencapture")); }
};

TEST_F(StartTest, TheExactCommandLineForPngAndTiff)
{
    Settings s;
    s.name = "My picture";
    Window1a& w = OpenInFolder(s);
    w.OkayButton1.Push();
    w.RadioButton1[8].SetValue(true);
    w.OkayButton1.Push();
    EXPECT_EQ(CaptureLines(), (QStringList {
        "screencapture -i -o -W  -tpng '" + InFolder("My picture.png") + "'",
        "screencapture -i -o -W  -ttiff '" + InFolder("My picture.tif") + "'",
    }));
}

TEST_F(StartTest, APathIsQuotedAsOneWord)
{
    QTemporaryDir odd;
    const QString destination = odd.filePath("it's $(here)");
    ASSERT_TRUE(QDir().mkpath(destination));
    Settings s;
    s.destination = destination;
    s.name = "a `b`";
    Window1a& w = OpenFolderShot(s);
    w.OkayButton1.Push();
    EXPECT_EQ(CaptureLines(), QStringList { "screencapture -i -o -W  -tpng '" + odd.path()
                                            + "/it'\\''s $(here)/a `b`.png'" });
}

TEST_F(StartTest, AutoNumberPicksTheFirstFreeNumberEachTime)
{
    Settings s;
    s.autoNumber = "1";
    Window1a& w = OpenInFolder(s);
    CaptureWrites(true);
    for (int i = 0; i < 3; ++i)
        w.OkayButton1.Push();
    ASSERT_TRUE(QFile::remove(InFolder("Shot_001.png")));
    w.OkayButton1.Push();
    const QStringList targets { "Shot.png", "Shot_001.png", "Shot_002.png", "Shot_001.png" };
    QStringList expected;
    for (const QString& t : targets)
        expected << "screencapture -i -o -W  -tpng '" + InFolder(t) + "'";
    EXPECT_EQ(CaptureLines(), expected);
    // Start changes nothing of the form.
    EXPECT_EQ(w.DestField1.Text(), InFolder("Shot.png"));
}

TEST_F(StartTest, WithoutAutoNumberTheFileIsOverwritten)
{
    WriteTestFile(InFolder("Shot.png"), "old");
    Window1a& w = OpenInFolder();
    w.OkayButton1.Push();
    EXPECT_EQ(CaptureLines(), QStringList { "screencapture -i -o -W  -tpng '" + InFolder("Shot.png") + "'" });
}

TEST_F(StartTest, SoundAndRevealAfterTheCapture)
{
    const struct {
        const char* what;
        bool exists;   // the chosen file before Start
        bool writes;   // the capture writes its file
        const char* autoNumber;
        bool played;
        QString revealed; // "" none
    } cases[] = {
        { "captured", false, true, "", true, "Shot.png" },
        { "captured, numbered: the numbered file", true, true, "1", true, "Shot_001.png" },
        // The tool ended with 0 but wrote nothing: it is taken at its word.
        { "nothing written, chosen missing: sound, no reveal", false, false, "", true, "" },
        { "nothing written, chosen there: sound and reveal", true, false, "1", true, "Shot_001.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(InFolder("Shot.png"));
        if (c.exists)
            WriteTestFile(InFolder("Shot.png"), "old");
        Settings s;
        s.show = s.sound = "1";
        s.autoNumber = c.autoNumber;
        Window1a& w = OpenInFolder(s);
        CaptureWrites(c.writes);
        desktop.sound.played.clear();
        desktop.fileManager.revealed.clear();
        w.OkayButton1.Push();
        EXPECT_EQ(desktop.sound.played.size(), c.played ? 1 : 0);
        EXPECT_EQ(desktop.fileManager.revealed,
                  c.revealed.isEmpty() ? QStringList() : QStringList { InFolder(c.revealed) });
        StopApp();
        QFile::remove(InFolder("Shot_001.png"));
    }
}

// What the tool's exit status leads to, with both options on and an older
// file standing at the target: only a written picture plays the sound and is
// revealed; a cancel does nothing; a failure is reported and leaves the
// older file as it was.
TEST_F(StartTest, EachExitStatusOfTheTool)
{
    const ToolEnding cases[] = {
        { "written", 0, "", true, "" },
        { "cancelled", 1, "", false, "" },
        { "not captured", 3, "screencapture: cannot open the X display \":9\"\n", false,
          "The screenshot could not be taken.\n\nCannot open the X display \":9\"." },
        { "not written", 4, "screencapture: cannot write %1: No space left on device\n", false,
          "The screenshot could not be saved as \"%1\".\n\nCannot write %1: No space left on device." },
        { "no tool", 127, "sh: 1: screencapture: not found\n", false,
          "The screenshot could not be taken.\n\nThe capture tool \"screencapture\" could not be run." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTestFile(InFolder("Shot.png"), "older");
        Settings s;
        s.show = s.sound = "1";
        Window1a& w = OpenInFolder(s);
        const QString target = InFolder("Shot.png");
        EndTheToolAs(c, target);
        w.OkayButton1.Push();
        EXPECT_EQ(CaptureLines().size(), 1);
        ExpectWhatTheToolEndingGave(c, target);
        shell.answer = nullptr;
        StopApp();
        shell.lines.clear();
    }
}

TEST_F(StartTest, OptionsOffNeitherSoundNorReveal)
{
    Window1a& w = OpenInFolder();
    CaptureWrites(true);
    w.OkayButton1.Push();
    EXPECT_TRUE(desktop.sound.played.isEmpty());
    EXPECT_TRUE(desktop.fileManager.revealed.isEmpty());
}

TEST_F(StartTest, NoTargetNoCaptureWhateverPushesStart)
{
    Settings s;
    s.name = "../Shot";
    s.sound = "1";
    Window1a& w = OpenInFolder(s);
    w.Timer1.Fire();
    w.OkayButton1.Push();
    w.Event_KeyDown(QString(QChar(13)));
    EXPECT_TRUE(CaptureLines().isEmpty());
    EXPECT_EQ(dialogs.beeps, 2);
    EXPECT_TRUE(desktop.sound.played.isEmpty());
}

TEST_F(StartTest, ReturnPushesStartOnceAndEnterNothing)
{
    Window1a& w = OpenInFolder();
    EXPECT_FALSE(w.Event_KeyDown(QString(QChar(13))));
    EXPECT_FALSE(w.Event_KeyDown(QString(QChar(3))));
    EXPECT_FALSE(w.Event_KeyDown("a"));
    EXPECT_EQ(CaptureLines().size(), 1);
}

TEST_F(StartTest, NothingReentersStartWhileTheToolRuns)
{
    Window1a& w = OpenInFolder();
    shell.answer = [&](const QString&) {
        w.OkayButton1.Push();
        w.Event_KeyDown(QString(QChar(13)));
        return ShellOutcome {};
    };
    w.OkayButton1.Push();
    EXPECT_EQ(CaptureLines().size(), 1);
    // Once it has returned, Start works again.
    shell.answer = nullptr;
    w.OkayButton1.Push();
    EXPECT_EQ(CaptureLines().size(), 2);
}

} // namespace
