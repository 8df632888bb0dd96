#include "quickshot/Thumbnail.h"

#include "framework/Graphics.h"
#include "framework/Picture.h"
#include "framework/Text.h"

namespace QuickPictures {

QSize ThumbnailSize(int width, int height)
{
    const double rW = width / double(ThumbnailWidth);
    const double rH = height / double(ThumbnailHeight);
    if (rW < rH)
        return QSize(RealToInteger(width / rH), ThumbnailHeight);
    if (rW > rH)
        return QSize(ThumbnailWidth, RealToInteger(height / rW));
    return QSize(ThumbnailWidth, ThumbnailHeight);
}

PicturePtr MakeThumbnail(const Picture& picture)
{
    // A new picture is filled when it is made, so the strip the picture
    // does not cover holds no stray pixels.
    auto thumbnail = std::make_shared<Picture>(ThumbnailWidth, ThumbnailHeight, 32);
    const QSize size = ThumbnailSize(picture.Width(), picture.Height());
    thumbnail->GetGraphics().DrawPicture(picture, 0, 0, size.width(), size.height(),
                                         0, 0, picture.Width(), picture.Height());
    return thumbnail;
}

}
