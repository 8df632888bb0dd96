#include "framework/FolderItem.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/Bundle.h"
#include "framework/Launcher.h"
#include "framework/Picture.h"
#include "framework/Seam.h"
#include "framework/SetAside.h"
#include "framework/Shell.h"

namespace {

class RealLauncher : public Launcher {
public:
    bool StartProgram(const QString& absolutePath) override
    {
        // Detached, so that the program goes on when we quit right after.
        // The relaunch helper learns which process to wait for from the
        // environment.
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVANE_RELAUNCH_PID"), QString::number(::getpid()));
        process.setProcessEnvironment(env);
        process.setProgram(absolutePath);
        process.setStandardInputFile(QProcess::nullDevice());
        return process.startDetached();
    }
    bool OpenDocument(const QString& absolutePath) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(absolutePath));
    }
};

}

template <>
Launcher& Seam<Launcher>::real()
{
    static RealLauncher launcher;
    return launcher;
}

FolderItemPtr FolderItem::FromPath(const QString& absolutePath)
{
    if (!absolutePath.startsWith(u'/') || absolutePath.contains(QChar(0)))
        return nullptr;
    return std::make_shared<FolderItem>(QDir::cleanPath(absolutePath));
}

FolderItemPtr GetFolderItem(const QString& path, int pathMode)
{
    return FolderItem::FromPath(path);
}

FolderItemPtr FolderItem::Child(const QString& name) const
{
    if (name.isEmpty() || name == u'.' || name == QStringLiteral("..") || name.contains(u'/')
        || name.contains(QChar(0)))
        return nullptr;
    return std::make_shared<FolderItem>(m_path == u'/' ? m_path + name : m_path + u'/' + name);
}

FolderItemPtr FolderItem::Parent() const
{
    if (m_path == u'/')
        return nullptr;
    const qsizetype slash = m_path.lastIndexOf(u'/');
    return std::make_shared<FolderItem>(slash <= 0 ? QStringLiteral("/") : m_path.left(slash));
}

bool FolderItem::Exists() const
{
    return QFileInfo::exists(m_path);
}

bool FolderItem::Directory() const
{
    return QFileInfo(m_path).isDir();
}

QString FolderItem::Name() const
{
    if (m_path == u'/')
        return m_path;
    return m_path.mid(m_path.lastIndexOf(u'/') + 1);
}

QString FolderItem::ShellPath() const
{
    return ShellQuote(m_path);
}

qint64 FolderItem::Length() const
{
    const QFileInfo info(m_path);
    return info.isFile() ? info.size() : 0;
}

bool FolderItem::Delete()
{
    const QByteArray path = QFile::encodeName(m_path);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        m_lastError = errno;
        return false;
    }
    const int rc = S_ISDIR(st.st_mode) ? ::rmdir(path.constData()) : ::unlink(path.constData());
    m_lastError = rc == 0 ? 0 : errno;
    return rc == 0;
}

bool FolderItem::CreateAsFolder()
{
    const QByteArray path = QFile::encodeName(m_path);
    if (::mkdir(path.constData(), 0777) == 0) {
        m_lastError = 0;
        return true;
    }
    const int error = errno;
    if (error == EEXIST && Directory()) {
        m_lastError = 0;
        return true;
    }
    m_lastError = error;
    return false;
}

