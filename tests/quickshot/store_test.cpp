// The quick-picture store: thumbnails, the import of each picture type, what
// an import writes, and the identity of pictures imported in one second.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QImageWriter>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/App.h"
#include "desktop/ImageDecoder.h"
#include "desktop/ImageEncoder.h"
#include "framework/Picture.h"
#include "quickshot/QuickFixture.h"
#include "quickshot/QuickPictures.h"
#include "support/PictureBombs.h"

namespace {

// Adds nothing of its own: every StoreTest case uses the QuickFixture helpers (StartApp,
// MakePicture, MakeFile, QuickRows, DataFilePath, clock), and each case starts with StartApp
// before it touches the store.
class StoreTest : public QuickFixture { };

// ThumbnailSize scales a picture to fit 64 x 40 with its proportions kept, so one side always
// reaches its limit. For 1920 x 1080 the width limits: 1080 * 64 / 1920 = 36, giving 64 x 36. For
// 1280 x 1024 the height limits: 1280 * 40 / 1024 = 50, giving 50 x 40. A 32 x 20 picture is
// enlarged to 64 x 40, not left at its own size.
TEST(ThumbnailTest, SizesKeepTheProportionsAndFillHeightOrWidth)
{
    // The source size and the thumbnail size expected for it.
    struct Case { int width, height, thumbWidth, thumbHeight; };
    const Case cases[] = {
        { 1920, 1080, 64, 36 }, { 1280, 1024, 50, 40 }, { 1000, 1000, 40, 40 }, { 1440, 900, 64, 40 },
        { 640, 400, 64, 40 }, { 100, 50, 64, 32 }, { 32, 20, 64, 40 },
    };
    for (const Case& c : cases) {
        // The trace names the failing size, because the loop runs all cases in one test.
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.width).arg(c.height).toStdString());
        EXPECT_EQ(QuickPictures::ThumbnailSize(c.width, c.height), QSize(c.thumbWidth, c.thumbHeight));
    }
}

// MakeThumbnail always returns a full 64 x 40 picture, whatever the proportions; the test checks
// what lies outside the scaled part.
TEST(ThumbnailTest, TheStripBesideThePictureIsFilledNotLeftAsItWas)
{
    // A wide picture leaves a strip below it, a tall one a strip to its right.
    for (const QSize size : { QSize(1920, 1080), QSize(1280, 1024) }) {
        QImage red(size, QImage::Format_RGB32);
        red.fill(Qt::red);
        const PicturePtr thumbnail = QuickPictures::MakeThumbnail(Picture(red));
        ASSERT_EQ(thumbnail->Width(), 64);
        ASSERT_EQ(thumbnail->Height(), 40);
        const QImage& pixels = thumbnail->Pixels();
        // The drawn rectangle starts at the top left. For 1920 x 1080 it is 64 x 36, which leaves
        // rows 36 to 39. For 1280 x 1024 it is 50 x 40, which leaves columns 50 to 63.
        const QSize drawn = QuickPictures::ThumbnailSize(size.width(), size.height());
        // The two corners of the drawn rectangle must be red, which proves the picture was drawn
        // across its full extent.
        EXPECT_EQ(pixels.pixelColor(0, 0), QColor(Qt::red));
        EXPECT_EQ(pixels.pixelColor(drawn.width() - 1, drawn.height() - 1), QColor(Qt::red));
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Selects only pixels outside the drawn rectangle. Each one must be white: the
                // strip is painted, not left uninitialised.
                if (x >= drawn.width() || y >= drawn.height()) {
                    ASSERT_EQ(pixels.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
                }
            }
        }
    }
}

