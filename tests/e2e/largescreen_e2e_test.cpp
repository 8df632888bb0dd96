// A screen larger than any picture the import reads (two 8K monitors side
// by side, 66 megapixels): the program's own pictures of it are written all
// the same, by Partial shot and by the capture tool as the program starts
// it, within ImageMagick's own limits rather than the import's.
#include "e2e/Driver.h"

#include <QDir>
#include <QFile>

#include "desktop/MagickPolicyPath.h"
#include "desktop/PictureHeader.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

using e2e::XWindow;

namespace {

const QSize kScreen(15360, 4320);

class LargeScreenTest : public ProgramTest {
protected:
    LargeScreenTest() : ProgramTest(QStringLiteral("15360x4320x24")) { }


    // The size a picture file's header gives.
    static QSize HeaderSize(const QString& path, const char* coder)
    {
        const std::optional<PictureHeader::Size> size = PictureHeader::Read(FileBytes(path), coder);
        return size ? QSize(int(size->width), int(size->height)) : QSize();
    }
};

TEST_F(LargeScreenTest, PartialShotAndTheCaptureToolWriteTheWholeScreen)
{
    // The user's own ImageMagick policy allows anything: the program's
    // comes first on the path the program's tools inherit.
    const QString policy = home.Root() + QStringLiteral("/policy");
    ASSERT_TRUE(QDir().mkpath(policy));
    WriteTestFile(policy + QStringLiteral("/policy.xml"),
                  "<policymap>\n"
                  "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                  "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
                  "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
                  "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
                  "</policymap>\n");
    quorvane.SetEnv(QStringLiteral("MAGICK_CONFIGURE_PATH"), policy);

    // Partial shot: the whole screen, as BMP (written by ImageMagick).
    const XWindow main = StartMain();
    const XWindow shot = OpenCaptureWindow(main, 175, QStringLiteral("Quorvane: Partial shot"));
    ASSERT_TRUE(shot.viewable);
    const auto at = [&](int x, int y) { return e2e::ContentPoint(shot, kPartialShotContentHeight, x, y); };
    desktop.Click(at(75, 60)); // "BMP"
    ASSERT_TRUE(WaitForStartEnabled(shot, kPartialShotContentHeight, 640)) << "Start was not enabled";
    desktop.Click(at(145, 640));
    const QString saved = home.DataFolder() + QStringLiteral("/My picture.bmp");
    EXPECT_TRUE(e2e::WaitUntil([&] { return HeaderSize(saved, "BMP") == kScreen; }, 90000))
        << "no " << kScreen.width() << " x " << kScreen.height() << " picture at " << saved.toStdString();

    // The capture tool, with the environment the program gives its tools
    // (the program's policy first), writes the screen as TIFF (written by
    // ImageMagick) within the limits the rest of the path sets.
    const QString tiff = home.Root() + QStringLiteral("/screen.tif");
    quorvane.SetEnv(QStringLiteral("MAGICK_CONFIGURE_PATH"),
                    MagickPolicyPath::InResources(TestEnvironment::bundleDir() + QStringLiteral("/Resources"))
                        + QLatin1Char(':') + policy);
    const e2e::CommandResult capture = quorvane.RunAsUser(
        TestEnvironment::bundleDir() + QStringLiteral("/Resources/Tools/screencapture"), { QStringLiteral("-ttiff"), tiff });
    EXPECT_EQ(capture.exitCode, 0) << capture.err.constData();
    EXPECT_EQ(HeaderSize(tiff, "TIFF"), kScreen);
    QFile::remove(tiff);
    QFile::remove(saved);
    QuitWithCtrlQ();
}

} // namespace
