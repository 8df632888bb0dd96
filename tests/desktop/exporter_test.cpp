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
#include <unistd.h>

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
