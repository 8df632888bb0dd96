// The graphics exporter and the image encoder behind it: every file type
// written with its format's signature, size and colours; atomic writes that
// keep an existing file on failure; file names never interpreted.
#include <Magick++.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "desktop/GraphicsExporter.h"
#include "desktop/ImageEncoder.h"
#include "desktop/ImageFileExporter.h"
#include "desktop/MagickCoders.h"
#include "desktop/PictureHeader.h"
#include "desktop/PictureLimits.h"
#include "framework/Screen.h"
#include "support/PictureBombs.h"
#include "support/TestFiles.h"

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;
const QColor kTopLeft(200, 30, 40);
const QColor kBottomRight(20, 160, 230);

// Left half red-ish above the middle, blue-ish everywhere else, so that a
// flipped or mirrored picture shows.
QImage testPicture()
{
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32);
    picture.fill(kBottomRight);
    for (int y = 0; y < kHeight / 2; ++y)
        for (int x = 0; x < kWidth / 2; ++x)
            picture.setPixelColor(x, y, kTopLeft);
    return picture;
}

struct Decoded {
    int width = 0;
    int height = 0;
    QColor topLeft;
    QColor bottomRight;
};

QColor colorAt(Magick::Image& image, int x, int y)
{
    const Magick::ColorRGB c = image.pixelColor(size_t(x), size_t(y));
    return QColor(qRound(c.red() * 255), qRound(c.green() * 255), qRound(c.blue() * 255));
}

