#pragma once

#include <QByteArray>

// Progressive JPEG files, and ones whose last scan comes again and again:
// every copy is a scan of a few dozen bytes that the decoder applies to
// every 8x8 block of the picture (a picture that costs seconds of work
// in a small file).

// A progressive JPEG of one colour, as Qt writes it (libjpeg's own
// progression: ten scans, the last a refinement of the luminance; six for
// grey).
QByteArray ProgressiveJpeg(int width, int height, bool grey = false);

// The JPEG with copies of its last scan added after it, before the end of
// the file; the bytes unchanged when no scan is found.
QByteArray WithLastScanRepeated(const QByteArray& jpeg, int copies);

// A TIFF file of one strip, the grey JPEG of that size.
QByteArray TiffOfJpeg(const QByteArray& greyJpeg, int width, int height);
