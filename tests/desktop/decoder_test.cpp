// Reading pictures of outside origin: only regular files, never blocking on
// one; the size limits, kept from the header of every format and by
// ImageMagick's own limits whatever its policy files say; and reduced reads
// that keep the whole picture.
#include <Magick++.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include "desktop/ImageDecoder.h"
#include "desktop/ImageEncoder.h"
#include "desktop/Jpeg2000Decoder.h"
#include "desktop/MagickCoders.h"
#include "desktop/PictureLimits.h"
#include "desktop/PictureOrientation.h"
#include "desktop/PictureSource.h"
#include "desktop/PngDecoder.h"
#include "desktop/ReadStop.h"
#include "desktop/SgiDecoder.h"
#include "support/EnvGuard.h"
#include "quickshot/Thumbnail.h"
#include "framework/Picture.h"
#include "framework/Seam.h"
#include "support/Jpeg2000Files.h"
#include "support/FakeBundle.h"
#include "support/OrientedPictures.h"
#include "support/TestEnvironment.h"
#include "support/PictureBombs.h"
#include "support/QuarterPictures.h"
#include "support/RepeatedScans.h"
#include "support/TestFiles.h"

namespace {

using Format = ImageEncoder::Format;
using Status = ImageDecoder::Status;

struct Named {
    Format format;
    const char* extension;
};

// Every format the decoder reads.
const Named kFormats[] = {
    { Format::Png, "png" }, { Format::Jpeg, "jpg" }, { Format::Gif, "gif" }, { Format::Bmp, "bmp" },
    { Format::Jp2, "jp2" }, { Format::Exr, "exr" }, { Format::Psd, "psd" }, { Format::Tiff, "tif" },
    { Format::Sgi, "sgi" }, { Format::Tga, "tga" },
};

class DecoderTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        WriteTestFile(path, bytes);
        return path;
    }
    static ImageDecoder::Result Read(const QString& path, const QSize& atLeast = QSize())
    {
        return ImageDecoder::Read(*FolderItem::FromPath(path), atLeast);
    }
    // Quarters' colours where they belong, near enough (read lossily, or
    // reduced).
    static void ExpectQuarters(const QImage& got)
    {
        const auto at = [&](double x, double y) { return got.pixelColor(int(x * got.width()), int(y * got.height())); };
        EXPECT_GT(at(0.25, 0.25).red(), 200);
        EXPECT_LT(at(0.25, 0.25).blue(), 60);
        EXPECT_GT(at(0.75, 0.25).blue(), 200);
        EXPECT_LT(at(0.75, 0.25).red(), 60);
        EXPECT_GT(at(0.25, 0.75).green(), 200);
        EXPECT_LT(at(0.25, 0.75).red(), 60);
        EXPECT_GT(at(0.75, 0.75).red(), 200);
        EXPECT_GT(at(0.75, 0.75).blue(), 200);
    }

    QTemporaryDir folder;
};

TEST_F(DecoderTest, OnlyRegularFilesAreReadAndNothingIsWaitedOn)
{
    const QString picture = Write("real.png", EncodedPicture(Quarters(40, 30), Format::Png));
    const QString fifo = folder.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(folder.path()).mkdir("folder.png");
    const QString socketPath = folder.filePath("socket.png");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(QFile::link(fifo, folder.filePath("link-to-pipe.png")));
    ASSERT_TRUE(QFile::link(picture, folder.filePath("link-to-picture.png")));

    struct Case {
        QString path;
        Status status;
    };
    const Case cases[] = {
        { fifo, Status::NotAFile },
        { folder.filePath("link-to-pipe.png"), Status::NotAFile },
        { folder.filePath("folder.png"), Status::NotAFile },
        { socketPath, Status::NotAFile },
        { "/dev/zero", Status::NotAFile },
        { folder.filePath("missing.png"), Status::NotAFile },
        { folder.filePath("link-to-picture.png"), Status::Read },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto read = std::async(std::launch::async, [&] { return Read(c.path); });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Let a read that waits on the pipe go before failing.
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            read.wait();
            ::close(writer);
            FAIL() << "the read waited";
        }
        EXPECT_EQ(read.get().status, c.status);
    }
    ::close(sock);
}

TEST_F(DecoderTest, APictureBeyondTheLimitsIsRefusedFromItsHeaderInEveryFormat)
{
    // ImageMagick alone would read any of them.
    const MagickPolicy permissive = MagickPolicy::Permissive();
    struct Claim {
        quint32 width, height;
    };
    // Too wide, too tall, too many pixels in all.
    const Claim claims[] = { { 16385, 40 }, { 40, 16385 }, { 8001, 8000 }, { 30000, 30000 } };
    for (const Named& f : kFormats) {
        for (const Claim& claim : claims) {
            SCOPED_TRACE(QStringLiteral("%1 %2 x %3").arg(f.extension).arg(claim.width).arg(claim.height).toStdString());
            const QString path = Write(QStringLiteral("bomb.") + f.extension,
                                       ClaimingSize(f.format, claim.width, claim.height));
            const ImageDecoder::Result result = Read(path, QSize(256, 160));
            EXPECT_EQ(result.status, Status::TooLarge);
            EXPECT_EQ(result.size, QSize(int(claim.width), int(claim.height)));
            EXPECT_TRUE(result.image.isNull());
            EXPECT_TRUE(ImageDecoder::Decode(FileBytes(path), f.extension).isNull());
        }
    }
}

