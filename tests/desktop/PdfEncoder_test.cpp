// PDF pictures: one page of the picture's size whose one embedded picture,
// as an independent reader takes it out, has exactly the pixels given.
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "desktop/ImageEncoder.h"
#include "desktop/PdfEncoder.h"
#include "support/PictureFiles.h"
#include "support/TestFiles.h"

namespace {

// Every pixel different from its neighbours, and colour edges a lossy
// encoding would smear: the worst case for anything but an exact copy.
QImage noisyPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator random(width * 7919 + height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
    return picture;
}

// The page size pdfinfo reads, in points.
QString pageSize(const QString& path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), { path });
    if (!info.waitForFinished(30000))
        return QString();
    for (const QString& line : QString::fromLocal8Bit(info.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Page size:")))
            return line.mid(10).trimmed();
    }
    return QString();
}

TEST(PdfEncoder, TheEmbeddedPictureHasExactlyThePixelsGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* what;
        QImage picture;
    } cases[] = {
        // Rows of RGB samples whose length is no multiple of four.
        { "odd size", noisyPicture(37, 23) },
        { "one pixel", noisyPicture(1, 1) },
        { "a screen", noisyPicture(1280, 800) },
        // Alpha is dropped: the colour stays.
        { "with alpha", noisyPicture(40, 30).convertToFormat(QImage::Format_ARGB32) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(PdfEncoder::Encode(c.picture, &bytes, &error)) << error.toStdString();
        const QString path = dir.filePath(QString::fromLatin1(c.what) + ".pdf");
        WriteTestFile(path, bytes);

        QString why;
        const QImage embedded = PdfEmbeddedPicture(path, &why);
        ASSERT_FALSE(embedded.isNull()) << why.toStdString();
        EXPECT_EQ(embedded.size(), c.picture.size());
        EXPECT_EQ(embedded.convertToFormat(QImage::Format_RGB888), c.picture.convertToFormat(QImage::Format_RGB888));
        EXPECT_EQ(pageSize(path), QStringLiteral("%1 x %2 pts").arg(c.picture.width()).arg(c.picture.height()));
    }
}

TEST(PdfEncoder, WritesAPdfOfOnePageCompressedWithFlate)
{
    QByteArray bytes;
    ASSERT_TRUE(PdfEncoder::Encode(noisyPicture(40, 30), &bytes));
    EXPECT_TRUE(bytes.startsWith("%PDF-1.4\n"));
    EXPECT_TRUE(bytes.endsWith("%%EOF\n"));
    EXPECT_EQ(bytes.count("/Type /Page "), 1);
    EXPECT_TRUE(bytes.contains("/MediaBox [0 0 40 30]"));
    EXPECT_TRUE(bytes.contains("/Width 40 /Height 30 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode"));
    EXPECT_FALSE(bytes.contains("/DCTDecode"));
}

TEST(PdfEncoder, ANullPictureIsRefused)
{
    QByteArray bytes = "untouched";
    QString error;
    EXPECT_FALSE(PdfEncoder::Encode(QImage(), &bytes, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(bytes, "untouched");
}

// The capture type pdf goes through it.
TEST(PdfEncoder, IsTheImageEncodersPdf)
{
    const QImage picture = noisyPicture(20, 10);
    QByteArray direct, encoded;
    ASSERT_TRUE(PdfEncoder::Encode(picture, &direct));
    ASSERT_TRUE(ImageEncoder::Encode(picture, ImageEncoder::Format::Pdf, {}, &encoded));
    EXPECT_EQ(encoded, direct);
}

} // namespace