// Decodes with ImageMagick; coder names the format for files without a
// signature of their own (TGA).
Decoded decode(const QByteArray& bytes, const char* coder)
{
    Magick::InitializeMagick(nullptr);
    Magick::Image image;
    image.magick(coder);
    image.read(Magick::Blob(bytes.constData(), size_t(bytes.size())));
    image.classType(Magick::DirectClass); // palette pictures read back by colour
    Decoded d;
    d.width = int(image.columns());
    d.height = int(image.rows());
    d.topLeft = colorAt(image, 2, 2);
    d.bottomRight = colorAt(image, kWidth - 3, kHeight - 3);
    return d;
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

bool hasSignature(const QByteArray& bytes, const QByteArray& signature)
{
    return bytes.startsWith(signature);
}

// A Targa file has no signature: check its header instead (uncompressed or
// RLE true colour, 24 bits, the picture's size).
bool isTarga(const QByteArray& bytes)
{
    if (bytes.size() < 18)
        return false;
    const auto u8 = [&](int i) { return int(static_cast<unsigned char>(bytes[i])); };
    const bool trueColor = u8(2) == 2 || u8(2) == 10;
    return trueColor && (u8(12) | u8(13) << 8) == kWidth && (u8(14) | u8(15) << 8) == kHeight && u8(16) == 24;
}

struct TypeCase {
    const char* label;
    const char* exporterType; // a four-character file type, or null
    const char* captureType;  // a capture type, or null
    QByteArray signature;     // empty: checked otherwise
    const char* coder;        // for decoding; null: not decoded (PDF)
    int tolerance;
};

std::ostream& operator<<(std::ostream& os, const TypeCase& c) { return os << c.label; }

const TypeCase kTypeCases[] = {
    { "BMPf", "BMPf", nullptr, "BM", "BMP", 0 },
    { "JPEG", "JPEG", nullptr, QByteArray("\xFF\xD8\xFF", 3), "JPEG", 6 },
    { "PNGf", "PNGf", nullptr, QByteArray("\x89PNG\r\n\x1a\n", 8), "PNG", 0 },
    { "8BPS", "8BPS", nullptr, "8BPS", "PSD", 0 },
    { "SGI", ".SGI", nullptr, QByteArray("\x01\xDA", 2), "SGI", 0 },
    { "TPIC", "TPIC", nullptr, QByteArray(), "TGA", 0 },
    { "bmp", nullptr, "bmp", "BM", "BMP", 0 },
    { "gif", nullptr, "gif", "GIF8", "GIF", 4 },
    { "jpg", nullptr, "jpg", QByteArray("\xFF\xD8\xFF", 3), "JPEG", 12 },
    { "jpeg", nullptr, "JPEG", QByteArray("\xFF\xD8\xFF", 3), "JPEG", 12 },
    { "jp2", nullptr, "jp2", QByteArray("\x00\x00\x00\x0CjP  ", 8), "JP2", 2 },
    { "exr", nullptr, "exr", QByteArray("\x76\x2F\x31\x01", 4), "EXR", 2 },
    { "pdf", nullptr, "pdf", "%PDF-", nullptr, 0 },
    { "png", nullptr, "png", QByteArray("\x89PNG\r\n\x1a\n", 8), "PNG", 0 },
    { "psd", nullptr, "psd", "8BPS", "PSD", 0 },
    { "tiff", nullptr, "tiff", QByteArray("II*\0", 4), "TIFF", 0 },
    { "tif", nullptr, "tif", QByteArray("II*\0", 4), "TIFF", 0 },
};

class ExporterTypes : public ::testing::TestWithParam<TypeCase> { };

TEST_P(ExporterTypes, WritesTheFormatWithSizeAndColours)
{
    const TypeCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The extension deliberately disagrees with the type: only the type decides.
    const QString path = dir.filePath("picture.xyz");

    if (c.exporterType) {
        std::unique_ptr<GraphicsExporter> exporter = GraphicsExporter::ForFileType(c.exporterType);
        ASSERT_TRUE(exporter);
        if (QByteArray(c.exporterType) == "JPEG")
            exporter->SetCompressionQuality(1024);
        exporter->SetOutputFileType(c.exporterType);
        exporter->SetOutputFileCreator("DIRU");
        ASSERT_TRUE(exporter->SaveToFile(testPicture(), path));
    } else {
        const std::optional<ImageEncoder::Format> format = ImageEncoder::CaptureType(c.captureType);
        ASSERT_TRUE(format);
        QString error;
        ASSERT_TRUE(ImageEncoder::Save(testPicture(), path, *format, {}, &error)) << error.toStdString();
    }

    EXPECT_EQ(FolderEntries(dir.path()), QStringList { "picture.xyz" }); // no temporary file left
    const QByteArray bytes = FileBytes(path);
    if (c.signature.isEmpty())
        EXPECT_TRUE(isTarga(bytes));
    else
        EXPECT_TRUE(hasSignature(bytes, c.signature)) << bytes.left(8).toHex().constData();

    if (!c.coder) {
        // One page the picture's size in points.
        const QRegularExpression mediaBox(R"(/MediaBox \[0 0 40(\.0+)? 30(\.0+)?\])");
        EXPECT_TRUE(QString::fromLatin1(bytes).contains(mediaBox));
        EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1);
        return;
    }
    const Decoded d = decode(bytes, c.coder);
    EXPECT_EQ(d.width, kWidth);
    EXPECT_EQ(d.height, kHeight);
    EXPECT_TRUE(near(d.topLeft, kTopLeft, c.tolerance)) << d.topLeft.name().toStdString();
    EXPECT_TRUE(near(d.bottomRight, kBottomRight, c.tolerance)) << d.bottomRight.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryType, ExporterTypes, ::testing::ValuesIn(kTypeCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(GraphicsExporter, KnowsOnlyTheSixFileTypes)
{
    for (const char* type : { "BMPf", "JPEG", "PNGf", "8BPS", ".SGI", "TPIC" })
        EXPECT_TRUE(GraphicsExporter::ForFileType(type)) << type;
    for (const char* type : { "bmpf", "SGI ", "PNG", "", "GIFf", "TIFF", "PDF " })
        EXPECT_FALSE(GraphicsExporter::ForFileType(type)) << type;
}

TEST(GraphicsExporter, KeepsTheCreatorAndTheQuality)
{
    ImageFileExporter exporter("JPEG");
    EXPECT_EQ(exporter.CompressionQuality(), -1);
    exporter.SetCompressionQuality(1024);
    exporter.SetOutputFileType("JPEG");
    exporter.SetOutputFileCreator("DIRU");
    EXPECT_EQ(exporter.CompressionQuality(), 1024);
    EXPECT_EQ(exporter.OutputFileType(), "JPEG");
    EXPECT_EQ(exporter.OutputFileCreator(), "DIRU");
}

// The codec-scale quality reaches the JPEG encoder: read back as the
// quality ImageMagick estimates from the file's tables.
TEST(GraphicsExporter, MapsTheQualityScaleOntoJpeg)
{
    struct Case {
        int quality;
        int expected;
    };
    const Case cases[] = { { 1024, 100 }, { 1023, 100 }, { 512, 50 }, { 256, 25 }, { 0, 1 } };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        ImageFileExporter exporter("JPEG");
        exporter.SetCompressionQuality(c.quality);
        const QString path = dir.filePath(QString("q%1.jpg").arg(c.quality));
        ASSERT_TRUE(exporter.SaveToFile(testPicture(), path));
        Magick::Image image;
        image.read(path.toStdString());
        EXPECT_NEAR(int(image.quality()), c.expected, 1) << c.quality;
        if (c.quality == 1024) { // full-resolution chroma
            EXPECT_EQ(image.attribute("jpeg:sampling-factor"), "1x1,1x1,1x1");
        }
    }
}

TEST(GraphicsExporter, AnUnknownOutputTypeWritesNothing)
{
    QTemporaryDir dir;
    ImageFileExporter exporter("PNGf");
    exporter.SetOutputFileType("GIFf");
    EXPECT_FALSE(exporter.SaveToFile(testPicture(), dir.filePath("a.png")));
    EXPECT_FALSE(exporter.LastError().isEmpty());
    EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
}

// An opaque picture as the exporter writes it in PNG.
QByteArray plainPng()
{
    ImageEncoder::Options options;
    options.pngForSpeed = true;
    QByteArray bytes;
    EXPECT_TRUE(ImageEncoder::Encode(testPicture().convertToFormat(QImage::Format_RGB32), ImageEncoder::Format::Png,
                                     options, &bytes));
    return bytes;
}

QByteArray bigEndian(quint32 value)
{
    const char bytes[] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    return QByteArray(bytes, 4);
}

// A PNG chunk of that type and data, with its length and checksum.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    const QByteArray body = type + data;
    return bigEndian(quint32(data.size())) + body
        + bigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// The PNG with its header's data changed (whole, with a checksum of its own).
QByteArray withHeader(const QByteArray& png, int offset, char value)
{
    QByteArray data = png.mid(16, 13);
    data[offset] = value;
    return png.left(8) + pngChunk("IHDR", data) + png.mid(33);
}

// The PNG with a chunk put in after the header.
QByteArray withChunk(const QByteArray& png, const QByteArray& type, const QByteArray& data)
{
    return png.left(33) + pngChunk(type, data) + png.mid(33);
}

// Only a PNG as the exporter would write it, whole, is taken as it is:
// nothing it would leave out or change, and nothing cut short or damaged.
TEST(GraphicsExporter, TakesAsItIsOnlyAPngItWouldWriteTheSame)
{
    const QByteArray plain = plainPng();
    ASSERT_TRUE(plain.startsWith(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)));
    QByteArray damaged = plain;
    damaged[damaged.size() - 20] = char(damaged[damaged.size() - 20] ^ 1);
    const QByteArray iend = pngChunk("IEND", {});
    const struct {
        const char* what;
        QByteArray file;
        bool taken;
    } cases[] = {
        { "as written", plain, true },
        { "cut short", plain.left(plain.size() - 1), false },
        { "without its end", plain.left(plain.size() - 12), false },
        { "a checksum wrong", damaged, false },
        { "bytes after the end", plain + "x", false },
        { "two ends", plain + iend, false },
        { "a text", withChunk(plain, "tEXt", QByteArray("Comment\0a screen", 16)), false },
        { "a gamma", withChunk(plain, "gAMA", bigEndian(45455)), false },
        { "a colour profile", withChunk(plain, "sRGB", QByteArray(1, '\0')), false },
        { "a transparent colour", withChunk(plain, "tRNS", QByteArray(6, '\0')), false },
        { "a resolution", withChunk(plain, "pHYs", bigEndian(3780) + bigEndian(3780) + QByteArray(1, '\1')), false },
        { "16 bits", withHeader(plain, 8, 16), false },
        { "with alpha", withHeader(plain, 9, 6), false },
        { "grey", withHeader(plain, 9, 0), false },
        { "a palette", withHeader(plain, 9, 3), false },
        { "interlaced", withHeader(plain, 12, 1), false },
        { "no width", withHeader(withHeader(withHeader(withHeader(plain, 0, 0), 1, 0), 2, 0), 3, 0), false },
        { "a JPEG", QByteArray("\xFF\xD8\xFF\xE0", 4), false },
        { "nothing", QByteArray(), false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageEncoder::IsAsEncoded(c.file, ImageEncoder::Format::Png), c.taken) << c.what;
        EXPECT_EQ(ImageFileExporter("PNGf").TakesAsItIs(c.file), c.taken) << c.what;
    }
    // The picture data in any number of runs, so long as they follow each
    // other.
    const quint32 dataLength = quint32(plain.mid(33, 4).toHex().toUInt(nullptr, 16));
    ASSERT_EQ(plain.mid(37, 4), "IDAT");
    const QByteArray data = plain.mid(41, qsizetype(dataLength));
    ASSERT_EQ(plain.mid(41 + qsizetype(dataLength) + 4), iend);
    const QByteArray split = plain.left(33) + pngChunk("IDAT", data.left(5)) + pngChunk("IDAT", data.mid(5)) + iend;
    EXPECT_TRUE(ImageEncoder::IsAsEncoded(split, ImageEncoder::Format::Png));
    const QByteArray apart = plain.left(33) + pngChunk("IDAT", data.left(5)) + pngChunk("tIME", QByteArray(7, '\1'))
        + pngChunk("IDAT", data.mid(5)) + iend;
    EXPECT_FALSE(ImageEncoder::IsAsEncoded(apart, ImageEncoder::Format::Png));
    // Only an exporter of PNG takes a PNG; no format but PNG is known.
    for (const char* type : { "BMPf", "JPEG", "8BPS", ".SGI", "TPIC" })
        EXPECT_FALSE(ImageFileExporter(type).TakesAsItIs(plain)) << type;
    ImageFileExporter retyped("PNGf");
    retyped.SetOutputFileType("BMPf");
    EXPECT_FALSE(retyped.TakesAsItIs(plain));
    EXPECT_FALSE(ImageEncoder::IsAsEncoded(plain, ImageEncoder::Format::Tiff));
}