TEST_F(DecoderTest, AFileLargerThanAnyPictureNeedsIsNotRead)
{
    // A small picture at the start of a file of that size (sparse: it takes
    // no room on the disk). Up to the limit the file is read as far as the
    // picture needs.
    const struct {
        qint64 size;
        Status status;
    } sizes[] = { { qint64(600) << 20, Status::Read }, { PictureLimits::MaxFileBytes + (1 << 20), Status::TooLarge } };
    for (const Named& f : { kFormats[1], kFormats[7] }) {
        for (const auto& s : sizes) {
            SCOPED_TRACE(QStringLiteral("%1 of %2 bytes").arg(f.extension).arg(s.size).toStdString());
            const QString path = Write(QStringLiteral("huge.") + f.extension, EncodedPicture(Quarters(64, 40), f.format));
            ASSERT_TRUE(QFile::resize(path, s.size));
            EXPECT_EQ(Read(path).status, s.status);
        }
    }
}

TEST(PictureLimitsTest, SixteenThousandThreeHundredEightyFourASideAndSixtyFourMegapixels)
{
    struct Case {
        qint64 width, height;
        bool allowed;
    };
    const Case cases[] = {
        { 16384, 3906, true }, { 16385, 1, false }, { 1, 16385, false }, { 8000, 8000, true },
        { 8001, 8000, false }, { 7680, 4320, true }, { 9504, 6336, true }, { 0, 10, false }, { 10, -1, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureLimits::Allowed(c.width, c.height), c.allowed) << c.width << " x " << c.height;
}

TEST_F(DecoderTest, ImageMagicksOwnLimitsAreTheProgramsWhateverThePolicySays)
{
    const MagickPolicy permissive = MagickPolicy::Permissive();
    const MagickCoderApi* coders = MagickCoders();
    ASSERT_TRUE(coders);
    // Handed straight to ImageMagick, past the header check, a bomb is
    // still refused by ImageMagick's own limits.
    const struct {
        Format format;
        const char* coder;
    } magick[] = { { Format::Tiff, "TIFF" }, { Format::Psd, "PSD" }, { Format::Sgi, "SGI" },
                   { Format::Tga, "TGA" }, { Format::Exr, "EXR" } };
    for (const auto& m : magick) {
        SCOPED_TRACE(m.coder);
        EXPECT_TRUE(coders->decode(ClaimingSize(m.format, 30000, 30000), m.coder).isNull());
        EXPECT_TRUE(coders->decode(ClaimingSize(m.format, 16385, 40), m.coder).isNull());
        EXPECT_FALSE(coders->decode(EncodedPicture(Quarters(64, 40), m.format), m.coder).isNull());
    }
    using namespace MagickCore;
    EXPECT_EQ(GetMagickResourceLimit(WidthResource), MagickSizeType(PictureLimits::MaxSide));
    EXPECT_EQ(GetMagickResourceLimit(HeightResource), MagickSizeType(PictureLimits::MaxSide));
    // ImageMagick refuses an area that reaches its limit.
    EXPECT_EQ(GetMagickResourceLimit(AreaResource), MagickSizeType(PictureLimits::MaxPixels) + 1);
    // Beyond its memory it reads through its cache on the disk, never a map.
    EXPECT_EQ(GetMagickResourceLimit(MemoryResource), MagickSizeType(768) << 20);
    EXPECT_EQ(GetMagickResourceLimit(MapResource), 0u);
    EXPECT_EQ(GetMagickResourceLimit(DiskResource), MagickSizeType(PictureLimits::MagickReadDisk));
}

TEST_F(DecoderTest, AStricterPolicyRefusesNothingWithinTheLimits)
{
    // Far below the program's limits (a system's policy file stopping at
    // 16000 pixels a side is the common case).
    const MagickPolicy strict = MagickPolicy::Strict();
    const ImageDecoder::Result wide = Read(Write("wide.tif", EncodedPicture(Quarters(16384, 8), Format::Tiff)));
    EXPECT_EQ(wide.status, Status::Read);
    EXPECT_EQ(wide.image.size(), QSize(16384, 8));
    const ImageDecoder::Result large = Read(Write("large.psd", EncodedPicture(Quarters(2000, 1500), Format::Psd)));
    EXPECT_EQ(large.status, Status::Read);
    EXPECT_EQ(large.image.size(), QSize(2000, 1500));
}

TEST_F(DecoderTest, AReducedReadKeepsTheWholePictureAndItsOwnSize)
{
    const QImage quarters = Quarters(2000, 1500);
    const QSize atLeast(256, 160);
    for (const Named& f : kFormats) {
        SCOPED_TRACE(f.extension);
        const ImageDecoder::Result result = Read(Write(QStringLiteral("quarters.") + f.extension,
                                                       EncodedPicture(quarters, f.format)), atLeast);
        ASSERT_EQ(result.status, Status::Read);
        EXPECT_EQ(result.size, quarters.size());
        // Reduced, never below what was asked, proportions kept.
        const QSize got = result.image.size();
        EXPECT_GE(got.width(), atLeast.width());
        EXPECT_GE(got.height(), atLeast.height());
        EXPECT_LE(got.width(), 1000);
        EXPECT_NEAR(double(got.width()) / got.height(), 2000.0 / 1500.0, 0.02);
        // Each quarter where it belongs: all of the picture, not a corner.
        ExpectQuarters(result.image);
    }
}

// PNG of every colour type and depth, and interlaced, read reduced (libpng
// a row at a time, averaged down): the whole picture, its colours and its
// transparency.
TEST_F(DecoderTest, EveryKindOfPngIsReadReducedWhole)
{
    QImage quarters = Quarters(1200, 800).convertToFormat(QImage::Format_ARGB32);
    // The bottom-right quarter see-through.
    for (int y = 400; y < 800; ++y)
        for (int x = 600; x < 1200; ++x)
            quarters.setPixel(x, y, qRgba(0, 0, 0, 0));
    const auto qtPng = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(QImageWriter(&buffer, "png").write(image));
        return bytes;
    };
    const auto interlacedPng = [](const QImage& image) {
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        Magick::Image out(size_t(rgba.width()), size_t(rgba.height()), "RGBA", Magick::CharPixel, rgba.constBits());
        out.magick("PNG");
        out.interlaceType(Magick::LineInterlace);
        Magick::Blob blob;
        out.write(&blob);
        return QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
    };
    const struct {
        const char* kind;
        QByteArray bytes;
        bool alpha;
        bool colour;
    } kinds[] = {
        { "16-bit RGBA", qtPng(quarters.convertToFormat(QImage::Format_RGBA64)), true, true },
        { "8-bit RGB", qtPng(quarters.convertToFormat(QImage::Format_RGB32)), false, true },
        { "palette with transparency", qtPng(quarters.convertToFormat(QImage::Format_Indexed8)), true, true },
        { "grey", qtPng(quarters.convertToFormat(QImage::Format_Grayscale8)), false, false },
        { "16-bit grey", qtPng(quarters.convertToFormat(QImage::Format_Grayscale16)), false, false },
        { "interlaced RGBA", interlacedPng(quarters), true, true },
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        ASSERT_TRUE(k.bytes.startsWith("\x89PNG"));
        // The interlace method, the header's last byte.
        EXPECT_EQ(k.bytes.at(28) == 1, QByteArray(k.kind).startsWith("interlaced"));
        const ImageDecoder::Result result = Read(Write("kind.png", k.bytes), QSize(256, 160));
        ASSERT_EQ(result.status, Status::Read);
        EXPECT_EQ(result.size, QSize(1200, 800));
        const QImage got = result.image;
        EXPECT_EQ(got.size(), QSize(300, 200));
        const auto at = [&](double x, double y) { return got.pixelColor(int(x * got.width()), int(y * got.height())); };
        if (k.colour) {
            EXPECT_GT(at(0.25, 0.25).red(), 200);
            EXPECT_LT(at(0.25, 0.25).blue(), 60);
            EXPECT_GT(at(0.75, 0.25).blue(), 200);
            EXPECT_LT(at(0.75, 0.25).red(), 60);
            EXPECT_GT(at(0.25, 0.75).green(), 200);
        } else {
            // The greys the file holds.
            const QImage grey = quarters.convertToFormat(QImage::Format_Grayscale8);
            EXPECT_NEAR(at(0.25, 0.25).red(), grey.pixelColor(300, 200).red(), 2);
            EXPECT_NEAR(at(0.25, 0.75).red(), grey.pixelColor(300, 600).red(), 2);
            EXPECT_NE(grey.pixelColor(300, 200), grey.pixelColor(300, 600));
        }
        EXPECT_EQ(at(0.25, 0.25).alpha(), 255);
        EXPECT_EQ(at(0.75, 0.75).alpha(), k.alpha ? 0 : 255);
    }
}

