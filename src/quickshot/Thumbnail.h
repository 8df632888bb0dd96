#pragma once

#include <QSize>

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

}
