// The program's database files as they are created: tables, first rows,
// encryption, and what is left behind when a creation fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/DatabaseFiles.h"
#include "framework/DatabaseKeys.h"

namespace {

// Each test works in its own temporary folder. newDatabase sets up a database on a file there,
// encrypted with the given key (the preferences key by default), with auto-commit on.
class DatabaseFilesTest : public ::testing::Test {
protected:
    QTemporaryDir folder;

    DatabasePtr newDatabase(const QString& name, const QString& key = DatabaseKeys::PreferencesKey())
    {
        auto db = std::make_shared<Database>();
        db->SetEncryptionKey(key);
        db->SetDatabaseFile(FolderItem::FromPath(folder.filePath(name)));
        db->SetAutoCommit(true);
        return db;
    }

    // The declared columns of a table: "name type" each.
    static QStringList columns(Database& db, const QString& table)
    {
        QStringList out;
        RecordSetPtr rs = db.SQLSelect(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        for (; rs && !rs->Eof(); rs->MoveNext())
            out << rs->Field("name")->StringValue() + u' ' + rs->Field("type")->StringValue();
        return out;
    }
};

TEST_F(DatabaseFilesTest, PrefsFileHoldsOneRowOfFortyTextColumns)
{
    DatabasePtr db = newDatabase("Preferences2");
    // CreateWithTables takes the statements to run, the table that receives the first row, and a
    // function that builds that row.
    ASSERT_TRUE(DatabaseFiles::CreateWithTables(*db, { DatabaseFiles::PrefsStatement() }, "Prefs",
                                                [] { return DatabaseFiles::FirstPrefsRow(); }));
    QStringList expectedColumns;
    for (int n = 1; n <= 40; ++n)
        expectedColumns << QStringLiteral("x%1 Text").arg(n);
    EXPECT_EQ(columns(*db, "Prefs"), expectedColumns);

    RecordSetPtr rs = db->SQLSelect(DatabaseFiles::PrefsSelect());
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 1);
    for (int n = 1; n <= 40; ++n) {
        // The first row holds "0" in every column except x3 and x8, which hold "My picture".
        const QString expected = (n == 3 || n == 8) ? "My picture" : "0";
        EXPECT_EQ(rs->IdxField(n)->StringValue(), expected) << "x" << n;
    }
}

TEST_F(DatabaseFilesTest, LocationFileHoldsThePositionAsDecimalText)
{
    DatabasePtr db = newDatabase("Preferences1");
    ASSERT_TRUE(DatabaseFiles::CreateWithTables(*db, { DatabaseFiles::LocationStatement() }, "Location",
                                                [] { return DatabaseFiles::FirstLocationRow(QPoint(-12, 360)); }));
    EXPECT_EQ(columns(*db, "Location"), QStringList({ "x1 Text", "x2 Text" }));
    RecordSetPtr rs = db->SQLSelect(DatabaseFiles::LocationSelect());
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->IdxField(1)->StringValue(), "-12");
    EXPECT_EQ(rs->IdxField(2)->StringValue(), "360");
}

TEST_F(DatabaseFilesTest, DataFileHoldsThreeEmptyTables)
{
    DatabasePtr db = newDatabase("Data", DatabaseKeys::DataKey());
    ASSERT_TRUE(DatabaseFiles::CreateWithTables(
        *db,
        { DatabaseFiles::QuickStatement(), DatabaseFiles::Unknown1Statement(), DatabaseFiles::Unknown2Statement() },
        QString(), nullptr));
    EXPECT_EQ(columns(*db, "Quick"),
              QStringList({ "x1 Text", "x2 Text", "x3 Binary", "x4 Text", "x5 Text", "theDate Date",
                            "theTime Timestamp" }));
    EXPECT_EQ(columns(*db, "Unknown1").size(), 12);
    EXPECT_EQ(columns(*db, "Unknown2").size(), 7);
    for (const char* table : { "Quick", "Unknown1", "Unknown2" }) {
        RecordSetPtr rs = db->SQLSelect(QStringLiteral("SELECT * FROM %1").arg(table));
        ASSERT_TRUE(rs) << table;
        EXPECT_TRUE(rs->Eof()) << table;
    }
}

TEST_F(DatabaseFilesTest, CreatedFileIsEncryptedWithItsKey)
{
    DatabasePtr db = newDatabase("Preferences1");
    ASSERT_TRUE(DatabaseFiles::CreateWithTables(*db, { DatabaseFiles::LocationStatement() }, "Location",
                                                [] { return DatabaseFiles::FirstLocationRow(QPoint(1, 2)); }));
    // Closed first, so the file is complete on disk before its raw bytes are read.
    db->Close();

    QFile raw(folder.filePath("Preferences1"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // A plain SQLite file begins with "SQLite format 3"; this one must not, which shows its
    // contents are encrypted.
    EXPECT_FALSE(raw.read(16).startsWith("SQLite format 3"));

    DatabasePtr wrongKey = newDatabase("Preferences1", DatabaseKeys::DataKey());
    // Connecting with the data key fails and with the preferences key succeeds, so only the
    // creation key opens the file.
    EXPECT_FALSE(wrongKey->Connect());
    DatabasePtr rightKey = newDatabase("Preferences1");
    EXPECT_TRUE(rightKey->Connect());
}

// A file that would stay on disk without its tables or first row is taken
// away again, so that the next start creates it afresh.
TEST_F(DatabaseFilesTest, FailedTableOrRowLeavesNoFile)
{
    struct Case {
        const char* what;
        QStringList statements;
        QString table;
    };
    // One case follows a good statement with a broken one. The other creates good tables but names
    // a missing table for the first row.
    const Case cases[] = {
        { "statement", { DatabaseFiles::LocationStatement(), "create table broken (" }, "Location" },
        { "first row", { DatabaseFiles::LocationStatement() }, "NoSuchTable" },
    };
    for (const Case& c : cases) {
        DatabasePtr db = newDatabase("Preferences1");
        EXPECT_FALSE(DatabaseFiles::CreateWithTables(*db, c.statements, c.table,
                                                     [] { return DatabaseFiles::FirstLocationRow(QPoint(1, 2)); }))
            << c.what;
        // After the failure the database still reports a non-zero error code and a message, even
        // though its file has been removed.
        EXPECT_NE(db->ErrorCode(), 0) << c.what;
        EXPECT_FALSE(db->ErrorMessage().isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(folder.filePath("Preferences1"))) << c.what;
    }
}

TEST_F(DatabaseFilesTest, MissingFolderFailsWithoutFile)
{
    auto db = std::make_shared<Database>();
    db->SetEncryptionKey(DatabaseKeys::PreferencesKey());
    db->SetDatabaseFile(FolderItem::FromPath(folder.filePath("missing/Preferences2")));
    // With the parent folder missing, creation fails and the folder is not created.
    EXPECT_FALSE(DatabaseFiles::CreateWithTables(*db, { DatabaseFiles::PrefsStatement() }, "Prefs",
                                                 [] { return DatabaseFiles::FirstPrefsRow(); }));
    EXPECT_FALSE(QDir(folder.filePath("missing")).exists());
}

}
