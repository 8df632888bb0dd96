#pragma once

#include <QByteArray>
#include <QImage>

#include "desktop/ImageEncoder.h"

// A picture of four quarters, red and blue above, green and white below:
// each decoder's reading of it shows at once whether its rows, columns or
// channels went astray.
QImage Quarters(int width, int height);

// A picture as the program's encoder writes a file of that format (the
// test fails when it cannot).
QByteArray EncodedPicture(const QImage& image, ImageEncoder::Format format);
