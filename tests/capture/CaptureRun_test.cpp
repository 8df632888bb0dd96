// Running a capture and what follows it; the checks, help tags and Return
// key the capture windows share.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "capture/CaptureForm.h"
#include "capture/CaptureRun.h"
#include "capture/CaptureWindow.h"
#include "capture/FieldChecks.h"
#include "capture/HelpTags.h"
#include "core/App.h"
#include "framework/Label.h"
#include "framework/PushButton.h"
#include "framework/TextField.h"
#include "support/AppFixture.h"
#include "support/TestFiles.h"

namespace {

// The fixture provides the fake shell, dialogs and desktop the tests inspect; StartApp starts the
// program with them.
class CaptureRunTest : public AppFixture { };

TEST_F(CaptureRunTest, TheCommandLineReachesTheShellAsComposed)
{
    StartApp();
    // Lines the start itself ran are cleared so that only the capture's line is compared.
    shell.lines.clear();
    // The doubled space is the one-space pointer option for "off"; the line reaches the shell
    // unchanged.
    RunCaptureCommand("screencapture -i -o -W  -tpng '/a b/c.png'");
    EXPECT_EQ(shell.lines, QStringList { "screencapture -i -o -W  -tpng '/a b/c.png'" });
    // The program's quit does not wait for it.
    EXPECT_EQ(shell.endingOnQuit, shell.lines);
}

// The program quits while the tool waits (a quit signal, the session's
// end): however the ended tool or its shell reports, the run is a cancel,
// which the window does not report.
TEST_F(CaptureRunTest, ACaptureTheQuitEndedIsACancel)
{
    StartApp();
    const FolderItemPtr target = FolderItem::FromPath("/pictures/My picture.png");
    // Even status 0 counts as a cancel once the run was ended by the quit, so no status yields a
    // message or a written file.
    for (const int status : { 1, -1, 143, 0 }) {
        SCOPED_TRACE(status);
        shell.answer = [status](const QString&) {
            ShellOutcome outcome { "", status, "screencapture: some reason\n" };
            outcome.endedForQuit = true;
            return outcome;
        };
        dialogs.messages.clear();
        const CaptureResult result = RunCaptureCommand("screencapture -i -o -W -tpng '/pictures/My picture.png'");
        EXPECT_TRUE(result.Cancelled());
        EXPECT_TRUE(result.reason.isEmpty());
        EXPECT_FALSE(CaptureWritten(result, target));
        EXPECT_TRUE(dialogs.messages.isEmpty());
    }
}

// Each way a run of the tool can end, as the shell reports it: what the
// window is told, and the message the user gets.
TEST_F(CaptureRunTest, EachExitStatusByTable)
{
    StartApp();
    const FolderItemPtr target = FolderItem::FromPath("/pictures/My picture.png");
    const QString notTaken = "The screenshot could not be taken.";
    const QString notSaved = "The screenshot could not be saved as \"/pictures/My picture.png\".";
    const struct {
        const char* what;
        int status;
        const char* errors; // the command's standard error
        // Null stands for a write to one of the program's own files: its failure is reported as
        // not taken, not as not saved.
        FolderItemPtr savedAs;
        bool written;
        // Taken from the tool's own line, the one starting "screencapture: ", with that prefix
        // removed. Other programs' lines and the shell's "sh: 1:" lines give no reason.
        QString reason;  // as read from the tool's line
        // The message is the headline, then a blank line, then the reason with a capital letter
        // and a full stop.
        QString message; // "" none
    } cases[] = {
        { "written", 0, "", target, true, "", "" },
        { "written, with a warning", 0, "Xlib: extension missing\n", target, true, "", "" },
        { "cancelled", 1, "", target, false, "", "" },
        { "usage", 2, "screencapture: unknown option -q; usage: screencapture file\n", target, false,
          "unknown option -q; usage: screencapture file",
          notTaken + "\n\nUnknown option -q; usage: screencapture file." },
        { "no portal", 3,
          "screencapture: no desktop portal takes screenshots on this Wayland session (not provided)\n", target,
          false, "no desktop portal takes screenshots on this Wayland session (not provided)",
          notTaken + "\n\nNo desktop portal takes screenshots on this Wayland session (not provided)." },
        { "not written", 4,
          "qt.qpa: some warning\nscreencapture: cannot write /pictures/My picture.png: No space left on device\n",
          target, false, "cannot write /pictures/My picture.png: No space left on device",
          notSaved + "\n\nCannot write /pictures/My picture.png: No space left on device." },
        { "not written, no reason", 4, "", target, false, "", notSaved },
        { "not written, a file of the program's", 4, "screencapture: cannot write /data/Pict.png: Read-only file system\n",
          nullptr, false, "cannot write /data/Pict.png: Read-only file system",
          notTaken + "\n\nCannot write /data/Pict.png: Read-only file system." },
        { "the tool is missing", 127, "sh: 1: screencapture: not found\n", target, false, "",
          notTaken + "\n\nThe capture tool \"screencapture\" could not be run." },
        { "the tool cannot be executed", 126, "sh: 1: screencapture: Permission denied\n", target, false, "",
          notTaken + "\n\nThe capture tool \"screencapture\" could not be run." },
        { "killed", 137, "", target, false, "", notTaken },
        { "no shell", -1, "", target, false, "", notTaken },
    };
    // Status 1 is a cancel with no message. 126 and 127 come from the shell and name the tool as
    // not runnable. A kill (137) or no shell at all (-1) gives the bare headline.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer holds c by reference, which is valid because it is replaced before the next
        // case starts.
        shell.answer = [&c](const QString&) { return ShellOutcome { "", c.status, c.errors }; };
        dialogs.messages.clear();
        const CaptureResult result = RunCaptureCommand("screencapture -tpng '/pictures/My picture.png'");
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.reason, c.reason);
        // Status 0 counts as written even when the tool printed warnings on standard error.
        EXPECT_EQ(CaptureWritten(result, c.savedAs), c.written);
        EXPECT_EQ(dialogs.messages, c.message.isEmpty() ? QStringList() : QStringList { c.message });
    }
}

