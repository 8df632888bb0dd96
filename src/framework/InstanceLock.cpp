#include "framework/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "framework/SetAside.h"

namespace {

// The error of something at the lock file's name that is not a plain file
// of the user's own, where it may not be replaced.
constexpr int kNotPlain = -1;
// The error of a folder whose lock only other users' processes hold.
constexpr int kHeldByOtherUsers = -2;
// Where the folder cannot be watched, the keeper looks this often.
constexpr int kLookMs = 1000;
// The note in an owner folder that its folder was settled (see Settle).
constexpr char kSettled[] = "settled";

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A file the owner may write its record into: nothing else has its
// contents under another name, and it is the user's own.
bool plainFileOfOurs(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid();
}

bool lockWhole(int fd, short type)
{
    struct flock region = {}; // l_pid 0, as the kernel wants for these locks
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = 0; // to the end, however long the file grows
    return ::fcntl(fd, F_OFD_SETLK, &region) == 0;
}

bool writeAll(int fd, const char* bytes, size_t size)
{
    off_t at = 0;
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= size_t(n);
        at += n;
    }
    return true;
}

// Up to size bytes from the start of the file.
QByteArray readStart(int fd, size_t size)
{
    QByteArray bytes(qsizetype(size), '\0');
    size_t have = 0;
    while (have < size) {
        const ssize_t n = ::pread(fd, bytes.data() + have, size - have, off_t(have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        have += size_t(n);
    }
    bytes.truncate(qsizetype(have));
    return bytes;
}

constexpr size_t kRecordBytes = size_t(InstanceLock::kRecordLines) * (InstanceLock::kRecordMax + 1);

QString reason(int error)
{
    if (error == kNotPlain)
        return QStringLiteral("not a plain file of the user's");
    if (error == kHeldByOtherUsers)
        return QStringLiteral("locked by another user");
    return QString::fromLocal8Bit(std::strerror(error));
}

// The effective user of a running process, as its status says (which,
// unlike the owner of its folder in /proc, holds for a process that may not
// be dumped too); -1 when it cannot be seen.
qint64 effectiveUser(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // "Uid:\treal\teffective\tsaved\tfile system"
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        bool ok = false;
        const qint64 uid = line.mid(4).simplified().split(' ').value(1).toLongLong(&ok);
        return ok ? uid : -1;
    }
    return -1;
}

// Whether the folder's lock (flock) on fd, which this process could not
// take, is held by processes of other users only: any user who could once
// open the folder (before it was made private, or through a descriptor
// kept since) can hold it, and a lock the program's user could never take
// back must not count as the program's. True only when the kernel's list
// of locks names the lock's holders and none of them is a process of this
// user; a holder that cannot be seen (another pid namespace, a process
// hidden from this user) is not one of this user's either.
bool heldByOthersOnly(int fd)
{
    struct stat folder;
    if (::fstat(fd, &folder) != 0)
        return false;
    QFile list(QStringLiteral("/proc/locks"));
    if (!list.open(QIODevice::ReadOnly))
        return false;
    char device[64];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(folder.st_dev), minor(folder.st_dev),
                  static_cast<unsigned long long>(folder.st_ino));
    const QByteArray inode = ':' + QByteArray::number(qulonglong(folder.st_ino));
    // The locks of the folder's device and inode; where none is listed so
    // (a file system that names its device otherwise than stat does, as
    // btrfs's subvolumes), those of its inode on any device, among which
    // its own holders are.
    QList<qint64> holders, holdersOfTheInode;
    const QList<QByteArray> lines = list.readAll().split('\n');
    for (const QByteArray& line : lines) {
        // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a waiter's
        // line ("1: -> FLOCK ...") holds nothing.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "FLOCK" || !fields.at(5).endsWith(inode))
            continue;
        (fields.at(5) == device ? holders : holdersOfTheInode) << fields.at(4).toLongLong();
    }
    if (holders.isEmpty())
        holders = holdersOfTheInode;
    if (holders.isEmpty())
        return false;
    for (const qint64 pid : holders) {
        if (pid > 0 && effectiveUser(pid) == qint64(::geteuid()))
            return false;
    }
    return true;
}

