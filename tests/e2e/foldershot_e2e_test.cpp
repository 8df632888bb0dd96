// The Folder shot window on the built program: the first picture button
// opens it, Start lets the user click a window, and the picture appears in
// the chosen format at that window's size; "Auto number" numbers the next.
#include "e2e/Driver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <csignal>

#include "support/PictureFiles.h"
#include "support/TestFiles.h"

using e2e::ContentPoint;
using e2e::XWindow;

namespace {

class FolderShotE2e : public ProgramTest {
protected:
    const QString kTitle = QStringLiteral("Quorvane: Folder shot");

    // A window of another program at a known place, clear of the program's
    // own windows; shown once the program's first window is up, when the
    // window manager surely manages new windows.
    XWindow ShowTarget()
    {
        EXPECT_TRUE(desktop.Launch(QStringLiteral("xev"),
            { QStringLiteral("-geometry"), QStringLiteral("260x140+940+80"), QStringLiteral("-name"),
              QStringLiteral("Capture me") }));
        std::optional<XWindow> w = desktop.WaitForWindowTitled(QStringLiteral("Capture me"));
        EXPECT_TRUE(w.has_value()) << "the window to capture did not appear";
        return w.value_or(XWindow {});
    }

    // Opens the Folder shot window from the main window and waits until its
    // first field check has enabled Start.
    XWindow OpenFolderShot()
    {
        const XWindow main = StartMain();
        const XWindow shot = OpenCaptureWindow(main, 20, kTitle);
        QThread::msleep(600);
        return shot;
    }

    void Click(const XWindow& shot, int x, int y) const { desktop.Click(ContentPoint(shot, kFolderShotContentHeight, x, y)); }

    // Presses Start, picks the target window and waits for the file.
    bool Capture(const XWindow& shot, const XWindow& target, const QString& file) const
    {
        Click(shot, 145, 350);
        EXPECT_TRUE(desktop.PickWithCaptureTool(target.frame.center())) << "no window pick for " << file.toStdString();
        return e2e::WaitUntil([&] { return QFile::exists(file); });
    }

    // Presses Start and waits until the capture tool, run by the program,
    // shows its window pick.
    bool BeginWindowPick(const XWindow& shot) const
    {
        Click(shot, 145, 350);
        return desktop.WaitForWindowTitled(QStringLiteral("screencapture"), 10000).has_value()
            && !e2e::ProcessesStartedBy(quorvane.Pid()).isEmpty();
    }

    QString Picture(const QString& name) const { return home.DataFolder() + u'/' + name; }
};

TEST_F(FolderShotE2e, EachOfTheNineFormatsWritesTheClickedWindow)
{
    const XWindow shot = OpenFolderShot();
    ASSERT_NE(shot.id, 0u);
    const XWindow target = ShowTarget();

    const struct {
        QPoint radio; // the radio button's place in the window
        const char* extension;
        const char* type;
    } formats[] = {
        { { 48, 60 }, "bmp", "bmp" }, { { 48, 85 }, "gif", "gif" }, { { 48, 110 }, "jpg", "jpg" },
        { { 108, 60 }, "jp2", "jp2" }, { { 108, 85 }, "exr", "exr" }, { { 108, 110 }, "pdf", "pdf" },
        { { 208, 60 }, "png", "png" }, { { 208, 85 }, "psd", "psd" }, { { 208, 110 }, "tif", "tiff" },
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.extension);
        const QString file = Picture(QStringLiteral("My picture.") + f.extension);
        Click(shot, f.radio.x(), f.radio.y());
        ASSERT_TRUE(Capture(shot, target, file));
        const QByteArray bytes = FileBytes(file);
        EXPECT_TRUE(bytes.startsWith(CaptureTypeSignature(f.type))) << bytes.left(8).toHex().constData();
        EXPECT_EQ(PictureFileSize(bytes), target.frame.size());
    }
    QuitWithCtrlQ();
}

TEST_F(FolderShotE2e, AutoNumberMakesTheNextNumberAndClosingShowsTheMainWindow)
{
    const XWindow shot = OpenFolderShot();
    ASSERT_NE(shot.id, 0u);
    const XWindow target = ShowTarget();
    Click(shot, 28, 305); // "Auto number"

    const char* const names[] = { "My picture.png", "My picture_001.png", "My picture_002.png" };
    for (const char* name : names) {
        ASSERT_TRUE(Capture(shot, target, Picture(name))) << name;
        EXPECT_EQ(PictureFileSize(FileBytes(Picture(name))), target.frame.size()) << name;
    }
    EXPECT_EQ(FolderEntries(home.DataFolder()).filter(QStringLiteral("My picture")),
              (QStringList { "My picture.png", "My picture_001.png", "My picture_002.png" }));

    desktop.ClickCloseBox(shot);
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), kTitle));
    const XWindow main = WaitMain();
    EXPECT_EQ(main.client.left(), shot.client.left());
    QuitWithCtrlQ();
}

