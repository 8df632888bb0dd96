#include "PictureCopies.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "desktop/DecodingChild.h"
#include "desktop/ImageDecoder.h"
#include "desktop/ImageEncoder.h"
#include "framework/PlainFile.h"
#include "PrivateFiles.h"

namespace {

const QString kPathSuffix = QStringLiteral(".path");
// More than any path holds.
constexpr qint64 kPathBytes = 64 * 1024;

// Kinds every desktop's own loader reads, by the bytes they begin with.
bool desktopsRead(const QByteArray& head)
{
    return head.startsWith("\x89PNG\r\n\x1a\n") || head.startsWith("\xff\xd8\xff") || head.startsWith("GIF87a")
        || head.startsWith("GIF89a") || head.startsWith("BM");
}

}

PictureCopies::PictureCopies(QString stateFolder)
    : m_folder(stateFolder.isEmpty() ? QString() : stateFolder + QStringLiteral("/desktop-pictures"))
{
}

QString PictureCopies::Showable(const QString& path, bool nameTaken) const
{
    // Read as the import reads pictures: only a regular file is opened, and
    // never waited on.
    const FolderItemPtr file = FolderItem::FromPath(path);
    QByteArray head;
    const ImageDecoder::Status status = file ? ImageDecoder::ReadHead(*file, 8, &head) : ImageDecoder::Status::NotAFile;
    if (status == ImageDecoder::Status::NotAFile)
        return QFileInfo::exists(path) ? QString() : path;
    // A desktop's loader may show a photo as stored, turned (a JPEG's EXIF
    // orientation, a PNG's eXIf): such a one is shown by its upright copy.
    if (m_folder.isEmpty() || status != ImageDecoder::Status::Read
        || (nameTaken && desktopsRead(head) && !ImageDecoder::StoredTurned(*file)))
        return path;
    // One copy per version of the file: a changed file gets a new copy
    // (and a new name, which desktops notice).
    const QFileInfo info(path);
    QCryptographicHash key(QCryptographicHash::Sha256);
    key.addData(QFile::encodeName(path));
    key.addData(QByteArray::number(info.size()) + ' ' + QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
    const QString copy = m_folder + QLatin1Char('/') + QString::fromLatin1(key.result().toHex()) + QStringLiteral(".png");
    // Only a copy this tool wrote: a desktop given a pipe at its name
    // would wait on it for good, one given a link would show the picture it
    // leads to. Anything else there is written over.
    if (PlainFile::IsOwn(copy) && PlainFile::IsOwn(copy + kPathSuffix))
        return copy;

    // Decoded in a child process of its own, within the program's limits
    // of memory and time; the copy is written here.
    const ImageDecoder::Result read = DecodingChild::Read(*file);
    if (read.status != ImageDecoder::Status::Read || !PrivateFiles::MakeFolders(m_folder))
        return path;
    // Written for speed: a copy of the largest picture takes seconds at
    // zlib's usual level, and a desktop reads it once.
    ImageEncoder::Options fast;
    fast.pngForSpeed = true;
    const QByteArray original = QFile::encodeName(path);
    QByteArray png;
    const bool written
        = PrivateFiles::Write(copy + kPathSuffix, original)
        && ImageEncoder::Encode(read.image, ImageEncoder::Format::Png, fast, &png)
        && PrivateFiles::Write(copy, png);
    return written ? copy : path;
}

QString PictureCopies::OriginalOf(const QString& path) const
{
    if (m_folder.isEmpty() || QFileInfo(path).absolutePath() != m_folder)
        return path;
    // Never waited on: what stands at the name is read only when it is a
    // plain file.
    const std::optional<QByteArray> original = PlainFile::Read(path + kPathSuffix, kPathBytes);
    return original ? QFile::decodeName(*original) : path;
}

void PictureCopies::Prune(const QString& shown, const QString& keep) const
{
    if (m_folder.isEmpty())
        return;
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList({ QStringLiteral("*.png") }, QDir::Files)) {
        const QString path = folder.filePath(name);
        if (path == shown || keep.contains(name.chopped(4)))
            continue;
        QFile::remove(path);
        QFile::remove(path + kPathSuffix);
    }
}