// The name /proc/locks and a descriptor's fdinfo give the file of info:
// "MAJOR:MINOR:INODE", the device as stat names it.
QByteArray lockedFileName(const struct stat& info)
{
    char name[64];
    std::snprintf(name, sizeof name, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    return name;
}

// Whether a descriptor of a process of this user's carries a lock on the
// file named so (see lockedFileName), as its fdinfo lists the locks
// ("lock:\t1: OFDLCK ADVISORY WRITE -1 08:01:5678 0 EOF").
bool aProcessOfOursLocks(const QByteArray& name, const QByteArray& inode)
{
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        bool number = false;
        const qint64 pid = process.toLongLong(&number);
        if (!number || effectiveUser(pid) != qint64(::geteuid()))
            continue;
        const QString fdinfo = QStringLiteral("/proc/%1/fdinfo").arg(pid);
        for (const QString& fd : QDir(fdinfo).entryList(QDir::Files)) {
            QFile info(fdinfo + u'/' + fd);
            if (!info.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : info.readAll().split('\n')) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                if (fields.size() >= 7 && fields.at(0) == "lock:" && fields.at(2) != "->"
                    && (fields.at(6) == name || fields.at(6).endsWith(inode)))
                    return true;
            }
        }
    }
    return false;
}

// Whether the write lock on the lock file (fd) that keeps it from this
// process is held by processes of other users of this machine only: the
// kernel lists every lock on the file here (on a network file system, a
// lock of another machine is not listed here: never only others' then),
// none of them is a POSIX lock of a process of this user's, and no
// descriptor of a process of this user's carries one of an open file
// description (which the list names no process for). Another user who
// opened the file while it was open (before it was made private) can hold
// such a lock for ever; a program of this user's on this machine holds
// the owner folder's lock besides, which the caller holds.
bool fileLockedByOthersOnly(int fd)
{
    struct stat file;
    if (::fstat(fd, &file) != 0)
        return false;
    QFile list(QStringLiteral("/proc/locks"));
    if (!list.open(QIODevice::ReadOnly))
        return false;
    const QByteArray name = lockedFileName(file);
    const QByteArray inode = ':' + QByteArray::number(qulonglong(file.st_ino));
    struct Holder {
        bool descriptionsLock;
        qint64 pid;
    };
    QList<Holder> holders, holdersOfTheInode;
    for (const QByteArray& line : list.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a waiter's
        // line ("1: -> POSIX ...") holds nothing.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || (fields.at(1) != "POSIX" && fields.at(1) != "OFDLCK") || !fields.at(5).endsWith(inode))
            continue;
        (fields.at(5) == name ? holders : holdersOfTheInode) << Holder { fields.at(1) == "OFDLCK", fields.at(4).toLongLong() };
    }
    if (holders.isEmpty())
        holders = holdersOfTheInode;
    if (holders.isEmpty())
        return false;
    bool descriptionsLock = false;
    for (const Holder& holder : holders) {
        if (holder.descriptionsLock)
            descriptionsLock = true;
        else if (holder.pid <= 0 || effectiveUser(holder.pid) == qint64(::geteuid()))
            return false;
    }
    return !descriptionsLock || !aProcessOfOursLocks(name, inode);
}

// What keeps the lock file's lock from this process (fd being the file):
// a lock that a program of this user's may hold, one that only others can
// hold, or none any more.
enum class FileLockHolder { Perhaps, OthersOnly, Nobody };

// A program's lock on its lock file is always a write lock over the whole
// file (its open file description's), which leaves room for no lock of
// anybody else's on any part of the file. The lock that is in the way, as
// the kernel names it (one of them, when there are several), tells then
// without a look at the kernel's list of locks: a read lock (another user
// who opened the file while it was readable and holds a shared lockf or an
// open file description's read lock on it), or a lock over a part of the
// file only, is none of a program's, and neither is any other lock beside
// it. On a network file system the server's answer says the same of the
// locks of other machines.
FileLockHolder fileLockHolder(int fd)
{
    struct flock region = {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = 0;
    if (::fcntl(fd, F_OFD_GETLK, &region) != 0)
        return FileLockHolder::Perhaps;
    if (region.l_type == F_UNLCK)
        return FileLockHolder::Nobody;
    if (region.l_type == F_RDLCK || region.l_start != 0 || region.l_len != 0)
        return FileLockHolder::OthersOnly;
    return FileLockHolder::Perhaps;
}

bool validLine(const QByteArray& line)
{
    return !line.isEmpty() && line.size() <= InstanceLock::kRecordMax && !line.contains('\n') && !line.contains('\0');
}

}

