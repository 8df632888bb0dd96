// The picture import on the built program, with files no import can use: a
// named pipe and a picture beyond the size limits are refused with the
// message at once, nothing is stored, and the program goes on answering; a
// quit signal while a picture is decoded ends the program at once; a
// decoding killed from outside gets the message.
#include "e2e/Driver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <csignal>
#include <sys/stat.h>

#include "desktop/ImageEncoder.h"
#include "framework/Shell.h"
#include "support/ChildProcesses.h"
#include "support/HostilePictures.h"
#include "support/RepeatedScans.h"
#include "support/TestFiles.h"

using e2e::XWindow;

namespace {

class ImportTest : public ProgramTest {
protected:
    // File > Open... in the Quick shot window, then File > Import... and the
    // file's path typed into the file dialog.
    void ChooseInImportWindow(const QString& path)
    {
        ASSERT_TRUE(OpenImportWindow());
        ASSERT_TRUE(ChooseInOpenImportWindow(path));
    }

    // Opens Quick shot, chooses path in its import window and waits for the
    // picture's decoding child: its pid, 0 when none came.
    qint64 ImportFromQuickShot(const QString& path)
    {
        OpenQuickShot();
        ChooseInImportWindow(path);
        QList<qint64> decoding;
        e2e::WaitUntil([&] {
            decoding = ChildProcessesNamed(quorvane.Pid(), QStringLiteral("decodepicture"));
            return !decoding.isEmpty();
        });
        return decoding.value(0);
    }

