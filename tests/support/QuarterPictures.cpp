/*
 * Paints the four-quarter test picture and encodes pictures with the program's encoder. A failed
 * encoding records a test failure that carries the encoder's error text.
 */
#include "support/QuarterPictures.h"

#include <QPainter>
#include <QString>
#include <gtest/gtest.h>

QImage Quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    // The right and lower parts take width - width / 2, so odd sizes leave nothing unpainted:
    // width 5 gives 2 columns on the left and 3 on the right.
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::blue);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::green);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::white);
    return image;
}

QByteArray EncodedPicture(const QImage& image, ImageEncoder::Format format)
{
    QByteArray bytes;
    QString error;
    EXPECT_TRUE(ImageEncoder::Encode(image, format, {}, &bytes, &error)) << error.toStdString();
    return bytes;
}
