// The desktop picture under Quick shot on the built program, on the test's
// own desktop, never the user's: a slot click shows the slot's picture, and
// closing the window leaves the desktop as it was when the window opened.
// On a plain window manager feh paints the root window, whose pixels are
// checked; on GNOME the settings live in dconf on a session bus of the
// test's own; on Plasma its own shell paints the desktop, whose pixels are
// checked, and keeps its layout file in the test's home.
#include "e2e/DesktopPictureTest.h"

#include <QElapsedTimer>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "RootBackground.h"
#include "framework/PlainFile.h"
#include "support/OrientedPictures.h"

using e2e::XWindow;

namespace {

TEST_F(DesktopPictureTest, FehSlotClicksPaintTheRootWindowAndClosingPaintsTheUsersBackgroundAgain)
{
    const QByteArray record = SetUsersFehBackground();
    const QString fehbg = FehRecord();
    const QString png = Picture(QStringLiteral("red.png"), QColor(255, 0, 0));
    const QString exr = OpenExrPicture(QStringLiteral("green.exr"), QColor(0, 255, 0));

    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(ImportQuickPicture(png));
    ASSERT_TRUE(ImportQuickPicture(exr));
    ASSERT_TRUE(Near(RootColour(quick), Qt::blue)) << RootColour(quick).name().toStdString();

    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Near(RootColour(quick), Qt::red); })) << RootColour(quick).name().toStdString();
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(1), kSlotY));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Near(RootColour(quick), Qt::green); })) << RootColour(quick).name().toStdString();

    desktop.ClickCloseBox(quick);
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Near(RootColour(quick), Qt::blue); })) << RootColour(quick).name().toStdString();
    EXPECT_EQ(FileBytes(fehbg), record);
    QuitWithCtrlQ();
}

// A Targa stored from its bottom left, the format's default, as netpbm
// writes it, made the desktop picture with feh (through its PNG copy): the
// root window's top is the picture's top, as a viewer shows it.
TEST_F(DesktopPictureTest, ATargaStoredFromTheBottomIsTheDesktopPictureTheRightWayUp)
{
    SetUsersFehBackground();
    const QImage screen = desktop.Grab();
    ASSERT_FALSE(screen.isNull());
    // Upright of the screen's proportions, so that all of it is shown.
    const QString picture = home.Home() + QStringLiteral("/netpbm picture.tga");
    const OrientedWrite write = WriteOrientedPicture(QStringLiteral("tga-netpbm"), QStringLiteral("bottom-left"),
                                                     screen.size() / 4, picture);
    if (write.missingTool)
        GTEST_SKIP() << write.why.toStdString();
    ASSERT_TRUE(write.written) << write.why.toStdString();

    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(ImportQuickPicture(picture));
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
    // Red and blue above, green and white below, near each corner of the
    // root window.
    const int w = screen.width(), h = screen.height();
    const struct {
        QPoint at;
        QColor colour;
    } corners[] = {
        { { 16, 16 }, Qt::red }, { { w - 16, 16 }, Qt::blue }, { { 16, h - 16 }, Qt::green }, { { w - 16, h - 16 }, Qt::white },
    };
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
    };
    const auto upright = [&] {
        const QImage root = desktop.Grab();
        for (const auto& c : corners) {
            if (quick.frame.contains(c.at) || root.isNull() || !near(root.pixelColor(c.at), c.colour))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(e2e::WaitUntil(upright));
    const QImage root = desktop.Grab();
    for (const auto& c : corners)
        EXPECT_TRUE(near(root.pixelColor(c.at), c.colour)) << c.at.x() << "," << c.at.y() << " " << root.pixelColor(c.at).name().toStdString();
    ASSERT_TRUE(desktop.KeyOn(quick, QStringLiteral("ctrl+w")));
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    QuitWithCtrlQ();
}

TEST_F(DesktopPictureTest, GnomeGetsBothOfItsPicturesBackExactlyWhenQuickShotCloses)
{
    ASSERT_TRUE(UseGnomeWithTheUsersPictures());
    const std::pair<QString, QString> users = GnomePictures();
    ShowASlotOnGnome();

    CloseQuickShotExpectingGnomePictures(users);
}

// feh's record is out of date (the user painted another background with
// another setter since): closing Quick shot brings back what the screen
// showed, not the picture recorded, and the record stays as it was.
TEST_F(DesktopPictureTest, ClosingQuickShotPaintsWhatTheScreenShowedNotAnOutOfDateFehRecord)
{
    const QByteArray record = SetUsersFehBackground();
    ASSERT_EQ(quorvane.RunAsUser(QStringLiteral("hsetroot"), { QStringLiteral("-solid"), QStringLiteral("#00ff00") }).exitCode, 0);
    const QString png = Picture(QStringLiteral("red.png"), QColor(255, 0, 0));

    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(ImportQuickPicture(png));
    ASSERT_TRUE(Near(RootColour(quick), Qt::green)) << RootColour(quick).name().toStdString();
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Near(RootColour(quick), Qt::red); })) << RootColour(quick).name().toStdString();

    desktop.ClickCloseBox(quick);
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Near(RootColour(quick), Qt::green); })) << RootColour(quick).name().toStdString();
    EXPECT_EQ(FileBytes(FehRecord()), record);
    QuitWithCtrlQ();
}