InstanceLock::InstanceLock(const QString& path)
    : m_path(path)
{
    const QFileInfo info(path);
    m_folderName = QFile::encodeName(info.path());
    m_fileName = QFile::encodeName(info.fileName());
    m_ownerName = QFile::encodeName(QFileInfo(OwnerFolder(path)).fileName());
}

QString InstanceLock::OwnerFolder(const QString& path) { return path + QStringLiteral(".d"); }

InstanceLock::~InstanceLock()
{
    stopKeeping();
    closeAll();
}

void InstanceLock::closeAll()
{
    if (m_file >= 0)
        ::close(m_file);
    if (m_owner >= 0)
        ::close(m_owner); // and with it the folder's lock
    if (m_ownerMoved >= 0)
        ::close(m_ownerMoved);
    m_ownerMoved = -1;
    if (m_folder >= 0)
        ::close(m_folder); // or with it, where the folder itself was locked
    m_file = -1;
    m_owner = -1;
    m_folder = -1;
    m_folderLocked = false;
}

InstanceLock::State InstanceLock::TryAcquire(bool lookAtHolders)
{
    if (m_owned)
        return State::Owned;
    m_error.clear();
    int folderError = 0;
    m_folder = ::open(m_folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    const bool readable = m_folder >= 0;
    if (!readable) {
        // A folder the user may not read takes no lock of its own; its
        // files can still be reached, and an owner folder made.
        folderError = errno;
        m_folder = ::open(m_folderName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0) {
            m_error = reason(errno);
            return State::Unavailable;
        }
    }
    m_owner = openOwnerFolder();
    const int locked = m_owner >= 0 ? m_owner : readable ? m_folder : -1;
    if (locked >= 0) {
        int result;
        while ((result = ::flock(locked, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) { }
        if (result == 0) {
            m_folderLocked = true;
            struct stat mine;
            struct stat there;
            if (m_owner >= 0
                && (::fstat(m_owner, &mine) != 0
                    || ::fstatat(m_folder, ownerName(m_ownerIndex).constData(), &there, AT_SYMLINK_NOFOLLOW) != 0
                    || !sameFile(mine, there))) {
                // Removed or replaced since it was opened (by hand: the
                // program never does): the folder at the name is the one
                // that counts, and another try takes it.
                closeAll();
                return State::HeldByAnother;
            }
            for (int index = 0; m_owner >= 0 && index < m_ownerIndex; ++index) {
                if (!anotherUsersFolder(index)) {
                    // The owner before took the owner folder's name back
                    // since this launch looked: that name is the lock.
                    closeAll();
                    return State::HeldByAnother;
                }
            }
        } else if (errno != EWOULDBLOCK) {
            folderError = errno;
        } else if (lookAtHolders && heldByOthersOnly(locked)) {
            // The lock file, which only this user can open, is then the
            // check, as where the folder takes no lock.
            folderError = kHeldByOtherUsers;
        } else {
            closeAll();
            return State::HeldByAnother;
        }
    }

    const OwnFile own = makeOwnFile();
    if (own.state == FileState::HeldByAnother) {
        closeAll();
        return State::HeldByAnother;
    }
    if (own.state == FileState::Locked || m_folderLocked) {
        // With the folder's lock, a lock file that takes no lock of its own
        // (or none at all) still carries the record where it can.
        m_file = own.fd;
        m_owned = true;
        takeOwnerNameBack();
        removeFallbackFolders();
        return State::Owned;
    }
    if (own.fd >= 0) {
        // A file that serves nobody is not left behind.
        if (own.made)
            removeIfMine(own.fd);
        ::close(own.fd);
    }
    closeAll();
    const QString folderReason = reason(folderError);
    const QString fileReason = reason(own.error);
    m_error = folderReason == fileReason
        ? folderReason
        : QStringLiteral("%1; %2: %3").arg(folderReason, QFile::decodeName(m_fileName), fileReason);
    return State::Unavailable;
}

InstanceLock::OwnFile InstanceLock::makeOwnFile()
{
    const char* name = m_fileName.constData();
    // A few rounds at most: each one lost only to somebody who changed the
    // name's entry just then.
    for (int round = 0; round < 20; ++round) {
        struct stat there;
        int fd = -1;
        bool made = false;
        if (::fstatat(m_folder, name, &there, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return { FileState::Unusable, -1, errno };
            fd = ::openat(m_folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                return { FileState::Unusable, -1, errno };
            made = true;
        } else {
            int openError = kNotPlain;
            if (plainFileOfOurs(there)) {
                // Never follows a link, never waits on a FIFO put there
                // since it was looked at.
                fd = ::openat(m_folder, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
                if (fd < 0 && errno == ENOENT)
                    continue;
                struct stat opened;
                if (fd >= 0 && (::fstat(fd, &opened) != 0 || !sameFile(opened, there) || !plainFileOfOurs(opened))) {
                    ::close(fd);
                    continue;
                }
                if (fd < 0)
                    openError = errno; // a file of the user's that the user may not open
            }
            if (fd < 0) {
                // Only the owner of the folder's lock takes the name over:
                // no launch of the program's takes it at the same time.
                if (!m_folderLocked)
                    return { FileState::Unusable, -1, openError };
                // Another user's entry goes aside whole (what it is and
                // holds is theirs); the user's own is removed, but a folder
                // with something in it stays, with what the user keeps there.
                if (there.st_uid != ::geteuid()) {
                    if (!moveAside(name, there.st_uid) && errno != ENOENT)
                        return { FileState::Unusable, -1, errno };
                } else if (::unlinkat(m_folder, name, S_ISDIR(there.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) {
                    return { FileState::Unusable, -1, errno };
                }
                continue;
            }
        }

        struct stat opened;
        if (::fstat(fd, &opened) != 0 || !plainFileOfOurs(opened)) {
            ::close(fd);
            continue;
        }
        if (!made && m_folderLocked && (opened.st_mode & 077) != 0) {
            // Open to others as it was found (a restore's, a copy's, an
            // earlier version's): another user may hold any lock on it
            // through a descriptor opened then, and it was never a
            // program's lock (a program locks only a file private from its
            // making). Its owner puts a new file in its place at once.
            removeIfMine(fd);
            ::close(fd);
            continue;
        }
        // Private to the user, whatever mode a file found here had (an
        // earlier version's, a copy's, a restored one's), before anything
        // is written into it.
        if ((opened.st_mode & 07777) != 0600)
            ::fchmod(fd, 0600);

        FileState state = FileState::Locked;
        int lockError = 0;
        if (!lockWhole(fd, F_WRLCK)) {
            lockError = errno;
            if (lockError == EAGAIN || lockError == EACCES) {
                FileLockHolder holder = fileLockHolder(fd);
                // A lock as a program's would be, on a file found here: it
                // may be another user's, taken through a descriptor opened
                // before the file was private. Seen so only by the owner of
                // the folder's lock (no program of this user's on this
                // machine can hold the file's lock without it).
                if (holder == FileLockHolder::Perhaps && m_folderLocked && !made && fileLockedByOthersOnly(fd))
                    holder = FileLockHolder::OthersOnly;
                if (holder == FileLockHolder::Nobody) {
                    ::close(fd); // let go since: another try
                    continue;
                }
                if (holder == FileLockHolder::OthersOnly) {
                    // Only other users hold it, through descriptors they
                    // opened before it was private. It never counts: the
                    // owner of the folder's lock puts a new file, which
                    // nobody else can open, in its place. Without the
                    // folder's lock, no launch may take the name over (two
                    // at the same moment would each own a file of their
                    // own): nothing is left that can be locked here.
                    if (!m_folderLocked) {
                        ::close(fd);
                        return { FileState::Unusable, -1, kHeldByOtherUsers };
                    }
                    removeIfMine(fd);
                    ::close(fd);
                    continue;
                }
                ::close(fd);
                return { FileState::HeldByAnother, -1, 0 };
            }
            if (lockError == ESTALE) {
                ::close(fd);
                continue; // removed on the server by an owner that left
            }
            // A file system that takes no such lock: only the folder's own
            // lock can be the check, and the file is still where the record
            // goes.
            state = FileState::Unlocked;
        }
        struct stat now;
        if (::fstat(fd, &opened) != 0 || ::fstatat(m_folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0
            || !sameFile(opened, now) || !plainFileOfOurs(opened)) {
            // Somebody removed or replaced it after it was opened: the file
            // that counts is the one at the name now.
            ::close(fd);
            continue;
        }
        if (!made && m_folderLocked) {
            // A file found here (a killed owner's, an earlier version's, a
            // copy's) may be open to somebody who opened it while it was
            // readable: its mode changed since takes nothing from that
            // descriptor. The owner records only in a file it made itself.
            removeIfMine(fd);
            ::close(fd);
            continue;
        }
        return { state, fd, lockError, made };
    }
    return { FileState::HeldByAnother, -1, 0 };
}

QByteArray InstanceLock::ownerName(int index) const
{
    return index == 0 ? m_ownerName : m_ownerName + '.' + QByteArray::number(index);
}

bool InstanceLock::anotherUsersFolder(int index) const
{
    struct stat there;
    return ::fstatat(m_folder, ownerName(index).constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode)
        && there.st_uid != ::geteuid();
}

int InstanceLock::openOwnerFolder()
{
    // Another user's folder at the owner folder's name (made while the
    // folder was open to others) is never this user's lock: the first of
    // the names after it that is not another user's folder is the owner
    // folder then. Every launch finds the same one, as nobody else can add
    // a name to the folder once it is private; the owner then moves the
    // other user's folder out of the way (see takeOwnerNameBack). However
    // many such folders were made while it was open, the names after them
    // are free: no number of them keeps the user from a lock.
    for (int index = 0; index < std::numeric_limits<int>::max(); ++index) {
        const int fd = openOwnerFolderAt(ownerName(index).constData());
        if (fd >= 0 || errno != EPERM) {
            m_ownerIndex = index;
            return fd;
        }
    }
    errno = EPERM;
    return -1;
}

bool InstanceLock::Keeps(const QByteArray& name) const
{
    // Other users' folders at the names before the owner folder's, while
    // the first name is not the owner's: every launch passes over them to
    // find the owner folder, and one that found such a name free would
    // make an owner folder of its own there.
    if (!m_owned || m_ownerIndex == 0 || m_ownerMoved >= 0)
        return false;
    for (int index = 0; index < m_ownerIndex; ++index) {
        if (name == ownerName(index))
            return true;
    }
    return false;
}

int InstanceLock::openOwnerFolderAt(const char* name)
{
    // A few rounds at most: each one lost only to somebody who changed the
    // name's entry just then.
    for (int round = 0; round < 20; ++round) {
        if (::mkdirat(m_folder, name, 0700) != 0 && errno != EEXIST)
            return -1; // a folder the user may not write, a read-only file system
        const int fd = ::openat(m_folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            if (errno == EACCES) {
                // A folder the user may not open: another user's, which no
                // lock of this user's can be.
                struct stat there;
                if (::fstatat(m_folder, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode)
                    && there.st_uid != ::geteuid())
                    errno = EPERM;
                else
                    errno = EACCES;
                return -1;
            }
            if (errno != ELOOP && errno != ENOTDIR)
                return -1;
            // Something that is no folder at its name (a link, a file):
            // it gives way. A folder never does, so that no owner folder
            // is ever removed under its owner.
            if (::unlinkat(m_folder, name, 0) != 0 && errno != ENOENT)
                return -1;
            continue;
        }
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
            // Another user's: no lock of this user's.
            ::close(fd);
            errno = EPERM;
            return -1;
        }
        // Made private, and only ever so; changed by hand since, it is
        // private again.
        if ((info.st_mode & 07777) != 0700)
            ::fchmod(fd, 0700);
        return fd;
    }
    errno = EAGAIN;
    return -1;
}

// Another user's entry goes aside (see SetAside). The folder's owner may
// rename what stands in its folder (a sticky bit aside, which spares only
// other users' entries from other users); what another user's folder holds
// is theirs to remove, so it stays there.
bool InstanceLock::moveAside(const char* name, uid_t user) const
{
    if (const int error = SetAside::Move(m_folder, name, user)) {
        errno = error;
        return false;
    }
    ::fsync(m_folder);
    return true;
}

void InstanceLock::takeOwnerNameBack()
{
    if (!m_owned || m_ownerIndex == 0 || m_owner < 0)
        return;
    // Only this owner moves anything at the owner folder's name while it is
    // another user's: every launch meanwhile finds the fallback name held.
    // A new owner folder, locked, takes the name in one step (no launch
    // ever finds the name free and makes one of its own there), and the
    // other user's goes aside.
    const QByteArray name = m_ownerName;
    struct stat theirs;
    if (::fstatat(m_folder, name.constData(), &theirs, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(theirs.st_mode)
        || theirs.st_uid == ::geteuid())
        return;
    QByteArray aside;
    for (int round = 0; round < 100; ++round) {
        aside = SetAside::NameFor(name, theirs.st_uid, round);
        if (::mkdirat(m_folder, aside.constData(), 0700) == 0)
            break;
        if (errno != EEXIST)
            return;
        aside.clear();
    }
    if (aside.isEmpty())
        return;
    const int fd = ::openat(m_folder, aside.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0
        || ::renameat2(m_folder, aside.constData(), m_folder, name.constData(), RENAME_EXCHANGE) != 0) {
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(m_folder, aside.constData(), AT_REMOVEDIR);
        return;
    }
    const bool settled = Settled();
    m_ownerMoved = fd;
    if (settled)
        settleIn(m_ownerMoved);
    // An empty folder goes; one with something in it stays aside.
    ::unlinkat(m_folder, aside.constData(), AT_REMOVEDIR);
    // The name that served in its place is nobody's lock any more: every
    // launch from now on stops at the first name.
    const QByteArray fallback = ownerName(m_ownerIndex);
    struct stat mine;
    struct stat there;
    if (::fstat(m_owner, &mine) == 0 && ::fstatat(m_folder, fallback.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
        && sameFile(mine, there)) {
        ::unlinkat(m_owner, kSettled, 0);
        ::unlinkat(m_folder, fallback.constData(), AT_REMOVEDIR);
    }
    ::fsync(m_folder);
}

void InstanceLock::removeFallbackFolders()
{
    if (!m_owned || m_ownerIndex != 0)
        return;
    // Owner folders of earlier owners that found the name taken by another
    // user's folder: this user's own, and nobody's lock any more (a launch
    // that locks one finds the owner folder's name its own again).
    for (int index = 1; index < kOwnerNames; ++index) {
        const QByteArray name = ownerName(index);
        struct stat there;
        if (::fstatat(m_folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(there.st_mode) || there.st_uid != ::geteuid())
            continue;
        const int fd = ::openat(m_folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        ::unlinkat(fd, kSettled, 0);
        ::close(fd);
        ::unlinkat(m_folder, name.constData(), AT_REMOVEDIR);
    }
}

bool InstanceLock::writeRecord(int fd) const
{
    // Emptied first: a reader finds no whole record until it is whole.
    return ::ftruncate(fd, 0) == 0 && writeAll(fd, m_record.constData(), size_t(m_record.size()));
}

bool InstanceLock::Record(const QByteArrayList& lines)
{
    if (!m_owned || lines.isEmpty() || lines.size() > kRecordLines)
        return false;
    QByteArray text;
    for (const QByteArray& line : lines) {
        if (!validLine(line))
            return false;
        text += line + '\n';
    }
    bool written = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_record = text;
        written = m_file >= 0 && writeRecord(m_file);
    }
    keep();
    return written;
}

void InstanceLock::keep()
{
    if (m_keeper || ::pipe2(m_stop, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const uint32_t changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ONLYDIR;
    if (watch >= 0 && ::inotify_add_watch(watch, m_folderName.constData(), changes) < 0) {
        ::close(watch);
        watch = -1; // no watch to be had (the user's limit, a folder the user may not read)
    }
    m_keeper = std::make_unique<std::thread>([this, watch] {
        // What happened before the watch began.
        check();
        for (;;) {
            pollfd fds[2] = { { m_stop[0], POLLIN, 0 }, { watch, POLLIN, 0 } };
            const int ready = ::poll(fds, watch >= 0 ? 2 : 1, watch >= 0 ? -1 : kLookMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || fds[0].revents)
                break;
            bool concerned = watch < 0;
            if (watch >= 0 && fds[1].revents) {
                alignas(inotify_event) char buffer[4096];
                ssize_t n;
                while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
                    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                        if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && m_fileName == event->name))
                            concerned = true;
                        at += ssize_t(sizeof(inotify_event) + event->len);
                    }
                }
            }
            if (concerned)
                check();
        }
        if (watch >= 0)
            ::close(watch);
    });
}

void InstanceLock::check()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_file >= 0) {
        struct stat mine;
        struct stat there;
        if (::fstat(m_file, &mine) == 0 && ::fstatat(m_folder, m_fileName.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
            && sameFile(mine, there) && plainFileOfOurs(there)) {
            // Still ours: only its contents may have been written over.
            if (readStart(m_file, kRecordBytes + 1) != m_record)
                writeRecord(m_file);
            return;
        }
    }
    // Removed or replaced: a new file takes the name.
    const OwnFile own = makeOwnFile();
    if (own.state == FileState::Locked || (own.state == FileState::Unlocked && m_folderLocked)) {
        if (m_file >= 0)
            ::close(m_file);
        m_file = own.fd;
        writeRecord(m_file);
    } else if (own.fd >= 0) {
        ::close(own.fd);
    }
}

void InstanceLock::stopKeeping()
{
    if (m_keeper) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stop[1], &byte, 1);
        m_keeper->join();
        m_keeper.reset();
    }
    for (int& fd : m_stop) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool InstanceLock::Settled() const
{
    // Only a note of the user's own counts: one of another user's (put in
    // an owner folder that a restore left open) says nothing of the files.
    struct stat info;
    const int owner = m_ownerMoved >= 0 ? m_ownerMoved : m_owner;
    return owner < 0
        || (::fstatat(owner, kSettled, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
            && info.st_uid == ::geteuid());
}

void InstanceLock::settleIn(int owner) const
{
    struct stat there;
    if (::fstatat(owner, kSettled, &there, AT_SYMLINK_NOFOLLOW) == 0
        && (!S_ISREG(there.st_mode) || there.st_uid != ::geteuid()))
        ::unlinkat(owner, kSettled, S_ISDIR(there.st_mode) ? AT_REMOVEDIR : 0);
    const int fd = ::openat(owner, kSettled, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
        // One found there (a copy's, a restore's) is private too.
        struct stat info;
        if (::fstat(fd, &info) == 0 && (info.st_mode & 07777) != 0600)
            ::fchmod(fd, 0600);
        ::fsync(fd);
        ::close(fd);
        ::fsync(owner);
    }
}

void InstanceLock::Settle()
{
    if (!m_owned || m_owner < 0)
        return;
    settleIn(m_owner);
    if (m_ownerMoved >= 0)
        settleIn(m_ownerMoved);
}

void InstanceLock::Unsettle()
{
    if (!m_owned)
        return;
    for (const int owner : { m_owner, m_ownerMoved }) {
        if (owner >= 0 && ::unlinkat(owner, kSettled, 0) == 0)
            ::fsync(owner);
    }
}

QByteArrayList InstanceLock::Recorded(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {};
    QByteArray text;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        text = readStart(fd, kRecordBytes + 1);
    ::close(fd);
    // Whole lines only, each one valid, and no more of them than a record
    // holds.
    if (!text.endsWith('\n'))
        return {};
    text.chop(1);
    const QByteArrayList lines = text.split('\n');
    if (lines.size() > kRecordLines)
        return {};
    for (const QByteArray& line : lines) {
        if (!validLine(line))
            return {};
    }
    return lines;
}

void InstanceLock::removeIfMine(int fd) const
{
    struct stat mine;
    struct stat there;
    if (::fstat(fd, &mine) == 0 && ::fstatat(m_folder, m_fileName.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
        && sameFile(mine, there))
        ::unlinkat(m_folder, m_fileName.constData(), 0);
}

void InstanceLock::Release()
{
    if (!m_owned)
        return;
    stopKeeping();
    // Removed while still locked, and only when it is still ours: whoever
    // looks for it from now on finds it gone or someone else's.
    if (m_file >= 0)
        removeIfMine(m_file);
    closeAll();
    m_owned = false;
}
