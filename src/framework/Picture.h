#pragma once

#include <QImage>
#include <memory>

#include "framework/FolderItem.h"

class Graphics;

// A picture in memory. A new picture is always filled (opaque white), never
// left uninitialised.
class Picture {
public:
    // A new picture of width x height pixels; depth 32 (the only depth used)
    // gives 32-bit RGB. Sizes below 1 are taken as 1.
    Picture(int width, int height, int depth = 32);
    // A picture holding a copy of image (converted to 32 bits).
    explicit Picture(const QImage& image);
    ~Picture();
    // A picture is an object shared by reference (PicturePtr), not a value.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    int Width() const;
    int Height() const;

    // The drawing surface of this picture; owned by the picture.
    Graphics& GetGraphics();

    // The picture's mask: black is opaque, white transparent, greys in
    // between. With create true a picture without one gets an all-black
    // (fully opaque) mask of its own size; otherwise no mask gives nullptr.
    // Drawing on the mask's graphics changes how this picture is drawn.
    Picture* Mask(bool create = true);
    bool HasMask() const { return m_mask != nullptr; }

    // The picture as drawn (mask applied as alpha), for handing to Qt.
    QImage Image() const;

    // The picture as the bytes of a JPEG file; quality 0..100, or -1 for
    // the encoder's default. Empty when the picture cannot be encoded.
    QByteArray JPEGData(int quality = -1) const;

    // Reads a picture file (by content); no picture when it cannot be read.
    static PicturePtr Open(const FolderItem& file);
    // Decodes picture bytes (PNG, JPEG, BMP, GIF ... as Qt reads them).
    static PicturePtr FromData(const QByteArray& bytes);

    // The raw pixels (without the mask); for the framework's own drawing.
    QImage& Pixels() { return m_image; }
    const QImage& Pixels() const { return m_image; }

private:
    QImage m_image;
    std::unique_ptr<Picture> m_mask;
    std::unique_ptr<Graphics> m_graphics;
};