// Another process holds the desktop-picture tool's lock (a run of the tool
// hung on a desktop's service, a script of the user's): Quick shot opens
// within seconds all the same. Once the lock is let go, a slot's picture
// is shown, and closing paints the user's own background again.
TEST_F(DesktopPictureTest, WhileAnotherHoldsTheToolsLockQuickShotOpensAndClosesBackToTheUsersBackground)
{
    QByteArray record;
    const XWindow main = ImportARedSlotOverTheUsersBackground(&record);
    ASSERT_FALSE(HasFailure());
    const QByteArray lockFile = QFile::encodeName(home.StateHome() + QStringLiteral("/quorvane/desktop-setting.lock"));
    const int held = ::open(lockFile.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0) << lockFile.constData();
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    desktop.PressTrackingButton(e2e::ContentPoint(main, kMainContentHeight, 330 + 50, 70));
    const std::optional<XWindow> quick = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot"), 8000);
    ::close(held);
    ASSERT_TRUE(quick.has_value()) << "Quick shot did not show within 8 s";
    EXPECT_TRUE(Near(RootColour(*quick), Qt::blue)) << RootColour(*quick).name().toStdString();

    desktop.Click(e2e::ContentPoint(*quick, kQuickContentHeight, SlotX(0), kSlotY));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Near(RootColour(*quick), Qt::red); })) << RootColour(*quick).name().toStdString();
    desktop.ClickCloseBox(*quick);
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Near(RootColour(*quick), Qt::blue); })) << RootColour(*quick).name().toStdString();
    ExpectTheUsersBackground(*quick, record);
    QuitWithCtrlQ();
}

// Counts the times a file was closed since the count began, as the kernel
// tells them: none is missed, however briefly the file was open.
class Closings {
public:
    explicit Closings(const QString& path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_CLOSE) < 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Closings()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Closings(const Closings&) = delete;
    Closings& operator=(const Closings&) = delete;

    bool Ready() const { return m_fd >= 0; }
    // Waits until the file was closed count times, returning as soon as
    // the kernel tells the last one; false when that did not come within
    // timeoutMs.
    bool WaitFor(int count, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_fd >= 0 && m_count < count && clock.elapsed() < timeoutMs) {
            pollfd ready { m_fd, POLLIN, 0 };
            if (::poll(&ready, 1, int(timeoutMs - clock.elapsed())) <= 0)
                continue;
            alignas(inotify_event) char events[4096];
            const ssize_t n = ::read(m_fd, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->mask & IN_CLOSE)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_count >= count;
    }
    int Count() const { return m_count; }

private:
    int m_fd = -1;
    int m_count = 0;
};

// The tool's lock is held while Quick shot opens and at the first slot
// click, whose question for the user's picture gives up. The lock is let
// go after the click, whose slot's picture gives up too, and a second
// click shows the slot's picture; or while the first click waits to show
// its slot's picture, which it then shows. Either way closing paints the
// user's own background again.
enum class LetGo { AfterTheFirstClick, WhileTheFirstClickShowsItsPicture };

void PrintTo(LetGo when, std::ostream* out)
{
    *out << (when == LetGo::AfterTheFirstClick ? "after the first click" : "while the first click shows its picture");
}

class LockLetGoTest : public DesktopPictureTest, public ::testing::WithParamInterface<LetGo> {
};

