// The Folder shot window on the built program: the first picture button
// opens it, Start lets the user click a window, and the picture appears in
// the chosen format at that window's size; "Auto number" numbers the next.
#include "e2e/Driver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMargins>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>

#include "support/PictureFiles.h"
#include "support/TestFiles.h"

using e2e::ContentPoint;
using e2e::XWindow;

namespace {

class FolderShotE2e : public ProgramTest {
protected:
    FolderShotE2e() = default;
    explicit FolderShotE2e(e2e::WindowManager windowManager) : ProgramTest(windowManager) { }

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
        EXPECT_TRUE(WaitForStartEnabled(shot, kFolderShotContentHeight, 350)) << "Start was not enabled";
        return shot;
    }

    void Click(const XWindow& shot, int x, int y) const { desktop.Click(ContentPoint(shot, kFolderShotContentHeight, x, y)); }

    // Presses Start, picks the target window and waits for the file; when
    // it does not come, what the folder holds and which windows the program
    // shows say why.
    ::testing::AssertionResult Capture(const XWindow& shot, const XWindow& target, const QString& file) const
    {
        Click(shot, 145, 350);
        EXPECT_TRUE(desktop.PickWithCaptureTool(target.frame.center())) << "no window pick for " << file.toStdString();
        if (WaitForFile(file))
            return ::testing::AssertionSuccess();
        QStringList shown;
        for (const XWindow& w : desktop.WindowsOf(quorvane.Pid())) {
            if (w.viewable)
                shown << QStringLiteral("\"%1\" %2x%3").arg(w.title).arg(w.client.width()).arg(w.client.height());
        }
        const QFileInfo info(file);
        return ::testing::AssertionFailure()
            << info.fileName().toStdString() << " was not written; the folder holds "
            << QDir(info.path()).entryList(QDir::Files | QDir::Hidden).join(QStringLiteral(", ")).toStdString()
            << "; the program shows " << shown.join(QStringLiteral(", ")).toStdString();
    }

    // The tool writes the picture whole under its name (it renames it into
    // place), given as long as a loaded machine takes to write it.
    static bool WaitForFile(const QString& file)
    {
        return e2e::WaitUntil([&] { return QFile::exists(file); }, kFileWaitMs);
    }
    static constexpr int kFileWaitMs = 60000;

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
    e2e::Pause(500); // time for a picture that should never come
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
        // A pick waits for the user for good: ending well within half a
        // minute is ending by the quit, however busy the machine.
        EXPECT_TRUE(quorvane.WaitForExit(30000)) << "the program did not end";
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_EQ(quorvane.ExitStatus(), 0);
        EXPECT_TRUE(e2e::ProcessesStartedBy(program).isEmpty()) << "the capture tool still runs";
        EXPECT_TRUE(desktop.VisibleWindowsTitled(QStringLiteral("screencapture")).empty()) << "the window pick is still up";

        desktop.Click(target.frame.center());
        e2e::Pause(300); // time for a picture that should never come
        EXPECT_EQ(FolderEntries(home.DataFolder()).filter(QStringLiteral("My picture")), QStringList());
    }
}

// Under the window managers of other desktops, a GTK dialog picked is the
// window the user sees, whether the window manager frames it (metacity's
// frame window is larger than its frame) or it draws its own frame and
// shadow (GTK_CSD=1; under a compositor the shadow shows).
struct WindowManagerCase {
    const char* name;
    e2e::WindowManager windowManager;
};

class FolderShotUnderWindowManager : public FolderShotE2e, public ::testing::WithParamInterface<WindowManagerCase> {
protected:
    FolderShotUnderWindowManager() : FolderShotE2e(GetParam().windowManager) { }

    // A zenity dialog titled title, moved to at (its frame's top-left
    // corner, or its own where it draws its frame), clear of the program's
    // windows. Returned once the window manager shows it there: xdotool's
    // --sync ends at the first move the window makes, which may be the
    // window manager's own placement, or at a time limit.
    XWindow ShowDialog(const QString& title, bool ownFrame, QPoint at)
    {
        EXPECT_TRUE(desktop.Launch(QStringLiteral("env"),
            { ownFrame ? QStringLiteral("GTK_CSD=1") : QStringLiteral("GTK_CSD=0"), QStringLiteral("zenity"),
              QStringLiteral("--info"), QStringLiteral("--title=") + title, QStringLiteral("--text=Pick me up") }));
        std::optional<XWindow> w = desktop.WaitForWindowTitled(title);
        EXPECT_TRUE(w.has_value()) << title.toStdString() << " did not appear";
        if (!w)
            return XWindow {};
        desktop.Run(QStringLiteral("xdotool"), { QStringLiteral("windowmove"), QStringLiteral("--sync"),
                                                 QString::number(w->id), QString::number(at.x()), QString::number(at.y()) });
        std::optional<XWindow> placed;
        const bool there = e2e::WaitUntil([&] {
            placed = desktop.Window(w->id);
            return placed && placed->viewable && (placed->frame.topLeft() == at || placed->client.topLeft() == at);
        });
        EXPECT_TRUE(there) << title.toStdString() << " not moved to " << at.x() << "," << at.y() << ": at "
                           << (placed ? placed->frame.x() : -1) << "," << (placed ? placed->frame.y() : -1);
        return there ? *placed : XWindow {};
    }