// An SGI file of the picture as it stands: channels 1 (grey), 2 (grey and
// alpha), 3 (RGB) or 4 (RGBA), one or two bytes a sample, plain or with
// the rows run-length encoded (runs of repeated samples and of samples as
// they are).
QByteArray sgiFile(const QImage& picture, int channels, int bytesPerSample, bool rle)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const int width = rgba.width(), height = rgba.height();
    QByteArray out(512, '\0');
    const auto put16 = [](QByteArray& b, qsizetype at, quint32 v) {
        b[at] = char(v >> 8);
        b[at + 1] = char(v);
    };
    const auto put32 = [&](QByteArray& b, qsizetype at, quint32 v) {
        put16(b, at, v >> 16);
        put16(b, at + 2, v & 0xffff);
    };
    put16(out, 0, 474);
    out[2] = char(rle ? 1 : 0);
    out[3] = char(bytesPerSample);
    put16(out, 4, channels == 1 ? 2 : 3);
    put16(out, 6, quint32(width));
    put16(out, 8, quint32(height));
    put16(out, 10, quint32(channels));
    put32(out, 16, bytesPerSample == 1 ? 255 : 65535);
    // A sample of channel c at x of the file's row r (the bottom row is 0).
    const auto sample = [&](int c, int x, int r) {
        const uchar* p = rgba.constScanLine(height - 1 - r) + 4 * x;
        const int grey = qGray(p[0], p[1], p[2]);
        const int v = channels <= 2 ? (c == 0 ? grey : p[3]) : p[c];
        return quint32(bytesPerSample == 1 ? v : v * 257);
    };
    const auto unit = [&](QByteArray& b, quint32 v) {
        if (bytesPerSample == 1) {
            b.append(char(v));
        } else {
            b.append(char(v >> 8));
            b.append(char(v));
        }
    };
    if (!rle) {
        for (int c = 0; c < channels; ++c)
            for (int r = 0; r < height; ++r)
                for (int x = 0; x < width; ++x)
                    unit(out, sample(c, x, r));
        return out;
    }
    const int rows = height * channels;
    QByteArray table(8 * rows, '\0');
    QByteArray data;
    const qsizetype dataAt = 512 + table.size();
    for (int c = 0; c < channels; ++c) {
        for (int r = 0; r < height; ++r) {
            const int i = c * height + r;
            put32(table, 4 * i, quint32(dataAt + data.size()));
            const qsizetype start = data.size();
            int x = 0;
            while (x < width) {
                int same = 1;
                while (x + same < width && same < 127 && sample(c, x + same, r) == sample(c, x, r))
                    ++same;
                if (same >= 3) {
                    unit(data, quint32(same));
                    unit(data, sample(c, x, r));
                    x += same;
                    continue;
                }
                int literal = 0;
                while (x + literal < width && literal < 127
                       && !(x + literal + 2 < width && sample(c, x + literal, r) == sample(c, x + literal + 1, r)
                            && sample(c, x + literal, r) == sample(c, x + literal + 2, r)))
                    ++literal;
                literal = std::max(literal, 1);
                unit(data, 0x80 | quint32(literal));
                for (int k = 0; k < literal; ++k)
                    unit(data, sample(c, x + k, r));
                x += literal;
            }
            unit(data, 0);
            put32(table, 4 * (rows + i), quint32(data.size() - start));
        }
    }
    return out + table + data;
}

