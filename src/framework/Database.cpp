#include "framework/Database.h"

#include "framework/CipherKey.h"
#include "framework/PlainFile.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a statement waits for the file while another process holds it.
//
// The engine's locks are POSIX record locks, which a close() of any other
// descriptor of the file in this process drops. They are held only while a
// statement runs, and every statement runs to its end on the main thread,
// where nothing else opens these files meanwhile (a file dialog that reads
// them to guess their type does so between statements).
constexpr int kBusyMs = 5000;

// Pins the cipher settings, so that files stay readable when the library
// changes its defaults. Settings a library does not know are ignored by it.
const QByteArray kCipherSettings = QByteArrayLiteral("PRAGMA cipher_page_size = 1024;") + "PRAGMA kdf_iter = "
    + QByteArray::number(CipherKey::Iterations) + ";PRAGMA cipher_hmac_algorithm = HMAC_SHA1;"
    + "PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1;";

// ---- the files' keys, derived ahead ------------------------------------------

// One key's derivation, on a thread of its own or done at once. The thread
// allocates nothing (a thread that did would get a memory arena of its
// own) and touches nothing but the job.
class KeyJob {
public:
    KeyJob(const QByteArray& passphrase, const QByteArray& salt, bool onWorker)
        : m_passphrase(passphrase), m_salt(salt)
    {
        m_running = onWorker && pthread_create(&m_thread, nullptr, &KeyJob::run, this) == 0;
        if (!m_running)
            derive();
    }
    ~KeyJob()
    {
        Key();
        CipherKey::Wipe(m_key.data(), m_key.size());
    }
    KeyJob(const KeyJob&) = delete;
    KeyJob& operator=(const KeyJob&) = delete;

    // Waits for the derivation when it still runs.
    const CipherKey::Key& Key()
    {
        if (m_running) {
            pthread_join(m_thread, nullptr);
            m_running = false;
        }
        return m_key;
    }

private:
    static void* run(void* job)
    {
        static_cast<KeyJob*>(job)->derive();
        return nullptr;
    }
    void derive()
    {
        CipherKey::Derive(m_passphrase, m_salt, CipherKey::Iterations, m_key.data(), CipherKey::KeySize);
    }

    const QByteArray m_passphrase;
    const QByteArray m_salt;
    CipherKey::Key m_key {};
    pthread_t m_thread {};
    bool m_running = false;
};

// A key derived (or being derived) for one file: from its key text and a
// salt, either the salt at the start of the file or one no file holds yet
// (fresh), which the file's creation takes.
struct PreparedKey {
    QByteArray passphrase;
    QByteArray salt;
    std::shared_ptr<KeyJob> key;
    bool fresh = false;
};

// By the file's path. Used on the main thread only.
std::map<QString, PreparedKey>& preparedKeys()
{
    static std::map<QString, PreparedKey> keys;
    return keys;
}

PreparedKey prepare(const QByteArray& passphrase, const QByteArray& salt, bool fresh, bool onWorker)
{
    return PreparedKey { passphrase, salt, std::make_shared<KeyJob>(passphrase, salt, onWorker), fresh };
}

// The salt at the start of the file, or nothing when it holds less. Read
// only from a plain file (a link to one is followed): whatever else was put
// at the name since it was looked at is never waited on.
QByteArray readSalt(const QString& path)
{
    const QByteArray salt = PlainFile::Read(path, CipherKey::SaltSize, PlainFile::Links::Followed).value_or(QByteArray());
    return salt.size() == CipherKey::SaltSize ? salt : QByteArray();
}

QString quotedIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// A statement that finalises itself.
class Statement {
public:
    ~Statement() { sqlite3_finalize(m_stmt); }
    sqlite3_stmt*& handle() { return m_stmt; }
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

int bind(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        if (bytes.isEmpty())
            return sqlite3_bind_zeroblob(stmt, index, 0);
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    }
}

QVariant columnValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        const int size = sqlite3_column_bytes(stmt, column);
        return QVariant(data ? QByteArray(data, size) : QByteArray(""));
    }
    default:
        return QVariant();
    }
}

bool isBlank(const char* text)
{
    for (; text && *text; ++text) {
        if (!QChar::isSpace(uchar(*text)))
            return false;
    }
    return true;
}

