// The program derives the database files' keys itself (and ahead, on
// worker threads): the derivation against the published PBKDF2-HMAC-SHA1
// vectors and the crypto library, and files made either way read the other
// way: by the program, and by the engine deriving the key from the key text
// itself with the same pinned settings.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include "framework/CipherKey.h"
#include "framework/Database.h"
#include "framework/DatabaseKeys.h"
#include "support/TestFiles.h"

namespace {

// The key of length bytes that the program's derivation gives.
QByteArray derived(const QByteArray& passphrase, const QByteArray& salt, int iterations = CipherKey::Iterations,
                   int length = CipherKey::KeySize)
{
    QByteArray out(length, '\0');
    CipherKey::Derive(passphrase, salt, iterations, reinterpret_cast<unsigned char*>(out.data()), length);
    return out;
}

struct Vector {
    QByteArray passphrase;
    QByteArray salt;
    int iterations;
    const char* hex;
};

TEST(CipherKeyTest, GivesThePublishedVectors)
{
    const Vector vectors[] = {
        { "password", "salt", 1, "0c60c80f961f0e71f3a9b524af6012062fe037a6" },
        { "password", "salt", 2, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957" },
        { "password", "salt", 4096, "4b007901b765489abead49d926f721d065a429c1" },
        { "passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
          "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038" },
        { QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3" },
    };
    for (const Vector& v : vectors) {
        const int length = int(qstrlen(v.hex) / 2);
        EXPECT_EQ(derived(v.passphrase, v.salt, v.iterations, length).toHex(), QByteArray(v.hex))
            << v.passphrase.toStdString() << " " << v.iterations;
    }
}

// The files' own settings, with the program's keys and with a key text
// longer than the hash's block: the crypto library's bytes.
TEST(CipherKeyTest, EqualsTheLibrarysDerivationForTheFilesSettings)
{
    const QByteArray salt = CipherKey::NewSalt();
    ASSERT_EQ(salt.size(), CipherKey::SaltSize);
    for (const QByteArray& passphrase : { DatabaseKeys::DataKey().toUtf8(), DatabaseKeys::PreferencesKey().toUtf8(),
                                          QByteArray(70, 'k') + "Ω" }) {
        QByteArray expected(CipherKey::KeySize, '\0');
        ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(passphrase.constData(), int(passphrase.size()),
                                         reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                                         CipherKey::Iterations, CipherKey::KeySize,
                                         reinterpret_cast<unsigned char*>(expected.data())),
                  1);
        EXPECT_EQ(derived(passphrase, salt).toHex(), expected.toHex());
    }
}

TEST(CipherKeyTest, RawKeySpecIsTheEnginesHexFormAndSaltsDiffer)
{
    CipherKey::Key key;
    key.fill(0xab);
    const QByteArray salt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(CipherKey::RawKeySpec(key, salt), "x'" + QByteArray("ab").repeated(32) + "000102030405060708090a0b0c0d0e0f'");
    EXPECT_NE(CipherKey::NewSalt(), CipherKey::NewSalt());
}

// ---- files made one way, read the other ----------------------------------

const QString kKey = QStringLiteral("Κλειδί-key ' \" ;");
const char* const kEngineSettings = "PRAGMA cipher_page_size = 1024; PRAGMA kdf_iter = 64000;";

// The engine alone, deriving the key from the key text itself.
class EngineConnection {
public:
    explicit EngineConnection(const QString& path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr);
        const QByteArray key = kKey.toUtf8();
        sqlite3_key_v2(m_db, "main", key.constData(), int(key.size()));
        sqlite3_exec(m_db, kEngineSettings, nullptr, nullptr, nullptr);
    }
    ~EngineConnection() { sqlite3_close_v2(m_db); }
    bool Run(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    QString FirstText(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        QString text = QStringLiteral("<no row>");
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return text;
    }

private:
    sqlite3* m_db = nullptr;
};

struct Way {
    const char* what;
    bool prepared; // the key derived ahead on a worker thread
};

void PrintTo(const Way& w, std::ostream* os) { *os << w.what; }

class CipherFileTest : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.path() + QStringLiteral("/Data"); }
    DatabasePtr program(bool create)
    {
        if (GetParam().prepared)
            Database::PrepareKey(path(), kKey);
        auto db = std::make_shared<Database>();
        db->SetEncryptionKey(kKey);
        db->SetDatabaseFile(FolderItem::FromPath(path()));
        return (create ? db->CreateDatabaseFile() : db->Connect()) ? db : nullptr;
    }
    QTemporaryDir m_dir;
};

