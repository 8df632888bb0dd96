// Any bytes as a picture file given to the import: the file is read and
// decoded as far as its thumbnail needs, the thumbnail made, saved as JPEG
// through "Temp0.jpg" and read back, as an import does before it stores
// the row. The decoders are the program's own: Qt's, libpng's, OpenJPEG's,
// its SGI reader, and ImageMagick's in the module the program loads, under
// the program's limits and its ImageMagick policy.
// The file is named as a Targa file, the one format told by its name, so
// bytes without a known signature reach that decoder too; every other
// format is told by its bytes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "desktop/MagickPolicyPath.h"
#include "framework/FolderItem.h"
#include "framework/Picture.h"
#include "framework/ScratchFile.h"
#include "quickshot/Thumbnail.h"

namespace {

QTemporaryDir* g_folder = nullptr;

}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // ImageMagick keeps to the program's own policy, as the program's main
    // has it.
    MagickPolicyPath::PutFirst(MagickPolicyPath::InResources(QStringLiteral(QUORVANE_FUZZ_RESOURCES_DIR)));
    static QGuiApplication app(*argc, *argv);
    g_folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/quorvane-fuzz-XXXXXX"));
    return g_folder->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = g_folder->path();
    const FolderItemPtr file = FolderItem::FromPath(folder + QStringLiteral("/picture.tga"));
    {
        QFile out(file->AbsolutePath());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // The decoders run in this process, as the program's decoding child
    // runs them, so that every fault of theirs is seen here.
    if (PicturePtr thumbnail
        = QuickPictures::ThumbnailOf(ImageDecoder::Read(*file, QuickPictures::ThumbnailReadSize()))) {
        if (thumbnail->Width() != QuickPictures::ThumbnailWidth
            || thumbnail->Height() != QuickPictures::ThumbnailHeight)
            __builtin_trap();
        ScratchFile temp(FolderItem::FromPath(folder + QStringLiteral("/Temp0.jpg")));
        if (temp.Write(thumbnail->JPEGData())) {
            QByteArray bytes;
            if (!temp.ReadBack(&bytes) || bytes.isEmpty())
                __builtin_trap();
        }
    }
    file->Delete();
    return 0;
}
