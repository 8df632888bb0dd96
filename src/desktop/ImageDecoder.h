#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

#include "framework/FolderItem.h"

// Reads picture files of outside origin (pictures the user imports).
//
// The format is told by the bytes themselves, from a fixed list: BMP, GIF,
// JPEG, PNG (decoded by Qt, or by libpng when a reduced picture will do),
// JPEG 2000 (decoded by OpenJPEG), SGI (decoded here), OpenEXR, Photoshop
// and TIFF (decoded by ImageMagick with that one coder named). Only Targa
// files carry no signature: they are read as Targa (by ImageMagick) when
// the file's extension says so. ImageMagick is only ever handed bytes, or
// the open file to read as a stream, and the coder chosen here, never a
// file name and never bytes whose kind it would have to guess, so no name
// or content can reach any other of its coders. Of a file with several
// pictures (pages, frames, layers) the first is read.
//
// Every picture is read the right way up, as image viewers show it: turned
// or mirrored as its file says (PictureOrientation), its size too.
//
// A file is read where and when a decoder needs it, never held in memory
// whole, so that a large file costs no memory of its own.
//
// The program reads pictures through DecodingChild, which runs Read in a
// child process of its own under limits of memory and time, whatever a
// decoder does with a file; the fuzzer runs it here.
//
// Every read keeps to PictureLimits: a picture's size is taken from its
// header first, and a picture larger than the limits is refused before any
// of it is decoded. Only regular files are read: a folder, pipe, device or
// socket is refused at once, never waited on.
class ImageDecoder {
public:
    enum class Status {
        Read,        // the picture was read
        NotAFile,    // missing, or not a regular file
        Unreadable,  // the file could not be opened or read
        NotAPicture, // no picture of the list, or it could not be decoded
        TooLarge,    // larger than PictureLimits allow, in size or in the
                     // work its decoding would take (a JPEG's scans)
        Stopped,     // given up because stop said so
    };

    struct Result {
        Status status = Status::NotAPicture;
        // The picture; reduced when a smaller one was asked for.
        QImage image;
        // The picture's own size, upright, as its file gives it (also when
        // refused as too large); empty when unknown.
        QSize size;
    };

    // Reads a picture file. atLeast, when valid, is the least size the
    // caller needs: the picture may then come reduced, its proportions kept,
    // to no less than atLeast's width and height (or its own, when
    // smaller), and where the format allows only that much of it is
    // decoded or held (JPEG's and JPEG 2000's reduced decoding, PNG and SGI
    // averaged down row by row), so that a large photo is read fast and in
    // little memory. stop, when set, is asked now and then as the decoder
    // goes (on this thread, every few milliseconds): once it answers true,
    // the read is given up within moments (Stopped).
    static Result Read(const FolderItem& file, const QSize& atLeast = QSize(),
                       const std::function<bool()>& stop = {});

    // The size a picture file's header gives, found without decoding any of
    // it (a side beyond INT_MAX as INT_MAX), so that a reader can tell how
    // large a picture it is asked to read before it is read; empty when the
    // file holds no picture of the list, or its header gives no size. As
    // stored: a picture turned a quarter is shown its height wide (the
    // limits are the same either way).
    static QSize HeaderSize(const FolderItem& file);

    // The first bytes of a file (up to length, fewer in a shorter file),
    // opened as Read opens it: only a regular file, never waited on. Read
    // when they were read; NotAFile or Unreadable as for Read.
    static Status ReadHead(const FolderItem& file, int length, QByteArray* head);

    // True when a picture file is stored other than upright (see
    // PictureOrientation): a reader that shows it as stored shows it
    // turned or mirrored. False when it is upright, or no picture of the
    // list, or cannot be opened as Read opens it.
    static bool StoredTurned(const FolderItem& file);

    // The picture, or a null image when the bytes hold no picture of the
    // list, it cannot be decoded or it is larger than the limits.
    // extension: the file's extension (without the dot), consulted for
    // Targa only.
    static QImage Decode(const QByteArray& bytes, const QString& extension = QString());
};