TEST_P(CipherFileTest, AFileTheProgramMadeOpensWithTheEnginesDerivation)
{
    {
        DatabasePtr db = program(true);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->SQLExecute("create table Location (x1 Text,x2 Text)"));
        ASSERT_TRUE(db->SQLExecute("INSERT INTO Location VALUES (?,?)", { "35", "Ünïcode" }));
    }
    EngineConnection engine(path());
    EXPECT_EQ(engine.FirstText("SELECT x2 FROM Location"), "Ünïcode");
    EXPECT_EQ(engine.FirstText("PRAGMA quick_check"), "ok");
    // Opened by the program again, with the key derived once more.
    DatabasePtr again = program(false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->SQLSelect("SELECT x1 FROM Location")->IdxField(1)->StringValue(), "35");
}

TEST_P(CipherFileTest, AFileTheEngineMadeOpensInTheProgram)
{
    {
        EngineConnection engine(path());
        ASSERT_TRUE(engine.Run("create table Prefs (x1 Text); INSERT INTO Prefs VALUES ('My picture');"));
    }
    DatabasePtr db = program(false);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->SQLSelect("SELECT x1 FROM Prefs")->IdxField(1)->StringValue(), "My picture");
    // A change by the program reads back through the engine.
    ASSERT_TRUE(db->SQLExecute("UPDATE Prefs SET x1=?", { "Holiday" }));
    db.reset();
    EngineConnection engine(path());
    EXPECT_EQ(engine.FirstText("SELECT x1 FROM Prefs"), "Holiday");
}

INSTANTIATE_TEST_SUITE_P(Ways, CipherFileTest,
                         ::testing::Values(Way { "derived_when_opened", false }, Way { "derived_ahead", true }),
                         [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.what); });

// A file that changed between the key's derivation ahead and its opening
// (another salt, another key text) is opened by what it holds then.
TEST(CipherKeyAheadTest, AFileChangedAfterItsKeyWasDerivedOpensByWhatItHolds)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Preferences1");
    const QString other = dir.path() + QStringLiteral("/other");
    for (const QString& file : { path, other }) {
        EngineConnection engine(file);
        ASSERT_TRUE(engine.Run("create table Location (x1 Text); INSERT INTO Location VALUES ('kept');"));
    }
    Database::PrepareKey(path, kKey);
    WriteTestFile(path, FileBytes(other)); // the same key text, another salt
    auto db = std::make_shared<Database>();
    db->SetEncryptionKey(kKey);
    db->SetDatabaseFile(FolderItem::FromPath(path));
    ASSERT_TRUE(db->Connect()) << db->ErrorMessage().toStdString();
    EXPECT_EQ(db->SQLSelect("SELECT x1 FROM Location")->IdxField(1)->StringValue(), "kept");

    // Derived ahead with one key text, opened with another: refused as a
    // wrong key always is.
    db->Close();
    Database::PrepareKey(path, kKey);
    auto wrong = std::make_shared<Database>();
    wrong->SetEncryptionKey(QStringLiteral("another key"));
    wrong->SetDatabaseFile(FolderItem::FromPath(path));
    EXPECT_FALSE(wrong->Connect());
    EXPECT_EQ(wrong->ErrorCode(), SQLITE_NOTADB);
}

}