// ---- reading a query's head ----------------------------------------------------
//
// Read by hand here and in the names of leftover files: the start-up runs
// these, and a pattern would load the regular-expression engine and its
// compiler into memory at every start for a few words.

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

qsizetype skipBlanks(const QString& text, qsizetype i)
{
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

// The keyword (any case) at i, as a whole word.
bool keywordAt(const QString& text, qsizetype i, QLatin1StringView keyword)
{
    if (i < 0 || text.size() - i < keyword.size() || (i > 0 && isWordCharacter(text[i - 1])))
        return false;
    if (QStringView(text).mid(i, keyword.size()).compare(keyword, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype end = i + keyword.size();
    return end == text.size() || !isWordCharacter(text[end]);
}

// Where the column list of a plain "SELECT" begins (after the keyword and
// its blanks); 0 for any other statement, SELECT DISTINCT and SELECT ALL.
qsizetype selectListStart(const QString& sql)
{
    const qsizetype keyword = skipBlanks(sql, 0);
    if (!keywordAt(sql, keyword, QLatin1StringView("SELECT")))
        return 0;
    const qsizetype afterKeyword = keyword + 6;
    const qsizetype list = skipBlanks(sql, afterKeyword);
    if (list == afterKeyword || keywordAt(sql, list, QLatin1StringView("DISTINCT"))
        || keywordAt(sql, list, QLatin1StringView("ALL")))
        return 0;
    return list;
}

// True when the words GROUP BY stand anywhere in the text.
bool hasGroupBy(const QString& sql)
{
    const QLatin1StringView group("GROUP");
    for (qsizetype i = sql.indexOf(group, 0, Qt::CaseInsensitive); i >= 0;
         i = sql.indexOf(group, i + 1, Qt::CaseInsensitive)) {
        const qsizetype afterGroup = i + group.size();
        const qsizetype by = skipBlanks(sql, afterGroup);
        if (keywordAt(sql, i, group) && by > afterGroup && keywordAt(sql, by, QLatin1StringView("BY")))
            return true;
    }
    return false;
}

// ---- making a file whole or not at all --------------------------------------

Database::CreationStepHook& creationStepHook()
{
    static Database::CreationStepHook hook;
    return hook;
}

void reachStep(const QString& path, const char* step)
{
    if (creationStepHook())
        creationStepHook()(path, step);
}

// The name a file is built under before it gets its own: hidden, beside it,
// and carrying the builder's process id, so that what a dead process left
// can be told from what a running one is making.
QString temporaryPath(const QString& path)
{
    const QFileInfo info(path);
    return info.path() + QStringLiteral("/.") + info.fileName() + u'.' + QString::number(::getpid())
        + QStringLiteral(".new");
}

// The file and the files the engine keeps beside it while it writes.
void removeWithCompanions(const QString& path)
{
    for (const char* suffix : { "", "-journal", "-wal", "-shm" })
        QFile::remove(path + QLatin1String(suffix));
}

bool processRunning(qint64 pid)
{
    if (pid == ::getpid())
        return false; // an earlier process that had our id
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The process id in the name of a file a creation of fileName made
// (".<fileName>.<pid>.new", or with the engine's "-journal", "-wal" or
// "-shm" after it); 0 for any other name.
qint64 leftoverProcess(QStringView name, QStringView fileName)
{
    if (!name.startsWith(u'.') || !name.mid(1).startsWith(fileName) || name.size() <= 1 + fileName.size()
        || name[1 + fileName.size()] != u'.')
        return 0;
    QStringView rest = name.mid(2 + fileName.size());
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9')
        ++digits;
    if (digits == 0 || digits > 10 || rest[0] == u'0')
        return 0;
    const qint64 pid = rest.left(digits).toLongLong();
    rest = rest.mid(digits);
    if (!rest.startsWith(u".new"))
        return 0;
    rest = rest.mid(4);
    const bool companion = rest.isEmpty() || rest == u"-journal" || rest == u"-wal" || rest == u"-shm";
    return companion ? pid : 0;
}

// Removes what creations of path left behind when their process ended half
// way; files of a creation still running elsewhere stay. Looked for among
// listed, the folder's hidden entries as a listing found them, or else in a
// listing of the folder.
void removeLeftovers(const QString& path, const std::optional<QStringList>& listed)
{
    const QFileInfo info(path);
    const QDir folder(info.path());
    const QStringList names = listed ? *listed : folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const qint64 pid = leftoverProcess(name, info.fileName());
        if (pid > 0 && !processRunning(pid))
            QFile::remove(folder.filePath(name));
    }
}

bool syncToDisk(const QByteArray& path, bool folder)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Gives the file at from the name to, unless something stands there already
// (then false with errno EEXIST). Another failure: false with its errno.
bool renameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that kind of rename: a second link is refused
    // the same way when the name is taken.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    // Nor links (FAT and the like): look first.
    struct stat standing;
    if (::lstat(to.constData(), &standing) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

}

void Database::PrepareKey(const QString& path, const QString& key)
{
    const QByteArray passphrase = key.toUtf8();
    if (passphrase.isEmpty() || path.isEmpty())
        return;
    const QFileInfo info(path);
    const bool fresh = !info.exists();
    const QByteArray salt = fresh ? CipherKey::NewSalt() : info.isFile() ? readSalt(path) : QByteArray();
    if (salt.isEmpty())
        return; // the engine reads and judges such a file itself
    preparedKeys().insert_or_assign(path, prepare(passphrase, salt, fresh, true));
}

void Database::SetCreationStepHook(CreationStepHook hook)
{
    creationStepHook() = std::move(hook);
}

Database::Database() = default;

Database::~Database()
{
    for (RecordSet* records : m_recordSets)
        records->m_database = nullptr;
    Close();
}

void Database::clearError()
{
    m_errorCode = 0;
    m_errorMessage.clear();
}

bool Database::fail(int code, const QString& message)
{
    m_errorCode = code;
    m_errorMessage = message;
    return false;
}

bool Database::failFromEngine()
{
    const int code = sqlite3_errcode(m_db);
    return fail(code == SQLITE_OK ? SQLITE_ERROR : code, QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void Database::Close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool Database::CreateDatabaseFile(const std::function<bool()>& build)
{
    Close();
    clearError();
    if (!m_file)
        return fail(SQLITE_MISUSE, QStringLiteral("no database file given"));
    const QString path = m_file->AbsolutePath();
    if (QFileInfo::exists(path))
        return Connect();

    removeLeftovers(path, m_folderEntries);
    const QString temporary = temporaryPath(path);
    if (!open(temporary, true))
        return false;
    reachStep(path, "header");
    bool built = !build || build();
    if (built && !m_autoCommit && !sqlite3_get_autocommit(m_db))
        built = sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK || failFromEngine();
    if (!built && m_errorCode == 0)
        fail(SQLITE_ABORT, QStringLiteral("the new database could not be filled"));
    Close();
    if (built)
        reachStep(path, "built");
    if (!built || !publish(temporary, path)) {
        removeWithCompanions(temporary);
        return false;
    }
    return open(path, false);
}

bool Database::publish(const QString& temporary, const QString& path)
{
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(path);
    if (!syncToDisk(from, false))
        return fail(SQLITE_IOERR, QStringLiteral("disk I/O error"));
    reachStep(path, "synced");
    if (!renameWithoutReplacing(from, to)) {
        const int error = errno;
        return fail(SQLITE_CANTOPEN, QStringLiteral("unable to open database file: ")
                                         + QString::fromLocal8Bit(std::strerror(error)));
    }
    // The new name itself lasts only once the folder is on the disk too.
    syncToDisk(QFile::encodeName(QFileInfo(path).path()), true);
    return true;
}

bool Database::Connect()
{
    Close();
    clearError();
    if (!m_file)
        return fail(SQLITE_MISUSE, QStringLiteral("no database file given"));
    removeLeftovers(m_file->AbsolutePath(), m_folderEntries);
    return open(m_file->AbsolutePath(), false);
}

bool Database::open(const QString& path, bool create)
{
    Close();
    clearError();
    const QFileInfo info(path);
    const bool existed = info.exists();
    if (existed && !info.isFile())
        return fail(SQLITE_CANTOPEN, QStringLiteral("unable to open database file"));
    if (!create && !existed)
        return fail(SQLITE_CANTOPEN, QStringLiteral("unable to open database file"));
    // Every file this class creates holds at least its header; an empty file
    // is a damaged one (the engine would take it for a new database).
    if (existed && info.size() == 0)
        return fail(SQLITE_NOTADB, QStringLiteral("file is not a database"));

    if (!existed) {
        // Made here, private to the user: the engine would make it with its
        // default mode (readable by others), and gives its journals the
        // file's own mode.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) {
            const int error = errno;
            return fail(SQLITE_CANTOPEN, QStringLiteral("unable to open database file: ")
                                             + QString::fromLocal8Bit(std::strerror(error)));
        }
        const bool made = ::fchmod(fd, 0600) == 0;
        ::close(fd);
        if (!made) {
            removeWithCompanions(path);
            return fail(SQLITE_CANTOPEN, QStringLiteral("unable to open database file"));
        }
    }
    const int flags = SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        failFromEngine();
        Close();
        if (!existed)
            removeWithCompanions(path);
        return false;
    }
    // Another reader or writer of the file (a backup tool, a copy of the
    // program that is still ending) holds it only briefly: wait for it
    // rather than fail with "database is locked".
    sqlite3_busy_timeout(m_db, kBusyMs);

    bool ok = prepareCipher(path, existed);
    if (ok && !existed) {
        // The engine writes nothing until something changes: write the header
        // now, so that the file exists and carries the cipher.
        ok = sqlite3_exec(m_db, "PRAGMA user_version = 0;", nullptr, nullptr, nullptr) == SQLITE_OK
            || failFromEngine();
        if (ok && QFileInfo(path).size() == 0)
            ok = fail(SQLITE_IOERR, QStringLiteral("disk I/O error"));
    }
    if (ok)
        ok = verify();
    if (!ok) {
        Close();
        if (!existed)
            removeWithCompanions(path);
        return false;
    }
    return true;
}

QByteArray Database::rawKeySpec(const QString& path, bool existed)
{
    const QByteArray passphrase = m_key.toUtf8();
    // A file being made under a temporary name takes the key prepared for
    // its own name, and keeps it there for the file's opening once named.
    const QString name = m_file ? m_file->AbsolutePath() : path;
    auto& keys = preparedKeys();
    const auto found = keys.find(name);
    PreparedKey key;
    if (existed) {
        const QByteArray salt = readSalt(path);
        if (salt.isEmpty())
            return QByteArray(); // too short to hold a salt: the engine judges it
        if (found != keys.end() && found->second.passphrase == passphrase && found->second.salt == salt) {
            key = found->second;
            keys.erase(found); // a prepared key serves one opening
        } else {
            key = prepare(passphrase, salt, false, false);
        }
    } else {
        if (found != keys.end() && found->second.passphrase == passphrase && found->second.fresh)
            key = found->second;
        else
            key = prepare(passphrase, CipherKey::NewSalt(), false, false);
        // A salt goes into one new file only.
        key.fresh = false;
        keys.insert_or_assign(name, key);
    }
    return CipherKey::RawKeySpec(key.key->Key(), key.salt);
}

bool Database::prepareCipher(const QString& path, bool existed)
{
    if (!m_key.isEmpty()) {
        QByteArray key = rawKeySpec(path, existed);
        if (key.isEmpty())
            key = m_key.toUtf8();
        const bool keyed = sqlite3_key_v2(m_db, "main", key.constData(), int(key.size())) == SQLITE_OK;
        CipherKey::Wipe(key);
        if (!keyed)
            return failFromEngine();
    }
    if (sqlite3_exec(m_db, kCipherSettings.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return failFromEngine();
    return true;
}

bool Database::verify()
{
    // A wrong key or a foreign file opens without complaint; reading it is
    // what fails. The quick check then reads (and authenticates) every page.
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failFromEngine();
    Statement check;
    if (sqlite3_prepare_v2(m_db, "PRAGMA quick_check;", -1, &check.handle(), nullptr) != SQLITE_OK)
        return failFromEngine();
    const int rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW)
        return failFromEngine();
    const auto* answer = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (!answer || qstrcmp(answer, "ok") != 0)
        return fail(SQLITE_CORRUPT, QStringLiteral("database disk image is malformed"));
    return true;
}

bool Database::beginIfNeeded()
{
    if (m_autoCommit || !sqlite3_get_autocommit(m_db))
        return true;
    return sqlite3_exec(m_db, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK || failFromEngine();
}

RecordSetPtr Database::SQLSelect(const QString& sql)
{
    return select(sql, {});
}

RecordSetPtr Database::SQLSelect(const QString& sql, const QVariantList& parameters)
{
    return select(sql, parameters);
}

RecordSetPtr Database::select(const QString& sql, const QVariantList& parameters)
{
    clearError();
    if (!m_db) {
        fail(SQLITE_MISUSE, QStringLiteral("the database is not connected"));
        return nullptr;
    }

    const QByteArray text = sql.toUtf8();
    Statement plain;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &plain.handle(), nullptr) != SQLITE_OK) {
        failFromEngine();
        return nullptr;
    }
    if (!plain.get()) {
        fail(SQLITE_MISUSE, QStringLiteral("not an SQL statement"));
        return nullptr;
    }

    RecordSetPtr records(new RecordSet(this));
    const int columns = sqlite3_column_count(plain.get());

    // A select over one table's own columns can be edited: it is run with the
    // table's rowid in front, which identifies each row for Update.
    QString table;
    for (int c = 0; c < columns; ++c) {
        const char* name = sqlite3_column_table_name(plain.get(), c);
        const char* database = sqlite3_column_database_name(plain.get(), c);
        const QString t = name ? QString::fromUtf8(name) : QString();
        if (t.isEmpty() || qstrcmp(database, "main") != 0 || (c > 0 && t != table)) {
            table.clear();
            break;
        }
        table = t;
    }
    Statement withRowId;
    if (!table.isEmpty() && !hasGroupBy(sql)) {
        const qsizetype list = selectListStart(sql);
        if (list > 0) {
            const QByteArray augmented = (sql.left(list) + QStringLiteral("rowid, ") + sql.mid(list)).toUtf8();
            if (sqlite3_prepare_v2(m_db, augmented.constData(), int(augmented.size()), &withRowId.handle(), nullptr)
                    != SQLITE_OK
                || !withRowId.get() || sqlite3_column_count(withRowId.get()) != columns + 1
                || qstrcmp(sqlite3_column_table_name(withRowId.get(), 0), table.toUtf8().constData()) != 0) {
                sqlite3_finalize(withRowId.handle());
                withRowId.handle() = nullptr;
            }
        }
    }
    sqlite3_stmt* stmt = withRowId.get() ? withRowId.get() : plain.get();
    const int offset = withRowId.get() ? 1 : 0;

    if (!bindAll(stmt, parameters))
        return nullptr;
    if (!sqlite3_stmt_readonly(stmt) && !beginIfNeeded())
        return nullptr;

    for (int c = 0; c < columns; ++c) {
        const char* origin = sqlite3_column_origin_name(stmt, c + offset);
        records->addColumn(QString::fromUtf8(sqlite3_column_name(stmt, c + offset)),
                           origin ? QString::fromUtf8(origin) : QString());
    }

    bool editable = offset == 1;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QList<QVariant> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row.append(columnValue(stmt, c + offset));
        records->m_rows.push_back(std::move(row));
        if (offset) {
            if (sqlite3_column_type(stmt, 0) != SQLITE_INTEGER)
                editable = false;
            records->m_rowIds.push_back(sqlite3_column_int64(stmt, 0));
        }
    }
    if (rc != SQLITE_DONE) {
        failFromEngine();
        return nullptr;
    }
    if (editable)
        records->m_table = table;
    else
        records->m_rowIds.clear();
    m_recordSets.insert(records.get());
    return records;
}

bool Database::SQLExecute(const QString& sql)
{
    clearError();
    if (!m_db)
        return fail(SQLITE_MISUSE, QStringLiteral("the database is not connected"));
    const QByteArray text = sql.toUtf8();
    const char* next = text.constData();
    const char* end = text.constData() + text.size();
    while (next < end && !isBlank(next)) {
        Statement stmt;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(m_db, next, int(end - next), &stmt.handle(), &tail) != SQLITE_OK)
            return failFromEngine();
        next = tail;
        if (!stmt.get())
            continue; // a comment or a lone ";"
        if (!runToEnd(stmt.get()))
            return false;
    }
    return true;
}

bool Database::SQLExecute(const QString& sql, const QVariantList& parameters)
{
    clearError();
    if (!m_db)
        return fail(SQLITE_MISUSE, QStringLiteral("the database is not connected"));
    const QByteArray text = sql.toUtf8();
    Statement stmt;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt.handle(), &tail) != SQLITE_OK)
        return failFromEngine();
    if (!stmt.get())
        return fail(SQLITE_MISUSE, QStringLiteral("not an SQL statement"));
    if (!isBlank(tail))
        return fail(SQLITE_MISUSE, QStringLiteral("one statement only when values are bound"));
    return bindAll(stmt.get(), parameters) && runToEnd(stmt.get());
}

