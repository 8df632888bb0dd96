#pragma once

#include <QImage>
#include <QtGlobal>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The pixels of an image read from the X server (a window, the screen or a
// pixmap) as a picture. Header-only: the tools that read the server include
// it; the program itself never talks to Xlib.
namespace X11Pixels {

// The shift that moves a channel mask down to its lowest bit, and its width.
inline void MaskShape(unsigned long mask, int* shift, int* bits)
{
    *shift = 0;
    *bits = 0;
    if (!mask)
        return;
    while (!(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++*bits;
    }
}

// One channel of a pixel as 0..255: a narrow channel is scaled up so that
// its largest value is 255; a channel of 8 bits or more keeps its top 8 bits.
inline int Channel(unsigned long pixel, int shift, int bits)
{
    if (bits == 0)
        return 0;
    const unsigned long value = (pixel >> shift) & ((1ul << bits) - 1);
    return bits >= 8 ? int(value >> (bits - 8)) : int(value * 255 / ((1ul << bits) - 1));
}

// The image as an opaque RGB32 picture; a null picture when there is no
// memory for it. The colour masks are the visual's: an image read from a
// pixmap has none of its own.
inline QImage ToImage(XImage* image, const Visual* visual)
{
    QImage picture(image->width, image->height, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    const unsigned long redMask = visual->red_mask;
    const unsigned long greenMask = visual->green_mask;
    const unsigned long blueMask = visual->blue_mask;
    const bool native = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && redMask == 0xff0000
        && greenMask == 0xff00 && blueMask == 0xff;
    if (native && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        for (int y = 0; y < image->height; ++y) {
            const quint32* from = reinterpret_cast<const quint32*>(image->data + size_t(y) * size_t(image->bytes_per_line));
            quint32* to = reinterpret_cast<quint32*>(picture.scanLine(y));
            for (int x = 0; x < image->width; ++x)
                to[x] = from[x] | 0xff000000u;
        }
        return picture;
    }
    int rs, rb, gs, gb, bs, bb;
    MaskShape(redMask, &rs, &rb);
    MaskShape(greenMask, &gs, &gb);
    MaskShape(blueMask, &bs, &bb);
    for (int y = 0; y < image->height; ++y) {
        QRgb* to = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            to[x] = qRgb(Channel(pixel, rs, rb), Channel(pixel, gs, gb), Channel(pixel, bs, bb));
        }
    }
    return picture;
}

} // namespace X11Pixels