TEST_P(LockLetGoTest, ClosingStillPaintsTheUsersBackground)
{
    QByteArray record;
    const XWindow main = ImportARedSlotOverTheUsersBackground(&record);
    ASSERT_FALSE(HasFailure());
    const QString lockFile = home.StateHome() + QStringLiteral("/quorvane/desktop-setting.lock");
    int held = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0) << lockFile.toStdString();
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto letGo = [&] {
        if (held >= 0)
            ::close(held);
        held = -1;
    };

    desktop.PressTrackingButton(e2e::ContentPoint(main, kMainContentHeight, 330 + 50, 70));
    const std::optional<XWindow> quick = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot"), 60000);
    if (!quick)
        letGo();
    ASSERT_TRUE(quick.has_value()) << "Quick shot did not show";

    // The click runs the tool twice: its question, then its slot's picture.
    Closings runs(lockFile);
    ASSERT_TRUE(runs.Ready());
    desktop.Click(e2e::ContentPoint(*quick, kQuickContentHeight, SlotX(0), kSlotY));
    if (GetParam() == LetGo::WhileTheFirstClickShowsItsPicture) {
        // Let go as soon as the question gave up: the picture, which waits
        // for the lock next, has it then.
        const bool asked = runs.WaitFor(1, 120000);
        letGo();
        ASSERT_TRUE(asked) << "the click's question did not give up";
    } else {
        const bool gaveUp = runs.WaitFor(2, 120000);
        letGo();
        ASSERT_TRUE(gaveUp) << runs.Count() << " runs of the tool gave up";
        EXPECT_TRUE(Near(RootColour(*quick), Qt::blue)) << RootColour(*quick).name().toStdString();
        desktop.Click(e2e::ContentPoint(*quick, kQuickContentHeight, SlotX(0), kSlotY));
    }
    EXPECT_TRUE(e2e::WaitUntil([&] { return Near(RootColour(*quick), Qt::red); }, 60000)) << RootColour(*quick).name().toStdString();

    desktop.ClickCloseBox(*quick);
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot"), 60000));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Near(RootColour(*quick), Qt::blue); })) << RootColour(*quick).name().toStdString();
    ExpectTheUsersBackground(*quick, record);
    QuitWithCtrlQ();
}

INSTANTIATE_TEST_SUITE_P(TheToolsLock, LockLetGoTest,
    ::testing::Values(LetGo::AfterTheFirstClick, LetGo::WhileTheFirstClickShowsItsPicture),
    [](const ::testing::TestParamInfo<LetGo>& info) {
        return info.param == LetGo::AfterTheFirstClick ? "LetGoAfterTheFirstClick" : "LetGoWhileTheFirstClickShowsItsPicture";
    });

// While a slot's picture is shown, something else is put where the tool
// keeps the screen's pixels: a link to another picture of the user's, a
// pipe, a folder holding a picture. Closing never paints what it leads to
// or holds, nor the server's black background: feh's record of the user's
// background comes back where there is one; without one, the slot's
// picture stays.
struct KeptPixelsCase {
    const char* name;
    bool recorded; // the user's background set with feh's record
    enum class Kind { Link, Pipe, Folder } kind;
    QColor after;  // what the screen shows once Quick shot closed
};

void PrintTo(const KeptPixelsCase& c, std::ostream* out) { *out << c.name; }

class KeptPixelsReplacedTest : public DesktopPictureTest, public ::testing::WithParamInterface<KeptPixelsCase> {
};

