/*
 * Checks the bundle's picture and sound accessors against a Resources folder in a temporary
 * directory, which a fake bundle location points at; cached resources are reset before and after
 * each test. A picture accessor returns one shared picture once it has opened. While the file is
 * missing or unreadable it returns null and looks again at every call. The sound is looked for
 * only at its first call after a reset. The icon is masked by its mask picture only when it first
 * loads.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/BundleResources.h"
#include "framework/Bundle.h"
#include "framework/Graphics.h"
#include "framework/Seam.h"
#include "support/FakeBundle.h"
#include "support/TestEnvironment.h"

namespace {

using Accessor = PicturePtr (*)();

// Ties a picture accessor to the file it reads and to the width and height the bundled copy must
// open at.
struct Named {
    Accessor accessor;
    const char* file;
    int width;
    int height;
};

// The sixteen plain pictures, with the size the windows show them at.
const Named kPictures[] = {
    { Background2, "Background2.png", 451, 160 },
    { Button1a, "Button1a.png", 100, 100 },
    { Button1b, "Button1b.png", 100, 100 },
    { Button2a, "Button2a.png", 100, 100 },
    { Button2b, "Button2b.png", 100, 100 },
    { Button3a, "Button3a.png", 100, 100 },
    { Button3b, "Button3b.png", 100, 100 },
    { TopLeft, "TopLeft.png", 192, 120 },
    { TopRight, "TopRight.png", 192, 120 },
    { BottomLeft, "BottomLeft.png", 192, 120 },
    { BottomRight, "BottomRight.png", 192, 120 },
    { NoPosition, "NoPosition.png", 192, 120 },
    { Icon_128_mask, "Icon_128_mask.jpg", 128, 128 },
    { BackgroundC, "BackgroundC.png", 290, 695 },
    { Dropbox1, "Dropbox1.png", 128, 128 },
    { OpenPict1, "OpenPict1.png", 64, 40 },
};

class BundleResourcesTest : public ::testing::Test {
protected:
    // Points the fake bundle at a fresh "bundle" folder and creates its Resources subfolder.
    // ResetForTests clears whatever earlier tests cached, so each test starts with nothing opened.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_location.root = m_dir.filePath("bundle");
        QDir().mkpath(resources());
        BundleResources::ResetForTests();
    }
    // Resetting again keeps pictures opened from this test's temporary folder out of later tests.
    void TearDown() override { BundleResources::ResetForTests(); }

    QString resources() const { return m_location.root + "/Resources"; }

    void writePicture(const QString& name, const QColor& colour, int w = 8, int h = 8)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(resources() + "/" + name));
    }

    void writeSound(const QString& name)
    {
        QFile file(resources() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes only a bare RIFF/WAVE header with zeroed size and format fields, enough for the
        // sound to be found by name.
        file.write(QByteArray("RIFF") + QByteArray(4, '\0') + "WAVEfmt " + QByteArray(16, '\0'));
    }

    QTemporaryDir m_dir;
    FakeBundle m_location;
    // Installs the fake as the bundle location for the fixture's lifetime. It is declared after
    // m_location, so the location exists before the fake takes its address and outlives it on
    // destruction.
    ScopedFake<BundleLocation> m_fake { &m_location };
};

TEST_F(BundleResourcesTest, EveryBundlePictureOpensAtItsSizeAndIsShared)
{
    // Switches to the real bundle directory, so the sizes checked are those of the shipped
    // pictures.
    m_location.root = TestEnvironment::bundleDir();
    for (const Named& p : kPictures) {
        const PicturePtr first = p.accessor();
        ASSERT_NE(first, nullptr) << p.file;
        EXPECT_EQ(first->Width(), p.width) << p.file;
        EXPECT_EQ(first->Height(), p.height) << p.file;
        // A second call must give the very same pointer, not a fresh load.
        EXPECT_EQ(p.accessor(), first) << p.file;
    }
    const PicturePtr icon = Icon_128();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Width(), 128);
    EXPECT_EQ(Icon_128(), icon);
    const SoundPtr bell = KeenBell13();
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(KeenBell13(), bell);
}

TEST_F(BundleResourcesTest, AMissingPictureIsLookedForAgainAtItsNextUse)
{
    for (const Named& p : kPictures) {
        // Called twice while the file is absent to show a miss is not remembered: the call after
        // the file is written finds it.
        EXPECT_EQ(p.accessor(), nullptr) << p.file;
        EXPECT_EQ(p.accessor(), nullptr) << p.file;
        writePicture(p.file, Qt::red);
        const PicturePtr found = p.accessor();
        ASSERT_NE(found, nullptr) << p.file;
        // Once opened it is kept, even when the file goes away.
        QFile::remove(resources() + "/" + p.file);
        EXPECT_EQ(p.accessor(), found) << p.file;
    }
}

TEST_F(BundleResourcesTest, AFileThatIsNoPictureGivesNothingUntilReplaced)
{
    QFile junk(resources() + "/Button2a.png");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    // A file that does not decode gives null; once it is replaced by a real picture, the next call
    // opens it.
    EXPECT_EQ(Button2a(), nullptr);
    QFile::remove(junk.fileName());
    writePicture("Button2a.png", Qt::blue);
    EXPECT_NE(Button2a(), nullptr);
}

TEST_F(BundleResourcesTest, AMissingResourcesFolderIsFoundWhenItAppears)
{
    QDir(resources()).removeRecursively();
    // With the whole Resources folder gone, both a plain picture and the icon give null, and the
    // folder is looked for again once it exists.
    EXPECT_EQ(Background2(), nullptr);
    EXPECT_EQ(Icon_128(), nullptr);
    QDir().mkpath(resources());
    writePicture("Background2.png", Qt::green);
    EXPECT_NE(Background2(), nullptr);
}

TEST_F(BundleResourcesTest, TheSoundIsTriedOnlyOnce)
{
    // Unlike a picture, a missing sound is remembered: writing the file afterwards still gives
    // null.
    EXPECT_EQ(KeenBell13(), nullptr);
    writeSound("KeenBell13.wav");
    EXPECT_EQ(KeenBell13(), nullptr);

    // Only a reset makes the next call look again. After that the sound is kept and returned even
    // once its file is removed.
    BundleResources::ResetForTests();
    const SoundPtr bell = KeenBell13();
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(bell->Path(), resources() + "/KeenBell13.wav");
    QFile::remove(resources() + "/KeenBell13.wav");
    EXPECT_EQ(KeenBell13(), bell);
}

TEST_F(BundleResourcesTest, IconIsMaskedOnceByTheMaskPicture)
{
    writePicture("Icon_128.png", Qt::red, 4, 4);
    QImage mask(4, 4, QImage::Format_RGB32);
    mask.fill(Qt::black);
    // The mask is black except its rightmost column (x = 3), which is white. It is saved as a JPEG
    // at quality 100 so the two colours stay close to pure.
    for (int y = 0; y < 4; ++y)
        mask.setPixel(3, y, qRgb(255, 255, 255));
    ASSERT_TRUE(mask.save(resources() + "/Icon_128_mask.jpg", "JPEG", 100));

    const PicturePtr icon = Icon_128();
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(icon->HasMask());
    const QImage drawn = icon->Image();
    // Where the mask is black the icon stays opaque, and where it is white it turns transparent.
    // The margins of 15 allow for JPEG rounding.
    EXPECT_GT(qAlpha(drawn.pixel(0, 0)), 240);
    EXPECT_LT(qAlpha(drawn.pixel(3, 0)), 15);

    // The mask picture on its own is unaltered.
    const PicturePtr maskPicture = Icon_128_mask();
    ASSERT_NE(maskPicture, nullptr);
    EXPECT_FALSE(maskPicture->HasMask());

    // Later calls return the same picture and draw nothing into its mask.
    icon->Mask()->Pixels().fill(Qt::white);
    EXPECT_EQ(Icon_128(), icon);
    EXPECT_EQ(qGray(icon->Mask()->Pixels().pixel(0, 0)), 255);
}

TEST_F(BundleResourcesTest, IconWithoutItsMaskPictureStaysOpaque)
{
    writePicture("Icon_128.png", Qt::red, 4, 4);
    const PicturePtr icon = Icon_128();
    ASSERT_NE(icon, nullptr);
    // With no mask picture the icon keeps full alpha, 255.
    EXPECT_EQ(qAlpha(icon->Image().pixel(2, 2)), 255);
    // The mask is drawn only when the icon is first loaded: a mask file
    // added later changes nothing.
    QImage mask(4, 4, QImage::Format_RGB32);
    mask.fill(Qt::white);
    ASSERT_TRUE(mask.save(resources() + "/Icon_128_mask.jpg"));
    EXPECT_EQ(Icon_128(), icon);
    EXPECT_EQ(qAlpha(icon->Image().pixel(2, 2)), 255);
}

}
