#pragma once

#include <QSize>

#include "desktop/ImageDecoder.h"
#include "framework/FolderItem.h"

class Picture;

namespace QuickPictures {

// A quick picture's thumbnail is 64 x 40 pixels.
constexpr int ThumbnailWidth = 64;
constexpr int ThumbnailHeight = 40;

// The size the picture is drawn at in its thumbnail: its proportions kept,
// filling the thumbnail's height or width (or both), from its top left.
QSize ThumbnailSize(int width, int height);

// The thumbnail of the picture: a new 64 x 40 picture (filled before
// anything is drawn on it) with the picture drawn at ThumbnailSize.
PicturePtr MakeThumbnail(const Picture& picture);
// The same for a picture read reduced: all of picture is drawn at the
// ThumbnailSize of size, the picture's own size.
PicturePtr MakeThumbnail(const Picture& picture, const QSize& size);

// The least size a picture is read at for its thumbnail: four times the
// thumbnail's, so that each of its pixels still averages many of the
// picture's.
constexpr QSize ThumbnailReadSize() { return QSize(4 * ThumbnailWidth, 4 * ThumbnailHeight); }

// The thumbnail of a picture read (reduced to no less than
// ThumbnailReadSize); none when the read gave no picture.
PicturePtr ThumbnailOf(const ImageDecoder::Result& read);

// The thumbnail of a picture file, read at ThumbnailReadSize in a child
// process of its own (DecodingChild), so that no file can hold the import
// up or take its memory. None when the file holds no picture that can be
// read within the limits; status, when given, tells why. stop as for
// DecodingChild::Read.
PicturePtr ThumbnailOf(const FolderItem& file, ImageDecoder::Status* status = nullptr,
                       const std::function<bool()>& stop = {});

}
