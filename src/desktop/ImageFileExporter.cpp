/*
 * Maps a file type code to an ImageEncoder format and writes pictures through ImageEncoder. It can
 * encode a QImage, or write bytes that are already encoded when they match that format. The file
 * type can change between saves: each save looks the format up again and clears the last error
 * first.
 */
#include "desktop/ImageFileExporter.h"

#include "desktop/ImageEncoder.h"

#include <algorithm>
#include <optional>

namespace {

// Any type not listed gives nullopt. Supports reports that as false, and both save paths treat it
// as failure.
std::optional<ImageEncoder::Format> formatOf(const QByteArray& fileType)
{
    if (fileType == "BMPf")
        return ImageEncoder::Format::Bmp;
    if (fileType == "JPEG")
        return ImageEncoder::Format::Jpeg;
    if (fileType == "PNGf")
        return ImageEncoder::Format::Png;
    if (fileType == "8BPS")
        return ImageEncoder::Format::Psd;
    if (fileType == ".SGI")
        return ImageEncoder::Format::Sgi;
    if (fileType == "TPIC")
        return ImageEncoder::Format::Tga;
    return std::nullopt;
}

} // namespace

bool ImageFileExporter::Supports(const QByteArray& fileType)
{
    return formatOf(fileType).has_value();
}

ImageFileExporter::ImageFileExporter(const QByteArray& fileType) : m_fileType(fileType) { }

void ImageFileExporter::SetCompressionQuality(int quality)
{
    m_quality = quality;
}

void ImageFileExporter::SetOutputFileType(const QByteArray& fileType)
{
    m_fileType = fileType;
}

void ImageFileExporter::SetOutputFileCreator(const QByteArray& creator)
{
    m_creator = creator;
}

bool ImageFileExporter::SaveToFile(const QImage& picture, const QString& path)
{
    m_lastError.clear();
    // The format is looked up here, at save time, so a SetOutputFileType call made after
    // construction decides the format of the next save.
    const std::optional<ImageEncoder::Format> format = formatOf(m_fileType);
    if (!format) {
        m_lastError = QStringLiteral("no exporter for the file type \"%1\"").arg(QString::fromLatin1(m_fileType));
        return false;
    }
    ImageEncoder::Options options;
    // What is exported are cuts of the screen, mostly flat areas and text,
    // which the fast PNG settings pack about as small as the default ones,
    // several times faster.
    options.pngForSpeed = true;
    // Quality matters only for JPEG, and only once it has been set to a non-negative value.
    // Otherwise the Options defaults stand.
    if (*format == ImageEncoder::Format::Jpeg && m_quality >= 0) {
        // 1024 and above ask for the best JPEG: quality 100, with chroma kept at full resolution.
        if (m_quality >= 1024) {
            options.jpegQuality = 100;
            options.jpegFullChroma = true;
        } else {
            // 0..1023 is scaled with integer division. For example, 512 gives 51200 / 1023 = 50,
            // 1023 gives 100, and 0 gives 0, which the clamp raises to 1.
            options.jpegQuality = std::clamp(m_quality * 100 / 1023, 1, 100);
        }
    }
    return ImageEncoder::Save(picture, path, *format, options, &m_lastError);
}

bool ImageFileExporter::TakesAsItIs(const QByteArray& file) const
{
    const std::optional<ImageEncoder::Format> format = formatOf(m_fileType);
    // False when the file type has no format, and otherwise whatever ImageEncoder says about the
    // bytes in that format.
    return format && ImageEncoder::IsAsEncoded(file, *format);
}

bool ImageFileExporter::SaveAsItIs(const QByteArray& file, const QString& path)
{
    m_lastError.clear();
    // Bytes are written unchanged only when they already match this exporter's format; otherwise
    // nothing is written and the error names the path and type.
    if (!TakesAsItIs(file)) {
        m_lastError = QStringLiteral("the file for %1 is not a \"%2\" file as this exporter writes one")
                          .arg(path, QString::fromLatin1(m_fileType));
        return false;
    }
    // The same write as SaveToFile's: the same mode, nothing half written.
    return ImageEncoder::WriteFile(path, file, &m_lastError);
}
