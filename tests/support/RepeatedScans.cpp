#include "support/RepeatedScans.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

QByteArray ProgressiveJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(120, 80, 200));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    return writer.write(image) ? buffer.data() : QByteArray();
}

QByteArray WithLastScanRepeated(const QByteArray& jpeg, int copies)
{
    const auto byte = [&jpeg](qsizetype i) { return i < jpeg.size() ? uchar(jpeg[i]) : 0; };
    // Segment after segment; a scan's coded data runs to the next marker
    // that is neither a stuffed byte nor a restart.
    qsizetype at = 2, scan = -1, scanEnd = -1;
    while (at + 4 <= jpeg.size() && byte(at) == 0xff && byte(at + 1) != 0xd9) {
        qsizetype next = at + 2 + (byte(at + 2) << 8 | byte(at + 3));
        if (byte(at + 1) == 0xda) {
            while (next + 1 < jpeg.size()
                   && !(byte(next) == 0xff && byte(next + 1) != 0 && (byte(next + 1) & 0xf8) != 0xd0))
                ++next;
            scan = at;
            scanEnd = next;
        }
        at = next;
    }
    if (scan < 0)
        return jpeg;
    return jpeg.left(scanEnd) + jpeg.mid(scan, scanEnd - scan).repeated(copies) + jpeg.mid(scanEnd);
}