TEST_P(KeptPixelsReplacedTest, ClosingNeverPaintsWhatStandsThere)
{
    const KeptPixelsCase& c = GetParam();
    const QString own = Picture(QStringLiteral("my background.png"), QColor(0, 0, 255));
    QStringList setting { QStringLiteral("--bg-fill"), own };
    if (!c.recorded)
        setting.prepend(QStringLiteral("--no-fehbg"));
    ASSERT_EQ(quorvane.RunAsUser(QStringLiteral("feh"), setting).exitCode, 0);
    const QString other = Picture(QStringLiteral("another of mine.png"), QColor(0, 255, 0));
    const QString png = Picture(QStringLiteral("red.png"), QColor(255, 0, 0));
    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(ImportQuickPicture(png));
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
    ASSERT_TRUE(e2e::WaitUntil([&] { return Near(RootColour(quick), Qt::red); }, 60000)) << RootColour(quick).name().toStdString();
    const QString kept = home.StateHome() + QStringLiteral("/quorvane/desktop-background.png");
    ASSERT_TRUE(e2e::WaitUntil([&] { return PlainFile::IsOwn(kept); }, 60000));

    ASSERT_TRUE(QFile::remove(kept));
    switch (c.kind) {
    case KeptPixelsCase::Kind::Link:
        ASSERT_TRUE(QFile::link(other, kept));
        break;
    case KeptPixelsCase::Kind::Pipe:
        ASSERT_EQ(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);
        break;
    case KeptPixelsCase::Kind::Folder:
        ASSERT_TRUE(QDir().mkdir(kept));
        ASSERT_TRUE(QFile::copy(other, kept + QStringLiteral("/inside.png")));
        break;
    }

    // The window goes once the closing's run of the tool has ended.
    desktop.ClickCloseBox(quick);
    const bool gone = desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot"), 60000);
    if (!gone && c.kind == KeptPixelsCase::Kind::Pipe) {
        // Let a run that waits on the pipe go, so that the test ends.
        const int writer = ::open(QFile::encodeName(kept).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    ASSERT_TRUE(gone);
    const QColor shown = RootColour(quick);
    EXPECT_TRUE(Near(shown, c.after)) << shown.name().toStdString();
    EXPECT_FALSE(Near(shown, Qt::green)) << shown.name().toStdString();
    EXPECT_FALSE(Near(shown, Qt::black)) << shown.name().toStdString();
    QuitWithCtrlQ();
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeptPixelsReplacedTest,
    ::testing::Values(KeptPixelsCase { "LinkWithFehsRecord", true, KeptPixelsCase::Kind::Link, Qt::blue },
                      KeptPixelsCase { "PipeWithoutARecord", false, KeptPixelsCase::Kind::Pipe, Qt::red },
                      KeptPixelsCase { "FolderWithoutARecord", false, KeptPixelsCase::Kind::Folder, Qt::red }),
    [](const ::testing::TestParamInfo<KeptPixelsCase>& info) { return std::string(info.param.name); });

// The program killed (kill -9, a power cut) with a slot's picture on the
// desktop, which keeps it: the next Quick shot still closes back to the
// user's own picture, not to the slot's.
TEST_F(DesktopPictureTest, AfterAKillTheNextQuickShotClosesBackToTheUsersFehBackground)
{
    QByteArray record;
    ShowASlotOverTheUsersBackground(&record);
    quorvane.Kill();

    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(Near(RootColour(quick), Qt::red)) << RootColour(quick).name().toStdString();
    desktop.ClickCloseBox(quick);
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    EXPECT_TRUE(e2e::WaitUntil([&] { return Near(RootColour(quick), Qt::blue); })) << RootColour(quick).name().toStdString();
    ExpectTheUsersBackground(quick, record);
    QuitWithCtrlQ();
}

// The program killed while Quick shot shows a slot, then the user sets a
// background of their own with another setter (nitrogen gets the freed
// pixmap's very id for its own): the next Quick shot closes back to that
// background, pixel for pixel, not to the one from before the kill.
struct RootSetter {
    const char* name;
    QStringList arguments; // the picture's path follows them
};
void PrintTo(const RootSetter& setter, std::ostream* out) { *out << setter.name; }
class AfterAKillTheUserSetsABackgroundTest : public DesktopPictureTest, public ::testing::WithParamInterface<RootSetter> { };

TEST_P(AfterAKillTheUserSetsABackgroundTest, AndTheNextQuickShotClosesBackToIt)
{
    QByteArray record;
    ShowASlotOverTheUsersBackground(&record);
    quorvane.Kill();
    const QString green = Picture(QStringLiteral("new background.png"), Qt::green);
    const e2e::CommandResult set = quorvane.RunAsUser(QString::fromLatin1(GetParam().name), GetParam().arguments + QStringList { green });
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    const QImage users = RootBackground(desktop.Display().toLocal8Bit()).BackgroundPicture();
    ASSERT_FALSE(users.isNull());

    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(Near(RootColour(quick), Qt::green)) << RootColour(quick).name().toStdString();
    desktop.ClickCloseBox(quick);
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    // The main window comes back once the background has been put back.
    WaitMain();
    EXPECT_TRUE(Near(RootColour(quick), Qt::green)) << RootColour(quick).name().toStdString();
    EXPECT_EQ(RootBackground(desktop.Display().toLocal8Bit()).BackgroundPicture(), users);
    QuitWithCtrlQ();
}

INSTANTIATE_TEST_SUITE_P(Setters, AfterAKillTheUserSetsABackgroundTest,
    ::testing::Values(RootSetter { "nitrogen", { QStringLiteral("--set-zoom-fill"), QStringLiteral("--save") } },
        RootSetter { "feh", { QStringLiteral("--bg-fill") } }, RootSetter { "hsetroot", { QStringLiteral("-fill") } }),
    [](const ::testing::TestParamInfo<RootSetter>& info) { return std::string(info.param.name); });

TEST_F(DesktopPictureTest, AfterAKillTheNextQuickShotClosesBackToBothOfGnomesPictures)
{
    ASSERT_TRUE(UseGnomeWithTheUsersPictures());
    const std::pair<QString, QString> users = GnomePictures();
    ShowASlotOnGnome();
    const std::pair<QString, QString> slot = GnomePictures();
    quorvane.Kill();

    OpenQuickShot();
    ASSERT_EQ(GnomePictures(), slot);
    CloseQuickShotExpectingGnomePictures(users);
}

// XFCE's settings in its own xfconf daemon, which the test's session bus
// starts: the program is killed while a slot's picture is shown, and the
// user then sets a picture on one workspace only, as XFCE's settings dialog
// does. The next Quick shot closes back to the user's own picture on the
// other workspace, and the one the user changed keeps the user's choice.
TEST_F(DesktopPictureTest, AfterAKillAPictureTheUserSetOnOneXfceWorkspaceStays)
{
    ASSERT_TRUE(StartSessionBus());
    quorvane.SetEnv(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("XFCE"));
    const auto xfconf = [&](const QStringList& args) {
        return quorvane.RunAsUser(QStringLiteral("xfconf-query"), QStringList { QStringLiteral("-c"), QStringLiteral("xfce4-desktop") } + args);
    };
    const auto property = [](int workspace) {
        return QStringLiteral("/backdrop/screen0/monitorVirtual-1/workspace%1/last-image").arg(workspace);
    };
    const auto pictures = [&] {
        return std::pair { QString::fromUtf8(xfconf({ QStringLiteral("-p"), property(0) }).out).trimmed(),
                           QString::fromUtf8(xfconf({ QStringLiteral("-p"), property(1) }).out).trimmed() };
    };
    for (int workspace : { 0, 1 }) {
        const QString own = Picture(QStringLiteral("workspace %1.png").arg(workspace), QColor(0, 0, 100 + 100 * workspace));
        ASSERT_EQ(xfconf({ QStringLiteral("-p"), property(workspace), QStringLiteral("-n"), QStringLiteral("-t"),
                           QStringLiteral("string"), QStringLiteral("-s"), own })
                      .exitCode,
                  0);
    }
    const std::pair<QString, QString> users = pictures();

    const QString slot = Picture(QStringLiteral("slot picture.png"), Qt::red);
    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(ImportQuickPicture(slot));
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
    ASSERT_TRUE(e2e::WaitUntil([&] { return pictures() == std::pair { slot, slot }; }))
        << pictures().first.toStdString() << " " << pictures().second.toStdString();
    quorvane.Kill();

    const QString chosen = Picture(QStringLiteral("chosen since.png"), Qt::white);
    ASSERT_EQ(xfconf({ QStringLiteral("-p"), property(1), QStringLiteral("-s"), chosen }).exitCode, 0);
    ASSERT_TRUE(desktop.KeyOn(OpenQuickShot(), QStringLiteral("ctrl+w")));
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    EXPECT_TRUE(e2e::WaitUntil([&] { return pictures() == std::pair { users.first, chosen }; }))
        << pictures().first.toStdString() << " " << pictures().second.toStdString();
    QuitWithCtrlQ();
}

// Plasma's own shell: slot pictures whose names a URL or a script would
// misread are each painted, and closing Quick shot paints the user's own
// picture again, the layout's lines as they were (the picture named by a
// plain path, as Plasma's settings dialog stores it; another monitor's
// desktop with a colour of its own).
TEST_F(DesktopPictureTest, PlasmaPaintsSlotPicturesOfAnyNameAndClosingPaintsTheUsersOwnAgain)
{
    const QString own = Picture(QStringLiteral("my own.png"), Qt::blue);
    ASSERT_TRUE(StartPlasmaWith(own));
    const std::string users = PlasmaWallpapers();
    ASSERT_EQ(users, QStringLiteral("[1]\nwallpaperplugin=org.kde.image\nImage=%1\n[20]\nwallpaperplugin=org.kde.color\n").arg(own).toStdString());
    // "%41" would be read as "A", and that file exists too.
    Picture(QStringLiteral("slotA.png"), Qt::yellow);
    const std::pair<QString, QColor> pictures[] = {
        { Picture(QStringLiteral("slot#1.png"), Qt::red), Qt::red },
        { Picture(QStringLiteral("slot%41.png"), Qt::green), Qt::green },
        { Picture(QStringLiteral("Bob's \\ 50%?.png"), Qt::magenta), Qt::magenta },
    };

    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(WaitUntilPlasmaPaints(quick, Qt::blue)) << PlasmaColour(quick).name().toStdString();
    for (const auto& picture : pictures)
        ASSERT_TRUE(ImportQuickPicture(picture.first));
    for (int i = 0; i < 3; ++i) {
        desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(i), kSlotY));
        EXPECT_TRUE(WaitUntilPlasmaPaints(quick, pictures[i].second))
            << pictures[i].first.toStdString() << ": " << PlasmaColour(quick).name().toStdString();
    }

    CloseQuickShot();
    EXPECT_TRUE(WaitUntilPlasmaPaints(quick, Qt::blue)) << PlasmaColour(quick).name().toStdString();
    EXPECT_EQ(PlasmaWallpapers(), users);
    QuitWithCtrlQ();
}

