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
    // The folder itself, never what a link at its name leads to.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        m_lastError = errno == ELOOP ? ENOTDIR : errno;
        return false;
    }
    struct stat info;
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (info.st_uid != ::geteuid())
        error = EPERM; // another user's
    else if ((info.st_mode & 077) != 0 && ::fchmod(fd, info.st_mode & 07700) != 0)
        error = errno;
    ::close(fd);
    m_lastError = error;
    return error == 0;
}

bool FolderItem::MakeContentsPrivate()
{
    const int folder
        = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (folder < 0) {
        m_lastError = errno == ELOOP ? ENOTDIR : errno;
        return false;
    }
    struct stat info;
    const int infoError = ::fstat(folder, &info) != 0 ? errno : info.st_uid != ::geteuid() ? EPERM : 0;
    if (infoError) {
        m_lastError = infoError; // another user's is left as it is
        ::close(folder);
        return false;
    }
    // The listing reads its own descriptor of the folder.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        m_lastError = errno;
        if (listed >= 0)
            ::close(listed);
        ::close(folder);
        return false;
    }
    int error = 0;
    while (const dirent* entry = ::readdir(entries)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat there;
        if (::fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) != 0 || there.st_uid != ::geteuid()
            || (there.st_mode & 077) == 0 || !(S_ISREG(there.st_mode) || S_ISDIR(there.st_mode)))
            continue;
        // The file itself, opened without following a link and without
        // waiting on anything put at its name since it was looked at; its
        // mode changed on that descriptor once it is seen to be the user's.
        const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            error = errno;
            continue;
        }
        struct stat opened;
        if (::fstat(fd, &opened) != 0)
            error = errno;
        else if (opened.st_uid == ::geteuid() && (S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode))
                 && (opened.st_mode & 077) != 0 && ::fchmod(fd, opened.st_mode & 07700) != 0)
            error = errno;
        ::close(fd);
    }
    ::closedir(entries);
    ::close(folder);
    m_lastError = error;
    return error == 0;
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
