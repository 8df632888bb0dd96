/*
 * Walks a JPEG file's marker segments from just past SOI and stops at the first one the caller
 * wants, or at a frame header, scan or end marker.
 */
#include "desktop/JpegSegments.h"

#include "desktop/PictureSource.h"

std::optional<JpegSegment> FirstJpegSegment(const PictureSource& source,
                                            const std::function<bool(const JpegSegment&)>& wanted)
{
    // Offset 2 skips the SOI marker, which has no length.
    qint64 at = 2;
    while (at + 2 <= source.Size()) {
        // Reads the marker and, where there is one, its two-byte length; fewer bytes come back
        // near the file's end.
        const QByteArray marker = source.ReadAt(at, 4);
        if (marker.size() < 2 || uchar(marker[0]) != 0xff)
            return std::nullopt;
        JpegSegment segment;
        segment.kind = uchar(marker[1]);
        segment.at = at;
        if (segment.kind == 0xff) { // a fill byte
            ++at;
            continue;
        }
        if (segment.kind == 0x01 || (segment.kind >= 0xd0 && segment.kind <= 0xd7)) { // no segment
            at += 2;
            continue;
        }
        if (segment.kind == 0xd9) // the end
            return segment;
        if (marker.size() < 4)
            return std::nullopt;
        segment.length = qint64(uchar(marker[2])) << 8 | uchar(marker[3]);
        if (segment.IsFrame() || segment.kind == 0xda || (wanted && wanted(segment)))
            return segment;
        if (segment.length < 2)
            return std::nullopt;
        // The length counts its own two bytes but not the marker's, so a segment of length 16 at
        // offset 20 moves the walk to 38.
        at += 2 + segment.length;
    }
    return std::nullopt;
}
