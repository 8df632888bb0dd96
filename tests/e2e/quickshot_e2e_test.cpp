// The Quick shot window on the built program, with no desktop environment:
// the desktop picture is painted on the test's own X server's root window
// (scripts 171 and 172, with feh), never on the real desktop.
#include "e2e/Driver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "support/TestFiles.h"

using e2e::XWindow;

namespace {

class QuickShotTest : public ProgramTest {
protected:
    // A picture file of one colour in the test's home.
    QString Picture(const QString& name, const QColor& colour)
    {
        QImage image(160, 100, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = home.Home() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // The screen's colour at a point of the Quick shot window's content.
    QColor ScreenColour(const XWindow& quick, int x, int y) const
    {
        const QImage screen = desktop.Grab();
        const QPoint at = e2e::ContentPoint(quick, kQuickContentHeight, x, y);
        return screen.isNull() ? QColor() : screen.pixelColor(at);
    }

    // The screen's colour at its bottom right corner, where the root window
    // shows.
    QColor RootColour() const
    {
        const QImage screen = desktop.Grab();
        return screen.isNull() ? QColor() : screen.pixelColor(screen.width() - 4, screen.height() - 4);
    }

    // The middle of slot 0's thumbnail.
    static constexpr int kSlotX = 32 + 32;
    static constexpr int kSlotY = 264 + 20;
};

TEST_F(QuickShotTest, AnImportedPictureIsShownAClickMakesItTheDesktopPictureAndClosingPutsTheOldOneBack)
{
    const QString original = Picture(QStringLiteral("original.png"), Qt::blue);
    ASSERT_EQ(quorvane.RunScript(172, { original }).exitCode, 0);
    ASSERT_EQ(DesktopPicture(), QStringLiteral("alias ") + original);
    const QString green = Picture(QStringLiteral("green meadow.png"), Qt::green);

    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(ImportQuickPicture(green)) << "the import window did not close";
    EXPECT_TRUE(e2e::WaitUntil([&] {
        const QColor c = ScreenColour(quick, kSlotX, kSlotY);
        return c.green() > 200 && c.red() < 60 && c.blue() < 60;
    })) << "slot 0 does not show the picture's thumbnail";

    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, kSlotX, kSlotY));
    EXPECT_TRUE(e2e::WaitUntil([&] { return RootColour() == QColor(Qt::green); })) << RootColour().name().toStdString();
    // The slot's picture is the program's, not the user's: the user's
    // stays the one reported.
    EXPECT_EQ(DesktopPicture().toStdString(), ("alias " + original).toStdString());

    ASSERT_TRUE(desktop.KeyOn(quick, QStringLiteral("ctrl+w")));
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    EXPECT_TRUE(e2e::WaitUntil([&] { return DesktopPicture() == QStringLiteral("alias ") + original; }))
        << DesktopPicture().toStdString();
    QuitWithCtrlQ();
}

TEST_F(QuickShotTest, StartWithoutDelayWritesTheWholeScreenInTheChosenFormat)
{
    const QString red = Picture(QStringLiteral("red.png"), Qt::red);
    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(ImportQuickPicture(red));
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, kSlotX, kSlotY));
    // JPEG, the third format radio of the first column.
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, 48, 110));
    // Start, once the checks (every 250 ms) have enabled it.
    ASSERT_TRUE(WaitForStartEnabled(quick, kQuickContentHeight, 665)) << "Start was not enabled";
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, 145, 665));

    const QString written = home.DataFolder() + QStringLiteral("/My picture.jpg");
    ASSERT_TRUE(e2e::WaitUntil([&] { return QFile::exists(written); }, 20000)) << "no picture was written";
    EXPECT_TRUE(e2e::WaitUntil([&] { return QImage(written, "JPEG").size() == QSize(1280, 800); }));
    EXPECT_TRUE(FileBytes(written).startsWith("\xff\xd8\xff"));
    QuitWithCtrlQ();
}

// A folder standing where the screenshot would go: the program says so in
// a message box, and the folder is left as it was.
TEST_F(QuickShotTest, AFolderAtTheTargetsNameIsReportedAndLeftAsItWas)
{
    const QString blocked = home.DataFolder() + QStringLiteral("/My picture.png");
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    const QString red = Picture(QStringLiteral("red.png"), Qt::red);
    const XWindow quick = OpenQuickShot();
    ASSERT_TRUE(ImportQuickPicture(red));
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, kSlotX, kSlotY));
    ASSERT_TRUE(WaitForStartEnabled(quick, kQuickContentHeight, 665)) << "Start was not enabled";
    desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, 145, 665));

    // The main window is hidden meanwhile: the window of that title is the
    // message box.
    ASSERT_TRUE(DismissMessage(quorvane.Pid(), 20000)) << "no message appeared";
    EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane")));

    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_EQ(FolderEntries(blocked), QStringList { "inside" });
    EXPECT_EQ(FolderEntries(home.DataFolder()).filter(QStringLiteral("My picture")), QStringList { "My picture.png" });
    QuitWithCtrlQ();
}

} // namespace
