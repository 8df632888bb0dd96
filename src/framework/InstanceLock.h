#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>

// The lock that makes one process the owner of a folder, and the lock file
// in that folder that carries the owner's record (where others reach it).
//
// The authority is a lock on a folder of its own inside the folder (its
// owner folder, the lock file's name with ".d"): flock on a descriptor of
// it that only this class holds. Nothing else that opens and closes the
// folder or its files in the process (a file dialog that lists the folder
// and reads its files to guess their types) can drop it, and nothing done
// to the lock file (removed, replaced) can lose it. The kernel lets it go
// when the process ends in any way (a crash, SIGKILL), so a lock is never
// left behind by an owner that is gone.
//
// The owner folder is made by this class, 0700, and only ever made so: no
// other user can open it, ever, whatever they opened of the folder while
// it was open to them (an earlier version's, a copy's, a restored one's),
// so no other user can hold its lock. Another user's folder at its name
// (made while the folder was open to all, as a restore under umask 000
// leaves it) is never one: the first of the names after it
// (".lock.d.1", ...) that is no other user's folder serves instead, the
// same for every launch, as nobody else can add a name once the folder is
// private, however many such folders they made. Its owner then puts an
// owner folder of its own, locked, at the first name in one step, moves
// the other user's aside (".lock.d.another-user-UID", see SetAside: what
// it holds is theirs to remove; an empty one goes) and removes the folder
// that served in its place. The folder itself, which such a user may have
// opened and may hold a lock on, is locked only where no owner folder can
// be made (a folder the user may not write).
//
// Besides, the owner holds an open file description lock (F_OFD_SETLK) on
// the lock file, as owners did before there was a lock on a folder. On a
// network file system the folder's lock is one of this machine only (Linux
// keeps flock on an NFS folder to the client), while the kernel passes the
// file's lock to the server: owners on two machines that share the folder
// still exclude each other (a lock of a machine that lost power lasts until
// the server notices). Where no folder's lock can be had (a folder the user
// may not read, a file system that refuses it), the file's lock alone is
// the check.
//
// Nothing another user holds is taken for a program of this user's. Where
// the folder itself is locked, its lock can be taken by anyone who can
// open the folder, or who opened it once, before it was made private, and
// kept the descriptor. A folder's lock that, as the kernel lists its locks,
// only processes of other users hold does not count; the lock file's lock,
// which only this user can take (the file is this user's and private), is
// then the check. Reading that list costs some milliseconds, so it is read
// only when asked for (see TryAcquire): a launch first asks the running
// program. The lock file too may have been opened by another user while it
// was readable (an earlier version's, a copy's, a restored one's) and be
// held by a lock through that descriptor: a lock on the file that cannot be
// a program's (see fileLockHolder in the source: a read lock, a lock on a
// part; any lock on a file found open to others, as no program ever locks
// such a file; a write lock that this machine's list of locks shows only
// processes of other users to hold) does not count either. The owner of the folder's lock then puts a new file in its place;
// without the folder's lock no lock can be had (Unavailable). The owner of
// the folder's lock never keeps a lock file it found: whoever may have
// opened it before (and reads the owner's record through that descriptor),
// the file it records in is one it made itself, private from its start.
// Without the folder's lock the file found is made private (0600).
//
// The lock file is never followed: whatever stands at its name that is not
// a plain file of the user's own with one name (a link, a folder, a FIFO, a
// file the user cannot open, another user's file, a second name of another
// file) gives way to a new file, but only by an owner of the folder's
// lock, which no launch of the program's can contest: another user's goes
// aside whole (see SetAside), the user's own is removed, but a folder of
// the user's with something in it is left as it is. Once the owner has a record, a
// thread of its own keeps the file at its place with that record: removed,
// replaced or written over while the owner runs, it is made anew at once.
// The owner removes the file when it releases the lock (see Release), so
// that the folder holds it only while a program runs or after one was
// killed. The owner folder stays.
class InstanceLock {
public:
    enum class State {
        Owned,          // this process holds the lock
        HeldByAnother,  // another process (or another lock of this one) holds it now
        Unavailable,    // no lock can be had here (see Error())
    };

