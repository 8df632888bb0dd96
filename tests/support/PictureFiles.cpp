#include "support/PictureFiles.h"

#include <Magick++.h>
#include <QRegularExpression>
#include <mutex>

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
    for (const auto& s : signatures) {
        if (type == QLatin1String(s.type))
            return s.signature;
    }
    return QByteArray();
}

QSize PictureFileSize(const QByteArray& bytes)
{
    if (bytes.startsWith("%PDF-")) {
        static const QRegularExpression mediaBox(
            QStringLiteral(R"(/MediaBox \[0 0 (\d+)(?:\.0+)? (\d+)(?:\.0+)?\])"));
        const QRegularExpressionMatch m = mediaBox.match(QString::fromLatin1(bytes));
        return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
    }
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
    try {
        Magick::Image image;
        image.ping(Magick::Blob(bytes.constData(), size_t(bytes.size())));
        return QSize(int(image.columns()), int(image.rows()));
    } catch (const Magick::Exception&) {
        return QSize();
    }
}
