/*
 * Draws one Picture into the target Picture's pixel image with QPainter. The short overload passes
 * the picture's full size as both source and destination to the scaling overload, so it draws one
 * to one.
 */
#include "framework/Graphics.h"

#include <QPainter>

#include "framework/Picture.h"

void Graphics::DrawPicture(const Picture& picture, int x, int y)
{
    DrawPicture(picture, x, y, picture.Width(), picture.Height(), 0, 0, picture.Width(), picture.Height());
}

void Graphics::DrawPicture(const Picture& picture, int x, int y, int destWidth, int destHeight,
                           int srcX, int srcY, int srcWidth, int srcHeight)
{
    if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return;
    // Drawing a picture into itself works on a copy.
    const QImage source = picture.Image();
    QPainter painter(&m_target.Pixels());
    // Smooth transformation filters the pixels when source and destination sizes differ, instead
    // of repeating or dropping them.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRect(x, y, destWidth, destHeight), source, QRect(srcX, srcY, srcWidth, srcHeight));
}