bool Database::bindAll(sqlite3_stmt* stmt, const QVariantList& parameters)
{
    if (sqlite3_bind_parameter_count(stmt) != parameters.size())
        return fail(SQLITE_RANGE, QStringLiteral("%1 values given for %2 parameters")
                                      .arg(parameters.size())
                                      .arg(sqlite3_bind_parameter_count(stmt)));
    for (int i = 0; i < parameters.size(); ++i) {
        if (bind(stmt, i + 1, parameters[i]) != SQLITE_OK)
            return failFromEngine();
    }
    return true;
}

bool Database::runToEnd(sqlite3_stmt* stmt)
{
    if (!sqlite3_stmt_readonly(stmt) && !beginIfNeeded())
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) { }
    return rc == SQLITE_DONE || failFromEngine();
}

bool Database::InsertRecord(const QString& table, const DatabaseRecord& record)
{
    QString sql = QStringLiteral("INSERT INTO ") + quotedIdentifier(table);
    QVariantList values;
    if (record.FieldCount() == 0) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names;
        QStringList marks;
        for (int i = 0; i < record.FieldCount(); ++i) {
            names.append(quotedIdentifier(record.FieldName(i)));
            marks.append(QStringLiteral("?"));
            values.append(record.FieldValue(i));
        }
        sql += QStringLiteral(" (") + names.join(u',') + QStringLiteral(") VALUES (") + marks.join(u',')
            + QStringLiteral(")");
    }
    return SQLExecute(sql, values);
}