    // path: the lock file, in the folder to own.
    explicit InstanceLock(const QString& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries once, without waiting. Makes the lock file (private to the
    // user) when it is missing, and replaces what stands in its place (see
    // above) when it holds the folder's lock. A folder's lock held by
    // another process is another program's (HeldByAnother) unless
    // lookAtHolders, when the kernel's list of locks is read to see whether
    // only other users hold it.
    State TryAcquire(bool lookAtHolders = true);
    bool Owned() const { return m_owned; }
    // Whether an owner before this one noted that it settled the folder
    // (see Settle); false the first time the folder is owned by a program
    // that keeps an owner folder, and after one that ended before it
    // settled it. True where the owner folder cannot be used.
    bool Settled() const;
    // The owner's side: notes in the owner folder that what the folder
    // holds was made its owners' alone (an empty file "settled").
    void Settle();
    // The owner's side: takes that note back (something could not be made
    // the owners' alone after all): the next owner settles the folder anew.
    void Unsettle();
    // The owner's side: whether the entry name of the folder, another
    // user's, must stay where it is while this owner holds the lock (it
    // keeps launches from taking its name for their owner folder).
    bool Keeps(const QByteArray& name) const;
    // The owner's side: replaces the file's record with lines (at most
    // kRecordLines, each without line end, not empty, at most kRecordMax
    // bytes) and from now on keeps the file with that record at its place.
    // False when not owned, when the lines are not a record, or when the
    // record cannot be written now (it is written as soon as it can).
    bool Record(const QByteArrayList& lines);
    // Removes the file and lets the lock go (nothing when not owned).
    void Release();
    // Why the lock was unavailable.
    QString Error() const { return m_error; }
    QString Path() const { return m_path; }
    // The owner folder of the lock file at path.
    static QString OwnerFolder(const QString& path);

    // The record in the lock file at path, as its owner wrote it; empty when
    // there is none (no plain file there, not yet written, or not whole
    // lines).
    static QByteArrayList Recorded(const QString& path);
    static constexpr int kRecordMax = 255;
    static constexpr int kRecordLines = 4;

private:
    enum class FileState { Locked, HeldByAnother, Unlocked, Unusable };
    struct OwnFile {
        FileState state;
        int fd;
        int error;
        bool made = false; // the file was made by this try
    };
    OwnFile makeOwnFile();
    // The owner folder, opened (made when missing); -1 with errno set when
    // none can be used here. m_ownerIndex tells which name it has.
    int openOwnerFolder();
    int openOwnerFolderAt(const char* name);
    // The owner folder's name, or (index > 0) one of the names taken in its
    // place where another user's folder stands there.
    QByteArray ownerName(int index) const;
    bool anotherUsersFolder(int index) const;
    // The owner's side, where another user's folder has the owner folder's
    // name: a new owner folder takes the name, locked, and the other user's
    // is moved aside.
    void takeOwnerNameBack();
    bool moveAside(const char* name, uid_t user) const;
    // Owner folders of the names taken in the owner folder's place, once the
    // name is this user's again.
    void removeFallbackFolders();
    void settleIn(int owner) const;
    bool writeRecord(int fd) const;
    // Removes the lock file when fd is what stands at its name.
    void removeIfMine(int fd) const;
    void keep();
    void check();
    void stopKeeping();
    void closeAll();

    QString m_path;
    QByteArray m_folderName; // the folder, as the file system names it here
    QByteArray m_fileName;   // the lock file's name in it
    QByteArray m_ownerName;  // the owner folder's name in it
    QString m_error;
    bool m_owned = false;
    bool m_folderLocked = false;
    int m_folder = -1;       // the folder (locked where the owner folder cannot be, else only for the *at calls)
    int m_owner = -1;        // the owner folder, locked (-1: none)
    int m_ownerIndex = 0;    // which of its names it has (see ownerName)
    int m_ownerMoved = -1;   // the owner folder put at its first name, locked too
    // How many of the names after the first one an owner removes, those
    // that served earlier owners in its place (see removeFallbackFolders).
    static constexpr int kOwnerNames = 64;
    int m_file = -1;         // the lock file (-1: none could be had)
    QByteArray m_record;     // the record's text, lines ended
    // The keeper: a thread that watches the folder and makes the file anew.
    std::mutex m_mutex;      // m_file and m_record, between the two threads
    std::unique_ptr<std::thread> m_keeper;
    int m_stop[2] = { -1, -1 };
};
