// A slot's picture shown by Quick shot on the built program, on the test's
// own desktop: when the user's own picture file goes (deleted, renamed)
// while the slot's picture is shown, closing the window still gives the
// desktop back its own setting, and the slot's picture never stays. What
// the desktop-picture tool keeps of a picture from a private folder is the
// user's alone.
#include "e2e/DesktopPictureTest.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

using e2e::XWindow;

namespace {

class SlotPictureTest : public DesktopPictureTest {
protected:
    SlotPictureTest() = default;
    explicit SlotPictureTest(const e2e::Outputs& outputs) : DesktopPictureTest(outputs) { }

    // Imports slot into Quick shot and clicks its slot; true once Plasma
    // paints it (red).
    bool ShowTheSlotOnPlasma(const XWindow& quick, const QString& slot)
    {
        if (!ImportQuickPicture(slot))
            return false;
        desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
        return WaitUntilPlasmaPaints(quick, Qt::red);
    }
};

TEST_F(SlotPictureTest, GnomeGetsBothKeysBackExactlyWhenTheUsersFilesWentWhileASlotWasShown)
{
    ASSERT_TRUE(UseGnomeWithTheUsersPictures());
    const std::pair<QString, QString> users = GnomePictures();
    ShowASlotOnGnome();
    for (const char* own : { "light.png", "dark.png" })
        ASSERT_TRUE(QFile::remove(home.Home() + QLatin1Char('/') + QLatin1String(own)));

    CloseQuickShotExpectingGnomePictures(users);
}

// Plasma's own shell: the slot's picture is neither painted nor in the
// layout once Quick shot closed (Plasma paints its own picture for a file
// that is gone), and the layout's lines are as the user left them.
TEST_F(SlotPictureTest, PlasmaIsNotLeftWithTheSlotsPictureWhenTheUsersFileWentWhileItWasShown)
{
    const QString own = Picture(QStringLiteral("my own.png"), Qt::blue);
    ASSERT_TRUE(StartPlasmaWith(own));
    const std::string users = PlasmaWallpapers();
    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(WaitUntilPlasmaPaints(quick, Qt::blue)) << PlasmaColour(quick).name().toStdString();
    ASSERT_TRUE(ShowTheSlotOnPlasma(quick, Picture(QStringLiteral("slot.png"), Qt::red))) << PlasmaColour(quick).name().toStdString();
    ASSERT_TRUE(QFile::remove(own));

    CloseQuickShot();
    EXPECT_TRUE(e2e::WaitUntil([&] { return PlasmaWallpapers() == users; }, 30000)) << PlasmaWallpapers();
    const QColor painted = PlasmaSettledColour(quick);
    EXPECT_TRUE(painted.isValid() && !Near(painted, Qt::red) && !Near(painted, Qt::black)) << painted.name().toStdString();
    EXPECT_EQ(PlasmaWallpapers(), users);
    QuitWithCtrlQ();
}

// Two screens, each with a picture of its own; only the first screen's file
// goes while the slot's picture is shown: closing gives both screens their
// own setting back, and the second screen paints its own picture again.
// Xorg's dummy driver gives the two screens as outputs, which Plasma's
// shell sees.
class TwoScreensSlotPictureTest : public SlotPictureTest {
protected:
    TwoScreensSlotPictureTest()
        : SlotPictureTest(e2e::Outputs { { { QStringLiteral("DUMMY0"), QRect(0, 0, 1280, 800), true },
                                           { QStringLiteral("DUMMY1"), QRect(1280, 0, 1280, 800), false } } })
    {
    }
    // The colour Plasma paints in the middle of a screen's right part, where
    // no window of the program is.
    QColor ScreenColour(const XWindow& quick, int screen) const
    {
        const QPoint at(1280 * screen + 1180, 400);
        EXPECT_FALSE(quick.frame.contains(at));
        const QImage shown = desktop.GrabRoot(QRect(at, QSize(1, 1)));
        return shown.isNull() ? QColor() : shown.pixelColor(0, 0);
    }
};

TEST_F(TwoScreensSlotPictureTest, PlasmaGivesBothScreensTheirOwnBackWhenTheFirstScreensFileWent)
{
    const QString first = Picture(QStringLiteral("first screen.png"), Qt::blue);
    const QString second = Picture(QStringLiteral("second screen.png"), Qt::green);
    // The layout's second desktop, on the second screen, shows a picture of
    // its own too.
    QByteArray layout = PlasmaLayout(first);
    const QByteArray colourDesktop = "wallpaperplugin=org.kde.color\n\n[Containments][20][Wallpaper][org.kde.color][General]\nColor=200,40,40\n";
    ASSERT_TRUE(layout.contains(colourDesktop));
    layout.replace(colourDesktop, "wallpaperplugin=org.kde.image\n\n[Containments][20][Wallpaper][org.kde.image][General]\nImage="
                                      + second.toUtf8() + '\n');
    WriteTestFile(PlasmaLayoutFile(), layout);
    WriteTestFile(home.ConfigHome() + QStringLiteral("/kactivitymanagerdrc"), PlasmaActivities());
    ASSERT_TRUE(StartPlasma());
    const std::string users = PlasmaWallpapers();
    ASSERT_EQ(users, QStringLiteral("[1]\nwallpaperplugin=org.kde.image\nImage=%1\n[20]\nwallpaperplugin=org.kde.image\nImage=%2\n")
                         .arg(first, second).toStdString());

    const XWindow quick = OpenQuickShot();
    const auto paints = [&](const QColor& left, const QColor& right) {
        return e2e::WaitUntil([&] { return Near(ScreenColour(quick, 0), left) && Near(ScreenColour(quick, 1), right); }, 30000);
    };
    ASSERT_TRUE(paints(Qt::blue, Qt::green)) << ScreenColour(quick, 0).name().toStdString() << " " << ScreenColour(quick, 1).name().toStdString();
    ASSERT_TRUE(ImportQuickPicture(Picture(QStringLiteral("slot.png"), Qt::red)));
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
    ASSERT_TRUE(paints(Qt::red, Qt::red)) << ScreenColour(quick, 0).name().toStdString() << " " << ScreenColour(quick, 1).name().toStdString();
    ASSERT_TRUE(QFile::remove(first));

    CloseQuickShot();
    EXPECT_TRUE(e2e::WaitUntil([&] { return PlasmaWallpapers() == users; }, 30000)) << PlasmaWallpapers();
    EXPECT_TRUE(e2e::WaitUntil([&] { return Near(ScreenColour(quick, 1), Qt::green); }, 30000)) << ScreenColour(quick, 1).name().toStdString();
    // The first screen paints Plasma's own picture for the file that is
    // gone, never the slot's.
    EXPECT_TRUE(e2e::WaitUntil([&] { return !Near(ScreenColour(quick, 0), Qt::red); }, 30000)) << ScreenColour(quick, 0).name().toStdString();
    e2e::Pause(2000); // time for a red that should never come back
    EXPECT_FALSE(Near(ScreenColour(quick, 0), Qt::red)) << ScreenColour(quick, 0).name().toStdString();
    EXPECT_TRUE(Near(ScreenColour(quick, 1), Qt::green)) << ScreenColour(quick, 1).name().toStdString();
    EXPECT_EQ(PlasmaWallpapers(), users);
    QuitWithCtrlQ();
}

// A bare X session where feh paints the root window, the state folder in
// the home (~/.local/state, not there yet): a TIFF from a folder only the
// user may enter, shown through the tool's PNG copy, leaves nothing there
// that group or others may read, while it is shown or after.
TEST_F(SlotPictureTest, APictureFromAPrivateFolderLeavesNothingInTheStateFolderOpenToOthers)
{
    quorvane.UnsetEnv(QStringLiteral("XDG_STATE_HOME"));
    SetUsersFehBackground();
    const QString folder = home.Home() + QStringLiteral("/private");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    const QString picture = folder + QStringLiteral("/holiday.tif");
    WriteMagickPicture(picture, "TIFF", Qt::cyan, QSize(320, 200));
    const QString state = home.Home() + QStringLiteral("/.local/state");

    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(ImportQuickPicture(picture));
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
    ASSERT_TRUE(e2e::WaitUntil([&] { return Near(RootColour(quick), Qt::cyan); })) << RootColour(quick).name().toStdString();
    EXPECT_FALSE(QDir(state + QStringLiteral("/quorvane/desktop-pictures")).isEmpty());
    EXPECT_EQ(OpenToGroupOrOthers(state), QStringList());

    CloseQuickShot();
    EXPECT_TRUE(e2e::WaitUntil([&] { return Near(RootColour(quick), Qt::blue); })) << RootColour(quick).name().toStdString();
    EXPECT_EQ(OpenToGroupOrOthers(state), QStringList());
    EXPECT_TRUE(QFileInfo::exists(state));
    QuitWithCtrlQ();
}

} // namespace