void Database::Commit()
{
    clearError();
    if (m_db && !sqlite3_get_autocommit(m_db) && sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
        failFromEngine();
}

void Database::Rollback()
{
    clearError();
    if (m_db && !sqlite3_get_autocommit(m_db)
        && sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr) != SQLITE_OK)
        failFromEngine();
}

bool Database::updateRow(RecordSet& records)
{
    clearError();
    if (!m_db)
        return fail(SQLITE_MISUSE, QStringLiteral("the database is not connected"));
    if (records.m_table.isEmpty() || records.m_current >= int(records.m_rowIds.size()))
        return fail(SQLITE_MISUSE, QStringLiteral("this record set cannot be updated"));

    QStringList assignments;
    QVariantList values;
    const QList<QVariant>& row = records.m_rows[size_t(records.m_current)];
    for (int c = 0; c < records.FieldCount(); ++c) {
        if (!records.m_dirty.value(c))
            continue;
        if (records.m_originNames[c].isEmpty())
            return fail(SQLITE_MISUSE, QStringLiteral("this record set cannot be updated"));
        assignments.append(quotedIdentifier(records.m_originNames[c]) + QStringLiteral("=?"));
        values.append(row[c]);
    }
    if (assignments.isEmpty())
        return true;
    values.append(qlonglong(records.m_rowIds[size_t(records.m_current)]));
    const QString sql = QStringLiteral("UPDATE ") + quotedIdentifier(records.m_table) + QStringLiteral(" SET ")
        + assignments.join(u',') + QStringLiteral(" WHERE rowid=?");
    if (!SQLExecute(sql, values))
        return false;
    if (sqlite3_changes(m_db) == 0)
        return fail(SQLITE_NOTFOUND, QStringLiteral("the row no longer exists"));
    return true;
}