// SGI of every depth, storage and number of channels, read reduced: the
// whole picture the right way up, its colours and its transparency.
TEST_F(DecoderTest, EveryKindOfSgiIsReadReducedWhole)
{
    QImage quarters = Quarters(1200, 800).convertToFormat(QImage::Format_ARGB32);
    for (int y = 400; y < 800; ++y)
        for (int x = 600; x < 1200; ++x)
            quarters.setPixel(x, y, qRgba(0, 0, 0, 0));
    // A band of noise, so that the runs of samples as they are get used.
    for (int y = 100; y < 120; ++y)
        for (int x = 0; x < 1200; ++x)
            quarters.setPixel(x, y, qRgb((x * 37) % 256, (x * 11 + y) % 256, (x * 5) % 256));
    // And as ImageMagick writes them.
    Magick::Image magick(size_t(quarters.width()), size_t(quarters.height()), "BGRA", Magick::CharPixel,
                         quarters.constBits());
    magick.magick("SGI");
    magick.depth(8);
    magick.compressType(Magick::RLECompression);
    magick.matte(true);
    Magick::Blob blob;
    magick.write(&blob);
    const struct {
        const char* kind;
        QByteArray bytes;
        bool alpha, grey;
    } kinds[] = {
        { "8-bit RGB, run-length", sgiFile(quarters, 3, 1, true), false, false },
        { "8-bit RGBA, plain", sgiFile(quarters, 4, 1, false), true, false },
        { "16-bit RGBA, run-length", sgiFile(quarters, 4, 2, true), true, false },
        { "16-bit RGB, plain", sgiFile(quarters, 3, 2, false), false, false },
        { "8-bit grey, run-length", sgiFile(quarters, 1, 1, true), false, true },
        { "16-bit grey and alpha, plain", sgiFile(quarters, 2, 2, false), true, true },
        { "16-bit grey and alpha, run-length", sgiFile(quarters, 2, 2, true), true, true },
        { "ImageMagick's RGBA", QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length())), true,
          false },
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const ImageDecoder::Result result = Read(Write("kind.sgi", k.bytes), QSize(256, 160));
        ASSERT_EQ(result.status, Status::Read);
        EXPECT_EQ(result.size, QSize(1200, 800));
        const QImage got = result.image;
        EXPECT_EQ(got.size(), QSize(300, 200));
        const auto at = [&](double x, double y) { return got.pixelColor(int(x * got.width()), int(y * got.height())); };
        if (!k.grey) {
            EXPECT_EQ(at(0.25, 0.25), QColor(Qt::red));
            EXPECT_EQ(at(0.75, 0.25), QColor(Qt::blue));
            EXPECT_EQ(at(0.25, 0.75), QColor(Qt::green));
        } else {
            EXPECT_EQ(at(0.25, 0.25).red(), qGray(qRgb(255, 0, 0)));
            EXPECT_EQ(at(0.25, 0.75).red(), qGray(qRgb(0, 255, 0)));
            EXPECT_EQ(at(0.25, 0.25).red(), at(0.25, 0.25).blue());
        }
        EXPECT_EQ(at(0.75, 0.75).alpha(), k.alpha ? 0 : 255);
        // The band of noise, averaged: neither of the quarters' colours.
        EXPECT_NE(at(0.25, 0.135), at(0.25, 0.25));
        // Read whole, every pixel as it is (without alpha, opaque).
        if (!k.grey) {
            QImage expected = quarters;
            for (int y = 0; !k.alpha && y < expected.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(expected.scanLine(y));
                for (int x = 0; x < expected.width(); ++x)
                    line[x] |= 0xff000000u;
            }
            EXPECT_EQ(Read(Write("kind.sgi", k.bytes)).image.convertToFormat(QImage::Format_ARGB32), expected);
        }
    }
    // Runs that give a row more samples than it has: the picture is not
    // read.
    QByteArray tooLong = sgiFile(Quarters(40, 30), 3, 1, true);
    const qsizetype firstRow = 512 + 8 * 90;
    tooLong[firstRow] = char(0x80 | 127);
    EXPECT_EQ(Read(Write("long.sgi", tooLong)).status, Status::NotAPicture);
}

// A PNG chunk: length, type, data, and its check sum.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data, qint64 claimedLength = -1)
{
    QByteArray chunk;
    const quint32 length = quint32(claimedLength < 0 ? data.size() : claimedLength);
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char(length >> shift));
    const QByteArray body = type + data;
    chunk += body;
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char(crc >> shift));
    return chunk;
}

TEST_F(DecoderTest, OnlyThePixelsOfAPngReachItsReader)
{
    const QByteArray png = EncodedPicture(Quarters(64, 40), Format::Png);
    const qsizetype end = png.indexOf("IEND") - 4;
    ASSERT_GT(end, 0);
    // Text that inflates to 32 MB, and a profile that does too: the
    // picture is read without either ever being inflated.
    const QByteArray zeros(32 * 1024 * 1024, '\0');
    QByteArray packed(int(compressBound(uLong(zeros.size()))), '\0');
    uLongf packedSize = uLongf(packed.size());
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                        reinterpret_cast<const Bytef*>(zeros.constData()), uLong(zeros.size()), 9), Z_OK);
    packed.resize(qsizetype(packedSize));
    const QByteArray bomb = png.left(33) + pngChunk("iCCP", QByteArray("icc\0\0", 5) + packed) + png.mid(33, end - 33)
        + pngChunk("zTXt", QByteArray("Comment\0\0", 9) + packed) + png.mid(end);
    const ImageDecoder::Result read = Read(Write("inflating.png", bomb));
    ASSERT_EQ(read.status, Status::Read);
    EXPECT_EQ(read.image.size(), QSize(64, 40));
    EXPECT_TRUE(read.image.text().isEmpty());

    // A chunk that claims more than the file holds.
    const QByteArray lying = png.left(end) + pngChunk("tEXt", "a", 700 * 1024 * 1024) + png.mid(end);
    EXPECT_EQ(Read(Write("lying.png", lying)).status, Status::NotAPicture);
}

