#pragma once

#include <QByteArray>

// Picture files made to cost their decoders far more than their size or
// their header says: each holds a picture within the size limits (or a
// small one), but its layout, its compressed data or its metadata makes a
// decoder work for seconds or take gigabytes. Written byte by byte here, as
// no encoder would write them.
namespace HostilePictures {

// JPEG 2000 codestreams of width x height of one grey component: in
// precincts of 2 x 2 at every one of levels + 1 resolutions (a decoder
// keeps a record of every precinct, whether a packet comes for it or not);
// and in tiles of tileSide x tileSide of components components and layers
// quality layers, each tile holding packetBytes bytes of empty packets.
QByteArray Jpeg2000TinyPrecincts(int width, int height, int levels);
QByteArray Jpeg2000TilesAndLayers(int width, int height, int tileSide, int components, int layers,
                                  int packetBytes);

// A GIF of 64 x 40 whose compressed codes, about kilobytes of them, each
// stand for one more pixel than the one before (up to 4091 pixels a code,
// then the table begins again): millions of pixels a table, billions in
// all, to be decoded for a picture of 2560.
QByteArray GifOfEndlessCodes(int kilobytes);

// OpenEXR files: of width x height in channels channels of halves, Zip
// compressed in blocks of 16 rows (each block, a few kilobytes in the
// file, inflates to 16 rows of every channel); of width x height of one
// channel in tiles of 1 x 64; of 64 x 40 with a comment of commentBytes.
QByteArray ExrOfManyChannels(int width, int height, int channels);
QByteArray ExrOfTinyTiles(int width, int height);
QByteArray ExrWithComment(qint64 commentBytes);

// TIFF files: of width x height grey in tiles of 1 x 1 (every tile at the
// same byte); of strips strips of rows rows of width, each the same grey
// progressive JPEG of scans scans; of width x height RGBA of 16 bits in
// one Deflate-compressed strip (of zeros, a thousandth of its size); of 64
// x 40 grey with an XMP packet of xmpBytes.
QByteArray TiffOfTinyTiles(int width, int height);
QByteArray TiffOfJpegStrips(int width, int rows, int strips, int scans);
QByteArray TiffOfOneDeflateStrip(int width, int height);
QByteArray TiffWithXmp(qint64 xmpBytes);

// A BMP of 64 x 40 in RLE8 whose data is megabytes of moves by nothing.
QByteArray BmpOfEmptyMoves(int megabytes);

// A JPEG of 64 x 40 with comment segments of about commentBytes in all.
QByteArray JpegWithComments(qint64 commentBytes);
// A Photoshop file of 64 x 40 with image resources of resourceBytes.
QByteArray PsdWithResources(qint64 resourceBytes);

}
