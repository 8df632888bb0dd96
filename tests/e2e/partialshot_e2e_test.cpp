// The Partial shot window on the built program: a cut of the screen saved
// in the chosen format and size.
#include "e2e/Driver.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <sys/stat.h>

#include "desktop/ImageFileExporter.h"
#include "support/TestFiles.h"

using e2e::XWindow;

namespace {

class PartialShotTest : public ProgramTest {
protected:
};

TEST_F(PartialShotTest, StartSavesTheCutInTheChosenFormatAndSize)
{
    const XWindow main = StartMain();
    const XWindow shot = OpenCaptureWindow(main, 175, QStringLiteral("Quorvane: Partial shot"));
    ASSERT_TRUE(shot.viewable);
    const auto at = [&](int x, int y) { return e2e::ContentPoint(shot, kPartialShotContentHeight, x, y); };

    // A first start: PNG, top-left, the whole screen, the delay off, the
    // data folder as destination. Now 640 x 240 in JPEG, which takes in part of
    // the window itself.
    desktop.ReplaceText(at(45, 456), QStringLiteral("640"));
    desktop.ReplaceText(at(120, 456), QStringLiteral("240"));
    desktop.Click(at(75, 85)); // "JPEG"
    ASSERT_TRUE(WaitForStartEnabled(shot, kPartialShotContentHeight, 640)) << "Start was not enabled";
    desktop.Click(at(145, 640));

    const QString saved = home.DataFolder() + QStringLiteral("/My picture.jpg");
    ASSERT_TRUE(e2e::WaitUntil([&] { return QImage(saved).size() == QSize(640, 240); }))
        << "no 640 x 240 picture at " << saved.toStdString();
    EXPECT_TRUE(FileBytes(saved).startsWith(QByteArray("\xFF\xD8\xFF", 3)));
    EXPECT_FALSE(QFile::exists(home.DataFolder() + QStringLiteral("/My picture.png")));
    // The full-screen capture stays in the data folder, and the picture is
    // its top-left corner: JPEG at its best quality, so close, not exact.
    const QImage screen(home.DataFolder() + QStringLiteral("/Pict.png"));
    EXPECT_EQ(screen.size(), QSize(1280, 800));
    const QImage cut(saved);
    qint64 difference = 0;
    for (int y = 0; y < cut.height(); ++y) {
        for (int x = 0; x < cut.width(); ++x) {
            const QRgb a = cut.pixel(x, y);
            const QRgb b = screen.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    EXPECT_LT(double(difference) / (3.0 * cut.width() * cut.height()), 2.0);
    QuitWithCtrlQ();
}

// The default cut, the whole screen in PNG, started from the keyboard: the
// saved picture is the capture the tool wrote, byte for byte, in a file of
// its own with the mode every saved picture gets; the capture stays in the
// data folder, private to the user.
TEST_F(PartialShotTest, TheWholeScreenInPngIsTheCaptureItself)
{
    const XWindow main = StartMain();
    const XWindow shot = OpenCaptureWindow(main, 175, QStringLiteral("Quorvane: Partial shot"));
    ASSERT_TRUE(shot.viewable);
    ASSERT_TRUE(desktop.KeyOn(shot, QStringLiteral("Return"))); // pushes Start, enabled or not

    const QString saved = home.DataFolder() + QStringLiteral("/My picture.png");
    const QString capture = home.DataFolder() + QStringLiteral("/Pict.png");
    ASSERT_TRUE(e2e::WaitUntil([&] { return QImage(saved).size() == QSize(1280, 800); }))
        << "no 1280 x 800 picture at " << saved.toStdString();
    const QByteArray bytes = FileBytes(saved);
    EXPECT_TRUE(bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)));
    EXPECT_EQ(bytes, FileBytes(capture));
    // The tool's capture is a file the exporter takes as it is: nothing in
    // it that a save of its picture would change.
    EXPECT_TRUE(ImageFileExporter("PNGf").TakesAsItIs(bytes));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat savedInfo {};
    struct stat captureInfo {};
    ASSERT_EQ(::lstat(QFile::encodeName(saved).constData(), &savedInfo), 0);
    ASSERT_EQ(::lstat(QFile::encodeName(capture).constData(), &captureInfo), 0);
    EXPECT_EQ(savedInfo.st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(savedInfo.st_nlink, nlink_t(1));
    EXPECT_NE(savedInfo.st_ino, captureInfo.st_ino);
    EXPECT_EQ(captureInfo.st_mode & 07777, mode_t(0600));
    QuitWithCtrlQ();
}

// A folder standing where the picture would go: the picture cannot be saved
// there, so the program says so in a message box (with the system's
// reason), plays nothing, reveals nothing, and leaves the folder as it was.
TEST_F(PartialShotTest, AFolderAtTheTargetsNameIsReportedAndLeftAsItWas)
{
    const QString blocked = home.DataFolder() + QStringLiteral("/My picture.png");
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    const XWindow main = StartMain();
    const XWindow shot = OpenCaptureWindow(main, 175, QStringLiteral("Quorvane: Partial shot"));
    ASSERT_TRUE(shot.viewable);
    ASSERT_TRUE(WaitForStartEnabled(shot, kPartialShotContentHeight, 640)) << "Start was not enabled";
    desktop.Click(e2e::ContentPoint(shot, kPartialShotContentHeight, 145, 640));

    // The main window is hidden meanwhile: the window of that title is the
    // message box.
    ASSERT_TRUE(DismissMessage(quorvane.Pid())) << "no message appeared";
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane")));
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_EQ(FolderEntries(blocked), QStringList { "inside" });
    EXPECT_TRUE(desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Quorvane: Partial shot"), 2000))
        << "the Partial shot window did not stay";
    QuitWithCtrlQ();
}

} // namespace