// All ten picture types go through one import path. Each row holds the name in x1, the full path
// in x2, the JPEG thumbnail in x3, and x4 and x5 stay empty.
TEST_F(StoreTest, EachPictureTypeIsImportedWithItsThumbnail)
{
    StartApp();
    const QStringList names = { "a.png", "b.jpg", "c.gif", "d.bmp", "e.tif", "f.psd", "g.jp2",
                                "h.exr", "i.sgi", "j.tga" };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = MakePicture(name, 80, 50, Qt::blue);
        // Import takes a FolderItem and reports an ImportOutcome. After every import, whatever the
        // type, no Temp0.jpg may remain in the data folder.
        EXPECT_EQ(QuickPictures::Import(*FolderItem::FromPath(path)), QuickPictures::ImportOutcome::Imported);
        EXPECT_FALSE(QFile::exists(DataFilePath("Temp0.jpg")));
    }
    const QStringList rows = QuickRows();
    ASSERT_EQ(rows.size(), names.size());
    // The loop compares rows with names in order, so SelectAll must return rows in import order.
    RecordSetPtr records = QuickPictures::SelectAll();
    ASSERT_TRUE(records);
    for (const QString& name : names) {
        ASSERT_FALSE(records->Eof());
        EXPECT_EQ(records->Field("x1")->StringValue(), name);
        EXPECT_EQ(records->Field("x2")->StringValue(), PictureFolder() + "/" + name);
        EXPECT_EQ(records->Field("x4")->StringValue(), "");
        EXPECT_EQ(records->Field("x5")->StringValue(), "");
        // x3 holds JPEG bytes. An 80 x 50 source has the 64 x 40 proportions, so the thumbnail has
        // no white strip.
        const QImage thumbnail = QImage::fromData(records->Field("x3")->BinaryValue(), "JPEG");
        EXPECT_EQ(thumbnail.size(), QSize(64, 40)) << name.toStdString();
        // 80 x 50 fills the whole thumbnail, blue give or take the JPEG.
        const QColor colour = thumbnail.pixelColor(32, 20);
        // Loose thresholds instead of exact blue, since JPEG compression shifts colours.
        EXPECT_GT(colour.blue(), 200) << name.toStdString();
        EXPECT_LT(colour.red(), 60) << name.toStdString();
        records->MoveNext();
    }
}

