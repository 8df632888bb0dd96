#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A picture as a PDF file of one page, lossless.
//
// The page measures the picture's pixel size in points (one pixel to a
// point, 72 per inch) and the picture fills it. The picture is embedded
// once, at its own pixel size, as 8-bit DeviceRGB samples compressed with
// Flate (zlib): a reader gets back exactly the pixels it was given. Alpha is
// dropped, as in every other format the program writes.
class PdfEncoder {
public:
    // The PDF file's bytes in *bytes. False, with a reason in *error, when
    // the picture is empty or too large to compress.
    static bool Encode(const QImage& picture, QByteArray* bytes, QString* error = nullptr);
};