// A new user's home: Plasma's own layout without an Image line, showing
// Plasma's own picture, which closing Quick shot paints again.
TEST_F(DesktopPictureTest, PlasmaOnAFreshHomeGetsItsOwnPictureBackWithoutAnImageLine)
{
    ASSERT_TRUE(StartPlasma());
    const std::string fresh = PlasmaWallpapers();
    ASSERT_TRUE(IsPlasmasNewUserLayout(fresh)) << fresh;
    const QString slot = Picture(QStringLiteral("slot.png"), Qt::red);

    const XWindow quick = OpenQuickShot();
    // Plasma's picture, once it has faded in: the same for two seconds.
    QColor plasmas;
    ASSERT_TRUE(e2e::WaitUntil([&] {
        const QColor first = PlasmaColour(quick);
        e2e::Pause(1000);
        const QColor second = PlasmaColour(quick);
        e2e::Pause(1000);
        plasmas = PlasmaColour(quick);
        return plasmas.isValid() && plasmas != QColor(Qt::black) && Near(plasmas, first) && Near(plasmas, second);
    }, 30000));
    ASSERT_TRUE(ImportQuickPicture(slot));
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
    EXPECT_TRUE(WaitUntilPlasmaPaints(quick, Qt::red)) << PlasmaColour(quick).name().toStdString();

    CloseQuickShot();
    EXPECT_TRUE(WaitUntilPlasmaPaints(quick, plasmas)) << PlasmaColour(quick).name().toStdString();
    EXPECT_EQ(PlasmaWallpapers(), fresh);
    QuitWithCtrlQ();
}

