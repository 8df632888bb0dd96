// The pictures the desktop-picture tool shows: what a desktop reads itself
// is shown as it is, other kinds through a PNG copy made with the program's
// decoder, and what is not a regular file (a named pipe, a device, a
// folder) is never opened: the tool refuses it at once.
#include <Magick++.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PictureCopies.h"
#include "framework/Seam.h"
#include "support/FakeBundle.h"
#include "support/OrientedPictures.h"
#include "support/PrivateXServer.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

class PictureCopiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* folder : { "home", "state", "pictures" })
            ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(folder)));
    }

    QString Path(const QString& name) const { return dir.filePath(QStringLiteral("pictures/") + name); }
    QString State() const { return dir.filePath(QStringLiteral("state/quorvane")); }

    // What is not a regular file, at a picture's name.
    QStringList SpecialFiles() const
    {
        const QString pipe = Path(QStringLiteral("slot.png"));
        EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        EXPECT_TRUE(QFile::link(pipe, Path(QStringLiteral("link to slot.tif"))));
        EXPECT_TRUE(QDir().mkdir(Path(QStringLiteral("folder.jpg"))));
        return { pipe, Path(QStringLiteral("link to slot.tif")), Path(QStringLiteral("folder.jpg")),
                 QStringLiteral("/dev/zero") };
    }

    QTemporaryDir dir;
    // The copies are decoded by the build's decoding tool, as the tool's
    // own finds it beside itself in the bundle.
    FakeBundle bundle { TestEnvironment::bundleDir() };
    ScopedFake<BundleLocation> bundleFake { &bundle };
};

TEST_F(PictureCopiesTest, OnlyARegularFileIsShownAndOnlyOtherKindsAreCopied)
{
    const PictureCopies copies(State());
    QImage picture(160, 100, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    const QString png = Path(QStringLiteral("slot.jpg.png"));
    ASSERT_TRUE(picture.save(png, "PNG"));
    EXPECT_EQ(copies.Showable(png), png);

    Magick::Image tiff(Magick::Geometry(160, 100), Magick::Color("cyan"));
    tiff.magick("TIFF");
    Magick::Blob blob;
    tiff.write(&blob);
    const QString tif = Path(QStringLiteral("slot.tif"));
    WriteTestFile(tif, QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length())));
    const QString copy = copies.Showable(tif);
    EXPECT_TRUE(copy.startsWith(State() + QStringLiteral("/desktop-pictures/"))) << copy.toStdString();
    EXPECT_EQ(QImage(copy).pixelColor(80, 50), QColor(Qt::cyan));
    EXPECT_EQ(copies.OriginalOf(copy), tif);

    // A missing file is left to the desktop, as before.
    EXPECT_EQ(copies.Showable(Path(QStringLiteral("gone.png"))), Path(QStringLiteral("gone.png")));
    for (const QString& special : SpecialFiles()) {
        SCOPED_TRACE(special.toStdString());
        EXPECT_TRUE(copies.Showable(special).isEmpty());
    }
}

// The picture a desktop shows is upright, as viewers show it: a copy of a
// kind the desktop cannot read is made upright, and so is one of a JPEG or
// PNG stored turned (a loader may ignore its EXIF); an upright JPEG is
// shown as it is.
TEST_F(PictureCopiesTest, TheDesktopIsShownEveryPictureUpright)
{
    const PictureCopies copies(State());
    const struct {
        const char* writer;
        const char* orientation;
        const char* extension;
        bool copied;
    } cases[] = {
        { "jpeg-pillow", "1", "jpg", false },         { "jpeg-exiftool", "6", "jpg", true },
        { "png-pillow", "8", "png", true },           { "tiff-tiffset", "3", "tif", true },
        { "tga-netpbm", "bottom-left", "tga", true }, { "tga-crafted", "top-right", "tga", true },
    };
    const QSize upright(320, 200);
    for (const auto& c : cases) {
        const QString name = QStringLiteral("%1-%2.%3").arg(c.writer, c.orientation, c.extension);
        SCOPED_TRACE(name.toStdString());
        const QString path = Path(name);
        const OrientedWrite write = WriteOrientedPicture(c.writer, c.orientation, upright, path);
        if (write.missingTool)
            GTEST_SKIP() << write.why.toStdString();
        ASSERT_TRUE(write.written) << write.why.toStdString();
        const QString shown = copies.Showable(path);
        EXPECT_EQ(shown != path, c.copied) << shown.toStdString();
        if (!c.copied)
            continue;
        EXPECT_EQ(copies.OriginalOf(shown), path);
        const QImage copy(shown);
        ASSERT_EQ(copy.size(), upright);
        // Red, blue above; green, white below (JPEG near enough).
        const auto near = [&](int x, int y, QColor want) {
            const QColor got = copy.pixelColor(x, y);
            return std::abs(got.red() - want.red()) < 40 && std::abs(got.green() - want.green()) < 40
                && std::abs(got.blue() - want.blue()) < 40;
        };
        EXPECT_TRUE(near(80, 50, Qt::red));
        EXPECT_TRUE(near(240, 50, Qt::blue));
        EXPECT_TRUE(near(80, 150, Qt::green));
        EXPECT_TRUE(near(240, 150, Qt::white));
    }
}

// Script 172 runs the tool: a slot whose file became a named pipe, say,
// fails at once instead of waiting for a writer, and the desktop keeps its
// picture.
TEST_F(PictureCopiesTest, SettingWhatIsNotARegularFileFailsAtOnce)
{
    PrivateXServer x;
    ASSERT_TRUE(x.Valid());
    QProcessEnvironment env = TestEnvironment::bareXSession(x.Display(), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
    const QImage before = x.Grab();
    ASSERT_FALSE(before.isNull());
    for (const QString& special : SpecialFiles()) {
        SCOPED_TRACE(special.toStdString());
        QProcess script;
        script.setProcessEnvironment(env);
        script.start(TestEnvironment::bundleDir() + QStringLiteral("/Resources/Scripts/172"), { special });
        ASSERT_TRUE(script.waitForStarted(5000));
        if (!EndsWithoutWaitingOnPipe(script, special, 60000))
            FAIL() << "the script waited";
        EXPECT_EQ(script.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(script.exitCode(), 1);
        EXPECT_EQ(x.Grab(), before);
    }
}

} // namespace
