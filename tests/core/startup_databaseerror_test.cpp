// Database files that cannot be opened or created: the message, a quit, and
// nothing already stored is overwritten.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <map>

#include "core/App.h"
#include "core/Startup.h"
#include "framework/DatabaseKeys.h"
#include "framework/Window.h"
#include "mainwindow/Window1.h"
#include "preferences/WindowP.h"
#include "support/AppFixture.h"
#include "support/TestFiles.h"

namespace {

const QString kCreationMessage = "Database Error\n\nThere was an error when creating a database.";

class StartupDatabaseErrorTest : public AppFixture {
protected:
    // The three files' bytes before the start.
    std::map<QString, QByteArray> snapshot()
    {
        std::map<QString, QByteArray> files;
        for (const char* name : { "Data", "Preferences1", "Preferences2" })
            files[name] = FileBytes(DataFilePath(name));
        return files;
    }

    // The start-up failed, the quit was carried out, and no file changed.
    void expectFailedStartupChangedNothing(App& app, const std::map<QString, QByteArray>& before)
    {
        EXPECT_TRUE(app.StartupFailed());
        EXPECT_TRUE(app.QuitRequested());
        EXPECT_FALSE(WindowP::HasInstance());
        ProcessEvents();
        EXPECT_TRUE(app.QuitCompleted());
        for (const auto& [name, bytes] : before)
            EXPECT_EQ(FileBytes(DataFilePath(name)), bytes) << name.toStdString();
    }
};

struct DamageCase {
    const char* what;
    const char* file;
    // Makes the file unusable (the files exist from a first start).
    void (*damage)(const QString& path);
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

class StartupDamagedFileTest : public StartupDatabaseErrorTest, public ::testing::WithParamInterface<DamageCase> { };

TEST_P(StartupDamagedFileTest, ShowsThatConnectionsErrorAndQuits)
{
    const DamageCase& c = GetParam();
    PrepareFiles({ { 3, "Holiday" } }, { "35", "80" });
    c.damage(DataFilePath(c.file));
    const auto before = snapshot();

    App& app = StartApp();
    ASSERT_EQ(dialogs.messages.size(), 1);
    const DatabasePtr failed = QString(c.file) == "Data" ? app.myDB2
        : QString(c.file) == "Preferences1"              ? app.myDB0
                                                         : app.myDB1;
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->ErrorCode(), 0);
    EXPECT_EQ(dialogs.messages[0],
              "Database Error: " + QString::number(failed->ErrorCode()) + "\n\n" + failed->ErrorMessage());
    EXPECT_FALSE(failed->ErrorMessage().isEmpty());
    // No key ever reaches the user.
    EXPECT_FALSE(dialogs.messages[0].contains(DatabaseKeys::PreferencesKey()));
    EXPECT_FALSE(dialogs.messages[0].contains(DatabaseKeys::DataKey()));
    // Nothing was loaded.
    EXPECT_TRUE(app.MyText03.isEmpty());
    expectFailedStartupChangedNothing(app, before);
}

void garbage(const QString& path) { WriteTestFile(path, QByteArray(4096, '\x5a')); }
void truncated(const QString& path)
{
    QByteArray bytes = FileBytes(path);
    WriteTestFile(path, bytes.left(bytes.size() / 2));
}
void empty(const QString& path) { WriteTestFile(path, QByteArray()); }
void flipped(const QString& path)
{
    QByteArray bytes = FileBytes(path);
    bytes[bytes.size() - 100] = char(bytes[bytes.size() - 100] ^ 0x40);
    WriteTestFile(path, bytes);
}
// Another file's bytes: encrypted with the other key.
void otherKey(const QString& path)
{
    const QString other = path.endsWith("Data") ? AppFixture::DataFilePath("Preferences1")
                                                : AppFixture::DataFilePath("Data");
    WriteTestFile(path, FileBytes(other));
}
// A plain, unencrypted database.
void foreign(const QString& path)
{
    auto db = std::make_shared<Database>();
    QFile::remove(path);
    db->SetDatabaseFile(FolderItem::FromPath(path));
    ASSERT_TRUE(db->CreateDatabaseFile());
    ASSERT_TRUE(db->SQLExecute("create table Prefs (x1 Text)"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupDamagedFileTest,
    ::testing::Values(DamageCase { "Preferences1_garbage", "Preferences1", garbage },
                      DamageCase { "Preferences1_truncated", "Preferences1", truncated },
                      DamageCase { "Preferences1_flipped_byte", "Preferences1", flipped },
                      DamageCase { "Preferences1_other_key", "Preferences1", otherKey },
                      DamageCase { "Preferences2_empty", "Preferences2", empty },
                      DamageCase { "Preferences2_foreign", "Preferences2", foreign },
                      DamageCase { "Data_other_key", "Data", otherKey }),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.what); });

// "Preferences1" damaged: "Data" stays connected, "Preferences2" is not
// touched, the Preferences window is not created, no settings are loaded.
TEST_F(StartupDatabaseErrorTest, DamagedPreferences1StopsBeforeTheSettings)
{
    PrepareFiles();
    garbage(DataFilePath("Preferences1"));
    ASSERT_TRUE(QFile::remove(DataFilePath("Preferences2")));
    const auto before = snapshot();

    App& app = StartApp();
    EXPECT_TRUE(app.myDB2 && app.myDB2->IsConnected());
    EXPECT_FALSE(app.myDB1);
    EXPECT_FALSE(QFile::exists(DataFilePath("Preferences2")));
    EXPECT_TRUE(dialogs.messages.value(0).startsWith("Database Error: 26\n\n"));
    expectFailedStartupChangedNothing(app, before);
}

// The main window was built but never opened: quitting runs no close
// handler of it, so the stored position is not overwritten.
TEST_F(StartupDatabaseErrorTest, QuitAfterFailedStartupKeepsTheStoredPosition)
{
    PrepareFiles({}, { "35", "80" });
    garbage(DataFilePath("Preferences2"));
    const auto before = snapshot();

    App& app = StartApp();
    EXPECT_FALSE(Window1::instance().IsOpened());
    expectFailedStartupChangedNothing(app, before);
    EXPECT_EQ(LocationRow(), QStringList({ "35", "80" }));
}

// The data folder cannot be made (a file stands in its place, or its
// parent folder is missing): the creation message, then quit.
TEST_F(StartupDatabaseErrorTest, DataFolderThatCannotBeMadeShowsTheCreationMessage)
{
    WriteTestFile(DataFolderPath(), "not a folder");
    App& app = StartApp();
    EXPECT_EQ(dialogs.messages, QStringList({ kCreationMessage }));
    EXPECT_TRUE(app.StartupFailed());
    EXPECT_FALSE(WindowP::HasInstance());
    ProcessEvents();
    EXPECT_TRUE(app.QuitCompleted());
    EXPECT_EQ(FileBytes(DataFolderPath()), "not a folder");
    QFile::remove(DataFolderPath());
}

// The application-data folder itself cannot be made (a file stands where
// one of its parents should be).
TEST_F(StartupDatabaseErrorTest, ApplicationDataThatCannotBeMadeShowsTheCreationMessage)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const QString blocker = QString::fromLocal8Bit(saved) + "/blocker";
    WriteTestFile(blocker, "a file");
    qputenv("XDG_DATA_HOME", (blocker + "/share").toLocal8Bit());
    App& app = StartApp();
    qputenv("XDG_DATA_HOME", saved);

