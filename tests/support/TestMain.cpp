// Test entry point: every test program runs with HOME and the XDG folders in
// a fresh temporary folder, so no test can reach the real home folder,
// desktop picture or session.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "desktop/MagickPolicyPath.h"
#include "support/TestEnvironment.h"

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + "/quorvane-test-XXXXXX");
    if (!home.isValid())
        return 2;
    TestEnvironment::isolate(home.path());
    // ImageMagick keeps to the program's own policy, as the program's main
    // has it.
    MagickPolicyPath::PutFirst(MagickPolicyPath::InResources(QStringLiteral(QUORVANE_TEST_BUNDLE_DIR "/Resources")));
    // Listing the tests (ctest's discovery) needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