// The user's picture set with Plasma's own command (a file URL); the
// program killed with a slot's picture on the desktop: the next Quick shot
// still closes back to the user's own.
TEST_F(DesktopPictureTest, AfterAKillTheNextQuickShotClosesBackToTheUsersPlasmaWallpaper)
{
    ASSERT_TRUE(StartPlasmaWith(std::nullopt));
    const QString own = Picture(QStringLiteral("beach.png"), Qt::blue);
    const e2e::CommandResult applied = quorvane.RunAsUser(QStringLiteral("plasma-apply-wallpaperimage"), { own });
    ASSERT_EQ(applied.exitCode, 0) << applied.out.toStdString() << applied.err.toStdString();
    const std::string users = PlasmaWallpapers();
    // Plasma's command gives every desktop the picture.
    ASSERT_EQ(users, QStringLiteral("[1]\nwallpaperplugin=org.kde.image\nImage=file://%1\n[20]\nwallpaperplugin=org.kde.image\nImage=file://%1\n")
                         .arg(own).toStdString());
    const QString slot = Picture(QStringLiteral("slot.png"), Qt::red);

    XWindow quick = OpenQuickShot();
    ASSERT_TRUE(ImportQuickPicture(slot));
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
    ASSERT_TRUE(WaitUntilPlasmaPaints(quick, Qt::red)) << PlasmaColour(quick).name().toStdString();
    quorvane.Kill();

    quick = OpenQuickShot();
    EXPECT_TRUE(Near(PlasmaColour(quick), Qt::red)) << PlasmaColour(quick).name().toStdString();
    CloseQuickShot();
    EXPECT_TRUE(WaitUntilPlasmaPaints(quick, Qt::blue)) << PlasmaColour(quick).name().toStdString();
    EXPECT_EQ(PlasmaWallpapers(), users);
    QuitWithCtrlQ();
}