TEST_F(DecoderTest, EveryFuzzSeedOfAPictureTypeIsAPictureOfIt)
{
    // The fuzzer starts from these: one of every type the import offers
    // (and a bare JPEG 2000 codestream, one whose tile sets its own coding
    // style, a JPEG of 210 scans and a big-endian TIFF), each a picture its
    // decoder reads, so that fuzzing reaches every decoder and every count
    // of a file's parts.
    const QDir seeds(QStringLiteral(QUORVANE_TEST_SOURCE_DIR "/fuzz/corpus/import"));
    QStringList types;
    for (const QString& name : seeds.entryList(QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        const QString type = QFileInfo(name).suffix();
        types << type;
        // The fuzzer names every input as a Targa file.
        const QString path = Write(QStringLiteral("picture.tga"), FileBytes(seeds.filePath(name)));
        const ImageDecoder::Result result = Read(path, QSize(256, 160));
        // A PDF is offered, but holds no picture the program reads.
        EXPECT_EQ(result.status == Status::Read, type != QLatin1String("pdf"));
    }
    types.removeDuplicates();
    types.sort();
    EXPECT_EQ(types, (QStringList { "bmp", "exr", "gif", "j2k", "jp2", "jpg", "pdf", "png", "psd", "sgi", "tga", "tif" }));
}

// A JPEG's scans are counted before any is decoded: a file with more scans
// than any encoder writes, or whose scans would visit more 8x8 blocks than
// the limits allow, is refused at once, however small; a progressive
// picture as encoders write it is read.
TEST_F(DecoderTest, AJpegWhoseScansWouldTakeLongIsRefusedAtOnce)
{
    // Libjpeg's own progression of 8000 x 8000 (4:2:0) visits 8 million
    // blocks in 10 scans, each more refinement of the luminance 1 million.
    const QByteArray large = ProgressiveJpeg(8000, 8000);
    const QByteArray small = ProgressiveJpeg(64, 40);
    const struct {
        const char* what;
        QByteArray bytes;
        Status status;
    } cases[] = {
        { "8000 x 8000", large, Status::Read },
        { "8000 x 8000, its last scan 1000 times more", WithLastScanRepeated(large, 1000), Status::TooLarge },
        { "8000 x 8000, 17 times more: 25 million blocks", WithLastScanRepeated(large, 17), Status::Read },
        { "8000 x 8000, 18 times more: 26 million blocks", WithLastScanRepeated(large, 18), Status::TooLarge },
        { "64 x 40, 256 scans", WithLastScanRepeated(small, 246), Status::Read },
        { "64 x 40, 257 scans", WithLastScanRepeated(small, 247), Status::TooLarge },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Write("scans.jpg", c.bytes);
        const auto start = std::chrono::steady_clock::now();
        const ImageDecoder::Result result = Read(path, QSize(256, 160));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.image.isNull(), c.status != Status::Read);
        if (c.status == Status::TooLarge) {
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        }
    }
    // The 1000 scans are a file of a few hundred KiB.
    EXPECT_LT(cases[1].bytes.size(), 1024 * 1024);

    // A TIFF file's JPEG strips, which libtiff decodes: 24 scans each at
    // most (the grey progression has 6).
    const QByteArray grey = ProgressiveJpeg(640, 400, true);
    const struct {
        int scans;
        Status status;
    } strips[] = { { 6, Status::Read }, { 24, Status::Read }, { 25, Status::NotAPicture } };
    for (const auto& s : strips) {
        SCOPED_TRACE(s.scans);
        const ImageDecoder::Result result
            = Read(Write("strips.tif", TiffOfJpeg(WithLastScanRepeated(grey, s.scans - 6), 640, 400)), QSize(256, 160));
        EXPECT_EQ(result.status, s.status);
    }
}

// A JPEG 2000 codestream of more components, tiles or smaller code-blocks
// than pictures are written with is refused before it is decoded, however
// small: each costs OpenJPEG work and memory of its own.
TEST_F(DecoderTest, AJpeg2000OfMorePartsThanPicturesHaveIsRefused)
{
    const struct {
        const char* what;
        int side;
        Jpeg2000Layout layout;
        Status status;
    } cases[] = {
        { "one tile, code-blocks of 64 x 64", 1024, { 1, 0, 64, 1 }, Status::Read },
        { "code-blocks of 32 x 32", 1024, { 1, 0, 32, 1 }, Status::Read },
        { "code-blocks of 16 x 16", 1024, { 1, 0, 16, 1 }, Status::TooLarge },
        { "code-blocks of 4 x 4, resolution levels", 1024, { 1, 0, 4, 6 }, Status::TooLarge },
        { "the tile's own code-blocks of 32 x 32", 1024, { 1, 0, 64, 1, 32 }, Status::Read },
        { "the tile's own code-blocks of 4 x 4", 1024, { 1, 0, 64, 1, 4 }, Status::TooLarge },
        { "5 components", 1024, { 5, 0, 64, 1 }, Status::Read },
        { "6 components", 1024, { 6, 0, 64, 1 }, Status::TooLarge },
        { "64 x 64 tiles", 1024, { 1, 16, 64, 1 }, Status::Read },
        { "65 x 65 tiles", 1040, { 1, 16, 64, 1 }, Status::TooLarge },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = Jpeg2000Codestream(c.side, c.side, c.layout);
        ASSERT_FALSE(bytes.isEmpty());
        const ImageDecoder::Result result = Read(Write("parts.j2k", bytes), QSize(256, 160));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.size, QSize(c.side, c.side));
    }
}