// Saved as it is, the file is written byte for byte, as a save writes:
// atomically, with a save's mode; one not taken as it is is not written.
TEST(GraphicsExporter, SavesAsItIsAsASaveWrites)
{
    QTemporaryDir dir;
    const QByteArray plain = plainPng();
    ImageFileExporter exporter("PNGf");
    const QString path = dir.filePath("a.png");
    const QString saved = dir.filePath("b.png");
    ASSERT_TRUE(exporter.SaveAsItIs(plain, path)) << exporter.LastError().toStdString();
    EXPECT_TRUE(exporter.LastError().isEmpty());
    EXPECT_EQ(FileBytes(path), plain);
    ASSERT_TRUE(exporter.SaveToFile(testPicture(), saved));
    EXPECT_EQ(QFile::permissions(path), QFile::permissions(saved));

    // Replacing a file keeps its mode, as a save does.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(exporter.SaveAsItIs(plain, path));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(FileBytes(path), plain);

    // A file the exporter would write otherwise is refused and nothing
    // changes.
    const QByteArray described = withChunk(plain, "tEXt", QByteArray("Comment\0x", 9));
    EXPECT_FALSE(exporter.SaveAsItIs(described, path));
    EXPECT_FALSE(exporter.LastError().isEmpty());
    EXPECT_EQ(FileBytes(path), plain);

    // A folder at the target: the system's reason, nothing left.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("taken.png/inside")));
    EXPECT_FALSE(exporter.SaveAsItIs(plain, dir.filePath("taken.png")));
    EXPECT_TRUE(exporter.LastError().startsWith("cannot create " + dir.filePath("taken.png") + ": "))
        << exporter.LastError().toStdString();
    EXPECT_EQ(FolderEntries(dir.path()), (QStringList { "a.png", "b.png", "taken.png" }));
    EXPECT_EQ(FolderEntries(dir.filePath("taken.png")), QStringList { "inside" });
}

