// The Partial shot window on the built program: a cut of the screen saved
// in the chosen format and size.
#include "e2e/Driver.h"

#include <QDir>
#include <QImage>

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
    e2e::Pause(600);           // the Start check enables Start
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

} // namespace