// A JPEG 2000 picture too large to decode at once is decoded in bands of
// rows (one decoding of a single tile, an area after the other; a decoding
// for each band of a tiled one): the same picture, to the pixel, as when it
// is decoded whole, read whole or reduced, with resolution levels or
// without (a picture of one level is reduced from all of its pixels).
TEST_F(DecoderTest, AJpeg2000DecodedInBandsIsTheSamePicture)
{
    // Quarters, with a band of noise across them that every error shows in.
    QImage picture = Quarters(1000, 700);
    for (int y = 300; y < 420; ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y) % 256, (x * 11 + y * 7) % 256, (x * 5 + y * 3) % 256));
    const qint64 rowBytes = qint64(picture.width()) * 3 * 4;
    const struct {
        const char* what;
        Jpeg2000Layout layout;
    } layouts[] = {
        { "one tile, one level", { 1, 0, 64, 1 } },
        { "one tile, six levels", { 1, 0, 64, 6 } },
        { "tiles of 256, one level", { 1, 256, 64, 1 } },
        { "tiles of 200, three levels", { 1, 200, 32, 3 } },
    };
    // Bands of fewer rows than a tile has, and of more.
    const int bandRows[] = { 97, 450 };
    for (const auto& l : layouts) {
        const QByteArray bytes = Jpeg2000Codestream(picture, l.layout);
        ASSERT_FALSE(bytes.isEmpty());
        const PictureSource source = PictureSource::Bytes(bytes);
        const ReadStop never;
        for (const QSize& atLeast : { QSize(), QSize(256, 160) }) {
            SCOPED_TRACE(std::string(l.what) + (atLeast.isValid() ? ", reduced" : ", whole"));
            const ImageDecoder::Result whole = Jpeg2000Decoder::Decode(source, true, atLeast, never);
            ASSERT_EQ(whole.status, Status::Read);
            if (!atLeast.isValid()) // lossless
                EXPECT_EQ(whole.image.convertToFormat(QImage::Format_RGB32), picture);
            else
                EXPECT_LT(whole.image.width(), picture.width());
            for (const int rows : bandRows) {
                SCOPED_TRACE(rows);
                const Jpeg2000Decoder::Memory bands { 0, 0, rowBytes * rows };
                const ImageDecoder::Result banded = Jpeg2000Decoder::Decode(source, true, atLeast, never, bands);
                ASSERT_EQ(banded.status, Status::Read);
                EXPECT_EQ(banded.size, picture.size());
                EXPECT_EQ(banded.image, whole.image);
            }
        }
    }
}

// A CMYK picture (Photoshop, TIFF, with alpha or without) is handed over
// in its colours, as ImageMagick converts CMYK to RGB, whole or reduced.
TEST_F(DecoderTest, CmykPicturesKeepTheirColours)
{
    const QImage quarters = Quarters(400, 300);
    const struct {
        const char* coder;
        const char* extension;
        bool alpha;
    } kinds[] = { { "PSD", "psd", false }, { "TIFF", "tif", false }, { "TIFF", "tif", true } };
    for (const auto& k : kinds) {
        const QImage rgb = quarters.convertToFormat(QImage::Format_RGB888);
        Magick::Image cmyk(size_t(rgb.width()), size_t(rgb.height()), "RGB", Magick::CharPixel, rgb.constBits());
        cmyk.type(k.alpha ? Magick::ColorSeparationMatteType : Magick::ColorSeparationType);
        cmyk.magick(k.coder);
        Magick::Blob blob;
        cmyk.write(&blob);
        const QString path = Write(QStringLiteral("cmyk.") + k.extension,
                                   QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length())));
        for (const QSize& atLeast : { QSize(), QSize(100, 60) }) {
            SCOPED_TRACE(std::string(k.coder) + (k.alpha ? " with alpha" : "") + (atLeast.isValid() ? ", reduced" : ""));
            const ImageDecoder::Result result = Read(path, atLeast);
            ASSERT_EQ(result.status, Status::Read);
            const QImage& got = result.image;
            const auto at = [&](double x, double y) { return got.pixelColor(int(x * got.width()), int(y * got.height())); };
            EXPECT_EQ(at(0.25, 0.25), QColor(Qt::red));
            EXPECT_EQ(at(0.75, 0.25), QColor(Qt::blue));
            EXPECT_EQ(at(0.25, 0.75), QColor(Qt::green));
            EXPECT_EQ(at(0.75, 0.75), QColor(Qt::white));
        }
    }
}

// A Photoshop file of 64 megapixels in CMYK, as ImageMagick writes it,
// takes ImageMagick more memory to read than a read may hold (it reads the
// picture as RGB, then copies it to CMYK): the rest goes to its cache on the
// disk, in its temporary folder, which nothing outlives.
TEST_F(DecoderTest, ALargeCmykPhotoshopPictureIsReadThroughTheDiskCache)
{
    const MagickPolicy permissive = MagickPolicy::Permissive();
    QTemporaryDir temporary;
    EnvGuard magickTemporary { "MAGICK_TEMPORARY_PATH" };
    qputenv("MAGICK_TEMPORARY_PATH", QFile::encodeName(temporary.path()));
    const QString path = folder.filePath("cmyk.psd");
    {
        // Quarters: red, blue above; green, white below.
        Magick::Image cmyk(Magick::Geometry(8000, 8000), Magick::Color("red"));
        const Magick::Image blue(Magick::Geometry(4000, 4000), Magick::Color("blue"));
        const Magick::Image green(Magick::Geometry(4000, 4000), Magick::Color("lime"));
        const Magick::Image white(Magick::Geometry(4000, 4000), Magick::Color("white"));
        cmyk.composite(blue, 4000, 0, Magick::CopyCompositeOp);
        cmyk.composite(green, 0, 4000, Magick::CopyCompositeOp);
        cmyk.composite(white, 4000, 4000, Magick::CopyCompositeOp);
        cmyk.type(Magick::ColorSeparationType);
        cmyk.depth(8);
        cmyk.compressType(Magick::RLECompression);
        cmyk.write(QFile::encodeName(path).toStdString());
    }
    for (const QSize& atLeast : { QSize(256, 160), QSize() }) {
        SCOPED_TRACE(atLeast.isValid() ? "reduced" : "whole");
        const ImageDecoder::Result result = Read(path, atLeast);
        ASSERT_EQ(result.status, Status::Read);
        EXPECT_EQ(result.size, QSize(8000, 8000));
        const QImage& got = result.image;
        EXPECT_EQ(got.size(), atLeast.isValid() ? QSize(256, 256) : QSize(8000, 8000));
        ExpectQuarters(got);
        EXPECT_TRUE(QDir(temporary.path()).isEmpty());
    }
}

