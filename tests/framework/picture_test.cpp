/*
 * Checks what a picture does with its pixels: a new one is white, parts of one are drawn scaled
 * into another, a mask decides which pixels show, and pixels become JPEG bytes that a file or
 * FromData turns into a picture again. Reads that fail give a null pointer rather than a picture.
 * The last test puts a fixed clock in place through ScopedFake and checks that a Date takes its
 * moment and its texts from it.
 */
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "framework/Clock.h"
#include "framework/FolderItem.h"
#include "framework/Graphics.h"
#include "framework/Picture.h"
#include "framework/Seam.h"

namespace {

// Compares red, green and blue each within tolerance and ignores alpha: (200, 30, 60) and (210,
// 25, 60) are near for 12, since no channel differs by more than 10.
bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

void fill(Picture& picture, const QRect& area, const QColor& colour)
{
    // The painter is a temporary, so it ends with this statement and the paint is finished before
    // the caller reads the pixels.
    QPainter(&picture.Pixels()).fillRect(area, colour);
}

// A 4 x 4 picture in four 2 x 2 quadrants: red, green / blue, yellow.
PicturePtr quadrants()
{
    auto p = std::make_shared<Picture>(4, 4);
    const QColor colours[] = { Qt::red, Qt::green, Qt::blue, Qt::yellow };
    // Quadrant i sits at ((i % 2) * 2, (i / 2) * 2): i = 1 gives (2, 0) for green, i = 2 gives (0,
    // 2) for blue.
    for (int i = 0; i < 4; ++i)
        fill(*p, QRect((i % 2) * 2, (i / 2) * 2, 2, 2), colours[i]);
    return p;
}

// Writes bytes to file.
bool write(const FolderItem& file, const QByteArray& bytes)
{
    QFile out(file.AbsolutePath());
    // A short write counts as failure, so a test never reads back part of its bytes.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The child is only named here; nothing is made until the test writes it.
    FolderItemPtr file(const QString& name) const { return FolderItem::FromPath(m_dir.path())->Child(name); }
    QTemporaryDir m_dir;
};

TEST_F(PictureTest, ANewPictureIsFilledWhite)
{
    for (int round = 0; round < 3; ++round) {
        Picture p(64, 40, 32);
        EXPECT_EQ(p.Width(), 64);
        EXPECT_EQ(p.Height(), 40);
        const QImage image = p.Image();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    }
    // A width below 1 is taken as 1.
    EXPECT_EQ(Picture(0, -5).Width(), 1);
}

TEST_F(PictureTest, DrawsAPartScaled)
{
    const PicturePtr picture = quadrants();
    const Picture& source = *picture;
    Picture target(20, 20);
    // The green quadrant (2,0 2x2) scaled into a 8 x 6 area at (10, 4).
    target.GetGraphics().DrawPicture(source, 10, 4, 8, 6, 2, 0, 2, 2);
    const QImage image = target.Image();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // The area drawn into runs from x 10 to 17 and y 4 to 9, 8 by 6 pixels; everything
            // else must stay white.
            const bool inside = x >= 10 && x < 18 && y >= 4 && y < 10;
            EXPECT_EQ(image.pixel(x, y), inside ? qRgb(0, 255, 0) : qRgb(255, 255, 255)) << x << "," << y;
        }
    }
    // All of it at its own size, and nothing for an empty size.
    Picture whole(4, 4);
    // Without sizes the whole source is drawn at its own size, so the copy equals it pixel for
    // pixel.
    whole.GetGraphics().DrawPicture(source, 0, 0);
    EXPECT_EQ(whole.Image(), source.Image());
    Picture untouched(4, 4);
    // A destination of width 0 here, and a source of width 0 on the next line, each draw nothing
    // at all.
    untouched.GetGraphics().DrawPicture(source, 0, 0, 0, 4, 0, 0, 4, 4);
    untouched.GetGraphics().DrawPicture(source, 0, 0, 4, 4, 0, 0, 0, 2);
    EXPECT_EQ(untouched.Image(), Picture(4, 4).Image());
}

TEST_F(PictureTest, ScalingKeepsTheShapeOfAThumbnail)
{
    // 1920 x 1080 into 64 x 36 at the top of a 64 x 40 thumbnail.
    Picture big(1920, 1080);
    big.Pixels().fill(Qt::black);
    Picture thumb(64, 40);
    // 1920 / 64 and 1080 / 36 are both 30, so the drawn area ends exactly at column 63 and row 35,
    // and rows 36 to 39 stay white.
    thumb.GetGraphics().DrawPicture(big, 0, 0, 64, 36, 0, 0, 1920, 1080);
    const QImage image = thumb.Image();
    EXPECT_EQ(image.pixel(63, 35), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(0, 36), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(63, 39), qRgb(255, 255, 255));
}