    // The import window, still open, takes the ordinary picture at path:
    // it closes and the picture is stored. Then Quick shot is closed.
    void ImportInTheOpenWindowAndCloseQuickShot(const QString& path)
    {
        ASSERT_TRUE(desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Untitled"), 2000));
        ASSERT_TRUE(ChooseInOpenImportWindow(path));
        EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Untitled")));
        EXPECT_TRUE(e2e::WaitUntil([&] { return QuickPictures() == 1; }));
        ASSERT_TRUE(KeyOnWindowTitled(QStringLiteral("Quorvane: Quick shot"), QStringLiteral("ctrl+w")));
        EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    }

    // The message box comes (the main window, of the same title, is hidden
    // while the Quick shot window is open), Return dismisses it, and the
    // import window is still there and still answers: Escape closes it.
    void ExpectTheMessageAndAnAnsweringProgram()
    {
        ASSERT_TRUE(DismissMessage(quorvane.Pid(), 5000)) << "no message came";
        EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane")));
        ASSERT_TRUE(KeyOnWindowTitled(QStringLiteral("Untitled"), QStringLiteral("Escape")));
        EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Untitled")));
        ASSERT_TRUE(KeyOnWindowTitled(QStringLiteral("Quorvane: Quick shot"), QStringLiteral("ctrl+w")));
        EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
        QuitWithCtrlQ();
    }
};

TEST_F(ImportTest, ANamedPipeGetsTheMessageAtOnceAndTheProgramGoesOn)
{
    const QString pipe = home.Home() + QStringLiteral("/waiting.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    OpenQuickShot();
    ChooseInImportWindow(pipe);
    ExpectTheMessageAndAnAnsweringProgram();
    EXPECT_EQ(QuickPictures(), 0);
}

TEST_F(ImportTest, APictureBeyondTheLimitsIsRefusedWithTheMessage)
{
    // One pixel wider than any picture the program reads.
    const QString wide = home.Home() + QStringLiteral("/panorama.png");
    QImage picture(16385, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(wide));
    OpenQuickShot();
    ChooseInImportWindow(wide);
    ExpectTheMessageAndAnAnsweringProgram();
    EXPECT_EQ(QuickPictures(), 0);
}

// A JPEG of a few hundred KiB whose last scan comes a thousand times,
// which the decoder would take many seconds over: the message comes at
// once, the program goes on, and the same picture as encoders write it
// is imported.
TEST_F(ImportTest, AJpegOfThousandsOfScansGetsTheMessageAtOnceAndAnOrdinaryOneIsImported)
{
    const QByteArray progressive = ProgressiveJpeg(8000, 8000);
    const QString scans = home.Home() + QStringLiteral("/scans.jpg");
    const QString ordinary = home.Home() + QStringLiteral("/progressive.jpg");
    WriteTestFile(scans, WithLastScanRepeated(progressive, 1000));
    WriteTestFile(ordinary, progressive);
    OpenQuickShot();
    ChooseInImportWindow(scans);
    ASSERT_TRUE(DismissMessage(quorvane.Pid(), 2000)) << "no message within 2 s";
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane")));
    EXPECT_EQ(QuickPictures(), 0);

    // Still the import window, which takes the ordinary picture.
    ImportInTheOpenWindowAndCloseQuickShot(ordinary);
    QuitWithCtrlQ();
}

TEST_F(ImportTest, APictureWithinTheLimitsIsImportedWhateverTheUsersImageMagickPolicySays)
{
    // The user's own ImageMagick policy stops far below the program's
    // limits (the system's stops at 16000 pixels a side): the program's
    // policy comes first all the same.
    const QString policy = home.Root() + QStringLiteral("/policy");
    ASSERT_TRUE(QDir().mkpath(policy));
    WriteTestFile(policy + QStringLiteral("/policy.xml"),
                  "<policymap>\n  <policy domain=\"resource\" name=\"width\" value=\"1000\"/>\n"
                  "  <policy domain=\"resource\" name=\"memory\" value=\"1MiB\"/>\n</policymap>\n");
    quorvane.SetEnv(QStringLiteral("MAGICK_CONFIGURE_PATH"), policy);
    // As wide as a picture the program reads can be.
    QImage wide(16384, 8, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    QByteArray tiff;
    QString error;
    ASSERT_TRUE(ImageEncoder::Encode(wide, ImageEncoder::Format::Tiff, {}, &tiff, &error)) << error.toStdString();
    const QString path = home.Home() + QStringLiteral("/panorama.tif");
    WriteTestFile(path, tiff);
    OpenQuickShot();
    EXPECT_TRUE(ImportQuickPicture(path)) << "the import window stayed open";
    EXPECT_EQ(QuickPictures(), 1);
    ASSERT_TRUE(KeyOnWindowTitled(QStringLiteral("Quorvane: Quick shot"), QStringLiteral("ctrl+w")));
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    QuitWithCtrlQ();
}

TEST_F(ImportTest, TheDialogListsEveryPictureTypeAtOnce)
{
    // A folder holding one PNG picture: the dialog shows it from the start,
    // and choosing it from the list imports it.
    QImage meadow(160, 100, QImage::Format_RGB32);
    meadow.fill(Qt::green);
    ASSERT_TRUE(meadow.save(home.Desktop() + QStringLiteral("/meadow.png")));
    OpenQuickShot();
    // Into the folder, as a user types one.
    ChooseInImportWindow(home.Desktop() + QLatin1Char('/'));
    QThread::msleep(500);
    // From the name field back to the list, its first file chosen, opened.
    for (const char* key : { "shift+Tab", "Down", "space", "Return" }) {
        ASSERT_TRUE(KeyOnWindowTitled(QStringLiteral("Seleting a desktop picture..."), QString::fromLatin1(key)));
        QThread::msleep(200);
    }
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Untitled")))
        << "the picture was not there to choose";
    EXPECT_EQ(QuickPictures(), 1);
    ASSERT_TRUE(KeyOnWindowTitled(QStringLiteral("Quorvane: Quick shot"), QStringLiteral("ctrl+w")));
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    QuitWithCtrlQ();
}

// The event loop waits while a picture is decoded, in a child process of
// its own: the wait takes a quit signal in and kills the child, and the
// program ends within 2 s. Built with AddressSanitizer, everything runs a
// few times slower.
TEST_F(ImportTest, ASigtermWhileAPictureIsDecodedEndsTheProgramAtOnce)
{
#ifdef __SANITIZE_ADDRESS__
    constexpr qint64 kQuitWithinMs = 6000;
#else
    constexpr qint64 kQuitWithinMs = 2000;
#endif
    // A GIF of 64 x 40 whose codes stand for billions of pixels: its
    // decoder would take many seconds, until the child is killed.
    const QString path = home.Home() + QStringLiteral("/endless.gif");
    WriteTestFile(path, HostilePictures::GifOfEndlessCodes(1024));
    const qint64 decoding = ImportFromQuickShot(path);
    ASSERT_NE(decoding, 0) << "no picture was decoded";
    QElapsedTimer clock;
    clock.start();
    quorvane.Signal(SIGTERM);
    EXPECT_TRUE(quorvane.WaitForExit(kQuitWithinMs)) << "the program did not end within " << kQuitWithinMs << " ms";
    EXPECT_LT(clock.elapsed(), kQuitWithinMs);
    EXPECT_EQ(quorvane.ExitStatus(), 0);
    EXPECT_FALSE(quorvane.Running(decoding)) << "the decoding went on";
    EXPECT_EQ(QuickPictures(), 0);
}

// The decoding child killed as the out-of-memory killer would: the file
// gets the import's message and the program goes on. The same file again
// is refused once its decoding's time is up, and an ordinary picture is
// imported. The file's codes take many times the decoding's time in every
// build: a GIF of a megabyte of them is read in about five seconds, within
// a sanitizer build's budget (three times as long, for its slower
// decoders; this one is in a library it does not slow), and is imported
// there, as any picture whose decoding ends within the budget is.
TEST_F(ImportTest, ADecodingKilledFromOutsideGetsTheMessageAndTheProgramGoesOn)
{
    const QString endless = home.Home() + QStringLiteral("/endless.gif");
    WriteTestFile(endless, HostilePictures::GifOfEndlessCodes(16 * 1024));
    const QString ordinary = home.Home() + QStringLiteral("/meadow.png");
    QImage meadow(1600, 1000, QImage::Format_RGB32);
    meadow.fill(Qt::darkGreen);
    ASSERT_TRUE(meadow.save(ordinary));
    const qint64 decoding = ImportFromQuickShot(endless);
    ASSERT_NE(decoding, 0) << "no picture was decoded";
    ASSERT_EQ(::kill(pid_t(decoding), SIGKILL), 0);
    ASSERT_TRUE(DismissMessage(quorvane.Pid())) << "no message came";
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane")));
    EXPECT_EQ(QuickPictures(), 0);

    ASSERT_TRUE(desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Untitled"), 2000));
    ASSERT_TRUE(ChooseInOpenImportWindow(endless));
    // Its time is the decoder's time on a processor: on a loaded machine
    // the refusal comes that much later on the clock.
    ASSERT_TRUE(DismissMessage(quorvane.Pid(), 120000)) << "no message came";
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane")));
    EXPECT_EQ(QuickPictures(), 0);

    ImportInTheOpenWindowAndCloseQuickShot(ordinary);
    EXPECT_TRUE(ChildProcessesNamed(quorvane.Pid(), QStringLiteral("decodepicture")).isEmpty());
    QuitWithCtrlQ();
}

// Started from a script that ignores Ctrl+C, in a terminal's process group
// of its own: Ctrl+C there while a picture is decoded is nothing to the
// program, and the picture is imported.
TEST_F(ImportTest, CtrlCThatTheProgramIgnoresLeavesItsImportAlone)
{
    const QString script = home.Root() + QStringLiteral("/ignoring-ctrl-c");
    WriteTestFile(script, "#!/bin/sh\ntrap '' INT\nexec setsid " + QFile::encodeName(ShellQuote(e2e::Program::Executable()))
                      + "\n");
    ASSERT_EQ(::chmod(QFile::encodeName(script).constData(), 0755), 0);
    quorvane.SetExecutable(script);
    // A good picture whose decoding takes a while.
    const QString path = home.Home() + QStringLiteral("/slow.gif");
    WriteTestFile(path, HostilePictures::GifOfEndlessCodes(160));
    const qint64 decoding = ImportFromQuickShot(path);
    ASSERT_NE(decoding, 0) << "no picture was decoded";
    ASSERT_EQ(::getpgid(pid_t(quorvane.Pid())), pid_t(quorvane.Pid()));
    // The terminal's Ctrl+C: to the whole foreground process group.
    ASSERT_EQ(::kill(-pid_t(quorvane.Pid()), SIGINT), 0);
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Untitled"))) << "not imported";
    EXPECT_EQ(QuickPictures(), 1);
    EXPECT_FALSE(desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Quorvane"), 500)) << "a message came";
    ASSERT_TRUE(KeyOnWindowTitled(QStringLiteral("Quorvane: Quick shot"), QStringLiteral("ctrl+w")));
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    QuitWithCtrlQ();
}

// The program killed while it decodes a picture leaves the decoding's
// private folder behind; the next import removes it.
TEST_F(ImportTest, ADecodingsFolderLeftByAKilledProgramGoesAtTheNextImport)
{
    const QString temporary = home.Root() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    quorvane.SetEnv(QStringLiteral("TMPDIR"), temporary);
    const QString endless = home.Home() + QStringLiteral("/endless.gif");
    WriteTestFile(endless, HostilePictures::GifOfEndlessCodes(16 * 1024));
    const qint64 decoding = ImportFromQuickShot(endless);
    ASSERT_NE(decoding, 0) << "no picture was decoded";
    quorvane.Kill();
    EXPECT_TRUE(e2e::WaitUntil([&] { return !quorvane.Running(decoding); })) << "the decoding outlived its program";
    const QStringList left = QDir(temporary).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(left.size(), 1) << "no folder was left behind";

    const QString ordinary = home.Home() + QStringLiteral("/meadow.png");
    QImage meadow(160, 100, QImage::Format_RGB32);
    meadow.fill(Qt::darkGreen);
    ASSERT_TRUE(meadow.save(ordinary));
    OpenQuickShot();
    EXPECT_TRUE(ImportQuickPicture(ordinary)) << "the import window stayed open";
    EXPECT_EQ(QuickPictures(), 1);
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    ASSERT_TRUE(KeyOnWindowTitled(QStringLiteral("Quorvane: Quick shot"), QStringLiteral("ctrl+w")));
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    QuitWithCtrlQ();
}

} // namespace