// A read is given up once its stop says so (the program is to quit): every
// decoder asks as it goes and gives up then, and the read says Stopped.
TEST_F(DecoderTest, EveryDecoderGivesUpOnceItsStopSaysSo)
{
    const QImage quarters = Quarters(2000, 1500);
    const QSize atLeast(256, 160);
    int asked = 0;
    const auto stopNow = [&asked] {
        ++asked;
        return true;
    };
    for (const Named& f : kFormats) {
        SCOPED_TRACE(f.extension);
        const QByteArray bytes = EncodedPicture(quarters, f.format);
        const QString path = Write(QStringLiteral("quarters.") + f.extension, bytes);
        asked = 0;
        const ImageDecoder::Result result = ImageDecoder::Read(*FolderItem::FromPath(path), atLeast, stopNow);
        EXPECT_EQ(result.status, Status::Stopped);
        EXPECT_TRUE(result.image.isNull());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(ImageDecoder::Read(*FolderItem::FromPath(path), atLeast, [] { return false; }).status, Status::Read);

        // The decoders of the program's own, and ImageMagick's coders, give
        // up by themselves.
        const ReadStop stop(stopNow);
        const PictureSource source = PictureSource::Bytes(bytes);
        QImage got;
        switch (f.format) {
        case Format::Png: {
            QBuffer device;
            device.setData(bytes);
            device.open(QIODevice::ReadOnly);
            got = PngDecoder::DecodeReduced(device, atLeast, stop).image;
            break;
        }
        case Format::Sgi:
            got = SgiDecoder::Decode(source, atLeast, stop).image;
            break;
        case Format::Jp2:
            got = Jpeg2000Decoder::Decode(source, false, atLeast, stop).image;
            break;
        case Format::Exr:
        case Format::Psd:
        case Format::Tiff:
        case Format::Tga: {
            const char* coder = f.format == Format::Exr ? "EXR" : f.format == Format::Psd ? "PSD"
                : f.format == Format::Tiff                ? "TIFF"
                                                          : "TGA";
            got = MagickCoders()->decodeReduced(bytes, coder, atLeast, [&stop] { return stop.Requested(); });
            // Asked at every step of the coder's progress.
            int steps = 0;
            EXPECT_FALSE(MagickCoders()
                             ->decodeReduced(bytes, coder, atLeast, [&steps] { return ++steps < 0; })
                             .isNull());
            EXPECT_GT(steps, 100);
            break;
        }
        default: // read by Qt, whose reads of the file fail once stopped
            continue;
        }
        EXPECT_TRUE(got.isNull());
    }
}

