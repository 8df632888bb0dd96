#pragma once

#include <QByteArray>
#include <QImage>

// JPEG 2000 codestreams written by OpenJPEG as the test lays them out: of
// one grey level (however few bytes they take, each tile, component and
// code-block costs a decoder work), or of a picture.
struct Jpeg2000Layout {
    int components = 1;
    int tileSide = 0; // 0: one tile
    int codeBlockSide = 64;
    int resolutions = 1;
    // When set, the first tile's own header sets code-blocks of this side
    // (a copy of the main header's coding style, but for that).
    int tileCodeBlockSide = 0;
};

// The codestream (J2K) of a width x height picture; empty when OpenJPEG
// cannot write it.
QByteArray Jpeg2000Codestream(int width, int height, const Jpeg2000Layout& layout);

// The codestream of a picture's colours, losslessly (8-bit RGB,
// transformed as encoders transform colour), laid out as given (but for its
// components).
QByteArray Jpeg2000Codestream(const QImage& picture, const Jpeg2000Layout& layout);