// A folder standing where the picture would go: the capture tool cannot
// write it, so the program says so in a message box, and the folder is left
// as it was.
TEST_F(FolderShotE2e, AFolderAtTheTargetsNameIsReportedAndLeftAsItWas)
{
    const QString blocked = Picture(QStringLiteral("My picture.png"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    const XWindow shot = OpenFolderShot();
    ASSERT_NE(shot.id, 0u);
    const XWindow target = ShowTarget();

    Click(shot, 145, 350);
    ASSERT_TRUE(desktop.PickWithCaptureTool(target.frame.center()));
    // The main window is hidden meanwhile: the window of that title is the
    // message box.
    ASSERT_TRUE(DismissMessage(quorvane.Pid())) << "no message appeared";
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane")));

    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_EQ(FolderEntries(blocked), QStringList { "inside" });
    EXPECT_EQ(FolderEntries(home.DataFolder()).filter(QStringLiteral("My picture")), QStringList { "My picture.png" });
    QuitWithCtrlQ();
}

// The program killed while the capture tool waits for the user's pick: the
// tool's full-screen overlay goes within a second, the tool ends, and a
// click afterwards writes nothing.
TEST_F(FolderShotE2e, TheCaptureToolEndsWithTheProgram)
{
    const XWindow shot = OpenFolderShot();
    ASSERT_NE(shot.id, 0u);
    const XWindow target = ShowTarget();
    ASSERT_TRUE(BeginWindowPick(shot));
    const qint64 program = quorvane.Pid();

    QElapsedTimer clock;
    clock.start();
    quorvane.Kill();
    EXPECT_TRUE(e2e::WaitUntil([&] { return desktop.VisibleWindowsTitled(QStringLiteral("screencapture")).empty(); }, 1000))
        << "the window pick is still up";
    EXPECT_TRUE(e2e::WaitUntil([&] { return e2e::ProcessesStartedBy(program).isEmpty(); },
                                std::max(0, 1000 - int(clock.elapsed()))))
        << "the capture tool still runs";

    desktop.Click(target.frame.center());
    e2e::Pause(500);
    EXPECT_FALSE(QFile::exists(Picture(QStringLiteral("My picture.png"))));
}

// The program is asked to end while the user picks a window: `kill`, or
// the session ending. The pick goes, the program runs its quit and ends by
// itself with 0 within a second or two, and no picture is written, neither
// then nor by a click afterwards.
TEST_F(FolderShotE2e, AQuitRequestDuringTheWindowPickEndsItAndTheProgram)
{
    e2e::SessionManager manager;
    ASSERT_TRUE(manager.Ready());
    for (const bool sessionEnds : { false, true }) {
        SCOPED_TRACE(sessionEnds ? "the session ends" : "SIGTERM");
        if (sessionEnds)
            quorvane.SetEnv(QStringLiteral("SESSION_MANAGER"), manager.Address());
        const XWindow shot = OpenFolderShot();
        ASSERT_NE(shot.id, 0u);
        if (sessionEnds) {
            ASSERT_TRUE(manager.WaitFor("registered")) << "the program did not join the session";
        }
        const XWindow target = ShowTarget();
        ASSERT_TRUE(BeginWindowPick(shot));
        const qint64 program = quorvane.Pid();

        QElapsedTimer clock;
        clock.start();
        if (sessionEnds)
            manager.Send("end");
        else
            quorvane.Signal(SIGTERM);
        EXPECT_TRUE(quorvane.WaitForExit(2000)) << "the program did not end";
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(quorvane.ExitStatus(), 0);
        EXPECT_TRUE(e2e::ProcessesStartedBy(program).isEmpty()) << "the capture tool still runs";
        EXPECT_TRUE(desktop.VisibleWindowsTitled(QStringLiteral("screencapture")).empty()) << "the window pick is still up";

        desktop.Click(target.frame.center());
        e2e::Pause(300);
        EXPECT_EQ(FolderEntries(home.DataFolder()).filter(QStringLiteral("My picture")), QStringList());
    }
}

} // namespace
