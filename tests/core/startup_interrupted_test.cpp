// A first start killed while it makes a database file: nothing half made is
// left under the file's name, and the next start makes the file afresh and
// works, with no message.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <csignal>

#include "core/App.h"
#include "framework/Database.h"
#include "mainwindow/Window1.h"
#include "preferences/WindowP.h"
#include "support/AppFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

struct KillCase {
    const char* file;
    const char* step;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.file << " at " << c.step; }

// Carries the parent's application-data folder to the child, which is this
// program run anew with temporary folders of its own.
const char* const kParentDataHome = "QUORVANE_TEST_PARENT_DATA_HOME";

class StartupInterruptedTest : public AppFixture, public ::testing::WithParamInterface<KillCase> {
protected:
    // The child's part: the start-up on the parent's application-data
    // folder, killed when the creation of the case's file reaches its step.
    void StartAndGetKilled(const KillCase& c)
    {
        const QString ownRoot = TestEnvironment::root();
        qputenv("XDG_DATA_HOME", qgetenv(kParentDataHome));
        Database::SetCreationStepHook([=](const QString& path, const char* step) {
            if (QFileInfo(path).fileName() == QLatin1String(c.file) && qstrcmp(step, c.step) == 0) {
                // A killed process cleans nothing up: take the child's own
                // temporary folders away first.
                QDir(ownRoot).removeRecursively();
                ::raise(SIGKILL);
            }
        });
        StartApp();
    }
};

TEST_P(StartupInterruptedTest, TheNextStartMakesTheFileAfresh)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const KillCase& c = GetParam();
    if (qEnvironmentVariableIsEmpty(kParentDataHome))
        qputenv(kParentDataHome, qgetenv("XDG_DATA_HOME"));

    EXPECT_EXIT(StartAndGetKilled(c), ::testing::KilledBySignal(SIGKILL), "");

    // The files made before stand complete; the one being made is not
    // there under its name, only under its temporary one.
    QStringList before;
    for (const char* name : { "Data", "Preferences1", "Preferences2" }) {
        if (qstrcmp(name, c.file) == 0)
            break;
        before << QString::fromLatin1(name);
    }
    QStringList left = FolderEntries(DataFolderPath());
    for (const QString& name : before)
        EXPECT_TRUE(left.removeOne(name)) << name.toStdString();
    ASSERT_FALSE(left.isEmpty());
    for (const QString& name : left)
        EXPECT_TRUE(name.startsWith(QStringLiteral(".") + QLatin1String(c.file) + QLatin1Char('.'))) << name.toStdString();

    App& app = StartApp();
    EXPECT_FALSE(app.StartupFailed());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(FolderEntries(DataFolderPath()), QStringList({ "Data", "Preferences1", "Preferences2" }));
    EXPECT_EQ(app.MyText03, "My picture");
    EXPECT_EQ(WindowP::instance().PictFieldB1.Text(), "My picture");
    EXPECT_EQ(LocationRow(), QStringList({ "734", "473" }));
    EXPECT_EQ(SettingsRow().value(7), "My picture");

    // Settings and the position can be stored into the new files.
    WindowP::instance().PictFieldB1.SetText("Holiday");
    WindowP::instance().RecordSettings();
    Window1::instance().Close();
    ProcessEvents();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(SettingsRow().value(2), "Holiday");
    EXPECT_EQ(LocationRow(), QStringList({ "734", "473" }));
}

INSTANTIATE_TEST_SUITE_P(Steps, StartupInterruptedTest,
                         ::testing::Values(KillCase { "Data", "header" }, KillCase { "Data", "synced" },
                                           KillCase { "Preferences1", "header" },
                                           KillCase { "Preferences1", "built" },
                                           KillCase { "Preferences2", "header" },
                                           KillCase { "Preferences2", "synced" }),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             return std::string(info.param.file) + "_" + info.param.step;
                         });

}