TEST_F(CaptureRunTest, OnlyOnePassAtATime)
{
    CapturePass outer;
    EXPECT_TRUE(outer.Acquired());
    {
        CapturePass inner;
        EXPECT_FALSE(inner.Acquired());
    }
    // The inner pass never held the pass, so its end released nothing; the outer one still holds
    // it.
    CapturePass stillInner;
    EXPECT_FALSE(stillInner.Acquired());
}

TEST_F(CaptureRunTest, APassEndsWithItsObject)
{
    { CapturePass first; ASSERT_TRUE(first.Acquired()); }
    CapturePass second;
    EXPECT_TRUE(second.Acquired());
}

TEST_F(CaptureRunTest, SoundAndRevealByTable)
{
    App& app = StartApp();
    QTemporaryDir dir;
    WriteTestFile(dir.filePath("chosen.png"), "x");
    const FolderItemPtr existing = FolderItem::FromPath(dir.filePath("chosen.png"));
    const FolderItemPtr missing = FolderItem::FromPath(dir.filePath("missing.png"));
    // The numbered file stands for what the capture actually wrote, and it is what gets revealed,
    // not the chosen name.
    const FolderItemPtr numbered = FolderItem::FromPath(dir.filePath("chosen_001.png"));
    const struct {
        const char* what;
        bool sound;
        bool reveal;
        FolderItemPtr chosen;
        bool played;
        QStringList revealed;
    } cases[] = {
        { "both off", false, false, existing, false, {} },
        { "sound only", true, false, existing, true, {} },
        { "reveal the numbered file", false, true, existing, false, { numbered->AbsolutePath() } },
        { "chosen missing: no reveal", true, true, missing, true, {} },
        { "no chosen file: no reveal", true, true, nullptr, true, {} },
    };
    ASSERT_TRUE(app.MySoundCmpl);
    for (const auto& c : cases) {
        desktop.sound.played.clear();
        desktop.fileManager.revealed.clear();
        // Sound follows only its flag. Reveal also needs the chosen file to exist, so a missing or
        // null chosen file reveals nothing even with reveal on.
        FinishCapture(c.sound, c.reveal, c.chosen, numbered);
        EXPECT_EQ(!desktop.sound.played.isEmpty(), c.played) << c.what;
        EXPECT_EQ(desktop.fileManager.revealed, c.revealed) << c.what;
    }
}

TEST_F(CaptureRunTest, NoSoundFileStaysSilent)
{
    App& app = StartApp();
    // Without a loaded sound the capture stays silent even with sound switched on.
    app.MySoundCmpl.reset();
    FinishCapture(true, false, nullptr, nullptr);
    EXPECT_TRUE(desktop.sound.played.isEmpty());
}