    EXPECT_EQ(dialogs.messages, QStringList({ kCreationMessage }));
    EXPECT_TRUE(app.StartupFailed());
    EXPECT_FALSE(WindowP::HasInstance());
    QFile::remove(blocker);
}

// A file that cannot be created ends the start-up there: "Data" made,
// "Preferences2" not (here "Preferences1" is a link into a missing folder).
TEST_F(StartupDatabaseErrorTest, FailedCreationEndsTheStartup)
{
    ASSERT_TRUE(QDir().mkpath(DataFolderPath()));
    ASSERT_TRUE(QFile::link(DataFolderPath() + "/missing/Preferences1", DataFilePath("Preferences1")));
    App& app = StartApp();
    EXPECT_EQ(dialogs.messages, QStringList({ kCreationMessage }));
    EXPECT_TRUE(QFile::exists(DataFilePath("Data")));
    EXPECT_FALSE(QFile::exists(DataFilePath("Preferences2")));
    EXPECT_TRUE(app.StartupFailed());
    EXPECT_FALSE(WindowP::HasInstance());
}

// The files' keys are derived ahead, beside the building of the windows;
// the files are still opened one after the other on the main thread. A
// damaged second file gives exactly the message of a start that derives
// each key when it opens the file, and nothing after it is opened (the
// third file, damaged too, is never reported).
TEST_F(StartupDatabaseErrorTest, KeysDerivedAheadGiveTheMessageOfTheOpeningOrder)
{
    const DamageCase cases[] = { { "flipped_byte", "Preferences1", flipped },
                                 { "garbage", "Preferences1", garbage },
                                 { "other_key", "Preferences1", otherKey },
                                 { "truncated", "Preferences1", truncated } };
    for (const DamageCase& c : cases) {
        ASSERT_TRUE(QDir(DataFolderPath()).removeRecursively());
        PrepareFiles();
        c.damage(DataFilePath(c.file));
        garbage(DataFilePath("Preferences2"));

        // One key at a time, as each file is opened.
        _InitFileTypes();
        App& oneByOne = _NewAppInstance();
        _ApplicationAddMenuHandlers();
        oneByOne.Start(_MakeDefaultView);
        const QStringList expected = dialogs.messages;
        _EndApplication();
        dialogs.messages.clear();

        App& app = StartApp(); // the keys derived ahead
        ASSERT_EQ(expected.size(), 1) << c.what;
        EXPECT_TRUE(expected[0].startsWith("Database Error: ")) << c.what;
        EXPECT_EQ(dialogs.messages, expected) << c.what;
        EXPECT_TRUE(app.myDB2 && app.myDB2->IsConnected()) << c.what;
        EXPECT_FALSE(app.myDB1) << c.what;
        EXPECT_FALSE(WindowP::HasInstance()) << c.what;
        StopApp();
        dialogs.messages.clear();
    }
}

TEST_F(StartupDatabaseErrorTest, DisplayWithRollBackRollsBackAfterTheBox)
{
    App& app = StartApp();
    ASSERT_FALSE(app.StartupFailed());
    // An open transaction on "Data".
    app.myDB2->SetAutoCommit(false);
    ASSERT_TRUE(app.myDB2->SQLExecute("INSERT INTO Quick (x1) VALUES (?)", { "a.png" }));
    app.myDB2->SQLExecute("DELETE FROM NoSuchTable");
    int rowsWhileBoxOpen = -1;
    dialogs.onMessage = [&](const QString&) {
        RecordSetPtr rs = app.myDB2->SQLSelect("SELECT x1 FROM Quick");
        rowsWhileBoxOpen = rs ? rs->RecordCount() : -1;
    };
    app.DisplayDatabaseError2(true);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Database Error: 1\n\nno such table: NoSuchTable"));
    EXPECT_EQ(rowsWhileBoxOpen, 1);
    RecordSetPtr rs = app.myDB2->SQLSelect("SELECT x1 FROM Quick");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 0);
}

}