// Failures leave nothing behind and keep what was there.
TEST(ImageEncoder, AFailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.png");
    WriteTestFile(path, "old contents");
    // Nothing to encode.
    QString error;
    EXPECT_FALSE(ImageEncoder::Save(QImage(), path, ImageEncoder::Format::Png, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(FileBytes(path), "old contents");

    // The exporter's answer for the same failure.
    std::unique_ptr<GraphicsExporter> exporter = GraphicsExporter::ForFileType("PNGf");
    EXPECT_FALSE(exporter->SaveToFile(QImage(), path));
    EXPECT_EQ(FileBytes(path), "old contents");

    // The file cannot be replaced: a folder stands at the target.
    const QString folderTarget = dir.filePath("taken.png");
    ASSERT_TRUE(QDir().mkpath(folderTarget + "/inside"));
    EXPECT_FALSE(exporter->SaveToFile(testPicture(), folderTarget));
    EXPECT_TRUE(QFileInfo(folderTarget + "/inside").isDir());

    EXPECT_EQ(FolderEntries(dir.path()), (QStringList { "old.png", "taken.png" }));
}

TEST(ImageEncoder, APictureBeyondImageMagicksLimitsIsAnErrorNotACrash)
{
    // Wider than any screen: beyond what ImageMagick may hold in the
    // program.
    QImage wide(Screen::LargestSide + 1, 2, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const QString size = QStringLiteral("%1 x 2").arg(Screen::LargestSide + 1);
    for (const ImageEncoder::Format format : { ImageEncoder::Format::Tiff, ImageEncoder::Format::Sgi }) {
        QByteArray bytes;
        QString error;
        EXPECT_FALSE(ImageEncoder::Encode(wide, format, {}, &bytes, &error));
        EXPECT_TRUE(error.contains(size)) << error.toStdString();
        EXPECT_TRUE(bytes.isEmpty());
    }
}

TEST(ImageEncoder, APictureImageMagickHasNoMemoryForIsAnErrorNotACrash)
{
    // A policy that leaves ImageMagick far less memory than the picture
    // needs, and no map or disk to page it out to.
    const MagickPolicy tight({ { "memory", "1MiB" }, { "map", "0" }, { "disk", "0" } }, MagickPolicy::Place::Alone);
    QImage picture(1000, 300, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (const ImageEncoder::Format format : { ImageEncoder::Format::Tiff, ImageEncoder::Format::Sgi }) {
        QByteArray bytes;
        QString error;
        EXPECT_FALSE(ImageEncoder::Encode(picture, format, {}, &bytes, &error));
        EXPECT_TRUE(error.contains("1000 x 300")) << error.toStdString();
        EXPECT_TRUE(bytes.isEmpty());
    }
}

// The import's limits are for pictures read from outside files: a screen's
// picture beyond them is encoded, and reads keep to them all the same.
TEST(ImageEncoder, APictureBeyondTheImportsLimitsIsEncoded)
{
    QImage wide(int(PictureLimits::MaxSide) + 1, 2, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const struct {
        ImageEncoder::Format format;
        const char* coder;
    } formats[] = { { ImageEncoder::Format::Tiff, "TIFF" }, { ImageEncoder::Format::Sgi, "SGI" } };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.coder);
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(ImageEncoder::Encode(wide, f.format, {}, &bytes, &error)) << error.toStdString();
        const std::optional<PictureHeader::Size> size = PictureHeader::Read(bytes, f.coder);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, PictureLimits::MaxSide + 1);
        EXPECT_EQ(size->height, 2);
        // Handed straight to ImageMagick, as a picture of outside origin.
        EXPECT_TRUE(MagickCoders()->decode(bytes, f.coder).isNull());
    }
    using namespace MagickCore;
    EXPECT_EQ(GetMagickResourceLimit(WidthResource), MagickSizeType(PictureLimits::MaxSide));
    EXPECT_EQ(GetMagickResourceLimit(AreaResource), MagickSizeType(PictureLimits::MaxPixels) + 1);
    EXPECT_EQ(GetMagickResourceLimit(DiskResource), MagickSizeType(PictureLimits::MagickReadDisk));
}

TEST(ImageEncoder, AMissingFolderGivesNoFile)
{
    QTemporaryDir dir;
    std::unique_ptr<GraphicsExporter> exporter = GraphicsExporter::ForFileType("BMPf");
    EXPECT_FALSE(exporter->SaveToFile(testPicture(), dir.filePath("missing/a.bmp")));
    EXPECT_FALSE(ImageEncoder::Save(testPicture(), "", ImageEncoder::Format::Png, {}));
    EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
}

TEST(ImageEncoder, AnUnwritableFolderKeepsTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    QTemporaryDir dir;
    const QString path = dir.filePath("old.png");
    WriteTestFile(path, "old contents");
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(ImageEncoder::Save(testPicture(), path, ImageEncoder::Format::Png, {}));
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(FileBytes(path), "old contents");
    EXPECT_EQ(FolderEntries(dir.path()), QStringList { "old.png" });
}

TEST(ImageEncoder, ReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.png");
    WriteTestFile(path, "old contents");
    EXPECT_TRUE(ImageEncoder::Save(testPicture(), path, ImageEncoder::Format::Png, {}));
    EXPECT_TRUE(FileBytes(path).startsWith("\x89PNG"));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList { "shot.png" });
}

// PNG keeps a picture's colours and, where it has any, its transparency,
// whether written small or fast; a picture without alpha gets none.
TEST(ImageEncoder, PngKeepsColoursAndTransparency)
{
    QImage translucent(4, 2, QImage::Format_ARGB32);
    const QRgb pixels[] = { qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 0), qRgba(10, 20, 30, 255) };
    for (int i = 0; i < 8; ++i)
        translucent.setPixel(i % 4, i / 4, pixels[i % 4]);
    const QImage opaque = translucent.convertToFormat(QImage::Format_RGB32);
    for (bool fast : { false, true }) {
        SCOPED_TRACE(fast ? "fast" : "small");
        ImageEncoder::Options options;
        options.pngForSpeed = fast;
        for (const QImage& picture : { translucent, opaque }) {
            QByteArray bytes;
            ASSERT_TRUE(ImageEncoder::Encode(picture, ImageEncoder::Format::Png, options, &bytes));
            const QImage back = QImage::fromData(bytes, "PNG");
            EXPECT_EQ(back.hasAlphaChannel(), picture.hasAlphaChannel());
            EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), picture.convertToFormat(QImage::Format_ARGB32));
        }
    }
}