TEST_F(PictureTest, TheMaskDecidesWhatIsDrawn)
{
    Picture icon(4, 4);
    icon.Pixels().fill(Qt::red);
    // Mask(false) makes no mask where none is; Mask() makes one the first time and gives the same
    // one after.
    EXPECT_EQ(icon.Mask(false), nullptr);
    Picture* mask = icon.Mask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Image().pixel(0, 0), qRgb(0, 0, 0)) << "a new mask is opaque";
    EXPECT_EQ(icon.Mask(), mask);

    // The right half becomes transparent.
    Picture halfWhite(4, 4);
    fill(halfWhite, QRect(0, 0, 2, 4), Qt::black);
    // Black in the mask keeps a pixel and white hides it, so the icon's left half shows red and
    // its right half lets the blue target through.
    mask->GetGraphics().DrawPicture(halfWhite, 0, 0);

    Picture target(4, 4);
    target.Pixels().fill(Qt::blue);
    target.GetGraphics().DrawPicture(icon, 0, 0);
    EXPECT_EQ(target.Image().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(target.Image().pixel(3, 3), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(icon.Image().pixel(3, 0)), 0);
    EXPECT_EQ(qAlpha(icon.Image().pixel(0, 0)), 255);
}

TEST_F(PictureTest, EncodesJPEGWithQualityAndOpensAgain)
{
    Picture noisy(64, 40);
    QImage& pixels = noisy.Pixels();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            pixels.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x * 7 ^ y * 13) % 256));
    const QByteArray low = noisy.JPEGData(10);
    ASSERT_FALSE(low.isEmpty());
    EXPECT_LT(low.size(), noisy.JPEGData(95).size());

    Picture plain(64, 40);
    fill(plain, QRect(0, 0, 32, 40), QColor(200, 30, 60));
    ASSERT_TRUE(write(*file("Temp0.jpg"), plain.JPEGData()));
    QFile f(file("Temp0.jpg")->AbsolutePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Every JPEG file starts with these three bytes, the start-of-image marker and the first byte
    // of the next marker.
    EXPECT_TRUE(f.read(3) == QByteArray("\xff\xd8\xff", 3));

    PicturePtr back = file("Temp0.jpg")->OpenAsPicture();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Width(), 64);
    EXPECT_EQ(back->Height(), 40);
    // JPEG loses detail, hence the tolerance: the left half stays near its red and the right half
    // near white.
    EXPECT_TRUE(near(back->Image().pixel(10, 20), qRgb(200, 30, 60), 12));
    EXPECT_TRUE(near(back->Image().pixel(50, 20), qRgb(255, 255, 255), 12));
    // The file's first three bytes were read above; prepending them gives readAll's rest back its
    // whole bytes.
    PicturePtr fromBytes = Picture::FromData(f.readAll().prepend(QByteArray("\xff\xd8\xff", 3)));
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(fromBytes->Width(), 64);
}

TEST_F(PictureTest, FailuresGiveNoPicture)
{
    EXPECT_EQ(file("nothing.png")->OpenAsPicture(), nullptr);
    // The right first bytes with nothing decodable behind them still give no picture.
    ASSERT_TRUE(write(*file("bad.jpg"), "\xff\xd8\xff\xe0 not really a picture"));
    EXPECT_EQ(file("bad.jpg")->OpenAsPicture(), nullptr);
    EXPECT_EQ(Picture::FromData(QByteArray()), nullptr);

    // A name that looks like a format prefix is just a name.
    ASSERT_TRUE(write(*file("png:x.png"), Picture(8, 8).JPEGData()));
    // The file holds JPEG bytes under a name starting with png:, and it opens by that name as a
    // plain file.
    PicturePtr p = file("png:x.png")->OpenAsPicture();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Width(), 8);
}

class FixedClock : public Clock {
public:
    // Every call answers the moment the test set, so the texts compared below are fixed.
    QDateTime Now() override { return moment; }
    QDateTime moment;
};

TEST(Date, TextsOfTheLocaleFromTheClock)
{
    FixedClock clock;
    clock.moment = QDateTime(QDate(2024, 5, 24), QTime(14, 3, 9));
    // The fake is in place until the end of the test, so every Date made here reads this clock.
    ScopedFake<Clock> fake(&clock);
    const Date now;
    EXPECT_EQ(now.Moment(), clock.moment);
    EXPECT_EQ(now.ShortDate(), QLocale::system().toString(QDate(2024, 5, 24), QLocale::ShortFormat));
    const QString time = now.LongTime();
    // The long time holds minutes and seconds with leading zeros and no zone abbreviation.
    EXPECT_TRUE(time.contains("03") && time.contains("09")) << time.toStdString();
    EXPECT_FALSE(time.contains(clock.moment.timeZoneAbbreviation())) << time.toStdString();
    // A second later gives a different text.
    EXPECT_NE(Date(clock.moment.addSecs(1)).LongTime(), time);
}

}
