#include "capture/CaptureFormatTable.h"

const CaptureFormatRows& CaptureFormatTable()
{
    // The local static is built once, on the first call, and is shared by reference. Row i must be
    // radio i, and its stored value is i + 1 as text.
    static const CaptureFormatRows rows = { {
        { QStringLiteral("BMP"), QStringLiteral("1"), QStringLiteral(" -tbmp"), QStringLiteral(".bmp"), QStringLiteral("image/x-bmp;image/x-bmp") },
        { QStringLiteral("GIF"), QStringLiteral("2"), QStringLiteral(" -tgif"), QStringLiteral(".gif"), QStringLiteral("image/gif;image/gif") },
        { QStringLiteral("JPEG"), QStringLiteral("3"), QStringLiteral(" -tjpg"), QStringLiteral(".jpg"), QStringLiteral("image/jpeg;image/jpeg") },
        { QStringLiteral("JPEG-2000"), QStringLiteral("4"), QStringLiteral(" -tjp2"), QStringLiteral(".jp2"), QStringLiteral("image/jp2;image/jp2") },
        { QStringLiteral("OpenEXR"), QStringLiteral("5"), QStringLiteral(" -texr"), QStringLiteral(".exr"), QStringLiteral("image/exr;image/exr") },
        { QStringLiteral("PDF"), QStringLiteral("6"), QStringLiteral(" -tpdf"), QStringLiteral(".pdf"), QStringLiteral("application/pdf;application/pdf") },
        { QStringLiteral("PNG"), QStringLiteral("7"), QStringLiteral(" -tpng"), QStringLiteral(".png"), QStringLiteral("image/png;image/png") },
        { QStringLiteral("PSD"), QStringLiteral("8"), QStringLiteral(" -tpsd"), QStringLiteral(".psd"), QStringLiteral("image/psd;image/psd") },
        { QStringLiteral("TIFF"), QStringLiteral("9"), QStringLiteral(" -ttiff"), QStringLiteral(".tif"), QStringLiteral("image/tiff;image/tiff") },
    } };
    return rows;
}

int CaptureFormatIndex(const QString& storedValue)
{
    // Comparison is exact text: "2" gives row 1 (GIF), while "07" and "" fall back to row 6 (PNG).
    return StoredFormatIndex(CaptureFormatTable(), storedValue, kCaptureFormatFallback);
}
