/*
 * Tests the Database layer over an encrypted engine file: values round-trip with a non-ASCII key,
 * and a wrong key, a damaged file or a missing file fails Connect with a code. A new file is built
 * under a hidden temporary name, made private and renamed only when complete, and leftovers of
 * ended creations are removed. Further tests cover bound parameters, errors, and when a record set
 * may Edit and Update its row. Others cover waiting for another process's lock, transactions, and
 * key texts read from the environment. Each test works in its own temporary folder through the
 * fixture's file and open helpers.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <atomic>
#include <functional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "framework/Database.h"
#include "framework/DatabaseKeys.h"
#include "support/ChildProcesses.h"
#include "support/TestFiles.h"

namespace {

// The key mixes Greek letters, both quote kinds and a semicolon, so it must reach the engine
// intact, as bytes, and never as part of SQL text.
const QString kGreekKey = QStringLiteral("Αλφα-βήτα 'key' \"γάμμα\" ; δέλτα");

// Each test gets a new temporary folder, so files made by one test are never seen by another.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Only builds the path; the file need not exist.
    FolderItemPtr file(const QString& name = QStringLiteral("Data")) const
    {
        return FolderItem::FromPath(m_dir.path())->Child(name);
    }

    // Returns null when Connect or CreateDatabaseFile fails. AutoCommit is on, so each statement
    // is written when it runs and a later open sees it.
    DatabasePtr open(const QString& key = kGreekKey, const QString& name = QStringLiteral("Data"), bool create = false)
    {
        auto db = std::make_shared<Database>();
        db->SetEncryptionKey(key);
        db->SetDatabaseFile(file(name));
        db->SetAutoCommit(true);
        const bool ok = create ? db->CreateDatabaseFile() : db->Connect();
        return ok ? db : nullptr;
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function
    // that returns a value; callers ASSERT on the returned pointer instead.
    DatabasePtr createQuick()
    {
        DatabasePtr db = open(kGreekKey, QStringLiteral("Data"), true);
        EXPECT_TRUE(db);
        if (db) {
            EXPECT_TRUE(db->SQLExecute("create table Quick (x1 Text, x2 Text, x3 Binary, x4 Text, x5 Text, "
                                       "theDate Date, theTime Timestamp)"));
        }
        return db;
    }

    // The first row of a select as texts.
    static QStringList FirstRowOf(Database& db, const QString& sql)
    {
        // Field indexes start at 1, so the loop runs from 1 to FieldCount. A failed select or one
        // with no rows gives an empty list.
        QStringList row;
        RecordSetPtr rs = db.SQLSelect(sql);
        for (int c = 1; rs && !rs->Eof() && c <= rs->FieldCount(); ++c)
            row << rs->IdxField(c)->StringValue();
        return row;
    }

    QTemporaryDir m_dir;
};

TEST_F(DatabaseTest, RoundTripWithAGreekKey)
{
    // The explicit length 12 keeps the embedded zero bytes; after the append the blob is 3012
    // bytes, mostly zeros.
    QByteArray thumbnail("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01", 12);
    thumbnail.append(QByteArray(3000, '\0'));
    {
        DatabasePtr db = createQuick();
        ASSERT_TRUE(db);
        DatabaseRecord rec;
        rec.SetColumn("x1", "Bild.png");
        rec.SetColumn("x2", "/home/ü/Bild.png");
        rec.SetBlobColumn("x3", thumbnail);
        // x4 is set to an empty string while x5 is never set, which is how the reads below tell
        // empty text from NULL.
        rec.SetColumn("x4", "");
        rec.SetColumn("theDate", "24/05/2024");
        rec.SetColumn("theTime", "14:03:09");
        EXPECT_TRUE(db->InsertRecord("Quick", rec));
        EXPECT_EQ(db->ErrorCode(), 0);
    }
    DatabasePtr db = open();
    ASSERT_TRUE(db);
    RecordSetPtr rs = db->SQLSelect("SELECT x1,x2,x3,x4,x5,theDate,theTime FROM Quick");
    ASSERT_TRUE(rs);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->FieldCount(), 7);
    EXPECT_EQ(rs->IdxField(1)->StringValue(), "Bild.png");
    // Field lookup by name ignores case, so "X2" finds x2.
    EXPECT_EQ(rs->Field("X2")->StringValue(), "/home/ü/Bild.png");
    EXPECT_EQ(rs->Field("x3")->BinaryValue(), thumbnail);
    EXPECT_EQ(rs->IdxField(4)->StringValue(), "");
    EXPECT_FALSE(rs->IdxField(4)->IsNull());
    EXPECT_EQ(rs->IdxField(5)->StringValue(), "");
    EXPECT_TRUE(rs->IdxField(5)->IsNull());
    EXPECT_EQ(rs->IdxField(6)->StringValue(), "24/05/2024");
    EXPECT_EQ(rs->IdxField(7)->StringValue(), "14:03:09");
    // Indexes outside 1 to 7, and unknown names, give null rather than failing.
    EXPECT_EQ(rs->IdxField(0), nullptr);
    EXPECT_EQ(rs->IdxField(8), nullptr);
    EXPECT_EQ(rs->Field("nosuch"), nullptr);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    // Past the last row there is no current row, so even a valid index gives null.
    EXPECT_EQ(rs->IdxField(1), nullptr);
    rs->Close();
}

// The first 16 bytes differ from the engine's plain header, and the table name is not found
// anywhere in the file, so its contents are not stored as plain text.
TEST_F(DatabaseTest, TheFileIsNotPlainSQLite)
{
    ASSERT_TRUE(createQuick());
    QFile f(file()->AbsolutePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(16);
    EXPECT_EQ(head.size(), 16);
    EXPECT_NE(head, QByteArray("SQLite format 3\0", 16));
    EXPECT_FALSE(f.readAll().contains("Quick"));

    // Opened without a key, as plain SQLite would, the file cannot be read.
    sqlite3* plain = nullptr;
    // Opening without a key succeeds because the file is not read yet; the first read is what
    // reports SQLITE_NOTADB.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file()->AbsolutePath()), &plain, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(plain, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_NOTADB);
    sqlite3_close(plain);
}

TEST_F(DatabaseTest, AWrongKeyFailsConnectWithCodeAndMessage)
{
    ASSERT_TRUE(createQuick());
    // The wrong key differs from the right one only in the case of its last letter.
    const QString wrongKey = QStringLiteral("Αλφα-βήτα 'key' \"γάμμα\" ; δέλτΑ");
    Database db;
    db.SetEncryptionKey(wrongKey);
    db.SetDatabaseFile(file());
    EXPECT_FALSE(db.Connect());
    EXPECT_FALSE(db.IsConnected());
    EXPECT_EQ(db.ErrorCode(), SQLITE_NOTADB);
    EXPECT_FALSE(db.ErrorMessage().isEmpty());
    // The error message must name neither the key that was tried nor the real one.
    EXPECT_FALSE(db.ErrorMessage().contains(wrongKey));
    EXPECT_FALSE(db.ErrorMessage().contains(kGreekKey));
    EXPECT_EQ(db.SQLSelect("SELECT * FROM Quick"), nullptr);
    // Nothing on the file changed: the right key still reads it.
    EXPECT_TRUE(open());
}

// Each damaged copy is written under its own name and must fail Connect with a code and a message
// while keeping its exact size, so a failed connection never rewrites or truncates what it found.
TEST_F(DatabaseTest, DamagedOrMissingFilesFailConnect)
{
    ASSERT_TRUE(createQuick());
    QFile source(file()->AbsolutePath());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray good = source.readAll();
    // At least 2048 bytes are required so that offset 1500, flipped below, lies inside the file.
    ASSERT_GE(good.size(), 2048);

    QByteArray flipped = good;
    // XOR with 0x55 changes four bits of one byte, leaving the size unchanged.
    flipped[1500] = char(flipped[1500] ^ 0x55);
    const struct {
        const char* name;
        QByteArray contents;
    } cases[] = {
        { "empty", QByteArray() },
        { "garbage", QByteArray(4096, 'x') },
        { "truncated-header", good.left(100) },
        { "truncated-page", good.left(good.size() - 1000) },
        { "flipped-byte", flipped },
        { "plain-sqlite", QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0') },
    };
    for (const auto& c : cases) {
        QFile out(file(c.name)->AbsolutePath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.contents);
        out.close();
        Database db;
        db.SetEncryptionKey(kGreekKey);
        db.SetDatabaseFile(file(c.name));
        EXPECT_FALSE(db.Connect()) << c.name;
        EXPECT_NE(db.ErrorCode(), 0) << c.name;
        EXPECT_FALSE(db.ErrorMessage().isEmpty()) << c.name;
        EXPECT_EQ(QFile(file(c.name)->AbsolutePath()).size(), c.contents.size()) << c.name;
    }
    Database missing;
    missing.SetEncryptionKey(kGreekKey);
    missing.SetDatabaseFile(file("missing"));
    EXPECT_FALSE(missing.Connect());
    // Connect does not create a missing file: it fails with SQLITE_CANTOPEN and nothing is made.
    EXPECT_EQ(missing.ErrorCode(), SQLITE_CANTOPEN);
    EXPECT_FALSE(file("missing")->Exists());
}

// Creation does not make missing folders; a failed attempt leaves neither a folder nor a file.
TEST_F(DatabaseTest, CreatingFailsInAMissingOrUnwritableFolderAndLeavesNoFile)
{
    Database db;
    db.SetEncryptionKey(kGreekKey);
    db.SetDatabaseFile(file("nofolder")->Child("Data"));
    EXPECT_FALSE(db.CreateDatabaseFile());
    EXPECT_NE(db.ErrorCode(), 0);
    EXPECT_FALSE(file("nofolder")->Exists());

    // A file where the folder should be.
    QFile plain(file("plainfile")->AbsolutePath());
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    Database db1;
    db1.SetEncryptionKey(kGreekKey);
    db1.SetDatabaseFile(file("plainfile")->Child("Data"));
    EXPECT_FALSE(db1.CreateDatabaseFile());
    EXPECT_NE(db1.ErrorCode(), 0);
    // A file standing where the folder should be is left as it was, still empty.
    EXPECT_EQ(file("plainfile")->Length(), 0);

    // Root ignores the permission bits, so the locked-folder case would not fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    FolderItemPtr locked = file("locked");
    ASSERT_TRUE(locked->CreateAsFolder());
    // Read and search only, no write, so no new entry can be made inside the folder.
    QFile::setPermissions(locked->AbsolutePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    Database db2;
    db2.SetEncryptionKey(kGreekKey);
    db2.SetDatabaseFile(locked->Child("Data"));
    EXPECT_FALSE(db2.CreateDatabaseFile());
    EXPECT_FALSE(locked->Child("Data")->Exists());
    // Write permission is given back so the temporary folder can be deleted.
    QFile::setPermissions(locked->AbsolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// CreateDatabaseFile leaves the connection open, and the file already has bytes on disk before any
// table exists.
TEST_F(DatabaseTest, CreateLeavesTheConnectionOpenAndWritesTheFile)
{
    DatabasePtr db = open(kGreekKey, "Preferences1", true);
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->IsConnected());
    EXPECT_GT(file("Preferences1")->Length(), 0);
    EXPECT_TRUE(db->SQLExecute("create table Location (x1 Text,x2 Text)"));
    // A second creation of an existing file connects to it and keeps it.
    DatabasePtr again = open(kGreekKey, "Preferences1", true);
    ASSERT_TRUE(again);
    RecordSetPtr rs = again->SQLSelect("SELECT * FROM Location");
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->FieldCount(), 2);
}

// A new file is built under a hidden temporary name beside its own and
// takes its name only once it is complete and on the disk.
TEST_F(DatabaseTest, ANewFileAppearsUnderItsNameOnlyWhenComplete)
{
    // One snapshot per creation step: the step's name and the folder's entries at that moment.
    struct Seen {
        QString step;
        QStringList entries;
    };
    QList<Seen> seen;
    // The hook is called with the final path, not the temporary one, at each step.
    Database::SetCreationStepHook([&](const QString& path, const char* step) {
        EXPECT_EQ(path, file("Data")->AbsolutePath());
        seen.append({ QString::fromLatin1(step), FolderEntries(m_dir.path()) });
    });
    Database db;
    db.SetEncryptionKey(kGreekKey);
    db.SetDatabaseFile(file("Data"));
    // The callback builds the contents while the file still has its temporary name; the test
    // expects the build to happen before the "built" step.
    const bool created = db.CreateDatabaseFile([&] {
        return db.SQLExecute("create table Location (x1 Text,x2 Text)")
            && db.SQLExecute("INSERT INTO Location VALUES ('1','2')");
    });
    // The hook is global, so it is cleared before any other creation can call the lambda that
    // points into this test.
    Database::SetCreationStepHook(nullptr);
    ASSERT_TRUE(created);

    // The temporary name is a hidden dot name with this process's id, for example ".Data.4242.new"
    // for process 4242.
    const QString temporary = QStringLiteral(".Data.%1.new").arg(::getpid());
    // Exactly three steps, in this order, and at each one only the temporary file exists.
    ASSERT_EQ(seen.size(), 3);
    const char* const steps[] = { "header", "built", "synced" };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].step, steps[i]);
        EXPECT_EQ(seen[i].entries, QStringList { temporary }) << steps[i];
    }
    // Once creation is over only "Data" remains: the temporary file was renamed, not copied.
    EXPECT_EQ(FolderEntries(m_dir.path()), QStringList { "Data" });
    EXPECT_TRUE(db.IsConnected());
    EXPECT_EQ(FirstRowOf(db, "SELECT x1,x2 FROM Location"), QStringList({ "1", "2" }));
}

// The files are the user's alone whatever the process's umask lets new
// files be: the file under its temporary name, under its own, and the
// journal the engine keeps beside it while a transaction writes.
TEST_F(DatabaseTest, TheFileAndItsJournalArePrivate)
{
    // With umask 022 a file would usually get 0644, so 0600 shows the mode is set by the code and
    // not left to the umask.
    const mode_t umaskBefore = ::umask(022);
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        // lstat does not follow a link; the mode is masked to its permission bits, and 0 means no
        // such file.
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(0);
    };
    QString temporary;
    mode_t temporaryMode = 0;
    Database::SetCreationStepHook([&](const QString&, const char* step) {
        // The temporary file exists at the "header" step, so its mode is read then, before the
        // rename.
        if (qstrcmp(step, "header") == 0) {
            temporary = m_dir.filePath(QStringLiteral(".Data.%1.new").arg(::getpid()));
            temporaryMode = modeOf(temporary);
        }
    });
    DatabasePtr db = createQuick();
    Database::SetCreationStepHook(nullptr);
    ASSERT_TRUE(db);
    EXPECT_EQ(temporaryMode, mode_t(0600)) << "under its temporary name";
    EXPECT_EQ(modeOf(file("Data")->AbsolutePath()), mode_t(0600));

    // With AutoCommit off the insert opens a transaction, so the journal exists until Commit.
    db->SetAutoCommit(false);
    ASSERT_TRUE(db->SQLExecute("INSERT INTO Quick (x1) VALUES ('one')"));
    const QString journal = file("Data")->AbsolutePath() + QStringLiteral("-journal");
    ASSERT_TRUE(QFileInfo::exists(journal)) << "no journal while the transaction writes";
    EXPECT_EQ(modeOf(journal), mode_t(0600));
    // The umask is restored after Commit, once the last file of the test has been made.
    db->Commit();
    ::umask(umaskBefore);
}

// A build that fails leaves nothing; nothing that stands under the name
// (here a link to nowhere) is ever replaced.
TEST_F(DatabaseTest, AFailedCreationLeavesNothingAndReplacesNothing)
{
    // A build callback that fails, here with broken SQL, makes creation fail with no connection
    // and leaves the folder empty: the temporary file is removed too.
    Database db;
    db.SetEncryptionKey(kGreekKey);
    db.SetDatabaseFile(file("Data"));
    EXPECT_FALSE(db.CreateDatabaseFile([&] { return db.SQLExecute("create table broken ("); }));
    EXPECT_NE(db.ErrorCode(), 0);
    EXPECT_FALSE(db.IsConnected());
    EXPECT_TRUE(FolderEntries(m_dir.path()).isEmpty());

    const QString target = m_dir.filePath("elsewhere/Data");
    // A dangling link now stands under the name; creation fails and leaves the link and its target
    // untouched.
    ASSERT_TRUE(QFile::link(target, file("Data")->AbsolutePath()));
    EXPECT_FALSE(db.CreateDatabaseFile());
    EXPECT_NE(db.ErrorCode(), 0);
    // Hidden and system entries are listed too, so a leftover temporary file would show;
    // "elsewhere" was never created.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList { "Data" });
    EXPECT_EQ(QFileInfo(file("Data")->AbsolutePath()).symLinkTarget(), target);
}

// What a creation left when its process ended half way is removed the next
// time the file is created or connected; files of a creation that may still
// run (its process lives) and other files stay.
TEST_F(DatabaseTest, LeftoversOfEndedCreationsAreRemoved)
{
    // Runs a process that ends at once, to get the id of a process that no longer runs.
    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 dead = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    ASSERT_GT(dead, 0);
    // Removed: an ended process's temporary file and its journal, and this process's own, which no
    // other creation can be using.
    const QStringList removed = {
        QStringLiteral(".Data.%1.new").arg(dead), QStringLiteral(".Data.%1.new-journal").arg(dead),
        QStringLiteral(".Data.%1.new").arg(::getpid()),
    };
    // Kept: one of a running process (the parent), one for another base name, one with no number,
    // and one without the leading dot.
    const QStringList kept = {
        QStringLiteral(".Data.%1.new").arg(::getppid()), QStringLiteral(".Other.%1.new").arg(dead),
        QStringLiteral(".Data.x.new"), QStringLiteral("Data.%1.new").arg(dead),
    };
    for (const QString& name : removed + kept)
        WriteTestFile(m_dir.filePath(name), "left");

    // Creating the file removes the leftovers, so only the kept names and Data remain.
    ASSERT_TRUE(createQuick());
    QStringList expected = kept;
    expected << "Data";
    expected.sort();
    EXPECT_EQ(FolderEntries(m_dir.path()), expected);

    // The leftover is planted again, and Connect removes it as well.
    WriteTestFile(m_dir.filePath(removed[0]), "left");
    EXPECT_TRUE(open());
    EXPECT_EQ(FolderEntries(m_dir.path()), expected);
}

// Each text is stored through InsertRecord and found with ? parameters; each must match exactly
// one row, so quotes, SQL, format signs, a NUL, padding and emoji are passed as values and never
// run.
TEST_F(DatabaseTest, HostileTextTravelsBoundAndIsStoredExactly)
{
    DatabasePtr db = createQuick();
    ASSERT_TRUE(db);
    const QString texts[] = {
        "O'Brien",
        "'; DROP TABLE Quick; --",
        "x' OR '1'='1",
        "\"quoted\" and `ticks` and $(date)",
        "%d %s %n ?",
        "line one\nline two\r\n",
        QString("nul") + QChar(0) + "inside",
        "  padded  ",
        "Ωμέγα 😀",
    };
    for (const QString& t : texts) {
        DatabaseRecord rec;
        rec.SetColumn("x1", t);
        rec.SetColumn("theDate", t);
        rec.SetColumn("theTime", t);
        ASSERT_TRUE(db->InsertRecord("Quick", rec)) << db->ErrorMessage().toStdString();
    }
    // The quoted SQL in texts[1] never ran, since its own row is still found here.
    for (const QString& t : texts) {
        RecordSetPtr rs = db->SQLSelect("SELECT x1 FROM Quick WHERE theDate=? And theTime=?", { t, t });
        ASSERT_TRUE(rs) << db->ErrorMessage().toStdString();
        ASSERT_FALSE(rs->Eof());
        EXPECT_EQ(rs->IdxField(1)->StringValue(), t);
        rs->MoveNext();
        EXPECT_TRUE(rs->Eof()) << "one row only";
    }
    // A bound DELETE removes only the row holding texts[1]: 9 rows less 1 leaves 8.
    EXPECT_TRUE(db->SQLExecute("DELETE FROM Quick WHERE theDate=? And theTime=?", { texts[1], texts[1] }));
    RecordSetPtr rest = db->SQLSelect("SELECT count(*) FROM Quick");
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->IdxField(1)->StringValue(), QString::number(std::size(texts) - 1));
}

// A failed select gives null with SQLITE_ERROR and a message that names the missing table.
TEST_F(DatabaseTest, ErrorsGiveNoRecordSetAndACode)
{
    DatabasePtr db = createQuick();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->SQLSelect("SELECT * FROM Nowhere"), nullptr);
    EXPECT_EQ(db->ErrorCode(), SQLITE_ERROR);
    EXPECT_TRUE(db->Error());
    EXPECT_TRUE(db->ErrorMessage().contains("Nowhere"));
    EXPECT_FALSE(db->SQLExecute("DELETE FROM Nowhere"));
    EXPECT_TRUE(db->Error());
    // A ? with no value bound fails with SQLITE_RANGE.
    EXPECT_FALSE(db->SQLExecute("DELETE FROM Quick WHERE x1=?", {}));
    EXPECT_EQ(db->ErrorCode(), SQLITE_RANGE);
    // A second statement after the first is refused, so a bound call runs one statement only.
    EXPECT_FALSE(db->SQLExecute("DELETE FROM Quick WHERE x1=?; DROP TABLE Quick", { "a" }));
    // A statement that succeeds clears both the error flag and the message.
    EXPECT_TRUE(db->SQLExecute("DELETE FROM Quick"));
    EXPECT_FALSE(db->Error());
    EXPECT_EQ(db->ErrorMessage(), "");
    DatabaseRecord bad;
    bad.SetColumn("nosuch", "1");
    // A column the table lacks makes InsertRecord fail.
    EXPECT_FALSE(db->InsertRecord("Quick", bad));
    EXPECT_TRUE(db->Error());
}

// Update writes only the row the record set is on, and leaves the other rows alone.
TEST_F(DatabaseTest, EditAndUpdateChangeOnlyTheCurrentRow)
{
    DatabasePtr db = open(kGreekKey, "Preferences2", true);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->SQLExecute("create table Prefs (x1 Text,x2 Text,x3 Text)"));
    for (const char* first : { "a", "b", "c" }) {
        DatabaseRecord rec;
        rec.SetColumn("x1", first);
        rec.SetColumn("x2", "0");
        rec.SetColumn("x3", "My picture");
        ASSERT_TRUE(db->InsertRecord("Prefs", rec));
    }
    // The bound "a" skips the first row, so the set starts on "b".
    RecordSetPtr rs = db->SQLSelect("SELECT * FROM Prefs WHERE x1 <> ?", { "a" });
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->IdxField(1)->StringValue(), "b");
    rs->Edit();
    // A value with quotes is stored exactly, as the check below shows.
    EXPECT_TRUE(rs->Field("x2")->SetStringValue("it's 'quoted'"));
    EXPECT_TRUE(rs->Field("x3")->SetStringValue(""));
    EXPECT_TRUE(rs->Update()) << db->ErrorMessage().toStdString();
    rs->Close();

    RecordSetPtr check = db->SQLSelect("SELECT x1,x2,x3 FROM Prefs");
    ASSERT_TRUE(check);
    QStringList rows;
    for (; !check->Eof(); check->MoveNext())
        rows << check->IdxField(1)->StringValue() + "|" + check->IdxField(2)->StringValue() + "|"
                + check->IdxField(3)->StringValue();
    EXPECT_EQ(rows, QStringList({ "a|0|My picture", "b|it's 'quoted'|", "c|0|My picture" }));
}

// Edit must come before changes; an aliased column writes to its own column; a change not updated
// is dropped on MoveNext; only a select of one table's plain columns can be updated.
TEST_F(DatabaseTest, EditRules)
{
    DatabasePtr db = createQuick();
    ASSERT_TRUE(db);
    DatabaseRecord rec;
    rec.SetColumn("x1", "one");
    ASSERT_TRUE(db->InsertRecord("Quick", rec));

    // Without Edit nothing changes and Update fails.
    RecordSetPtr rs = db->SQLSelect("SELECT x1 AS name, x3 FROM Quick");
    ASSERT_TRUE(rs);
    // Without Edit the set refuses the change, and Update fails and sets an error.
    EXPECT_FALSE(rs->Field("name")->SetStringValue("two"));
    EXPECT_FALSE(rs->Update());
    EXPECT_TRUE(db->Error());

    // An aliased column is written to its own column.
    rs->Edit();
    // "name" is an alias for x1, so the Update writes x1.
    EXPECT_TRUE(rs->Field("name")->SetStringValue("two"));
    EXPECT_TRUE(rs->Update());
    RecordSetPtr check = db->SQLSelect("SELECT x1 FROM Quick");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->IdxField(1)->StringValue(), "two");

    // Changes not updated are given up when moving on.
    RecordSetPtr discard = db->SQLSelect("SELECT x1 FROM Quick");
    discard->Edit();
    discard->IdxField(1)->SetStringValue("three");
    // Moving on drops the pending change, so x1 still reads "two".
    discard->MoveNext();
    RecordSetPtr still = db->SQLSelect("SELECT x1 FROM Quick");
    EXPECT_EQ(still->IdxField(1)->StringValue(), "two");

    // A select that is not one table's columns cannot be updated.
    for (const char* sql : { "SELECT x1 || 'x' FROM Quick", "SELECT DISTINCT x1 FROM Quick",
                             "select all x1 from Quick", "SELECT x1 FROM Quick group\n by x1",
                             "SELECT a.x1 FROM Quick a, Quick b" }) {
        RecordSetPtr other = db->SQLSelect(sql);
        ASSERT_TRUE(other) << sql;
        other->Edit();
        other->IdxField(1)->SetStringValue("changed");
        EXPECT_FALSE(other->Update()) << sql;
        EXPECT_TRUE(db->Error()) << sql;
    }
    EXPECT_EQ(db->SQLSelect("SELECT x1 FROM Quick")->IdxField(1)->StringValue(), "two");

    // Any case and blanks around the keyword; a column merely named like a
    // keyword does not count.
    RecordSetPtr spaced = db->SQLSelect(" \tselect\nx1 from Quick where x1 <> 'GROUPBY'");
    ASSERT_TRUE(spaced);
    spaced->Edit();
    spaced->IdxField(1)->SetStringValue("four");
    EXPECT_TRUE(spaced->Update());
    EXPECT_EQ(db->SQLSelect("SELECT x1 FROM Quick")->IdxField(1)->StringValue(), "four");
}

// Another process that holds the file for a moment (a backup tool reading
// it, a copy of the program that is still ending) is waited for: reading and
// writing succeed once it lets go, rather than fail with "database is
// locked".
TEST_F(DatabaseTest, AnotherProcessHoldingTheFileForAMomentIsWaitedFor)
{
    // Each use runs while a forked child holds the file's lock bytes, and must succeed once the
    // child lets go.
    DatabasePtr db = createQuick();
    ASSERT_TRUE(db);
    const struct {
        const char* what;
        std::function<bool()> use;
    } uses[] = {
        { "a read", [&] { return db->SQLSelect("SELECT count(*) FROM Quick") != nullptr; } },
        { "a write", [&] { return db->SQLExecute("INSERT INTO Quick (x1) VALUES ('later')"); } },
    };
    for (const auto& u : uses) {
        SCOPED_TRACE(u.what);
        int ready[2];
        int release[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(release), 0);
        const pid_t holder = ::fork();
        // The child takes the lock with F_SETLK, which does not wait, and reports 'y' or 'n'
        // through the pipe so the parent never waits on a lock that was never taken.
        if (holder == 0) {
            ::close(release[1]);
            // The engine's lock bytes (pending, reserved, shared), all of
            // them, as a writer that is committing holds them.
            const int fd = ::open(QFile::encodeName(file()->AbsolutePath()).constData(), O_RDWR);
            struct flock bytes = {};
            bytes.l_type = F_WRLCK;
            bytes.l_whence = SEEK_SET;
            bytes.l_start = 0x40000000;
            bytes.l_len = 512;
            const char answer = fd >= 0 && ::fcntl(fd, F_SETLK, &bytes) == 0 ? 'y' : 'n';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &answer, 1);
            // Held until this process is told to let go (the other end
            // closed), or has waited for long.
            pollfd told = { release[0], POLLIN, 0 };
            ::poll(&told, 1, 60000);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char answer = 'n';
        EXPECT_EQ(::read(ready[0], &answer, 1), 1);
        ::close(ready[0]);
        // If the child could not lock, the release pipe is closed first so it ends before the
        // ASSERT leaves the loop.
        if (answer != 'y')
            ::close(release[1]);
        ASSERT_EQ(answer, 'y');
        // The holder lets go once the use is seen waiting for it: this
        // thread asleep between two of the engine's tries.
        std::atomic<bool> used { false };
        bool waited = false;
        // The id of this thread, the one that runs the use, so the watcher can check whether it is
        // asleep.
        const pid_t user = pid_t(::syscall(SYS_gettid));
        // The watcher lets the holder go as soon as this thread is seen asleep, once the use is
        // done, or after 60 seconds; it always closes the release pipe, so the child always ends.
        std::thread watcher([&] {
            QElapsedTimer clock;
            clock.start();
            while (!used && clock.elapsed() < 60000) {
                if (InTimedSleep(user)) {
                    waited = true;
                    break;
                }
                ::usleep(1000);
            }
            ::close(release[1]);
        });
        // The use runs while the lock is held, so it succeeds only by waiting and trying again
        // after the release.
        EXPECT_TRUE(u.use()) << db->ErrorMessage().toStdString();
        used = true;
        watcher.join();
        EXPECT_EQ(db->ErrorCode(), 0);
        EXPECT_TRUE(waited) << "done without waiting for the holder";
        ::waitpid(holder, nullptr, 0);
    }
    // Only the write use added a row, so the count is 1.
    EXPECT_EQ(FirstRowOf(*db, "SELECT count(*) FROM Quick"), QStringList { "1" });
}

// Commit and Rollback with no open transaction are harmless; with AutoCommit off, a rolled-back
// insert is gone and a committed one stays.
TEST_F(DatabaseTest, CommitAndRollback)
{
    DatabasePtr db = createQuick();
    ASSERT_TRUE(db);
    // With AutoCommit on there is no transaction: both are harmless.
    db->Commit();
    EXPECT_FALSE(db->Error());
    db->Rollback();
    EXPECT_FALSE(db->Error());

    db->SetAutoCommit(false);
    DatabaseRecord rec;
    rec.SetColumn("x1", "dropped");
    ASSERT_TRUE(db->InsertRecord("Quick", rec));
    // Undoes the "dropped" insert; nothing of it reaches the file.
    db->Rollback();
    EXPECT_FALSE(db->Error());
    rec.SetColumn("x1", "kept");
    ASSERT_TRUE(db->InsertRecord("Quick", rec));
    db->Commit();
    EXPECT_FALSE(db->Error());
    // A second Commit with nothing pending sets no error.
    db->Commit();
    EXPECT_FALSE(db->Error());

    // A failed statement keeps its error until the next operation.
    EXPECT_FALSE(db->SQLExecute("DELETE FROM Nowhere"));
    EXPECT_TRUE(db->Error());
    // The next operation, here Rollback, clears the error left by the failed statement.
    db->Rollback();
    EXPECT_FALSE(db->Error());
    // Closing and opening again shows what is really on disk: only "kept".
    db.reset();

    DatabasePtr again = open();
    ASSERT_TRUE(again);
    RecordSetPtr rs = again->SQLSelect("SELECT x1 FROM Quick");
    ASSERT_TRUE(rs);
    QStringList names;
    for (; !rs->Eof(); rs->MoveNext())
        names << rs->IdxField(1)->StringValue();
    EXPECT_EQ(names, QStringList { "kept" });
}

// A record set still reads its current row after its Database is released, but Update then fails.
TEST_F(DatabaseTest, RecordSetsOutliveTheirDatabase)
{
    DatabasePtr db = createQuick();
    DatabaseRecord rec;
    rec.SetColumn("x1", "row");
    ASSERT_TRUE(db->InsertRecord("Quick", rec));
    RecordSetPtr rs = db->SQLSelect("SELECT x1 FROM Quick");
    db.reset();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1)->StringValue(), "row");
    rs->Edit();
    EXPECT_FALSE(rs->Update());
}

// With both variables unset the keys come from the defaults. Each default is 41 UTF-8 bytes: 33
// characters with 8 Greek ones at two bytes each give 33 + 8 = 41, and 34 with 7 give 41.
TEST(DatabaseKeys, DefaultsHaveTheProgramsFormAndTheEnvironmentOverrides)
{
    ::unsetenv("QUORVANE_DATA_KEY");
    ::unsetenv("QUORVANE_PREFERENCES_KEY");
    // Counts characters in the Greek and Coptic block, U+0370 to U+03FF.
    auto greek = [](const QString& key) {
        int n = 0;
        for (QChar c : key)
            n += c.unicode() >= 0x0370 && c.unicode() <= 0x03FF;
        return n;
    };
    const QString data = DatabaseKeys::DataKey();
    const QString prefs = DatabaseKeys::PreferencesKey();
    EXPECT_EQ(data.size(), 33);
    EXPECT_EQ(data.toUtf8().size(), 41);
    EXPECT_EQ(greek(data), 8);
    EXPECT_EQ(prefs.size(), 34);
    EXPECT_EQ(prefs.toUtf8().size(), 41);
    EXPECT_EQ(greek(prefs), 7);
    EXPECT_NE(data, prefs);

    ::setenv("QUORVANE_DATA_KEY", "Σίγμα data", 1);
    ::setenv("QUORVANE_PREFERENCES_KEY", "", 1);
    EXPECT_EQ(DatabaseKeys::DataKey(), QStringLiteral("Σίγμα data"));
    EXPECT_EQ(DatabaseKeys::PreferencesKey(), prefs);
    ::unsetenv("QUORVANE_DATA_KEY");
    ::unsetenv("QUORVANE_PREFERENCES_KEY");
    // Once the variable is unset again, the default data key returns.
    EXPECT_EQ(DatabaseKeys::DataKey(), data);
}

}
