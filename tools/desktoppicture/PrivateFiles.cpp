#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <sys/stat.h>

#include "framework/FolderItem.h"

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

bool MakeStateFolder(const QString& path)
{
    if (!QDir::isAbsolutePath(path) || !MakeFolders(QFileInfo(QDir::cleanPath(path)).path()))
        return false;
    const FolderItemPtr folder = FolderItem::FromPath(QDir::cleanPath(path));
    return folder && folder->MakePrivateFolder();
}

bool Write(const QString& path, const std::function<bool(QIODevice&)>& write)
{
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