TEST(ReducedSizeTest, TheLeastSizeThatCoversWhatIsNeeded)
{
    struct Case {
        QSize size, atLeast, reduced;
    };
    const Case cases[] = {
        { { 8160, 6120 }, { 256, 160 }, { 256, 192 } },
        { { 8000, 2000 }, { 256, 160 }, { 640, 160 } },
        { { 1000, 1000 }, { 256, 160 }, { 256, 256 } },
        { { 300, 100 }, { 256, 160 }, { 300, 100 } }, // not larger: as it is
        { { 640, 400 }, { 256, 160 }, { 256, 160 } },
        { { 640, 400 }, QSize(), { 640, 400 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureLimits::ReducedSize(c.size, c.atLeast), c.reduced) << c.size.width() << "x" << c.size.height();
}

// Every way a file of each type stores its picture turned, mirrored or
// from another corner, as tools other than the program's own decoder write
// it, is read the right way up, as viewers show it: whole, reduced for a
// thumbnail (in the decoding child, as an import reads it) and its size.
TEST_F(DecoderTest, EveryOrientationOfEveryTypeIsReadUpright)
{
    struct Case {
        QString writer;
        QString orientation;
        QString extension;
        bool lossless;
    };
    std::vector<Case> cases;
    const struct {
        const char* writer;
        const char* extension;
        bool lossless;
    } exifWriters[] = {
        { "jpeg-pillow", "jpg", false }, { "jpeg-exiftool", "jpg", false }, { "tiff-pillow", "tif", true },
        { "tiff-tiffset", "tif", true }, { "tiff-jpeg", "tif", false },     { "tiff-tiles", "tif", true },
        { "tiff-jpeg-tiles", "tif", false }, { "png-pillow", "png", true },
    };
    for (const auto& w : exifWriters) {
        for (int orientation = 1; orientation <= 8; ++orientation)
            cases.push_back({ w.writer, QString::number(orientation), w.extension, w.lossless });
    }
    for (const char* corner : { "bottom-left", "top-left" }) {
        cases.push_back({ "tga-pillow", corner, "tga", true });
        cases.push_back({ "tga-pillow-rle", corner, "tga", true });
    }
    cases.push_back({ "tga-netpbm", "bottom-left", "tga", true });
    for (const char* corner : { "bottom-left", "top-left", "bottom-right", "top-right" })
        cases.push_back({ "tga-crafted", corner, "tga", true });

    // Wider than high, so that a quarter turn shows in the sizes too; larger
    // than a thumbnail's read, so that it is reduced.
    const QSize upright(800, 500);
    const QImage quarters = Quarters(upright.width(), upright.height());
    FakeBundle bundle { TestEnvironment::bundleDir() };
    ScopedFake<BundleLocation> bundleFake { &bundle };
    for (const Case& c : cases) {
        const QString name = c.writer + u'-' + c.orientation;
        SCOPED_TRACE(name.toStdString());
        const QString path = folder.filePath(name + u'.' + c.extension);
        const OrientedWrite write = WriteOrientedPicture(c.writer, c.orientation, upright, path);
        if (write.missingTool)
            GTEST_SKIP() << write.why.toStdString();
        ASSERT_TRUE(write.written) << write.why.toStdString();

        const ImageDecoder::Result whole = Read(path);
        EXPECT_EQ(whole.status, Status::Read);
        EXPECT_EQ(whole.size, upright);
        EXPECT_EQ(whole.image.size(), upright);
        if (whole.image.size() == upright && c.lossless)
            EXPECT_EQ(whole.image.convertToFormat(QImage::Format_RGB32), quarters);
        else if (whole.image.size() == upright)
            ExpectQuarters(whole.image);

        const ImageDecoder::Result reduced = Read(path, QuickPictures::ThumbnailReadSize());
        EXPECT_EQ(reduced.status, Status::Read);
        EXPECT_EQ(reduced.size, upright);
        // No less than asked for, upright, its proportions kept (a decoder
        // may average by whole blocks and keep a little more).
        const QSize least = QuickPictures::ThumbnailReadSize();
        EXPECT_GE(reduced.image.width(), least.width());
        EXPECT_GE(reduced.image.height(), least.height());
        EXPECT_LT(reduced.image.width(), upright.width());
        EXPECT_NEAR(reduced.image.width() * upright.height(), reduced.image.height() * upright.width(),
                    upright.width());
        if (!reduced.image.isNull())
            ExpectQuarters(reduced.image);

        ImageDecoder::Status status = Status::NotAPicture;
        const PicturePtr thumbnail = QuickPictures::ThumbnailOf(*FolderItem::FromPath(path), &status);
        EXPECT_TRUE(thumbnail) << int(status);
        if (thumbnail)
            ExpectQuarters(thumbnail->Image());
    }
}

// A Targa the program writes (a Partial shot's export) is read the right
// way up by other readers too (Pillow), and by the program's own.
TEST_F(DecoderTest, ATargaTheProgramWritesIsUprightForEveryReader)
{
    const QImage quarters = Quarters(80, 50);
    const QString path = Write(QStringLiteral("export.tga"), EncodedPicture(quarters, Format::Tga));
    const ImageDecoder::Result read = Read(path);
    ASSERT_EQ(read.status, Status::Read);
    EXPECT_EQ(read.image.convertToFormat(QImage::Format_RGB32), quarters);

    if (!QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        GTEST_SKIP() << "missing tool: /usr/bin/python3 (python3-pil)";
    QProcess pillow;
    pillow.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral("-c"),
                   QStringLiteral("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
                                  "print(*im.getpixel((20, 12)), *im.getpixel((60, 37)))"),
                   path });
    ASSERT_TRUE(pillow.waitForFinished(30000));
    const QString errors = QString::fromLocal8Bit(pillow.readAllStandardError());
    if (errors.contains(QLatin1String("No module named 'PIL'")))
        GTEST_SKIP() << "missing tool: python3-pil";
    // Red at the top left, white at the bottom right.
    EXPECT_EQ(QString::fromLatin1(pillow.readAllStandardOutput()).trimmed(), QStringLiteral("255 0 0 255 255 255"))
        << errors.toStdString();
}

// Each of the eight orientations turns every pixel where a viewer shows it,
// in each pixel format a decoder hands over: mirrored where it is held,
// turned into 32 bits a pixel (8 of grey).
TEST_F(DecoderTest, EachOrientationPutsEveryPixelWhereViewersShowIt)
{
    const int w = 7, h = 5;
    QImage stored(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            stored.setPixel(x, y, qRgba(x * 30, y * 50, 200 - 10 * (x + y), x == 3 && y == 2 ? 128 : 255));
    // Of each upright pixel, the stored pixel it shows.
    const auto storedAt = [&](int o, int x, int y) {
        switch (o) {
        case 2: return QPoint(w - 1 - x, y);
        case 3: return QPoint(w - 1 - x, h - 1 - y);
        case 4: return QPoint(x, h - 1 - y);
        case 5: return QPoint(y, x);
        case 6: return QPoint(y, h - 1 - x);
        case 7: return QPoint(w - 1 - y, h - 1 - x);
        case 8: return QPoint(w - 1 - y, x);
        default: return QPoint(x, y);
        }
    };
    const QImage::Format formats[] = { QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGBA8888,
                                       QImage::Format_RGB888, QImage::Format_Grayscale8, QImage::Format_Grayscale16,
                                       QImage::Format_RGBA64, QImage::Format_Indexed8 };
    for (const QImage::Format format : formats) {
        const QImage source = stored.convertToFormat(format);
        for (int o = 1; o <= 8; ++o) {
            SCOPED_TRACE(testing::Message() << "format " << int(format) << ", orientation " << o);
            const QImage upright = PictureOrientation::Apply(source, o);
            ASSERT_EQ(upright.size(), PictureOrientation::Upright(source.size(), o));
            EXPECT_LE(upright.depth(), std::max(source.depth(), 32));
            for (int y = 0; y < upright.height(); ++y)
                for (int x = 0; x < upright.width(); ++x) {
                    const QPoint at = storedAt(o, x, y);
                    ASSERT_EQ(upright.pixel(x, y), source.pixel(at)) << x << "," << y;
                }
        }
    }
}

} // namespace