// Each of the four formats is encoded once and then decoded 20 times in a row. A fault that shows
// only on a later read in the same process would fail at that read's number.
TEST(DecoderTest, APictureWithoutAlphaReadsOpaqueEveryTime)
{
    // Read through ImageMagick, one after the other in one process: every
    // read gives the same, fully opaque pixels.
    QImage blue(80, 50, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    for (const ImageEncoder::Format format : { ImageEncoder::Format::Tga, ImageEncoder::Format::Sgi,
                                               ImageEncoder::Format::Tiff, ImageEncoder::Format::Psd }) {
        QByteArray bytes;
        // Encodes to memory with default options; no file is involved.
        ASSERT_TRUE(ImageEncoder::Encode(blue, format, {}, &bytes));
        for (int read = 0; read < 20; ++read) {
            const QImage decoded = ImageDecoder::Decode(bytes, QStringLiteral("tga"));
            ASSERT_EQ(decoded.size(), blue.size()) << int(format);
            // qRgb carries alpha 255, so a pixel read as partly transparent counts as wrong even
            // when its colour is blue.
            int wrong = 0;
            for (int y = 0; y < decoded.height(); ++y) {
                for (int x = 0; x < decoded.width(); ++x)
                    wrong += decoded.pixel(x, y) != qRgb(0, 0, 255);
            }
            ASSERT_EQ(wrong, 0) << "format " << int(format) << ", read " << read;
        }
    }
}

// The import stamps the row with the fixture clock's moment, as its short date and long time
// texts.
TEST_F(StoreTest, TheImportStoresTheMomentsDateAndTimeTexts)
{
    StartApp();
    const QString path = MakePicture("beach.png");
    ASSERT_EQ(QuickPictures::Import(*FolderItem::FromPath(path)), QuickPictures::ImportOutcome::Imported);
    // Built from the same clock.now, so the expected texts match exactly. QuickRows joins name,
    // path, date and time with '|'.
    const Date moment(clock.now);
    EXPECT_EQ(QuickRows(), QStringList { "beach.png|" + path + "|" + moment.ShortDate() + "|" + moment.LongTime() });
}

// The shown name x1 drops the leading and trailing blanks, while the path x2 keeps them so it
// still opens the file.
TEST_F(StoreTest, ANameEndingInABlankIsShownTrimmedAndItsPathStillNamesTheFile)
{
    StartApp();
    const QString path = MakePicture(" beach.png ");
    ASSERT_EQ(QuickPictures::Import(*FolderItem::FromPath(path)), QuickPictures::ImportOutcome::Imported);
    const QStringList row = QuickRows().value(0).split('|');
    EXPECT_EQ(row.value(0), "beach.png");
    EXPECT_EQ(row.value(1), path);
    EXPECT_TRUE(QFile::exists(row.value(1)));
}

TEST_F(StoreTest, WhatHoldsNoReadablePictureWritesNothing)
{
    StartApp();
    struct Case { const char* name; QByteArray bytes; };
    // Text, an empty file, cut-off headers, noise, an empty PDF, and two drawing scripts under
    // picture names. None may be taken for a picture.
    const Case cases[] = {
        { "notes.png", "just some text, not a picture" },
        { "empty.jpg", QByteArray() },
        { "cut.png", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") },
        { "cut.tif", QByteArray("II*\0\x08\0\0\0", 8) },
        { "noise.tga", QByteArray(7, '\xff') },
        { "page.pdf", "%PDF-1.4\n%%EOF\n" },
        // Text another decoder would read as a drawing is never handed to one.
        { "drawing.tga", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>" },
        { "drawing.png", "push graphic-context\nviewbox 0 0 9 9\npop graphic-context\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = MakeFile(QString::fromLatin1(c.name), c.bytes);
        // Each case must give NotAPicture, add no row and leave no Temp0.jpg.
        EXPECT_EQ(QuickPictures::Import(*FolderItem::FromPath(path)), QuickPictures::ImportOutcome::NotAPicture);
        EXPECT_TRUE(QuickRows().isEmpty());
        EXPECT_FALSE(QFile::exists(DataFilePath("Temp0.jpg")));
    }
    // A picture named as another kind is read by its bytes; Targa, which
    // has no signature, only when it is named as one.
    const QString png = MakePicture("really-a-png.png");
    // PNG bytes under a .jpg name: the content decides, so this is imported.
    const QString misnamed = MakeFile("misnamed.jpg", FileBytes(png));
    EXPECT_EQ(QuickPictures::Import(*FolderItem::FromPath(misnamed)), QuickPictures::ImportOutcome::Imported);
    // Targa bytes under a .png name are refused, because Targa is accepted only by its extension.
    const QString targa = MakeFile("targa.png", FileBytes(MakePicture("real.tga")));
    EXPECT_EQ(QuickPictures::Import(*FolderItem::FromPath(targa)), QuickPictures::ImportOutcome::NotAPicture);
}

TEST_F(StoreTest, ALargePhotoAndALargePngAreImportedWithTheirThumbnails)
{
    StartApp();
    // A 50-megapixel phone photo and a PNG of 48 megapixels, red on their
    // left half and blue on their right.
    const auto halves = [](int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(0, 0, width / 2, height, Qt::red);
        painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
        return image;
    };
    const QString photo = PictureFolder() + "/photo.jpg";
    ASSERT_TRUE(QImageWriter(photo, "jpeg").write(halves(8160, 6120)));
    const QString png = PictureFolder() + "/wallpaper.png";
    ImageEncoder::Options fast;
    // pngForSpeed only makes writing the 48-megapixel PNG faster; the pixels are the same.
    fast.pngForSpeed = true;
    ASSERT_TRUE(ImageEncoder::Save(halves(8000, 6000), png, ImageEncoder::Format::Png, fast));

    for (const QString& path : { photo, png }) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_EQ(QuickPictures::Import(*FolderItem::FromPath(path)), QuickPictures::ImportOutcome::Imported);
    }
    // Both are 4:3: drawn 53 x 40 from the left, the strip beside white.
    EXPECT_EQ(QuickPictures::ThumbnailSize(8160, 6120), QSize(53, 40));
    EXPECT_EQ(QuickPictures::ThumbnailSize(8000, 6000), QSize(53, 40));
    RecordSetPtr records = QuickPictures::SelectAll();
    ASSERT_TRUE(records);
    for (int row = 0; row < 2; ++row, records->MoveNext()) {
        ASSERT_FALSE(records->Eof());
        const QImage thumbnail = QImage::fromData(records->Field("x3")->BinaryValue(), "JPEG");
        ASSERT_EQ(thumbnail.size(), QSize(64, 40)) << row;
        // The drawn width is 53, so x = 12 lies in the red half, x = 40 in the blue half, and x =
        // 60 in the white strip beyond column 52.
        const QColor left = thumbnail.pixelColor(12, 20), right = thumbnail.pixelColor(40, 20),
                     strip = thumbnail.pixelColor(60, 20);
        EXPECT_GT(left.red(), 200) << row;
        EXPECT_LT(left.blue(), 60) << row;
        EXPECT_GT(right.blue(), 200) << row;
        EXPECT_LT(right.red(), 60) << row;
        EXPECT_GT(strip.lightness(), 240) << row;
    }
    EXPECT_FALSE(QFile::exists(DataFilePath("Temp0.jpg")));
}

TEST_F(StoreTest, APictureBeyondTheLimitsWritesNothing)
{
    // Kept alive for the whole test, so the refusals below happen while it is in force.
    const MagickPolicy permissive = MagickPolicy::Permissive();
    StartApp();
    const struct {
        const char* name;
        ImageEncoder::Format format;
    } bombs[] = { { "bomb.png", ImageEncoder::Format::Png }, { "bomb.jpg", ImageEncoder::Format::Jpeg },
                  { "bomb.tif", ImageEncoder::Format::Tiff }, { "bomb.jp2", ImageEncoder::Format::Jp2 } };
    for (const auto& bomb : bombs) {
        SCOPED_TRACE(bomb.name);
        // Small files whose headers claim 20000 x 20000. Each must be refused as NotAPicture
        // instead of being decoded.
        const QString path = MakeFile(bomb.name, ClaimingSize(bomb.format, 20000, 20000));
        EXPECT_EQ(QuickPictures::Import(*FolderItem::FromPath(path)), QuickPictures::ImportOutcome::NotAPicture);
    }
    EXPECT_TRUE(QuickRows().isEmpty());
    EXPECT_FALSE(QFile::exists(DataFilePath("Temp0.jpg")));
}

TEST_F(StoreTest, OnlyTheTemp0ItWroteItselfIsRemoved)
{
    StartApp();
    const QString picture = MakePicture("beach.png");
    const QString temp = DataFilePath("Temp0.jpg");
    const QString victim = PictureFolder() + "/keep.txt";
    WriteTestFile(victim, "the user's");
    // What may stand at the name, put there by someone else: none is
    // written over or removed, and nothing is stored.
    const struct {
        const char* what;
        std::function<void()> make;
    } others[] = {
        { "a folder", [&] { ASSERT_TRUE(QDir().mkdir(temp)); } },
        { "a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(temp).constData(), 0600), 0); } },
        { "a link to a file", [&] { ASSERT_TRUE(QFile::link(victim, temp)); } },
        { "a dangling link", [&] { ASSERT_TRUE(QFile::link(PictureFolder() + "/gone", temp)); } },
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        other.make();
        QString error;
        EXPECT_EQ(QuickPictures::Import(*FolderItem::FromPath(picture), &error),
                  QuickPictures::ImportOutcome::ThumbnailNotWritten);
        EXPECT_TRUE(error.contains(temp)) << error.toStdString();
        EXPECT_TRUE(QuickRows().isEmpty());
        const QFileInfo still(temp);
        // isSymLink covers the dangling link, for which exists() is false because it follows the
        // link.
        EXPECT_TRUE(still.exists() || still.isSymLink());
        EXPECT_EQ(FileBytes(victim), "the user's");
        // Taken away for the next case.
        if (still.isDir() && !still.isSymLink())
            QDir().rmdir(temp);
        else
            QFile::remove(temp);
    }
    // A plain file is a leftover of an interrupted import: replaced, and
    // gone again afterwards.
    WriteTestFile(temp, "left over");
    // A plain file at the name is overwritten, and afterwards it is gone.
    EXPECT_EQ(QuickPictures::Import(*FolderItem::FromPath(picture)), QuickPictures::ImportOutcome::Imported);
    EXPECT_EQ(QuickRows().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST_F(StoreTest, AFailedInsertIsReportedAsNotStored)
{
    StartApp();
    // Dropping the Quick table makes the insert fail. The outcome is NotStored, the database keeps
    // its error, and Temp0.jpg is still removed.
    ASSERT_TRUE(App::instance().myDB2->SQLExecute("DROP TABLE Quick"));
    const QString path = MakePicture("beach.png");
    EXPECT_EQ(QuickPictures::Import(*FolderItem::FromPath(path)), QuickPictures::ImportOutcome::NotStored);
    EXPECT_TRUE(App::instance().myDB2->Error());
    EXPECT_FALSE(QFile::exists(DataFilePath("Temp0.jpg")));
}

TEST_F(StoreTest, TwoPicturesImportedInOneSecondStayTwo)
{
    StartApp();
    const QString red = MakePicture("red.png", 64, 40, Qt::red);
    const QString blue = MakePicture("blue.png", 64, 40, Qt::blue);
    // The fixture clock does not move between the two imports, so both rows get the same date and
    // time texts.
    ASSERT_EQ(QuickPictures::Import(*FolderItem::FromPath(red)), QuickPictures::ImportOutcome::Imported);
    ASSERT_EQ(QuickPictures::Import(*FolderItem::FromPath(blue)), QuickPictures::ImportOutcome::Imported);

    RecordSetPtr records = QuickPictures::SelectAll();
    ASSERT_TRUE(records);
    QStringList ids, dates, times;
    for (; !records->Eof(); records->MoveNext()) {
        // The row's id, read by field index 8. Only the id tells the two rows apart.
        ids << records->IdxField(8)->StringValue();
        dates << records->Field("theDate")->StringValue();
        times << records->Field("theTime")->StringValue();
    }
    ASSERT_EQ(ids.size(), 2);
    ASSERT_EQ(dates[0], dates[1]);
    ASSERT_EQ(times[0], times[1]);
    // Each keeps its own thumbnail...
    EXPECT_GT(ThumbnailColour(QuickPictures::Thumbnail(ids[0], dates[0], times[0])).red(), 200);
    EXPECT_GT(ThumbnailColour(QuickPictures::Thumbnail(ids[1], dates[1], times[1])).blue(), 200);
    // ... and removing one leaves the other.
    EXPECT_TRUE(QuickPictures::Remove(ids[0], dates[0], times[0]));
    EXPECT_EQ(QuickRows(), QStringList { "blue.png|" + blue + "|" + dates[1] + "|" + times[1] });
    // A row is removed only while its date and time still match.
    EXPECT_TRUE(QuickPictures::Remove(ids[1], dates[1], QStringLiteral("00:00:00")));
    EXPECT_EQ(QuickRows().size(), 1);
}

} // namespace
