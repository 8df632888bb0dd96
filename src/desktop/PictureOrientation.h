#pragma once

#include <QImage>
#include <QSize>

#include "desktop/PictureSource.h"

// Which way up a picture file's pixels are stored, and how they are shown
// upright, as image viewers show them. Each way is one of EXIF's eight
// orientations: 1 as stored; 2 mirrored left to right; 3 turned half
// round; 4 mirrored top to bottom; 5 mirrored about the diagonal from the
// top left; 6 turned a quarter clockwise; 7 mirrored about the other
// diagonal; 8 turned a quarter anticlockwise (each the transform that makes
// the stored pixels upright).
//
// Where a format stores it: a JPEG's EXIF (APP1) and a PNG's eXIf chunk
// before its data (the EXIF Orientation, which browsers and photo viewers
// honour), a TIFF's Orientation tag, a Targa's origin (the corner its rows
// begin at, bottom left by default). The other formats the program reads
// store none (GIF, JPEG 2000, OpenEXR, Photoshop) or are read upright by
// their decoders already (BMP's rows top down or bottom up, SGI's bottom
// up).
namespace PictureOrientation {

// The transform that makes the pixels the decoder of that coder
// (ImageDecoder's names: "png", "jpeg", "TIFF", "TGA" ...) hands over
// upright, read from the file's header and nothing else; 1 when it stores
// none.
int Of(const PictureSource& source, const char* coder);

// True when the orientation turns the picture a quarter (its width becomes
// its height).
constexpr bool Turns(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// The size shown of a picture stored at size.
inline QSize Upright(const QSize& size, int orientation)
{
    return Turns(orientation) ? size.transposed() : size;
}

// The picture upright. Mirrored where it is held; turned into a new picture
// of 32 bits a pixel (8 of grey), the old one let go at once, so that a
// picture never takes more than twice its 32-bit size meanwhile. A null
// picture when there is no memory for the turned one.
QImage Apply(QImage image, int orientation);

}