// The user's picture deleted while Plasma still paints it: closing Quick
// shot leaves no slot's picture painted (Plasma paints its own), and the
// layout's line is as the user left it.
TEST_F(DesktopPictureTest, PlasmaShowingAPictureThatIsGoneIsNotLeftWithTheSlotsPicture)
{
    const QString own = Picture(QStringLiteral("my own.png"), Qt::blue);
    ASSERT_TRUE(StartPlasmaWith(own));
    const std::string users = PlasmaWallpapers();
    const QString slot = Picture(QStringLiteral("slot.png"), Qt::red);
    // Painted, then deleted: Plasma goes on painting it.
    ASSERT_TRUE(WaitUntilPlasmaPaints(XWindow {}, Qt::blue)) << PlasmaColour(XWindow {}).name().toStdString();
    ASSERT_TRUE(QFile::remove(own));

    const XWindow quick = OpenQuickShot();
    EXPECT_TRUE(Near(PlasmaColour(quick), Qt::blue)) << PlasmaColour(quick).name().toStdString();
    ASSERT_TRUE(ImportQuickPicture(slot));
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
    EXPECT_TRUE(WaitUntilPlasmaPaints(quick, Qt::red)) << PlasmaColour(quick).name().toStdString();

    CloseQuickShot();
    EXPECT_TRUE(e2e::WaitUntil([&] { return !Near(PlasmaColour(quick), Qt::red); }, 30000));
    const QColor painted = PlasmaSettledColour(quick);
    EXPECT_TRUE(painted.isValid() && !Near(painted, Qt::red) && !Near(painted, Qt::black)) << painted.name().toStdString();
    EXPECT_EQ(PlasmaWallpapers(), users);
    QuitWithCtrlQ();
}

// Plasma's shell dies with a slot's picture shown: closing Quick shot puts
// the user's setting back in the layout, and the shell's next start paints
// the user's own picture.
TEST_F(DesktopPictureTest, PlasmaStartedAfterItsShellDiedPaintsTheUsersOwn)
{
    const QString own = Picture(QStringLiteral("my own.png"), Qt::blue);
    ASSERT_TRUE(StartPlasmaWith(own));
    const std::string users = PlasmaWallpapers();
    const QString slot = Picture(QStringLiteral("slot.png"), Qt::red);

    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(WaitUntilPlasmaPaints(quick, Qt::blue)) << PlasmaColour(quick).name().toStdString();
    ASSERT_TRUE(ImportQuickPicture(slot));
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
    ASSERT_TRUE(WaitUntilPlasmaPaints(quick, Qt::red)) << PlasmaColour(quick).name().toStdString();
    ASSERT_NE(PlasmaWallpapers(), users);

    m_plasma->Kill();
    CloseQuickShot();
    EXPECT_TRUE(e2e::WaitUntil([&] { return PlasmaWallpapers() == users; }, 30000)) << PlasmaWallpapers();
    QuitWithCtrlQ();

    ASSERT_TRUE(StartPlasmaShell()) << "Plasma's shell did not start again";
    EXPECT_TRUE(WaitUntilPlasmaPaints(quick, Qt::blue)) << PlasmaColour(quick).name().toStdString();
    // The desktops the closing put back; a desktop the new start made is
    // Plasma's own doing.
    EXPECT_EQ(PlasmaWallpapers(PlasmaDesktopIds(users)), users);
}