namespace {

// The folder at path, opened for reading: a link at its name is followed
// only when it is the user's own, and the folder reached must be the
// user's own too. -1 with *error set otherwise: ENOTDIR where no folder
// is, EPERM where a link or the folder is another user's.
int openOwnFolder(const QByteArray& path, int* error)
{
    struct stat there;
    if (::lstat(path.constData(), &there) != 0) {
        *error = errno;
        return -1;
    }
    if (S_ISLNK(there.st_mode) && there.st_uid != ::geteuid()) {
        *error = EPERM; // whoever owns the link chooses where it leads
        return -1;
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | (S_ISLNK(there.st_mode) ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.constData(), flags);
    if (fd < 0) {
        *error = errno == ELOOP ? ENOTDIR : errno;
        return -1;
    }
    struct stat info;
    *error = ::fstat(fd, &info) != 0 ? errno : info.st_uid != ::geteuid() ? EPERM : 0;
    if (*error) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Copies what fd holds from its start into out; 0 or the errno value.
int copyWhole(int fd, int out)
{
    loff_t from = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(fd, &from, out, nullptr, size_t(1) << 30, 0);
        if (n == 0)
            return 0;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
        break; // a file system that copies no ranges: by hand
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, from);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : EIO;
            done += w;
        }
        from += n;
    }
}

// A listing of folder (an open descriptor of it) that reads a descriptor of
// its own, the folder's staying open; none (errno set) when it cannot be had.
DIR* listing(int folder)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return nullptr;
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        const int error = errno;
        ::close(listed);
        errno = error;
    }
    return entries;
}

// Puts a private copy of the file name in folder (fd, opened, info its
// state) in its place: a new file, with the same bytes and times, that
// nobody else has ever opened. 0 or the errno value; the file stays as it
// was when the copy cannot be made whole.
int replaceByPrivateCopy(int folder, const char* name, int fd, const struct stat& info)
{
    QByteArray temporary;
    int out = -1;
    for (int round = 0; round < 100 && out < 0; ++round) {
        temporary = QByteArray(".") + name + ".private-" + QByteArray::number(::getpid()) + '-'
            + QByteArray::number(round);
        out = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                       0600);
        if (out < 0 && errno != EEXIST)
            return errno;
    }
    if (out < 0)
        return EEXIST;
    const struct timespec times[2] = { info.st_atim, info.st_mtim };
    int error = copyWhole(fd, out);
    if (!error && (::fchmod(out, info.st_mode & 0700) != 0 || ::futimens(out, times) != 0 || ::fsync(out) != 0))
        error = errno;
    ::close(out);
    // Only over the file copied: one written in its place meanwhile (by a
    // script that replaces its file whole) is newer than the copy.
    struct stat now;
    if (!error
        && (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != info.st_dev
            || now.st_ino != info.st_ino))
        error = EAGAIN;
    if (!error && ::renameat(folder, temporary.constData(), folder, name) != 0)
        error = errno;
    if (error) {
        ::unlinkat(folder, temporary.constData(), 0);
        return error;
    }
    ::fsync(folder); // the new name lasts
    return 0;
}

}

