#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

class PictureSource;

// A marker segment at the head of a JPEG file: its kind (the byte after
// 0xff), the offset of its marker and the length its two bytes after the
// marker give (0 for the end marker, which has none).
struct JpegSegment {
    uchar kind = 0;
    qint64 at = 0;
    qint64 length = 0;

    // A frame header (SOF0 to SOF15, less DHT, JPG and DAC).
    bool IsFrame() const { return kind >= 0xc0 && kind <= 0xcf && kind != 0xc4 && kind != 0xc8 && kind != 0xcc; }
};

// Walks the segments from the file's start, stepping over fill bytes and
// the markers that stand alone, and gives back the first one that wanted()
// takes, or else the first frame header, scan or end marker, which ends the
// walk. Nothing when the walk meets what is no marker, a length below 2, or
// the file's end.
std::optional<JpegSegment> FirstJpegSegment(const PictureSource& source,
                                            const std::function<bool(const JpegSegment&)>& wanted = nullptr);