// The user's picture set with Plasma's own command, then its file deleted;
// Plasma's shell stopped (hung) while a slot's picture is shown: Quick shot
// closes within seconds, not after the bus's long wait, and once the shell
// runs again the layout still holds the user's line.
TEST_F(DesktopPictureTest, PlasmasShellStoppedNeitherHoldsUpTheClosingNorCostsTheUsersLine)
{
    ASSERT_TRUE(StartPlasmaWith(std::nullopt));
    const QString own = Picture(QStringLiteral("beach.png"), Qt::blue);
    const e2e::CommandResult applied = quorvane.RunAsUser(QStringLiteral("plasma-apply-wallpaperimage"), { own });
    ASSERT_EQ(applied.exitCode, 0) << applied.out.toStdString() << applied.err.toStdString();
    ASSERT_TRUE(e2e::WaitUntil([&] { return PlasmaWallpapers().find("beach.png") != std::string::npos; })) << PlasmaWallpapers();
    const std::string users = PlasmaWallpapers();
    const QString slot = Picture(QStringLiteral("slot.png"), Qt::red);
    ASSERT_TRUE(QFile::remove(own));

    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(ImportQuickPicture(slot));
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
    ASSERT_TRUE(WaitUntilPlasmaPaints(quick, Qt::red)) << PlasmaColour(quick).name().toStdString();

    m_plasma->Stop();
    ASSERT_TRUE(desktop.WaitForFocus(quick.id));
    QElapsedTimer clock;
    clock.start();
    desktop.Key(QStringLiteral("ctrl+w"));
    const bool gone = desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot"), 30000);
    const qint64 took = clock.elapsed();
    m_plasma->Continue();
    EXPECT_TRUE(gone);
    EXPECT_LT(took, 5000) << took;
    // Once the shell has run what the tool sent while it was stopped (the
    // script turns Blur over and back, and the shell saves that value with
    // the rest of what it set), the layout still holds the user's line.
    EXPECT_TRUE(m_plasma->Evaluate("print(1)"));
    EXPECT_TRUE(e2e::WaitUntil([&] { return FileBytes(PlasmaLayoutFile()).contains("\nBlur="); }, 60000))
        << FileBytes(PlasmaLayoutFile()).toStdString();
    EXPECT_EQ(PlasmaWallpapers(), users);
    QuitWithCtrlQ();
}

TEST_F(DesktopPictureTest, EndingTheProgramWithSigtermPaintsTheUsersBackgroundAgain)
{
    // `kill`, or the session ending, with a slot's picture on the desktop.
    QByteArray record;
    const XWindow quick = ShowASlotOverTheUsersBackground(&record);
    ASSERT_TRUE(Near(RootColour(quick), Qt::red)) << RootColour(quick).name().toStdString();

    quorvane.Signal(SIGTERM);
    EXPECT_TRUE(quorvane.WaitForExit()) << "the program did not end";
    EXPECT_EQ(quorvane.ExitStatus(), 0);
    ExpectTheUsersBackground(quick, record);
}

// SIGTERM (`kill`, the session ending) while Quick shot's Start waits its
// delay: the capture is called off, and the quit puts the user's background
// back and ends with 0 at once, not after the delay.
TEST_F(DesktopPictureTest, SigtermDuringQuickShotsDelayPaintsTheUsersBackgroundAgainAtOnce)
{
    QByteArray record;
    const XWindow quick = ShowASlotOverTheUsersBackground(&record);
    ASSERT_TRUE(Near(RootColour(quick), Qt::red)) << RootColour(quick).name().toStdString();

    // "Delay" on, 60 seconds, then Start once the checks have enabled it.
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, 28, 546));
    desktop.ReplaceText(e2e::ContentPoint(quick, kQuickContentHeight, 150, 546), QStringLiteral("60"));
    ASSERT_TRUE(WaitForStartEnabled(quick, kQuickContentHeight, 665)) << "Start was not enabled";
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, 145, 665));
    const qint64 program = quorvane.Pid();
    ASSERT_TRUE(e2e::WaitUntil([&] { return !e2e::ProcessesStartedBy(program).isEmpty(); }, 5000))
        << "the capture did not start";
    e2e::Pause(300);

    quorvane.Signal(SIGTERM);
    EXPECT_TRUE(quorvane.WaitForExit(3000)) << "the program did not end";
    EXPECT_EQ(quorvane.ExitStatus(), 0);
    EXPECT_TRUE(e2e::ProcessesStartedBy(program).isEmpty()) << "the capture tool still runs";
    ExpectTheUsersBackground(quick, record);
    EXPECT_EQ(FolderEntries(home.DataFolder()).filter(QStringLiteral("My picture")), QStringList());
}

} // namespace
