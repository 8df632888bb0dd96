/*
 * Makes progressive JPEGs with Qt's writer and walks a JPEG's marker segments to find its last
 * scan, which it repeats. It also wraps a grey JPEG in a minimal little-endian TIFF that has one
 * directory and one strip.
 */
#include "support/RepeatedScans.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

QByteArray ProgressiveJpeg(int width, int height, bool grey)
{
    QImage image(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    image.fill(QColor(120, 80, 200));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    // Returns an empty array when Qt's jpeg writer fails.
    return writer.write(image) ? buffer.data() : QByteArray();
}

QByteArray WithLastScanRepeated(const QByteArray& jpeg, int copies)
{
    // Reads past the end count as 0, so the checks below never index outside the data.
    const auto byte = [&jpeg](qsizetype i) { return i < jpeg.size() ? uchar(jpeg[i]) : 0; };
    // Segment after segment; a scan's coded data runs to the next marker
    // that is neither a stuffed byte nor a restart.
    qsizetype at = 2, scan = -1, scanEnd = -1;
    // Starts after the 2-byte start marker. Stops at the end-of-image marker, at a byte that is
    // not 0xff, or when no 4-byte segment head fits.
    while (at + 4 <= jpeg.size() && byte(at) == 0xff && byte(at + 1) != 0xd9) {
        // The length is big-endian and counts its own two bytes: a length of 12 at offset 100 puts
        // the next segment at 114.
        qsizetype next = at + 2 + (byte(at + 2) << 8 | byte(at + 3));
        if (byte(at + 1) == 0xda) {
            // (byte & 0xf8) == 0xd0 matches 0xd0 through 0xd7, so restart markers inside the coded
            // data are skipped.
            while (next + 1 < jpeg.size()
                   && !(byte(next) == 0xff && byte(next + 1) != 0 && (byte(next + 1) & 0xf8) != 0xd0))
                ++next;
            scan = at;
            // Each later scan overwrites these values, so the last scan wins.
            scanEnd = next;
        }
        at = next;
    }
    if (scan < 0)
        return jpeg;
    // The copies go right after the original scan, so that scan appears copies + 1 times in all.
    return jpeg.left(scanEnd) + jpeg.mid(scan, scanEnd - scan).repeated(copies) + jpeg.mid(scanEnd);
}

QByteArray TiffOfJpeg(const QByteArray& greyJpeg, int width, int height)
{
    const auto le = [](quint32 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char(v >> (8 * i)));
        return out;
    };
    // Header, the strip, then the directory: width, height, 8 bits, JPEG
    // compression (7), grey (1), the strip's place, one sample, its rows
    // and bytes.
    QByteArray tiff = "II*" + QByteArray(1, '\0') + le(8 + quint32(greyJpeg.size()), 4) + greyJpeg;
    // Each entry is a tag, a type (3 for short, 4 for long) and a value. The strip offset 8 falls
    // right after the 8-byte header.
    const quint32 entries[][3] = { { 256, 4, quint32(width) }, { 257, 4, quint32(height) }, { 258, 3, 8 },
                                   { 259, 3, 7 }, { 262, 3, 1 }, { 273, 4, 8 }, { 277, 3, 1 },
                                   { 278, 4, quint32(height) }, { 279, 4, quint32(greyJpeg.size()) } };
    // The entry count is 9, and each entry takes 12 bytes with a value count of 1.
    tiff += le(9, 2);
    for (const auto& e : entries)
        tiff += le(e[0], 2) + le(e[1], 2) + le(1, 4) + le(e[2], 4);
    // A zero next-directory offset marks the only directory as the last.
    return tiff + le(0, 4);
}