    // The shadow a window declares it draws around itself (left, right,
    // top, bottom), none when it declares none.
    std::optional<QMargins> OwnShadow(const XWindow& w) const
    {
        const QString said = QString::fromUtf8(desktop.Run(QStringLiteral("xprop"),
            { QStringLiteral("-id"), QString::number(w.id), QStringLiteral("_GTK_FRAME_EXTENTS") }).out);
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(said);
        if (!m.hasMatch())
            return std::nullopt;
        return QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
    }
};

// An edge row or column of a picture that is nearly all black: what a
// window's invisible border or shadow over the black desktop gives.
bool HasBlackEdge(const QImage& picture)
{
    const auto black = [&](int x, int y) { return qMax(qMax(qRed(picture.pixel(x, y)), qGreen(picture.pixel(x, y))), qBlue(picture.pixel(x, y))) < 40; };
    const auto mostly = [](int count, int of) { return count * 10 >= of * 9; };
    int top = 0, bottom = 0, left = 0, right = 0;
    for (int x = 0; x < picture.width(); ++x) {
        top += black(x, 0);
        bottom += black(x, picture.height() - 1);
    }
    for (int y = 0; y < picture.height(); ++y) {
        left += black(0, y);
        right += black(picture.width() - 1, y);
    }
    return mostly(top, picture.width()) || mostly(bottom, picture.width()) || mostly(left, picture.height())
        || mostly(right, picture.height());
}

TEST_P(FolderShotUnderWindowManager, APickedDialogIsTheWindowTheUserSees)
{
    const XWindow shot = OpenFolderShot();
    ASSERT_NE(shot.id, 0u);
    const QString file = Picture(QStringLiteral("My picture.png"));
    const bool compositing = GetParam().windowManager == e2e::WindowManager::Xfwm4Compositing
        || GetParam().windowManager == e2e::WindowManager::Marco;

    for (const bool ownFrame : { false, true }) {
        SCOPED_TRACE(ownFrame ? "drawing its own frame" : "framed by the window manager");
        const XWindow dialog = ShowDialog(ownFrame ? QStringLiteral("Own frame") : QStringLiteral("Framed"), ownFrame,
                                          QPoint(800, ownFrame ? 420 : 100));
        ASSERT_NE(dialog.id, 0u);
        // What the user sees: the client and the window manager's frame, or
        // the client less the shadow it draws.
        QRect visible = dialog.frame;
        if (const std::optional<QMargins> shadow = OwnShadow(dialog); shadow && dialog.frame == dialog.client) {
            visible = dialog.client.marginsRemoved(*shadow);
            if (compositing) {
                EXPECT_FALSE(shadow->isNull()) << "no shadow to leave out";
            }
        }

        // The user turns back to the Folder shot window; the dialog is drawn
        // as a window in the background before Start freezes the screen.
        desktop.Click(QPoint(shot.frame.center().x(), (shot.frame.top() + shot.client.top()) / 2));
        QImage seen;
        ASSERT_TRUE(e2e::WaitUntil([&] {
            const QImage now = desktop.Grab().copy(visible);
            const bool settled = desktop.ActiveWindow() != dialog.id && !now.isNull() && now == seen;
            seen = now;
            return settled;
        })) << "the screen did not settle";
        // What settled is the dialog: it stands where it was seen.
        const std::optional<XWindow> settled = desktop.Window(dialog.id);
        ASSERT_TRUE(settled && settled->frame == dialog.frame && settled->client == dialog.client)
            << "the dialog moved after it was seen";

        QFile::remove(file);
        Click(shot, 145, 350);
        ASSERT_TRUE(desktop.PickWithCaptureTool(visible.center()));
        ASSERT_TRUE(WaitForFile(file));
        const QImage picture(file);
        // Where everything stood, should another window have been picked.
        const auto where = [](const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString(); };
        EXPECT_EQ(picture.size(), visible.size())
            << "dialog seen at " << where(visible) << ", now " << where(desktop.Window(dialog.id).value_or(XWindow {}).frame)
            << "; Folder shot at " << where(desktop.Window(shot.id).value_or(XWindow {}).frame);
        EXPECT_FALSE(HasBlackEdge(picture));
        EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), seen.convertToFormat(QImage::Format_RGB32))
            << "not the window's pixels on the screen";
    }
    QuitWithCtrlQ();
}

INSTANTIATE_TEST_SUITE_P(Desktops, FolderShotUnderWindowManager,
    ::testing::Values(WindowManagerCase { "openbox", e2e::WindowManager::Openbox },
                      WindowManagerCase { "metacity", e2e::WindowManager::Metacity },
                      WindowManagerCase { "marco", e2e::WindowManager::Marco },
                      WindowManagerCase { "xfwm4_compositing", e2e::WindowManager::Xfwm4Compositing }),
    [](const ::testing::TestParamInfo<WindowManagerCase>& info) { return std::string(info.param.name); });

} // namespace