bool FolderItem::MakePrivateFolder()
{
    const QByteArray path = QFile::encodeName(m_path);
    if (::mkdir(path.constData(), 0700) == 0) {
        m_lastError = 0;
        return true;
    }
    if (errno != EEXIST) {
        m_lastError = errno;
        return false;
    }
    // The folder itself, or what a link of the user's own leads to.
    int error = 0;
    const int fd = openOwnFolder(path, &error);
    if (fd < 0) {
        m_lastError = error;
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if ((info.st_mode & 077) != 0 && ::fchmod(fd, info.st_mode & 07700) != 0)
        error = errno;
    ::close(fd);
    m_lastError = error;
    return error == 0;
}

namespace {

// The private copy of name in the making: ".NAME.private-PID-N" (see
// replaceByPrivateCopy); false for any other name.
bool copyInTheMaking(const char* entry)
{
    const QByteArray name(entry);
    static const QByteArray marker = QByteArrayLiteral(".private-");
    const qsizetype at = name.lastIndexOf(marker);
    if (!name.startsWith('.') || at < 2)
        return false;
    const QList<QByteArray> numbers = name.mid(at + marker.size()).split('-');
    if (numbers.size() != 2)
        return false;
    for (const QByteArray& number : numbers) {
        if (number.isEmpty() || number.size() > 10 || (number.size() > 1 && number.startsWith('0')))
            return false;
        for (const char c : number) {
            if (c < '0' || c > '9')
                return false;
        }
    }
    return true;
}

}

bool FolderItem::MakeContentsPrivate(Replacing replacing, const QStringList& only)
{
    m_leftOpen.clear();
    int infoError = 0;
    const int folder = openOwnFolder(QFile::encodeName(m_path), &infoError);
    if (folder < 0) {
        m_lastError = infoError; // another user's is left as it is
        return false;
    }
    int error = 0;
    const auto fail = [&](const char* name, int code) {
        error = code;
        m_leftOpen.append({ QFile::decodeName(name), code });
    };
    // One entry of the folder, by its name.
    const auto makePrivate = [&](const char* name) {
        struct stat there;
        if (::fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) != 0 || there.st_uid != ::geteuid()
            || !(S_ISREG(there.st_mode) || S_ISDIR(there.st_mode)))
            return;
        const bool open = (there.st_mode & 077) != 0;
        const bool copied = S_ISREG(there.st_mode)
            && (replacing == Replacing::EveryFile || (open && replacing == Replacing::OpenFiles));
        if (!open && !copied)
            return;
        // The file itself, opened without following a link and without
        // waiting on anything put at its name since it was looked at; its
        // mode changed on that descriptor once it is seen to be the user's.
        const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            if (errno != ENOENT)
                fail(name, errno);
            return;
        }
        struct stat opened;
        if (::fstat(fd, &opened) != 0) {
            fail(name, errno);
        } else if (opened.st_uid != ::geteuid() || opened.st_dev != there.st_dev || opened.st_ino != there.st_ino) {
            // changed since it was looked at: not the file seen
        } else if (copied && S_ISREG(opened.st_mode)) {
            // A new file in its place: a descriptor opened while the file
            // was open to others reads only what was there before, never
            // what is written from now on (a mode changed on the file
            // would take nothing from it).
            if (const int copyError = replaceByPrivateCopy(folder, name, fd, opened)) {
                fail(name, copyError);
                if (open && ::fchmod(fd, opened.st_mode & 07700) != 0)
                    error = errno;
            }
        } else if (open && (S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode))
                   && ::fchmod(fd, opened.st_mode & 07700) != 0) {
            fail(name, errno);
        }
        ::close(fd);
    };
    if (!only.isEmpty()) {
        // Only these names are looked at: what else the folder holds (the
        // user's own files) is never opened, whatever its size or number.
        for (const QString& name : only) {
            if (!name.isEmpty() && name != u'.' && name != QStringLiteral("..") && !name.contains(u'/'))
                makePrivate(QFile::encodeName(name).constData());
        }
        ::close(folder);
        m_lastError = error;
        return error == 0;
    }
    DIR* entries = listing(folder);
    if (!entries) {
        m_lastError = errno;
        ::close(folder);
        return false;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const char* name = entry->d_name;
        // A copy being made (by this process only, but a listing may still
        // meet one that was just put in place) is not copied again.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || copyInTheMaking(name))
            continue;
        makePrivate(name);
    }
    ::closedir(entries);
    ::close(folder);
    m_lastError = error;
    return error == 0;
}

namespace {

// Removes, among names in folder (an open descriptor), what are copies that
// never ended; the number removed, with *error the last failure.
int removeInterruptedCopies(int folder, const QList<QByteArray>& names, int* error)
{
    int removed = 0;
    *error = 0;
    for (const QByteArray& name : names) {
        if (!copyInTheMaking(name.constData()))
            continue;
        // A copy is a plain file of the user's, private from its start, with
        // one name: anything else that is named so is not one.
        struct stat there;
        if (::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(there.st_mode)
            || there.st_uid != ::geteuid() || (there.st_mode & 077) != 0 || there.st_nlink != 1)
            continue;
        if (::unlinkat(folder, name.constData(), 0) == 0)
            ++removed;
        else
            *error = errno;
    }
    return removed;
}

}

