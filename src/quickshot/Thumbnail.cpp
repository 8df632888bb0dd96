/*
 * Builds the 64 x 40 thumbnails. ThumbnailOf(file) has a child process decode the file at no less
 * than ThumbnailReadSize. ThumbnailOf(result) wraps the decoded image in a Picture. MakeThumbnail
 * then draws that whole picture from the top left, at the ThumbnailSize of the original's size.
 */
#include "quickshot/Thumbnail.h"

#include "desktop/DecodingChild.h"
#include "framework/Graphics.h"
#include "framework/Picture.h"
#include "framework/Text.h"

namespace QuickPictures {

QSize ThumbnailSize(int width, int height)
{
    const double rW = width / double(ThumbnailWidth);
    const double rH = height / double(ThumbnailHeight);
    // For 640 x 200, rW is 10 and rH is 5, giving 64 x 20; for 100 x 400, rH is 10, giving 10 x
    // 40.
    if (rW < rH)
        return QSize(RealToInteger(width / rH), ThumbnailHeight);
    if (rW > rH)
        return QSize(ThumbnailWidth, RealToInteger(height / rW));
    return QSize(ThumbnailWidth, ThumbnailHeight);
}

PicturePtr MakeThumbnail(const Picture& picture)
{
    return MakeThumbnail(picture, QSize(picture.Width(), picture.Height()));
}

PicturePtr MakeThumbnail(const Picture& picture, const QSize& size)
{
    // A new picture is filled when it is made, so the strip the picture
    // does not cover holds no stray pixels.
    auto thumbnail = std::make_shared<Picture>(ThumbnailWidth, ThumbnailHeight, 32);
    const QSize drawn = ThumbnailSize(size.width(), size.height());
    // The source rectangle is the whole decoded picture, so a reduced decode is scaled to the
    // original's proportions.
    thumbnail->GetGraphics().DrawPicture(picture, 0, 0, drawn.width(), drawn.height(),
                                         0, 0, picture.Width(), picture.Height());
    return thumbnail;
}

PicturePtr ThumbnailOf(const ImageDecoder::Result& read)
{
    if (read.status != ImageDecoder::Status::Read || read.image.isNull())
        return nullptr;
    const Picture picture(read.image);
    // An invalid reported size falls back to the decoded image's size.
    return MakeThumbnail(picture, read.size.isValid() ? read.size : read.image.size());
}

PicturePtr ThumbnailOf(const FolderItem& file, ImageDecoder::Status* status, const std::function<bool()>& stop)
{
    const ImageDecoder::Result read = DecodingChild::Read(file, ThumbnailReadSize(), stop);
    if (status)
        *status = read.status;
    return ThumbnailOf(read);
}

}
