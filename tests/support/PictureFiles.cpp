/*
 * Checks pictures the capture tool wrote: the leading bytes each capture type must have, a file's
 * pixel size from its header, and the single picture a PDF embeds, as pdfimages extracts it. Also
 * writes solid-colour pictures through Magick++. PDFs are sized from their MediaBox text and other
 * formats by pinging them with ImageMagick, which is initialized once per process.
 */
#include "support/PictureFiles.h"

#include <Magick++.h>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <mutex>

#include "support/TestFiles.h"

QByteArray CaptureTypeSignature(const QString& type)
{
    const struct {
        const char* type;
        QByteArray signature;
    } signatures[] = {
        { "bmp", "BM" },
        { "gif", "GIF8" },
        { "jpg", QByteArray("\xFF\xD8\xFF", 3) },
        { "jp2", QByteArray("\x00\x00\x00\x0CjP  ", 8) },
        { "exr", QByteArray("\x76\x2F\x31\x01", 4) },
        { "pdf", "%PDF-" },
        { "png", QByteArray("\x89PNG\r\n\x1a\n", 8) },
        { "psd", "8BPS" },
        { "tiff", QByteArray("II*\0", 4) },
    };
    // Exact, case-sensitive match on the type, so "JPG" or "jpeg" falls through to an empty array.
    for (const auto& s : signatures) {
        if (type == QLatin1String(s.type))
            return s.signature;
    }
    return QByteArray();
}

QSize PictureFileSize(const QByteArray& bytes)
{
    if (bytes.startsWith("%PDF-")) {
        // Only boxes at 0 0 with whole sizes match: "/MediaBox [0 0 640 480.0]" gives 640x480,
        // while 480.5 or a nonzero origin gives an invalid size.
        static const QRegularExpression mediaBox(
            QStringLiteral(R"(/MediaBox \[0 0 (\d+)(?:\.0+)? (\d+)(?:\.0+)?\])"));
        const QRegularExpressionMatch m = mediaBox.match(QString::fromLatin1(bytes));
        return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
    }
    static std::once_flag once;
    // Magick++ must be initialized before first use; call_once keeps concurrent callers from doing
    // it twice.
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
    try {
        Magick::Image image;
        // ping reads the header without decoding pixels, so a file that claims a huge size is
        // measured cheaply.
        image.ping(Magick::Blob(bytes.constData(), size_t(bytes.size())));
        return QSize(int(image.columns()), int(image.rows()));
    } catch (const Magick::Exception&) {
        return QSize();
    }
}

QImage PdfEmbeddedPicture(const QString& pdfPath, QString* why)
{
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return QImage();
    };
    QTemporaryDir out;
    if (!out.isValid())
        return failed(QStringLiteral("no temporary folder"));
    // -png writes each image's samples as they are stored, without any
    // rendering in between.
    QProcess reader;
    reader.start(QStringLiteral("pdfimages"), { QStringLiteral("-png"), pdfPath, out.filePath(QStringLiteral("image")) });
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return failed(QStringLiteral("pdfimages failed (is poppler-utils installed?): ")
                      + reader.errorString() + u' ' + QString::fromLocal8Bit(reader.readAllStandardError()));
    // On the success path standard error has not been read yet, so this sees all of it; any
    // warning fails the extraction even when the exit code is 0.
    if (!reader.readAllStandardError().isEmpty())
        return failed(QStringLiteral("pdfimages complained about the file"));
    const QStringList images = QDir(out.path()).entryList(QDir::Files);
    // Zero extracted files and more than one both fail, because the caller expects exactly one
    // picture.
    if (images.size() != 1)
        return failed(QStringLiteral("%1 pictures in the file").arg(images.size()));
    QImage picture(out.filePath(images.constFirst()));
    if (picture.isNull())
        return failed(QStringLiteral("the picture taken out cannot be read"));
    return picture;
}

void WriteMagickPicture(const QString& path, const char* coder, const QColor& colour, QSize size)
{
    Magick::Image image(Magick::Geometry(size_t(size.width()), size_t(size.height())),
                        Magick::Color(QStringLiteral("rgb(%1,%2,%3)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).toStdString()));
    // The coder name picks the format the blob is encoded in.
    image.magick(coder);
    Magick::Blob blob;
    image.write(&blob);
    WriteTestFile(path, QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length())));
}