int FolderItem::RemoveInterruptedCopies()
{
    int infoError = 0;
    const int folder = openOwnFolder(QFile::encodeName(m_path), &infoError);
    if (folder < 0) {
        m_lastError = infoError;
        return 0;
    }
    DIR* entries = listing(folder);
    if (!entries) {
        m_lastError = errno;
        ::close(folder);
        return 0;
    }
    // The names first, the removals after: a folder is not changed while
    // it is read.
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(entries)) {
        if (copyInTheMaking(entry->d_name))
            names << QByteArray(entry->d_name);
    }
    ::closedir(entries);
    const int removed = removeInterruptedCopies(folder, names, &m_lastError);
    ::close(folder);
    return removed;
}

int FolderItem::RemoveInterruptedCopies(const QStringList& names)
{
    int infoError = 0;
    const int folder = openOwnFolder(QFile::encodeName(m_path), &infoError);
    if (folder < 0) {
        m_lastError = infoError;
        return 0;
    }
    QList<QByteArray> encoded;
    for (const QString& name : names) {
        if (!name.contains(u'/'))
            encoded << QFile::encodeName(name);
    }
    const int removed = removeInterruptedCopies(folder, encoded, &m_lastError);
    ::close(folder);
    return removed;
}

FolderItem::Listing FolderItem::SetAsideOthersEntries(const std::function<bool(const QString&)>& keep)
{
    Listing result;
    int infoError = 0;
    const int folder = openOwnFolder(QFile::encodeName(m_path), &infoError);
    if (folder < 0) {
        m_lastError = infoError;
        return result;
    }
    DIR* entries = listing(folder);
    if (!entries) {
        m_lastError = errno;
        ::close(folder);
        return result;
    }
    struct Theirs {
        QByteArray name;
        struct stat seen;
    };
    // The names first, the renames after: a folder is not changed while it
    // is read.
    QList<Theirs> theirs;
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(entries)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info;
        if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since it was listed
        if (info.st_uid == user) {
            if (name[0] == '.')
                result.names << QFile::decodeName(name);
            continue;
        }
        if (SetAside::IsAside(name, info.st_uid) || (keep && keep(QFile::decodeName(name))))
            continue;
        theirs.append({ QByteArray(name), info });
    }
    ::closedir(entries);
    result.listed = true;
    m_lastError = 0;
    for (const Theirs& entry : theirs) {
        // Still the entry listed: nobody else can put one in a folder only
        // the user can enter, and whatever this process makes here it makes
        // after this.
        struct stat now;
        if (::fstatat(folder, entry.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != entry.seen.st_dev
            || now.st_ino != entry.seen.st_ino)
            continue;
        QByteArray aside;
        if (const int error = SetAside::Move(folder, entry.name, now.st_uid, &aside)) {
            m_lastError = error;
            result.stayed.append({ QFile::decodeName(entry.name), error });
        } else {
            result.setAside.append({ QFile::decodeName(entry.name), QFile::decodeName(aside) });
        }
    }
    if (!result.setAside.isEmpty())
        ::fsync(folder); // the new names last
    ::close(folder);
    return result;
}

bool FolderItem::CreatePrivateFile()
{
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    ::close(fd);
    m_lastError = 0;
    return true;
}

bool FolderItem::Launch(bool activate) const
{
    const QFileInfo info(m_path);
    if (!info.exists())
        return false;
    if (info.isFile() && info.isExecutable()) {
        // Only the program's own helpers are ever run: an executable named by
        // stored settings or by a user's file must not be started from here.
        const FolderItemPtr resources = BundleResourcesFolder();
        const QString root = resources ? QFileInfo(resources->AbsolutePath()).canonicalFilePath() : QString();
        const QString self = info.canonicalFilePath();
        if (root.isEmpty() || !self.startsWith(root + u'/'))
            return false;
        return Seam<Launcher>::get().StartProgram(m_path);
    }
    return Seam<Launcher>::get().OpenDocument(m_path);
}

PicturePtr FolderItem::OpenAsPicture() const
{
    return Picture::Open(*this);
}
