#pragma once

#include <QColor>
#include <QString>

class Picture;

// Drawing into a picture. Coordinates are the picture's pixels, origin at
// the top left.
class Graphics {
public:
    explicit Graphics(Picture& target) : m_target(target) { }

    // Draws picture (with its mask, if any) with its top left at (x, y) at
    // its own size.
    void DrawPicture(const Picture& picture, int x, int y);
    // Draws the part srcX, srcY, srcWidth, srcHeight of picture into the
    // rectangle x, y, destWidth, destHeight, scaled to fit it exactly.
    // A destination or source size of 0 or less draws nothing.
    void DrawPicture(const Picture& picture, int x, int y, int destWidth, int destHeight,
                     int srcX, int srcY, int srcWidth, int srcHeight);

private:
    Picture& m_target;
};
