// The picture import window: its place, its keys, drops and File > Import.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/App.h"
#include "core/BundleResources.h"
#include "core/FileTypes.h"
#include "desktop/SanitizedBuild.h"
#include "framework/QuitSignals.h"
#include "framework/SpecialFolder.h"
#include "preferences/WindowP.h"
#include "quickshot/QuickPictures.h"
#include "quickshot/QuickFixture.h"
#include "quickshot/Window1c.h"
#include "quickshot/Window1c2.h"
#include "support/ChildMemoryWatch.h"
#include "support/EnvGuard.h"
#include "support/HostilePictures.h"
#include "support/PictureBombs.h"
#include "support/RepeatedScans.h"
#include "support/TestDecodeBudget.h"

namespace {

class ImportWindowTest : public QuickFixture {
protected:
    // The program started, the Quick shot window open and File > Open...
    // chosen.
    Window1c2& OpenImport()
    {
        StartApp();
        Window1c::instance()._FileOpen_Action();
        return Window1c2::instance();
    }

    static const QString kUnreadable;
};

const QString ImportWindowTest::kUnreadable = QStringLiteral("An error occured\n\nThe file could not be found.");

TEST_F(ImportWindowTest, OpensAtTheQuickShotWindowsTopCentredOnIt)
{
    StartApp();
    Window1c& quick = Window1c::instance();
    quick.SetLeft(300);
    quick.SetTop(120);
    quick._FileOpen_Action();
    Window1c2& import = Window1c2::instance();
    EXPECT_EQ(import.Left(), 341);
    EXPECT_EQ(import.Top(), 120);
    EXPECT_EQ(import.Width(), 208);
    EXPECT_EQ(import.Height(), 230);
    EXPECT_EQ(import.Title(), "Untitled");
    EXPECT_EQ(import.Label1.Text(), "Drag and drop an image file\nor choose File > Import");
}

TEST_F(ImportWindowTest, EscapeClosesWithoutAnImportAndReturnDoesNothing)
{
    Window1c2& import = OpenImport();
    EXPECT_FALSE(import.Event_KeyDown(QString(QChar(13))));
    EXPECT_TRUE(Window1c2::HasInstance());
    EXPECT_FALSE(import.Event_KeyDown(QString(QChar(27))));
    EXPECT_FALSE(Window1c2::HasInstance());
    EXPECT_TRUE(QuickRows().isEmpty());
}

TEST_F(ImportWindowTest, ADroppedPictureBecomesAQuickPictureAndTheWindowCloses)
{
    Window1c2& import = OpenImport();
    const QString first = MakePicture("first.png", 160, 100, Qt::green);
    const QString second = MakePicture("second.png");
    import.Canvas1.Drop({ first, second });

    EXPECT_EQ(QuickRows().size(), 1);
    EXPECT_TRUE(QuickRows().value(0).startsWith("first.png|" + first + "|"));
    EXPECT_FALSE(Window1c2::HasInstance());
    Window1c& quick = Window1c::instance();
    ASSERT_EQ(quick.ListboxC0.ListCount(), 1);
    ASSERT_TRUE(quick.PictButton1[0].Icon());
    EXPECT_NE(quick.PictButton1[0].Icon(), OpenPict1());
    EXPECT_GT(quick.PictButton1[0].Icon()->Pixels().pixelColor(32, 20).green(), 200);
    EXPECT_FALSE(QFile::exists(DataFilePath("Temp0.jpg")));
}

TEST_F(ImportWindowTest, ADroppedFolderBeepsAndChangesNothing)
{
    Window1c2& import = OpenImport();
    QDir(PictureFolder()).mkpath("holiday");
    import.Canvas1.Drop({ PictureFolder() + "/holiday" });
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_TRUE(QuickRows().isEmpty());
    EXPECT_TRUE(Window1c2::HasInstance());
}

TEST_F(ImportWindowTest, ADroppedFileThatIsNoPictureIsReportedAndWritesNothing)
{
    Window1c2& import = OpenImport();
    import.Canvas1.Drop({ MakeFile("broken.jpg", "no picture in here") });
    EXPECT_EQ(dialogs.messages, QStringList { kUnreadable });
    EXPECT_TRUE(QuickRows().isEmpty());
    EXPECT_FALSE(QFile::exists(DataFilePath("Temp0.jpg")));
    EXPECT_TRUE(Window1c2::HasInstance());
}

// A picture whose file name is not valid UTF-8 (byte 0xff), dragged in: its
// text would have U+FFFD for that byte and name another file (here one that
// exists, a picture too) or none. It is refused with the import's message;
// neither picture is imported.
TEST_F(ImportWindowTest, ADroppedPictureWhoseNameIsNotUtf8IsReportedAndWritesNothing)
{
    Window1c2& import = OpenImport();
    QFile png(MakePicture("any.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray bytes = png.readAll();
    const QByteArray raw = QFile::encodeName(PictureFolder()) + "/slot\xff.png";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
    MakePicture(QString::fromUtf8("slot\xef\xbf\xbd.png"));
    const QUrl dropped = QUrl::fromEncoded("file://" + raw.toPercentEncoding("/"));
    ASSERT_NE(QFile::encodeName(dropped.toLocalFile()), raw);

    import.Canvas1.DropUrls({ dropped });
    EXPECT_EQ(dialogs.messages, QStringList { kUnreadable });
    EXPECT_TRUE(QuickRows().isEmpty());
    EXPECT_TRUE(Window1c2::HasInstance());
    // A name that is valid UTF-8 comes by its URL as by its path.
    import.Canvas1.DropUrls({ QUrl::fromLocalFile(MakePicture(QString::fromUtf8("\xc3\xa9t\xc3\xa9 100%.png"))) });
    EXPECT_EQ(QuickRows().size(), 1);
}

TEST_F(ImportWindowTest, FileImportOffersThePictureTypesFromTheDefaultOpenFolder)
{
    Window1c2& import = OpenImport();
    const QString folder = PictureFolder() + "/defaults";
    QDir().mkpath(folder);
    WindowP::instance().DefaultFieldA1.SetText(folder);

    // Cancelled: nothing happens.
    EXPECT_FALSE(import._FileImport_Action());
    ASSERT_EQ(dialogs.openFileDialogs.size(), 1);
    const OpenFileDialog& dialog = dialogs.openFileDialogs[0];
    EXPECT_EQ(dialog.Title, "Seleting a desktop picture...");
    EXPECT_EQ(dialog.Filter, FileTypes::All());
    // Every picture type at once first, then each alone as the types name
    // them.
    const QStringList filters = dialogs.openFileFilters.value(0).split(";;");
    ASSERT_EQ(filters.size(), 12);
    EXPECT_EQ(filters[0], "All supported files (*.bmp *.dib *.gif *.jpg *.jfif *.jpe *.jpeg *.jp2 *.exr *.pdf "
                          "*.psd *.tif *.jfx *.tiff *.png *.sgi *.rgb *.tga *.targa)");
    EXPECT_EQ(filters[1], "image/x-bmp (*.bmp *.dib)");
    EXPECT_EQ(filters[11], "image/x-targa (*.tga *.targa)");
    EXPECT_EQ(dialog.PromptText, "");
    ASSERT_TRUE(dialog.InitialDirectory);
    EXPECT_EQ(dialog.InitialDirectory->AbsolutePath(), folder);
    EXPECT_TRUE(Window1c2::HasInstance());

    // Without a default open folder the dialog opens on the Desktop.
    WindowP::instance().DefaultFieldA1.SetText(QString());
    dialogs.openFileAnswers.push_back(MakeFile("broken.png", "no picture"));
    EXPECT_FALSE(import._FileImport_Action());
    EXPECT_EQ(dialogs.openFileDialogs[1].InitialDirectory->AbsolutePath(), SpecialFolder::Desktop()->AbsolutePath());
    EXPECT_EQ(dialogs.messages, QStringList { kUnreadable });
    EXPECT_TRUE(Window1c2::HasInstance());

    dialogs.openFileAnswers.push_back(MakePicture("beach.tif"));
    EXPECT_FALSE(import._FileImport_Action());
    EXPECT_EQ(QuickRows().size(), 1);
    EXPECT_FALSE(Window1c2::HasInstance());
    EXPECT_EQ(Window1c::instance().ListboxC0.ListCount(), 1);
}

TEST_F(ImportWindowTest, APipeOrAPictureBeyondTheLimitsGetsTheMessageAtOnce)
{
    Window1c2& import = OpenImport();
    const QString pipe = PictureFolder() + "/waiting.png";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    dialogs.openFileAnswers.push_back(pipe);
    EXPECT_FALSE(import._FileImport_Action());
    import.Canvas1.Drop({ MakeFile("huge.png", ClaimingSize(ImageEncoder::Format::Png, 16385, 16385)) });
    EXPECT_EQ(dialogs.messages, (QStringList { kUnreadable, kUnreadable }));
    EXPECT_TRUE(QuickRows().isEmpty());
    EXPECT_TRUE(Window1c2::HasInstance());
}

// A progressive JPEG of 8000 x 8000 whose last scan comes 1000 times more
// (a file of a few hundred KiB that libjpeg would take seconds over) gets
// the message at once; the same picture as encoders write it is imported.
TEST_F(ImportWindowTest, AJpegWithThousandsOfScansGetsTheMessageAtOnceAndAnOrdinaryOneIsImported)
{
    Window1c2& import = OpenImport();
    const QByteArray progressive = ProgressiveJpeg(8000, 8000);
    const auto start = std::chrono::steady_clock::now();
    import.Canvas1.Drop({ MakeFile("scans.jpg", WithLastScanRepeated(progressive, 1000)) });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(dialogs.messages, QStringList { kUnreadable });
    EXPECT_TRUE(QuickRows().isEmpty());
    ASSERT_TRUE(Window1c2::HasInstance());
    import.Canvas1.Drop({ MakeFile("progressive.jpg", progressive) });
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(QuickRows().size(), 1);
    EXPECT_FALSE(Window1c2::HasInstance());
}

// The event loop waits while a picture is decoded: a quit signal that comes
// meanwhile is taken in by the decoding, which gives up, and the quit
// follows without a message. In a child process of its own: the signal
// handlers stay there. The child is a fresh run of this test rather than a
// fork, since threads already run here: a fork would carry their records
// but not them, and the leak check at the child's exit could not look into
// them.
TEST_F(ImportWindowTest, AQuitSignalDuringTheImportEndsItWithoutAMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Window1c2& import = OpenImport();
    const QString picture = MakePicture("large.png", 2000, 1500);
    EXPECT_EXIT(
        {
            QuitSignals::Catch();
            std::raise(SIGTERM);
            import.Canvas1.Drop({ picture });
            std::exit(dialogs.messages.isEmpty() && QuickRows().isEmpty() && App::instance().QuitRequested() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// Files made to hold their decoders for seconds or take gigabytes, one of
// each kind: under the test's short budget each gets the message, the
// store stays as it was, nothing is left in the temporary folder and no
// decoding ever took more memory than the budget's; ordinary pictures of
// every type are imported within the same memory.
TEST_F(ImportWindowTest, CostlyFilesGetTheMessageWithinTheBudgetAndOrdinaryOnesAreImported)
{
    using namespace HostilePictures;
    constexpr qint64 kMemory = qint64(256) * 1024 * 1024;
    constexpr qint64 kMetadata = qint64(128) * 1024 * 1024;
    const struct {
        const char* name;
        std::function<QByteArray()> make;
    } costly[] = {
        { "precincts.j2k", [] { return Jpeg2000TinyPrecincts(8000, 8000, 5); } },
        { "layers.j2k", [] { return Jpeg2000TilesAndLayers(8000, 8000, 125, 5, 1000, 64); } },
        { "codes.gif", [] { return GifOfEndlessCodes(256); } },
        { "channels.exr", [] { return ExrOfManyChannels(2000, 2000, 1000); } },
        { "tiles.exr", [] { return ExrOfTinyTiles(4000, 4000); } },
        { "tiles.tif", [] { return TiffOfTinyTiles(2000, 2000); } },
        { "scans.tif", [] { return TiffOfJpegStrips(8000, 16, 500, 24); } },
        { "strip.tif", [] { return TiffOfOneDeflateStrip(4000, 4000); } },
        { "moves.bmp", [] { return BmpOfEmptyMoves(20); } },
        { "comments.jpg", [&] { return JpegWithComments(kMetadata); } },
        { "xmp.tif", [&] { return TiffWithXmp(kMetadata); } },
        { "resources.psd", [&] { return PsdWithResources(kMetadata); } },
        { "comment.exr", [&] { return ExrWithComment(kMetadata); } },
    };
    // The decoding's temporary folders go into the test's own.
    QTemporaryDir temporary;
    EnvGuard tmpdir { "TMPDIR" };
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const auto leftBehind = [&] {
        return QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    Window1c2& import = OpenImport();
    const ChildMemoryWatch memory;
    {
        const TestDecodeBudget budget(kMemory, 300);
        for (const auto& c : costly) {
            SCOPED_TRACE(c.name);
            const QString path = MakeFile(c.name, c.make());
            dialogs.openFileAnswers.push_back(path);
            EXPECT_FALSE(import._FileImport_Action());
            QFile::remove(path);
            EXPECT_EQ(dialogs.messages.value(dialogs.messages.size() - 1), kUnreadable);
            dialogs.messages.clear();
            EXPECT_TRUE(QuickRows().isEmpty());
            EXPECT_TRUE(Window1c2::HasInstance());
            EXPECT_FALSE(QFile::exists(DataFilePath("Temp0.jpg")));
            EXPECT_TRUE(leftBehind().isEmpty()) << leftBehind().join(' ').toStdString();
        }
    }
    const TestDecodeBudget budget(kMemory, -1);
    for (const char* type : { "png", "jpg", "gif", "bmp", "jp2", "exr", "psd", "tif", "sgi", "tga" }) {
        SCOPED_TRACE(type);
        if (!Window1c2::HasInstance())
            Window1c::instance()._FileOpen_Action();
        dialogs.openFileAnswers.push_back(MakePicture(QStringLiteral("meadow.") + type, 1600, 1000, Qt::green));
        EXPECT_FALSE(Window1c2::instance()._FileImport_Action());
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(' ').toStdString();
        EXPECT_EQ(QuickRows().size(), 1);
        EXPECT_FALSE(Window1c2::HasInstance());
        EXPECT_TRUE(leftBehind().isEmpty());
        ASSERT_TRUE(QuickPictures::RemoveAll());
    }
    EXPECT_GT(memory.PeakBytes(), 0);
#ifndef QUORVANE_ADDRESS_SANITIZER
    // (Watched from outside, a sanitized build's child may pass the limit
    // by what it takes between two looks.)
    EXPECT_LE(memory.PeakBytes(), kMemory);
#endif
}

TEST_F(ImportWindowTest, AThumbnailThatCannotBeWrittenIsReportedAndStoresNothing)
{
    Window1c2& import = OpenImport();
    ASSERT_TRUE(QDir().mkdir(DataFilePath("Temp0.jpg")));
    import.Canvas1.Drop({ MakePicture("beach.png") });
    EXPECT_EQ(dialogs.messages, QStringList { "An error occured\n\nThe thumbnail could not be written to \""
                                              + DataFilePath("Temp0.jpg") + "\": Is a directory" });
    EXPECT_TRUE(QuickRows().isEmpty());
    EXPECT_TRUE(Window1c2::HasInstance());
    EXPECT_TRUE(QFileInfo(DataFilePath("Temp0.jpg")).isDir());
}

TEST_F(ImportWindowTest, AFailedInsertIsReportedAndTheWindowStaysOpen)
{
    Window1c2& import = OpenImport();
    ASSERT_TRUE(App::instance().myDB2->SQLExecute("DROP TABLE Quick"));
    import.Canvas1.Drop({ MakePicture("beach.png") });
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Database Error: ")) << dialogs.messages[0].toStdString();
    EXPECT_TRUE(Window1c2::HasInstance());
    EXPECT_FALSE(QFile::exists(DataFilePath("Temp0.jpg")));
}

} // namespace
