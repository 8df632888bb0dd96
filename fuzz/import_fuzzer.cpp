// Any bytes as a picture file given to the import: the file is read and
// decoded, its thumbnail made and saved as JPEG, then read back, as an
// import does before it stores the row. The file is named as a Targa file,
// the one format told by its name, so bytes without a known signature
// reach that decoder too; every other format is told by its bytes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "desktop/ImageDecoder.h"
#include "framework/FolderItem.h"
#include "framework/Picture.h"
#include "quickshot/Thumbnail.h"

namespace {

QTemporaryDir* g_folder = nullptr;

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    g_folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/quorvane-fuzz-XXXXXX"));
    return g_folder->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = g_folder->path();
    const FolderItemPtr file = FolderItem::FromPath(folder + QStringLiteral("/picture.tga"));
    const FolderItemPtr temp = FolderItem::FromPath(folder + QStringLiteral("/Temp0.jpg"));
    {
        QFile out(file->AbsolutePath());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    if (PicturePtr picture = ImageDecoder::OpenPicture(*file)) {
        PicturePtr thumbnail = QuickPictures::MakeThumbnail(*picture);
        if (thumbnail->Width() != QuickPictures::ThumbnailWidth
            || thumbnail->Height() != QuickPictures::ThumbnailHeight)
            __builtin_trap();
        if (thumbnail->SaveAsJPEG(*temp)) {
            if (BinaryStreamPtr stream = temp->OpenAsBinaryFile(false)) {
                const QByteArray bytes = stream->Read(stream->Length());
                stream->Close();
                if (bytes.isEmpty())
                    __builtin_trap();
            }
            temp->Delete();
        }
    }
    file->Delete();
    return 0;
}
