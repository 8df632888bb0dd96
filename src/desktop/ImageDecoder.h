#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "framework/FolderItem.h"

// Reads picture files of outside origin (pictures the user imports).
//
// The format is told by the bytes themselves, from a fixed list: BMP, GIF,
// JPEG, PNG (decoded by Qt), JPEG 2000, OpenEXR, Photoshop, TIFF and SGI
// (decoded by ImageMagick with that one coder named). Only Targa files carry
// no signature: they are read as Targa when the file's extension says so.
// ImageMagick is only ever handed bytes and the coder chosen here, never a
// file name and never bytes whose kind it would have to guess, so no name
// or content can reach any other of its coders. Of a file with several
// pictures (pages, frames, layers) the first is read.
class ImageDecoder {
public:
    // The picture, or a null image when the bytes hold no picture of the
    // list or it cannot be decoded. extension: the file's extension (without
    // the dot), consulted for Targa only.
    static QImage Decode(const QByteArray& bytes, const QString& extension = QString());

    // Reads the file's bytes and decodes them; no picture when the file
    // cannot be read or holds no picture of the list.
    static PicturePtr OpenPicture(const FolderItem& file);
};