// Names that an image library or a shell would read as something else are
// written exactly as named, in the format asked for.
TEST(ImageEncoder, WritesHostileNamesExactly)
{
    const QStringList names = { "a%d.png", "jpg:x.png", "gif:y", "b[1].png", "$(touch pwned).png",
                                "it's \"quoted\".png", "-leading dash.png", "@list.png", "ümlaut ß.png",
                                "line\nbreak.png" };
    QTemporaryDir dir;
    for (const QString& name : names) {
        std::unique_ptr<GraphicsExporter> exporter = GraphicsExporter::ForFileType("PNGf");
        ASSERT_TRUE(exporter->SaveToFile(testPicture(), dir.filePath(name))) << name.toStdString();
        EXPECT_TRUE(FileBytes(dir.filePath(name)).startsWith("\x89PNG")) << name.toStdString();
    }
    QStringList expected = names;
    expected.sort();
    QStringList written = FolderEntries(dir.path());
    written.sort();
    EXPECT_EQ(written, expected);
}

TEST(ImageEncoder, KnowsTheCaptureTypes)
{
    using F = ImageEncoder::Format;
    const std::pair<const char*, F> known[] = { { "bmp", F::Bmp }, { "gif", F::Gif }, { "jpg", F::Jpeg },
                                                { "jpeg", F::Jpeg }, { "jp2", F::Jp2 }, { "exr", F::Exr },
                                                { "pdf", F::Pdf }, { "png", F::Png }, { "psd", F::Psd },
                                                { "tiff", F::Tiff }, { "tif", F::Tiff }, { "PNG", F::Png },
                                                { "Tiff", F::Tiff } };
    for (const auto& [name, format] : known) {
        EXPECT_EQ(ImageEncoder::CaptureType(name), format) << name;
        EXPECT_TRUE(ImageEncoder::CanWrite(format)) << name;
    }
    for (const char* name : { "", "sgi", "tga", "webp", "png ", "jpg2", "t" })
        EXPECT_FALSE(ImageEncoder::CaptureType(name)) << name;
}

} // namespace
