// Reading pictures of outside origin: only regular files, never blocking on
// one; the size limits, kept from the header of every format and by
// ImageMagick's own limits whatever its policy files say; and reduced reads
// that keep the whole picture.
#include <Magick++.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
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
#include "desktop/MagickCoders.h"
#include "desktop/PictureLimits.h"
#include "support/PictureBombs.h"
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
    // A picture of four quarters: red, blue above; green, white below.
    static QImage Quarters(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
        painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::blue);
        painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::green);
        painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::white);
        return image;
    }
    static QByteArray Encoded(const QImage& image, Format format)
    {
        QByteArray bytes;
        QString error;
        EXPECT_TRUE(ImageEncoder::Encode(image, format, {}, &bytes, &error)) << error.toStdString();
        return bytes;
    }

    QTemporaryDir folder;
};

TEST_F(DecoderTest, OnlyRegularFilesAreReadAndNothingIsWaitedOn)
{
    const QString picture = Write("real.png", Encoded(Quarters(40, 30), Format::Png));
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
    // A small picture at the start of a file of 600 MiB (sparse: it takes
    // no room on the disk).
    for (const Named& f : { kFormats[1], kFormats[7] }) {
        SCOPED_TRACE(f.extension);
        const QString path = Write(QStringLiteral("huge.") + f.extension, Encoded(Quarters(64, 40), f.format));
        ASSERT_TRUE(QFile::resize(path, qint64(600) << 20));
        EXPECT_EQ(Read(path).status, Status::TooLarge);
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
        EXPECT_FALSE(coders->decode(Encoded(Quarters(64, 40), m.format), m.coder).isNull());
    }
    using namespace MagickCore;
    EXPECT_EQ(GetMagickResourceLimit(WidthResource), MagickSizeType(PictureLimits::MaxSide));
    EXPECT_EQ(GetMagickResourceLimit(HeightResource), MagickSizeType(PictureLimits::MaxSide));
    // ImageMagick refuses an area that reaches its limit.
    EXPECT_EQ(GetMagickResourceLimit(AreaResource), MagickSizeType(PictureLimits::MaxPixels) + 1);
    EXPECT_EQ(GetMagickResourceLimit(MemoryResource), MagickSizeType(768) << 20);
    EXPECT_EQ(GetMagickResourceLimit(MapResource), 0u);
    EXPECT_EQ(GetMagickResourceLimit(DiskResource), 0u);
}

TEST_F(DecoderTest, AStricterPolicyRefusesNothingWithinTheLimits)
{
    // Far below the program's limits (a system's policy file stopping at
    // 16000 pixels a side is the common case).
    const MagickPolicy strict = MagickPolicy::Strict();
    const ImageDecoder::Result wide = Read(Write("wide.tif", Encoded(Quarters(16384, 8), Format::Tiff)));
    EXPECT_EQ(wide.status, Status::Read);
    EXPECT_EQ(wide.image.size(), QSize(16384, 8));
    const ImageDecoder::Result large = Read(Write("large.psd", Encoded(Quarters(2000, 1500), Format::Psd)));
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
                                                       Encoded(quarters, f.format)), atLeast);
        ASSERT_EQ(result.status, Status::Read);
        EXPECT_EQ(result.size, quarters.size());
        // Reduced, never below what was asked, proportions kept.
        const QSize got = result.image.size();
        EXPECT_GE(got.width(), atLeast.width());
        EXPECT_GE(got.height(), atLeast.height());
        EXPECT_LE(got.width(), 1000);
        EXPECT_NEAR(double(got.width()) / got.height(), 2000.0 / 1500.0, 0.02);
        // Each quarter where it belongs: all of the picture, not a corner.
        const auto at = [&](double x, double y) { return result.image.pixelColor(int(x * got.width()), int(y * got.height())); };
        EXPECT_GT(at(0.25, 0.25).red(), 200);
        EXPECT_LT(at(0.25, 0.25).blue(), 60);
        EXPECT_GT(at(0.75, 0.25).blue(), 200);
        EXPECT_LT(at(0.75, 0.25).red(), 60);
        EXPECT_GT(at(0.25, 0.75).green(), 200);
        EXPECT_LT(at(0.25, 0.75).red(), 60);
        EXPECT_GT(at(0.75, 0.75).red(), 200);
        EXPECT_GT(at(0.75, 0.75).blue(), 200);
    }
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
    const QByteArray png = Encoded(Quarters(64, 40), Format::Png);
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
    // (and a bare JPEG 2000 codestream and a big-endian TIFF), each a
    // picture its decoder reads, so that fuzzing reaches every decoder.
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

} // namespace
