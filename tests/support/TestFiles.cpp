/*
 * Helps tests with file contents, folder listings, permission modes, locks and processes, going to
 * POSIX calls wherever Qt offers no such question. Lock and inode checks open the path without
 * following links and without blocking on a FIFO. Failures mostly come back as false or empty
 * values, except WriteTestFile, which fails the running test.
 */
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

bool LockedForOthers(const QString& path)
{
    // O_NOFOLLOW makes a link fail to open, so a link is reported as false. O_NONBLOCK keeps a
    // FIFO from blocking the open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // This asks whether a write lock on the whole file (l_len 0 reaches to the end) would
    // conflict. Since fd is a fresh open description, any other description's read or write lock
    // conflicts, and l_type is set to F_UNLCK only when none does.
    const bool asked = ::fcntl(fd, F_OFD_GETLK, &whole) == 0;
    ::close(fd);
    return asked && whole.l_type != F_UNLCK;
}

void WriteTestFile(const QString& path, const QByteArray& bytes, bool executable)
{
    QFile file(path);
    // ASSERT_TRUE returns from this void function, so nothing is written after a failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

QList<QStringList> RecordedRuns(const QString& log)
{
    QList<QStringList> runs;
    // Every run ends in \001, so the split leaves an empty last piece, which is skipped.
    for (const QByteArray& run : FileBytes(log).split('\001')) {
        if (run.isEmpty())
            continue;
        QStringList arguments;
        for (const QByteArray& a : run.split('\0'))
            arguments << QString::fromUtf8(a);
        // Every argument ends in NUL, so the split yields one empty string at the end: "a\0b\0"
        // gives a, b and "", and the "" is dropped.
        arguments.removeLast();
        runs << arguments;
    }
    return runs;
}

QStringList OpenToGroupOrOthers(const QString& root)
{
    QStringList open;
    const auto check = [&](const QString& path) {
        struct stat info;
        // lstat judges a link itself, so links are skipped. 077 selects the group and other
        // permission bits.
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISLNK(info.st_mode) && (info.st_mode & 077) != 0)
            open << path + QStringLiteral(" 0") + QString::number(info.st_mode & 07777, 8);
    };
    check(root);
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        check(it.next());
    return open;
}

bool EndsWithoutWaitingOnPipe(QProcess& process, const QString& pipe, int ms)
{
    if (process.waitForFinished(ms))
        return true;
    // A non-blocking write open succeeds only while a reader has the FIFO open. That reader may be
    // the process blocked opening it to read, and the open releases it.
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    process.waitForFinished(5000);
    if (writer >= 0)
        ::close(writer);
    // The process is killed even if it ended after the pipe was opened, and false is still
    // returned because it did not end by itself.
    process.kill();
    process.waitForFinished(2000);
    return false;
}

HeldFile::HeldFile(const QString& path)
    : m_path(path)
    , m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK))
{
}

HeldFile::~HeldFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool HeldFile::Replaced() const
{
    struct stat held {};
    struct stat now {};
    // Compares the device and inode of the held descriptor with those the path names now. The
    // result is false when the file is not held or nothing stands at the path.
    return m_fd >= 0 && ::fstat(m_fd, &held) == 0 && ::lstat(QFile::encodeName(m_path).constData(), &now) == 0
        && (now.st_dev != held.st_dev || now.st_ino != held.st_ino);
}
