// The installed program, started as a user starts it from the menu: the
// command in the prefix's bin finds its bundle under the prefix.
#include "e2e/Driver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/InstalledCopy.h"
#include "support/TestFiles.h"

using e2e::XWindow;

namespace {

class InstalledProgramTest : public ProgramTest {
protected:
    InstalledCopy installed; // prefix /usr, staged in a temporary DESTDIR

    void SetUp() override { ASSERT_TRUE(installed.Valid()) << installed.Log().toStdString(); }

    QString InstalledProgram() const { return installed.Bundle() + QStringLiteral("/bin/quorvane"); }
    // The file the process runs, as the system sees it.
    QString RunningFile() const { return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(quorvane.Pid())); }
};

// The share of the content's pixels that show the main window's backdrop
// as drawn in the given picture.
double BackdropShare(const QImage& screen, QPoint contentTopLeft, const QImage& backdrop)
{
    int opaque = 0;
    int same = 0;
    for (int y = 0; y < backdrop.height(); ++y) {
        for (int x = 0; x < backdrop.width(); ++x) {
            const QRgb want = backdrop.pixel(x, y);
            if (qAlpha(want) != 255)
                continue;
            ++opaque;
            const QRgb got = screen.pixel(contentTopLeft + QPoint(x, y));
            if (qAbs(qRed(got) - qRed(want)) <= 8 && qAbs(qGreen(got) - qGreen(want)) <= 8 && qAbs(qBlue(got) - qBlue(want)) <= 8)
                ++same;
        }
    }
    return opaque ? double(same) / opaque : 0;
}

TEST_F(InstalledProgramTest, TheInstalledCommandFindsItsBundleItsToolsComeFirstOnPathAndCtrlQEndsIt)
{
    // Commands of the same names on the PATH the program is given note it
    // when they run: the program must put its own tools folder before them.
    const QString decoys = home.Root() + QStringLiteral("/decoys");
    const QString marker = home.Root() + QStringLiteral("/decoy-ran");
    QDir().mkpath(decoys);
    for (const char* name : { "screencapture", "defaults" })
        WriteTestFile(decoys + QLatin1Char('/') + QLatin1String(name), "#!/bin/sh\necho \"$0\" >> '" + marker.toUtf8() + "'\n", true);
    quorvane.SetEnv(QStringLiteral("PATH"), decoys + QLatin1Char(':') + qEnvironmentVariable("PATH"));

    quorvane.SetExecutable(installed.Path(QStringLiteral("bin/quorvane")));
    const XWindow main = StartMain();
    EXPECT_EQ(RunningFile(), QFileInfo(InstalledProgram()).canonicalFilePath());

    // The installed capture tool writes the screen; on it the main window
    // shows its backdrop, read from the installed Resources folder.
    const QImage screen = desktop.Grab(installed.Bundle() + QStringLiteral("/Resources/Tools/screencapture"));
    ASSERT_FALSE(screen.isNull()) << "the installed capture tool wrote no picture";
    EXPECT_EQ(screen.size(), QSize(1280, 800));
    const QImage backdrop(installed.Bundle() + QStringLiteral("/Resources/Background2.png"));
    ASSERT_FALSE(backdrop.isNull());
    // About 0.6 with the backdrop drawn (the buttons cover the rest), near
    // 0.1 without it.
    EXPECT_GT(BackdropShare(screen, e2e::ContentPoint(main, kMainContentHeight, 0, 0), backdrop), 0.4);

    QuitWithCtrlQ();
    EXPECT_FALSE(QFileInfo::exists(marker)) << FileBytes(marker).toStdString();
}

TEST_F(InstalledProgramTest, TheInstalledRelaunchHelperStartsTheInstalledProgram)
{
    // With no program of the bundle running, the helper starts it at once,
    // in its own place.
    quorvane.SetExecutable(installed.Bundle() + QStringLiteral("/Resources/Relaunch.app"));
    StartMain();
    EXPECT_EQ(RunningFile(), QFileInfo(InstalledProgram()).canonicalFilePath());
    QuitWithCtrlQ();
}

} // namespace
