#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "framework/DatabaseRecord.h"
#include "framework/FolderItem.h"
#include "framework/RecordSet.h"

struct sqlite3;
struct sqlite3_stmt;
class Database;
using DatabasePtr = std::shared_ptr<Database>;

// An encrypted single-file SQL database (SQLCipher). Set EncryptionKey,
// DatabaseFile and AutoCommit, then CreateDatabaseFile or Connect.
//
// The key is derived from its UTF-8 bytes and the file's salt by the
// program itself (the engine's own derivation, PBKDF2-HMAC-SHA1 with the
// pinned iteration count) and handed to the engine as that raw key with the
// salt; never written into an SQL text, and never logged or shown. Values
// that come from outside the program travel as bound parameters: use the
// forms of SQLSelect and SQLExecute that take them ("?" placeholders; a
// QString binds as text, a QByteArray as a blob, an integer or a real as a
// number, a null QVariant as NULL).
//
// Every operation sets ErrorCode and ErrorMessage: 0 and "" on success, the
// engine's result code and message on failure.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The key text; used by the next CreateDatabaseFile or Connect.
    void SetEncryptionKey(const QString& key) { m_key = key; }

    FolderItemPtr DatabaseFile() const { return m_file; }
    void SetDatabaseFile(const FolderItemPtr& file) { m_file = file; }

    // On (the default): every statement, insert and update is committed when
    // it runs. Off: the first change opens a transaction that Commit ends.
    bool AutoCommit() const { return m_autoCommit; }
    void SetAutoCommit(bool on) { m_autoCommit = on; }

    // The hidden entries (named ".…") of the file's folder, as a listing
    // made earlier found them (see FolderItem::SetAsideOthersEntries): a
    // creation or connection looks among them for what creations before
    // it left, instead of listing the folder again, which may hold the
    // user's pictures by the thousand. Without them it lists the folder.
    void SetFolderEntries(const QStringList& names) { m_folderEntries = names; }

    // Creates the database file, encrypted with the key, and leaves the
    // connection open. An existing file is connected instead (as Connect).
    //
    // The file is made whole or not at all: it is built under a temporary
    // name in the same folder (".<name>.<process id>.new"), first its header,
    // then whatever build adds on the open connection (tables, first rows),
    // committed, synced to the disk and only then renamed to its name, which
    // it never takes from anything already standing there. A process that
    // ends half way leaves only the temporary file; the next creation or
    // connection of that file removes it. False when the file cannot be
    // created (missing or unwritable folder, no file set, something else
    // under its name) or build returns false; ErrorCode/ErrorMessage tell the
    // first failure, and nothing is left under either name.
    bool CreateDatabaseFile(const std::function<bool()>& build = {});

    // For tests only: called with the file's path and the name of each step
    // of a creation that a test may stop the process at: "header" (the
    // temporary file holds its header), "built" (build has run and everything
    // is committed) and "synced" (about to be renamed into place). None by
    // default.
    using CreationStepHook = std::function<void(const QString& path, const char* step)>;
    static void SetCreationStepHook(CreationStepHook hook);

    // Opens the existing file with the key and verifies it by reading it.
    // False on a missing, empty or damaged file, a file that is not an
    // encrypted database of this kind, or a wrong key.
    bool Connect();
    bool IsConnected() const { return m_db != nullptr; }

    // Starts deriving, on a worker thread, the cipher key that a later
    // Connect or CreateDatabaseFile of the file at path with this key text
    // needs: from the salt at the start of an existing file, or from a new
    // salt that the file's creation then uses. It reads at most that salt;
    // nothing is opened by the engine, made or changed, and whatever the
    // file holds when it is opened decides as before (a file that changed
    // in between has its key derived afresh). Main thread only.
    static void PrepareKey(const QString& path, const QString& key);
    // Closes the connection; record sets already made keep their rows but can
    // no longer be updated.
    void Close();

    // The rows of a query, or nullptr when the statement fails (see
    // ErrorCode/ErrorMessage).
    RecordSetPtr SQLSelect(const QString& sql);
    RecordSetPtr SQLSelect(const QString& sql, const QVariantList& parameters);

    // Runs statements that give no rows. The one-argument form runs every
    // statement of the text, in order, stopping at the first failure.
    // Returns true on success (the error state says the same).
    bool SQLExecute(const QString& sql);
    bool SQLExecute(const QString& sql, const QVariantList& parameters);

    // Inserts one row into table; every value bound. False on failure.
    bool InsertRecord(const QString& table, const DatabaseRecord& record);

    // End the open transaction. Without one (AutoCommit on, or nothing
    // changed yet) they do nothing and report no error.
    void Commit();
    void Rollback();

    // True when the last operation failed.
    bool Error() const { return m_errorCode != 0; }
    int ErrorCode() const { return m_errorCode; }
    QString ErrorMessage() const { return m_errorMessage; }

private:
    friend class RecordSet;
    bool open(const QString& path, bool create);
    bool publish(const QString& temporary, const QString& path);
    bool prepareCipher(const QString& path, bool existed);
    QByteArray rawKeySpec(const QString& path, bool existed);
    bool verify();
    bool beginIfNeeded();
    // Binds parameters to the statement's "?" marks, one value each.
    bool bindAll(sqlite3_stmt* stmt, const QVariantList& parameters);
    // Runs a statement to its end (a transaction first when it writes).
    bool runToEnd(sqlite3_stmt* stmt);
    bool fail(int code, const QString& message);
    bool failFromEngine();
    void clearError();
    RecordSetPtr select(const QString& sql, const QVariantList& parameters);
    bool updateRow(RecordSet& records);
    void forget(RecordSet* records) { m_recordSets.erase(records); }

    sqlite3* m_db = nullptr;
    QString m_key;
    FolderItemPtr m_file;
    bool m_autoCommit = true;
    std::optional<QStringList> m_folderEntries;
    int m_errorCode = 0;
    QString m_errorMessage;
    std::set<RecordSet*> m_recordSets;
};
