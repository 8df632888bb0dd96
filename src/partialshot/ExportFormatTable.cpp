/*
 * Holds the six export-format rows in one function-local static that is built on the first call
 * and handed out by reference. Maps a stored setting to a row through StoredFormatIndex, with PNG
 * as the row when nothing matches.
 */
#include "partialshot/ExportFormatTable.h"

#include "capture/CaptureFormatTable.h"

const ExportFormatRows& ExportFormatTable()
{
    // Each row's stored value is its index plus one, the exact text ExportFormatIndex matches
    // against; only the JPEG row sets a quality.
    static const ExportFormatRows rows = { {
        { QStringLiteral("BMP"), QStringLiteral("1"), QStringLiteral(".bmp"), QStringLiteral("image/x-bmp;image/x-bmp"), QByteArrayLiteral("BMPf"), kNoQuality },
        { QStringLiteral("JPEG"), QStringLiteral("2"), QStringLiteral(".jpg"), QStringLiteral("image/jpeg;image/jpeg"), QByteArrayLiteral("JPEG"), 1024 },
        { QStringLiteral("PNG"), QStringLiteral("3"), QStringLiteral(".png"), QStringLiteral("image/png;image/png"), QByteArrayLiteral("PNGf"), kNoQuality },
        { QStringLiteral("PSD"), QStringLiteral("4"), QStringLiteral(".psd"), QStringLiteral("image/psd;image/psd"), QByteArrayLiteral("8BPS"), kNoQuality },
        { QStringLiteral("SGI"), QStringLiteral("5"), QStringLiteral(".sgi"), QStringLiteral("image/x-sgi;image/x-sgi"), QByteArrayLiteral(".SGI"), kNoQuality },
        { QStringLiteral("TGA"), QStringLiteral("6"), QStringLiteral(".tga"), QStringLiteral("image/x-targa;image/x-targa"), QByteArrayLiteral("TPIC"), kNoQuality },
    } };
    return rows;
}

int ExportFormatIndex(const QString& storedValue)
{
    // Example: "4" gives row 3 (PSD), while "" or "9" gives 2 (PNG).
    return StoredFormatIndex(ExportFormatTable(), storedValue, kExportFormatFallback);
}