TEST_F(CaptureRunTest, HelpTagsNameTheProgram)
{
    StartApp();
    EXPECT_EQ(ShowScreenshotHelpTag(), "If this checkbox is enabled, Quorvane will locate the file after a screenshot is taken");
    EXPECT_EQ(PlayAudioHelpTag(), "If this checkbox is enabled, Quorvane will make a short sound after a screenshot is taken");
    EXPECT_EQ(AutoNumberHelpTag("My picture.png"),
              "If this checkbox is enabled, Quorvane will number every screenshot you take instead of overwriting to "
              "My picture.png");
    EXPECT_EQ(MarkerOpeningHelpTag(), "Quorvane cannot locate the destination folder/volume");
    EXPECT_EQ(WrongExtensionHelpTag(), "Please select the file destination with the correct file extension");
    EXPECT_EQ(ShowPointerHelpTag(), "If this checkbox is enabled, the Mouse pointer will appear on the screenshot");
    EXPECT_EQ(DelayHelpTag(), "Enable this checkbox to delay in taking a screenshot");
}

TEST(FieldChecksTest, MarkersShowWhileInvalid)
{
    Label marker;
    marker.SetHelpTag("opening");
    // The two-argument form keeps the marker's help tag. The three-argument form sets the tag
    // while invalid and clears it to empty once valid.
    SetMarker(marker, false);
    EXPECT_TRUE(marker.Visible());
    EXPECT_EQ(marker.HelpTag(), "opening");
    SetMarker(marker, true);
    EXPECT_FALSE(marker.Visible());
    EXPECT_EQ(marker.HelpTag(), "opening");

    SetMarker(marker, false, "why");
    EXPECT_TRUE(marker.Visible());
    EXPECT_EQ(marker.HelpTag(), "why");
    SetMarker(marker, true, "why");
    EXPECT_FALSE(marker.Visible());
    EXPECT_EQ(marker.HelpTag(), "");
}

TEST(FieldChecksTest, ExtensionCheckSetsItsMarker)
{
    TextField dest, base, name;
    CaptureForm form(dest, base, name);
    Label marker;
    form.Format = ".jpg";
    form.MyFormat = ".png";
    // The check answers ExtensionMatches and shows or hides the marker to match, with the
    // wrong-extension tag only while it fails.
    EXPECT_FALSE(CheckExtension(form, marker));
    EXPECT_TRUE(marker.Visible());
    EXPECT_EQ(marker.HelpTag(), "Please select the file destination with the correct file extension");
    form.Format = ".png";
    EXPECT_TRUE(CheckExtension(form, marker));
    EXPECT_FALSE(marker.Visible());
    EXPECT_EQ(marker.HelpTag(), "");
}

TEST(FieldChecksTest, DelayByTable)
{
    const struct {
        bool on;
        const char* text;
        bool valid;
    } cases[] = {
        { false, "", true }, { false, "0", true }, { true, "", false }, { true, "0", false }, { true, "00", false },
        { true, "05", false }, { true, "1", true }, { true, "5", true }, { true, "120", true },
    };
    // With the delay off any text is valid. With it on, only a whole number from 1 without a
    // leading zero passes, so "05" and "00" fail.
    for (const auto& c : cases)
        EXPECT_EQ(DelayValid(c.on, c.text), c.valid) << c.on << " '" << c.text << "'";
}

TEST(FieldChecksTest, OnlyANumberReachesTheCommandLine)
{
    const struct {
        const char* text;
        const char* seconds;
    } cases[] = { { "5", "5" }, { "120", "120" }, { "", "0" }, { "5;touch /tmp/x", "5" }, { "$(id)", "0" },
                  { "999", "120" }, { "-3", "0" } };
    // Only leading digits count, clamped to 0 to 120. So "5;touch /tmp/x" gives "5", "$(id)" and
    // "-3" give "0", and "999" gives "120".
    for (const auto& c : cases)
        EXPECT_EQ(DelaySeconds(c.text), c.seconds) << c.text;
}

TEST(FieldChecksTest, PointerOption)
{
    EXPECT_EQ(PointerOption(true), " -C");
    // Off still answers one space, which is where the doubled space in the composed command line
    // comes from.
    EXPECT_EQ(PointerOption(false), " ");
}

TEST(CaptureWindowKeysTest, ReturnPushesStartOnly)
{
    PushButton start;
    int pushes = 0;
    start.Action = [&] { ++pushes; };
    start.SetEnabled(false);
    // Return pushes Start although it is disabled, and the method still answers false. Control-C,
    // a letter, Escape and Tab push nothing.
    EXPECT_FALSE(PushStartOnReturn(QString(QChar(13)), start));
    EXPECT_EQ(pushes, 1);
    for (const QString& key : { QString(QChar(3)), QString("a"), QString(QChar(27)), QString(QChar(9)) })
        EXPECT_FALSE(PushStartOnReturn(key, start));
    EXPECT_EQ(pushes, 1);
}

} // namespace
