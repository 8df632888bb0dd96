/*
 * Holds a picture's pixels as a 32-bit QImage, plus an optional mask picture and a Graphics
 * surface made on first use. Image() folds the mask into the alpha channel for handing to Qt, and
 * JPEGData encodes that result. Open and FromData both go through decode, which picks the format
 * by content and normalises the pixels through the QImage constructor.
 */
#include "framework/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>

#include "framework/Graphics.h"
#include "framework/Screen.h"

namespace {

QImage normalised(const QImage& image)
{
    // Images with alpha become premultiplied ARGB32 and all others RGB32, so the pixels are 32
    // bits either way.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

PicturePtr decode(QIODevice& device)
{
    // The program's own files (a capture of the whole screen, the bundle's
    // pictures) may be as large as a screen, as Qt's readers do not allow
    // by default. Set at each read: the picture import sets a limit of its
    // own for the files it reads.
    constexpr qint64 screenBytes = qint64(Screen::LargestSide) * Screen::LargestSide * 4;
    // The limit is in megabytes; the division drops the remainder and the +1 rounds it up, so a
    // full screen at 4 bytes per pixel still fits.
    QImageReader::setAllocationLimit(int(screenBytes / (1024 * 1024)) + 1);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    return std::make_shared<Picture>(image);
}

}

Picture::Picture(int width, int height, int depth)
    : m_image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32)
{
    m_image.fill(Qt::white);
}

Picture::Picture(const QImage& image) : m_image(normalised(image)) { }

Picture::~Picture() = default;

int Picture::Width() const
{
    return m_image.width();
}

int Picture::Height() const
{
    return m_image.height();
}

Graphics& Picture::GetGraphics()
{
    // Made once and kept, so every call returns the same surface, and drawing state carries over
    // between calls.
    if (!m_graphics)
        m_graphics = std::make_unique<Graphics>(*this);
    return *m_graphics;
}

Picture* Picture::Mask(bool create)
{
    if (!m_mask && create) {
        m_mask = std::make_unique<Picture>(Width(), Height());
        // A new Picture is filled white, which would mean fully transparent here, so it is
        // blackened to opaque.
        m_mask->Pixels().fill(Qt::black);
    }
    return m_mask.get();
}

QImage Picture::Image() const
{
    if (!m_mask)
        return m_image;
    // Non-premultiplied ARGB32 lets the alpha be scaled below without touching the colour
    // channels.
    QImage out = m_image.convertToFormat(QImage::Format_ARGB32);
    const QImage& mask = m_mask->Pixels();
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Outside the mask counts as transparent.
            const int opacity = (x < mask.width() && y < mask.height()) ? 255 - qGray(mask.pixel(x, y)) : 0;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(line[x]) * opacity / 255);
        }
    }
    return out;
}

QByteArray Picture::JPEGData(int quality) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Values below -1 become -1 (the encoder's default) and values above 100 become 100.
    writer.setQuality(std::clamp(quality, -1, 100));
    if (!writer.write(Image().convertToFormat(QImage::Format_RGB32)))
        return QByteArray();
    return bytes;
}

PicturePtr Picture::Open(const FolderItem& file)
{
    QFile in(file.AbsolutePath());
    if (!in.open(QIODevice::ReadOnly))
        return nullptr;
    return decode(in);
}

PicturePtr Picture::FromData(const QByteArray& bytes)
{
    // QBuffer needs a non-const byte array, so it works on this local copy.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return nullptr;
    return decode(buffer);
}
