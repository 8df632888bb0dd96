#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/stat.h>

#include "framework/FolderItem.h"
#include "framework/SetAside.h"

namespace PrivateFiles {

bool MakeFolders(const QString& path)
{
    if (!QDir::isAbsolutePath(path))
        return false;
    const QString clean = QDir::cleanPath(path);
    // From the top down, so that each folder is made in one made before.
    qsizetype at = 0;
    while (at >= 0) {
        at = clean.indexOf(QLatin1Char('/'), at + 1);
        const QString folder = at < 0 ? clean : clean.left(at);
        if (QFileInfo(folder).isDir())
            continue;
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(clean).isDir();
}

bool MakeStateFolder(const QString& path, int* error)
{
    int failure = EINVAL;
    const FolderItemPtr folder = FolderItem::FromPath(QDir::cleanPath(path));
    if (folder && QDir::isAbsolutePath(path)) {
        errno = 0;
        failure = !MakeFolders(QFileInfo(folder->AbsolutePath()).path()) ? errno ? errno : ENOTDIR
            : folder->MakePrivateFolder()                                 ? 0
                                                                          : folder->LastErrorCode();
    }
    if (error)
        *error = failure;
    return failure == 0;
}

bool SetAsideOthersEntries(const QString& stateFolder)
{
    const FolderItemPtr folder = FolderItem::FromPath(stateFolder);
    if (!folder)
        return false;
    bool all = true;
    const auto setAside = [&all](FolderItem& in) {
        const FolderItem::Listing listing = in.SetAsideOthersEntries();
        for (const FolderItem::Listing::Moved& moved : listing.setAside)
            std::fprintf(stderr, "desktoppicture: moved aside %s in %s, another user's (now %s)\n", qPrintable(moved.name),
                         qPrintable(in.AbsolutePath()), qPrintable(moved.now));
        for (const FolderItem::LeftOpenFile& stayed : listing.stayed)
            std::fprintf(stderr, "desktoppicture: cannot move aside %s in %s, another user's (%s)\n",
                         qPrintable(stayed.name), qPrintable(in.AbsolutePath()), std::strerror(stayed.error));
        all = all && listing.stayed.isEmpty();
    };
    setAside(*folder);
    // The folder of copies, once it is the user's own (another user's went
    // aside with what it holds).
    const FolderItemPtr copies = folder->Child(QStringLiteral("desktop-pictures"));
    struct stat info;
    if (copies && ::lstat(QFile::encodeName(copies->AbsolutePath()).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid())
        setAside(*copies);
    return all;
}

bool MakeStateContentsPrivate(const QString& stateFolder)
{
    const FolderItemPtr folder = FolderItem::FromPath(stateFolder);
    if (!folder)
        return false;
    bool all = folder->MakeContentsPrivate(FolderItem::Replacing::OpenFiles);
    // The one folder the tool keeps in it, where it is.
    const FolderItemPtr copies = folder->Child(QStringLiteral("desktop-pictures"));
    struct stat info;
    if (copies && ::lstat(QFile::encodeName(copies->AbsolutePath()).constData(), &info) == 0 && S_ISDIR(info.st_mode))
        all = copies->MakeContentsPrivate(FolderItem::Replacing::OpenFiles) && all;
    return all;
}

namespace {

// Whether name is one makeAside gives beside the lock file
// (".desktop-setting.lock.PID-N"); its PID then.
pid_t asideOf(const QByteArray& name, const QByteArray& lockName)
{
    const QByteArray start = '.' + lockName + '.';
    if (!name.startsWith(start))
        return 0;
    const QList<QByteArray> numbers = name.mid(start.size()).split('-');
    if (numbers.size() != 2)
        return 0;
    for (const QByteArray& number : numbers) {
        if (number.isEmpty() || number.size() > 9 || (number.size() > 1 && number.startsWith('0')))
            return 0;
        for (const char c : number) {
            if (c < '0' || c > '9')
                return 0;
        }
    }
    return pid_t(numbers.at(0).toInt());
}

// Removes the entry name in folder, and all it holds when it is a folder of
// the user's own (never following a link); another user's folder goes only
// when it is empty.
void removeTree(int folder, const char* name)
{
    struct stat info;
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        ::unlinkat(folder, name, 0);
        return;
    }
    if (info.st_uid == ::geteuid()) {
        const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
        struct stat opened;
        if (inner >= 0 && ::fstat(inner, &opened) == 0 && opened.st_dev == info.st_dev && opened.st_ino == info.st_ino) {
            const int listed = ::openat(inner, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr) {
                QList<QByteArray> names;
                while (const dirent* entry = ::readdir(entries)) {
                    const QByteArray child(entry->d_name);
                    if (child != "." && child != "..")
                        names << child;
                }
                ::closedir(entries);
                for (const QByteArray& child : names)
                    removeTree(inner, child.constData());
            } else if (listed >= 0) {
                ::close(listed);
            }
        }
        if (inner >= 0)
            ::close(inner);
    }
    ::unlinkat(folder, name, AT_REMOVEDIR);
}

}

int RemoveLeftovers(const QString& stateFolder)
{
    const FolderItemPtr folder = FolderItem::FromPath(stateFolder);
    if (!folder)
        return 0;
    // Private copies are made only under the state lock, which this run
    // holds: any found now is one that a killed run never ended.
    int removed = folder->RemoveInterruptedCopies();
    if (const FolderItemPtr copies = folder->Child(QStringLiteral("desktop-pictures"))) {
        struct stat info;
        if (::lstat(QFile::encodeName(copies->AbsolutePath()).constData(), &info) == 0 && S_ISDIR(info.st_mode))
            removed += copies->RemoveInterruptedCopies();
    }
    // What stood aside beside the lock file is made before the lock is
    // held: a run that still goes on may be making its own just now. Those
    // whose process is no running process of this user's are left over.
    const int fd = ::open(QFile::encodeName(stateFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return removed;
    struct stat info;
    const int listed = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid()
        ? ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
        : -1;
    QList<QByteArray> names;
    if (DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr) {
        while (const dirent* entry = ::readdir(entries)) {
            const QByteArray name(entry->d_name);
            const pid_t pid = asideOf(name, LockFileName());
            if (pid > 0 && (pid == ::getpid() || ::kill(pid, 0) != 0)) // gone, or none of this user's
                names << name;
        }
        ::closedir(entries);
    } else if (listed >= 0) {
        ::close(listed);
    }
    for (const QByteArray& name : names) {
        removeTree(fd, name.constData());
        struct stat there;
        if (::fstatat(fd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0)
            ++removed;
    }
    ::close(fd);
    return removed;
}

QByteArray LockFileName() { return QByteArrayLiteral("desktop-setting.lock"); }

namespace {

// A name beside name in the folder that nothing has.
int makeAside(int folder, const QByteArray& name, QByteArray* aside)
{
    for (int round = 0; round < 100; ++round) {
        *aside = '.' + name + '.' + QByteArray::number(::getpid()) + '-' + QByteArray::number(round);
        const int fd = ::openat(folder, aside->constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void removeEntry(int folder, const QByteArray& name)
{
    if (::unlinkat(folder, name.constData(), 0) != 0 && errno == EISDIR)
        ::unlinkat(folder, name.constData(), AT_REMOVEDIR); // an empty folder; one with something in it stays aside
}

// Puts a new private file, locked, in the place of what stood at name
// (seen: what it was when looked at). The file, or -1 where it was not
// put there (something else took the name since: another look).
int replaceLockFile(int folder, const QByteArray& name, const struct stat& seen)
{
    QByteArray aside;
    const int fd = makeAside(folder, name, &aside);
    if (fd < 0)
        return -1;
    // Locked before anybody can find it at the name: a run that opens it
    // there waits for this one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::unlinkat(folder, aside.constData(), 0);
        ::close(fd);
        return -1;
    }
    if (::renameat2(folder, aside.constData(), folder, name.constData(), RENAME_EXCHANGE) == 0) {
        // What came out is what was looked at: the new file took its place.
        // Otherwise another run put its own there first: that one stays.
        struct stat out;
        if (::fstatat(folder, aside.constData(), &out, AT_SYMLINK_NOFOLLOW) == 0 && out.st_dev == seen.st_dev
            && out.st_ino == seen.st_ino) {
            // Another user's goes aside whole; the user's own goes.
            if (out.st_uid == ::geteuid() || SetAside::Move(folder, aside, name, out.st_uid) != 0)
                removeEntry(folder, aside);
            return fd;
        }
        ::renameat2(folder, aside.constData(), folder, name.constData(), RENAME_EXCHANGE);
    } else if (errno == ENOENT) {
        // Gone meanwhile: the new file takes the free name, unless another
        // run's took it first.
        if (::renameat2(folder, aside.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
            return fd;
    } else if (errno == EINVAL || errno == ENOSYS) {
        // A file system that exchanges no names: put in its place.
        if (::renameat(folder, aside.constData(), folder, name.constData()) == 0)
            return fd;
    }
    ::unlinkat(folder, aside.constData(), 0);
    ::close(fd);
    return -1;
}

}

int OpenLockFile(int folder, const QByteArray& name)
{
    // A few rounds at most: each one lost only to another run that put its
    // own file in place just then.
    for (int round = 0; round < 20; ++round) {
        // Never follows a link, never waits on a FIFO.
        const int fd = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                                0600);
        const auto privateFile = [](const struct stat& info) {
            return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0600;
        };
        // What is to give way: the file opened, or what stands there that
        // cannot be opened so. Never a private file of the user's, which is
        // all another run ever puts there.
        struct stat seen;
        if (fd >= 0) {
            const bool known = ::fstat(fd, &seen) == 0;
            if (known && privateFile(seen))
                return fd;
            ::close(fd);
            if (!known)
                return -1;
        } else if (::fstatat(folder, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return -1;
        } else if (privateFile(seen)) {
            continue; // put there just now: opened as it is
        }
        const int replaced = replaceLockFile(folder, name, seen);
        if (replaced >= 0)
            return replaced;
    }
    errno = EAGAIN;
    return -1;
}

bool Write(const QString& path, const std::function<bool(QIODevice&)>& write)
{
    // A link at the name gives way to the file, never written through:
    // QSaveFile writes the file a link leads to (another file of the
    // user's, which the tool's content would replace).
    const QByteArray native = QFile::encodeName(path);
    struct stat there;
    if (::lstat(native.constData(), &there) == 0 && S_ISLNK(there.st_mode) && ::unlink(native.constData()) != 0)
        return false;
    QSaveFile file(path);
    // A file replaced keeps its mode otherwise, one an earlier version left
    // open too.
    return file.open(QIODevice::WriteOnly) && ::fchmod(file.handle(), 0600) == 0 && write(file) && file.commit();
}

bool Write(const QString& path, const QByteArray& bytes)
{
    return Write(path, [&](QIODevice& out) { return out.write(bytes) == bytes.size(); });
}

}
