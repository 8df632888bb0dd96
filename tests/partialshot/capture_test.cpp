// Start of the Partial shot window: the capture command, the cut at the
// corner, the export in six formats, the target, sound and reveal, and what
// happens when the capture or the export fails.
#include <gtest/gtest.h>

#include <Magick++.h>
#include <QBuffer>
#include <QColorSpace>
#include <QFileInfo>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop/GraphicsExporter.h"
#include "desktop/ImageEncoder.h"
#include "framework/Shell.h"
#include "partialshot/PartialShotFixture.h"

namespace {

class CaptureTest : public PartialShotFixture {
protected:
    // Opens the window for a 300 x 200 cut of an 800 x 600 screen.
    Window1b& OpenForCut()
    {
        CaptureWrites(QSize(800, 600));
        Window1b& w = OpenPartialShot();
        w.DimField1a.SetText("300");
        w.DimField1b.SetText("200");
        return w;
    }

    static QString CaptureLine(const QString& options)
    {
        return QStringLiteral("screencapture") + options + QStringLiteral(" -tpng ") + ShellQuote(DataFilePath("Pict.png"));
    }
};

TEST_F(CaptureTest, TheCommandLineByDelayAndPointer)
{
    const struct {
        bool delayOn;
        const char* delay;
        bool pointer;
        const char* options;
    } cases[] = {
        { true, "5", true, " -T5  -C" },
        { true, "5", false, " -T5  " },
        { false, "5", true, " -C" },
        { false, "5", false, " " },
        { true, "120", false, " -T120  " },
        // Only the delay's whole number, within 1 to 120, reaches the shell.
        { true, "5;rm -rf ~", false, " -T5  " },
        { true, "500", true, " -T120  -C" },
    };
    Window1b& w = OpenPartialShot();
    for (const auto& c : cases) {
        shell.lines.clear();
        w.CheckBox2.SetValue(c.delayOn);
        w.EditField2a.SetText(c.delay);
        w.CheckBox1.SetValue(c.pointer);
        w.OkayButton1.Push();
        EXPECT_EQ(shell.lines, QStringList { CaptureLine(c.options) }) << c.delay << " " << c.pointer;
    }
}

TEST_F(CaptureTest, AStoredDelayIsParsedAndReturnPushesStart)
{
    WindowP& prefs = WindowP::instance();
    prefs.EditFieldC3.SetText("1");
    prefs.EditFieldC3a.SetText("5;touch /tmp/pwned");
    Window1b& w = OpenPartialShot();
    w.Timer1.Fire();
    EXPECT_TRUE(w.OkayButton1.Enabled()); // the check looks at the first character only
    EXPECT_FALSE(w.Event_KeyDown(QString(QChar(13))));
    EXPECT_EQ(shell.lines, QStringList { CaptureLine(" -T5  ") });
    // The keypad's Enter does nothing.
    EXPECT_FALSE(w.Event_KeyDown(QString(QChar(3))));
    EXPECT_EQ(shell.lines.size(), 1);
}

TEST_F(CaptureTest, TheCutLiesAtTheChosenCornerPixelForPixel)
{
    // Capture 800 x 600, cut 300 x 200: the origin of each corner's cut.
    const struct {
        int corner;
        QPoint origin;
    } cases[] = { { 1, { 0, 0 } }, { 2, { 500, 0 } }, { 3, { 0, 400 } }, { 4, { 500, 400 } } };
    Window1b& w = OpenForCut();
    for (const auto& c : cases) {
        w.PopupMenu1.SetListIndex(c.corner);
        Start(w);
        const QImage saved(FolderFile("My picture.png"));
        ASSERT_EQ(saved.size(), QSize(300, 200)) << c.corner;
        for (const QPoint& p : { QPoint(0, 0), QPoint(299, 0), QPoint(0, 199), QPoint(299, 199), QPoint(150, 100) })
            EXPECT_EQ(saved.pixelColor(p), ScreenColour(c.origin.x() + p.x(), c.origin.y() + p.y()))
                << "corner " << c.corner << " at " << p.x() << "," << p.y();
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // The capture stays in the data folder until the next Start.
    EXPECT_TRUE(QFileInfo::exists(DataFilePath("Pict.png")));
    EXPECT_EQ(FolderEntries(folder.path()), QStringList { "My picture.png" });
}

// The capture tool writes into the file it finds at the capture's place,
// keeping its mode: an empty file of the program's, private to the user,
// made anew for each capture (an earlier one open to others is gone).
TEST_F(CaptureTest, TheCaptureTheToolWritesIsPrivateToTheUser)
{
    WriteTestFile(DataFilePath("Pict.png"), "an earlier capture");
    ASSERT_EQ(::chmod(QFile::encodeName(DataFilePath("Pict.png")).constData(), 0644), 0);
    Window1b& w = OpenForCut();
    const auto written = shell.answer;
    struct stat found {};
    found.st_size = -1;
    shell.answer = [&](const QString& line) {
        EXPECT_EQ(::lstat(QFile::encodeName(DataFilePath("Pict.png")).constData(), &found), 0);
        return written(line);
    };
    Start(w);
    EXPECT_TRUE(S_ISREG(found.st_mode));
    EXPECT_EQ(found.st_size, 0);
    EXPECT_EQ(found.st_mode & 07777, mode_t(0600));
    EXPECT_EQ(QImage(FolderFile("My picture.png")).size(), QSize(300, 200));
}

TEST_F(CaptureTest, ARectangleLargerThanTheCaptureIsCutToIt)
{
    // The screen was larger when the fields were checked: the cut keeps its
    // corner and holds only pixels of the capture.
    const struct {
        int corner;
        const char* width;
        const char* height;
        QRect kept;
    } cases[] = {
        { 1, "1000", "700", { 0, 0, 800, 600 } },
        { 4, "1000", "700", { 0, 0, 800, 600 } },
        { 4, "1000", "200", { 0, 400, 800, 200 } },
        { 2, "100", "900", { 700, 0, 100, 600 } },
    };
    Window1b& w = OpenForCut();
    for (const auto& c : cases) {
        w.PopupMenu1.SetListIndex(c.corner);
        w.DimField1a.SetText(c.width);
        w.DimField1b.SetText(c.height);
        Start(w);
        const QImage saved(FolderFile("My picture.png"));
        ASSERT_EQ(saved.size(), c.kept.size()) << c.corner << " " << c.width << "x" << c.height;
        EXPECT_EQ(saved.pixelColor(0, 0), ScreenColour(c.kept.left(), c.kept.top()));
        EXPECT_EQ(saved.pixelColor(saved.width() - 1, saved.height() - 1), ScreenColour(c.kept.right(), c.kept.bottom()));
    }
}

// The six formats through the real exporter: each file has its format's
// signature and the cut's size.
TEST_F(CaptureTest, EachExportFormatWritesItsFileType)
{
    const struct {
        const char* name;
        const char* coder;
        QByteArray signature; // empty: a Targa header
    } cases[] = {
        { "My picture.bmp", "BMP", "BM" },
        { "My picture.jpg", "JPEG", QByteArray("\xFF\xD8\xFF", 3) },
        { "My picture.png", "PNG", QByteArray("\x89PNG\r\n\x1a\n", 8) },
        { "My picture.psd", "PSD", "8BPS" },
        { "My picture.sgi", "SGI", QByteArray("\x01\xDA", 2) },
        { "My picture.tga", "TGA", QByteArray() },
    };
    Magick::InitializeMagick(nullptr);
    Window1b& w = OpenForCut();
    for (int i = 0; i < 6; ++i) {
        w.RadioButton1[i].SetValue(true);
        Start(w);
        const QByteArray bytes = FileBytes(FolderFile(cases[i].name));
        ASSERT_FALSE(bytes.isEmpty()) << cases[i].name;
        if (cases[i].signature.isEmpty()) {
            ASSERT_GE(bytes.size(), 18);
            EXPECT_TRUE(bytes[2] == 2 || bytes[2] == 10) << "true-colour Targa";
            EXPECT_EQ(int(static_cast<unsigned char>(bytes[16])), 24);
        } else {
            EXPECT_TRUE(bytes.startsWith(cases[i].signature)) << cases[i].name << " " << bytes.left(8).toHex().constData();
        }
        Magick::Image image;
        image.magick(cases[i].coder);
        image.read(Magick::Blob(bytes.constData(), size_t(bytes.size())));
        EXPECT_EQ(image.columns(), 300u) << cases[i].name;
        EXPECT_EQ(image.rows(), 200u) << cases[i].name;
    }
    EXPECT_EQ(FolderEntries(folder.path()).size(), 6);
}

// A picture's pixels alone, without its colour profile.
QImage PixelsOf(const QImage& picture)
{
    QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    pixels.setColorSpace(QColorSpace());
    return pixels;
}

// The pixels of the capture's cut.
QImage CutOf(const QByteArray& capture, const QRect& cut)
{
    return PixelsOf(QImage::fromData(capture, "PNG").copy(cut));
}

// What the exporter writes in PNG of the capture's cut, decoded as the
// program decodes a picture.
QByteArray ExportOf(const QByteArray& capture, const QRect& cut)
{
    QImage picture = QImage::fromData(capture, "PNG").copy(cut);
    picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                : QImage::Format_RGB32);
    QTemporaryDir dir;
    const QString path = dir.filePath("export.png");
    EXPECT_TRUE(GraphicsExporter::ForFileType("PNGf")->SaveToFile(picture, path));
    return FileBytes(path);
}

mode_t ModeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

nlink_t LinksOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_nlink : 0;
}

// Keeps the process's umask at a known value for a test.
class Umask {
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) { }
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// A PNG as Qt writes it: with the picture's resolution, and what else the
// picture holds (texts, a colour profile).
QByteArray QtPng(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    EXPECT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(picture.save(&buffer, "PNG"));
    return bytes;
}

// A cut of the whole capture in PNG, the capture's own type, is the
// capture's own bytes, with no decode and no encode, at every corner and
// whatever the screen's size was when the fields were checked. Any other
// cut, type or capture (one holding what the export leaves out, or of
// another depth) is decoded, cut and encoded. Either way the export is a
// file of its own with an export's mode, and the capture stays as it was.
TEST_F(CaptureTest, AWholeCaptureInItsOwnTypeIsSavedAsTheCaptureItself)
{
    const QImage screen = ScreenPicture(800, 600);
    QImage described = screen;
    described.setText("Comment", "a screen");
    QImage profiled = screen;
    profiled.setColorSpace(QColorSpace::SRgb);
    QImage translucent = screen.convertToFormat(QImage::Format_ARGB32);
    translucent.setPixel(10, 10, qRgba(0, 0, 0, 0));
    QByteArray packed;
    const struct {
        const char* what;
        QByteArray capture;
        int corner;
        const char* width;
        const char* height;
        int format; // radio button: 2 PNG, 1 JPEG
        QRect cut;
        bool asItIs;
    } cases[] = {
        { "the tool's, top-left", ToolPng(screen), 1, "800", "600", 2, { 0, 0, 800, 600 }, true },
        { "the tool's, bottom-right", ToolPng(screen), 4, "800", "600", 2, { 0, 0, 800, 600 }, true },
        { "the tool's, on a screen since shrunk", ToolPng(screen), 2, "1000", "700", 2, { 0, 0, 800, 600 }, true },
        { "packed otherwise", ImageEncoder::Encode(screen, ImageEncoder::Format::Png, {}, &packed) ? packed : "",
          3, "800", "600", 2, { 0, 0, 800, 600 }, true },
        { "one column less", ToolPng(screen), 1, "799", "600", 2, { 0, 0, 799, 600 }, false },
        { "one row less", ToolPng(screen), 4, "800", "599", 2, { 0, 1, 800, 599 }, false },
        { "with a resolution", QtPng(screen), 1, "800", "600", 2, { 0, 0, 800, 600 }, false },
        { "with a text", QtPng(described), 1, "800", "600", 2, { 0, 0, 800, 600 }, false },
        { "with a colour profile", QtPng(profiled), 1, "800", "600", 2, { 0, 0, 800, 600 }, false },
        { "with transparency", ToolPng(translucent), 1, "800", "600", 2, { 0, 0, 800, 600 }, false },
        { "16 bits a channel", QtPng(screen.convertToFormat(QImage::Format_RGBX64)), 1, "800", "600", 2,
          { 0, 0, 800, 600 }, false },
    };
    const Umask umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shell.answer = [&c](const QString&) {
            WriteTestFile(DataFilePath("Pict.png"), c.capture);
            return ShellOutcome {};
        };
        Window1b& w = OpenPartialShot();
        w.PopupMenu1.SetListIndex(c.corner);
        w.DimField1a.SetText(c.width);
        w.DimField1b.SetText(c.height);
        w.RadioButton1[c.format].SetValue(true);
        Start(w);
        EXPECT_TRUE(dialogs.messages.isEmpty());
        const QString exported = FolderFile("My picture.png");
        const QByteArray bytes = FileBytes(exported);
        if (c.asItIs)
            EXPECT_EQ(bytes, c.capture);
        else
            EXPECT_EQ(bytes, ExportOf(c.capture, c.cut));
        EXPECT_EQ(PixelsOf(QImage::fromData(bytes, "PNG")), CutOf(c.capture, c.cut));
        EXPECT_EQ(ModeOf(exported), mode_t(0644));
        EXPECT_EQ(LinksOf(exported), nlink_t(1));
        EXPECT_EQ(FileBytes(DataFilePath("Pict.png")), c.capture);
        EXPECT_EQ(ModeOf(DataFilePath("Pict.png")), mode_t(0600));
        EXPECT_EQ(FolderEntries(folder.path()), QStringList { "My picture.png" });
        ASSERT_TRUE(QFile::remove(exported));
        w.Close();
        ProcessEvents();
    }

    // JPEG: the whole capture is encoded anew.
    CaptureWrites(QSize(800, 600));
    Window1b& w = OpenPartialShot();
    w.DimField1a.SetText("800");
    w.DimField1b.SetText("600");
    w.RadioButton1[1].SetValue(true);
    Start(w);
    const QByteArray jpeg = FileBytes(FolderFile("My picture.jpg"));
    EXPECT_TRUE(jpeg.startsWith(QByteArray("\xFF\xD8\xFF", 3)));
    EXPECT_EQ(QImage::fromData(jpeg, "JPEG").size(), QSize(800, 600));
}

// Saved as it is, the capture is a picture like any other: numbered under
// "Auto number", replacing the target otherwise, and left as it was by a
// capture the tool then cancels or cannot make.
TEST_F(CaptureTest, AWholeCaptureSavedAsItIsKeepsTheTargetsRules)
{
    const QByteArray first = ToolPng(ScreenPicture(800, 600));
    const QByteArray second = ToolPng(ScreenPicture(800, 600).mirrored(true, false));
    QByteArray writes;
    int status = 0;
    shell.answer = [&](const QString&) {
        if (status == 0)
            WriteTestFile(DataFilePath("Pict.png"), writes);
        return ShellOutcome { "", status, status == 4 ? "screencapture: cannot write the file\n" : "" };
    };
    WriteTestFile(FolderFile("My picture.png"), "kept");
    Window1b& w = OpenPartialShot();
    w.DimField1a.SetText("800");
    w.DimField1b.SetText("600");
    w.CheckBox3.SetValue(true);
    w.CheckBox5.SetValue(true);
    writes = first;
    Start(w);
    writes = second;
    Start(w);
    EXPECT_EQ(FolderEntries(folder.path()),
              (QStringList { "My picture.png", "My picture_001.png", "My picture_002.png" }));
    EXPECT_EQ(FileBytes(FolderFile("My picture.png")), "kept");
    EXPECT_EQ(FileBytes(FolderFile("My picture_001.png")), first);
    EXPECT_EQ(FileBytes(FolderFile("My picture_002.png")), second);
    EXPECT_EQ(desktop.fileManager.revealed, (QStringList { FolderFile("My picture.png"), FolderFile("My picture.png") }));

    // Without "Auto number" the target is replaced.
    w.CheckBox5.SetValue(false);
    writes = first;
    Start(w);
    EXPECT_EQ(FileBytes(FolderFile("My picture.png")), first);

    // Cancelled, then not made: nothing is saved and every file stays.
    for (const int failed : { 1, 4 }) {
        status = failed;
        Start(w);
        EXPECT_EQ(FolderEntries(folder.path()),
                  (QStringList { "My picture.png", "My picture_001.png", "My picture_002.png" }));
        EXPECT_EQ(FileBytes(FolderFile("My picture.png")), first);
        EXPECT_EQ(FileBytes(FolderFile("My picture_002.png")), second);
        EXPECT_EQ(desktop.fileManager.revealed.size(), 3);
    }
    EXPECT_EQ(dialogs.messages, QStringList { "An error has occured\n\nCannot write the file." });
}

// The export's mode does not depend on how it was made: a new file gets
// what the umask leaves of 0666, a replaced one keeps its own.
TEST_F(CaptureTest, TheExportsModeIsTheSameForACutAndForTheWholeCapture)
{
    const struct {
        const char* what;
        mode_t existing; // 0: no file there before
        mode_t mask;
        mode_t expected;
    } cases[] = {
        { "new", 0, 022, 0644 },
        { "new, private umask", 0, 077, 0600 },
        { "replacing a 0640 file", 0640, 022, 0640 },
        { "replacing a 0600 file", 0600, 002, 0600 },
    };
    Window1b& w = OpenForCut();
    for (const auto& c : cases) {
        for (const char* width : { "300", "800" }) {
            SCOPED_TRACE(std::string(c.what) + ", width " + width);
            const QString exported = FolderFile("My picture.png");
            QFile::remove(exported);
            if (c.existing) {
                WriteTestFile(exported, "earlier");
                ASSERT_EQ(::chmod(QFile::encodeName(exported).constData(), c.existing), 0);
            }
            w.DimField1a.SetText(width);
            w.DimField1b.SetText(width == QLatin1String("800") ? "600" : "200");
            {
                const Umask umask(c.mask);
                Start(w);
            }
            EXPECT_EQ(QImage(exported).width(), QByteArray(width).toInt());
            EXPECT_EQ(ModeOf(exported), c.expected);
        }
    }
}

// An exporter that records what it is asked, in order; its saves fail
// with failure as their reason when fails is set.
class RecordingExporters : public GraphicsExporterProvider {
public:
    QStringList calls;
    bool fails = false;
    QString failure;
    // What the exporters answer when asked whether they take a file as it is.
    bool takesAsItIs = false;

    std::unique_ptr<GraphicsExporter> ForFileType(const QByteArray& fileType) override
    {
        calls << "exporter " + QString::fromLatin1(fileType);
        return std::make_unique<Exporter>(*this);
    }

private:
    class Exporter : public GraphicsExporter {
    public:
        explicit Exporter(RecordingExporters& owner) : m_owner(owner) { }
        void SetCompressionQuality(int quality) override { m_owner.calls << QString("quality %1").arg(quality); }
        void SetOutputFileType(const QByteArray& type) override { m_owner.calls << "type " + QString::fromLatin1(type); }
        void SetOutputFileCreator(const QByteArray& creator) override
        {
            m_owner.calls << "creator " + QString::fromLatin1(creator);
        }
        bool SaveToFile(const QImage& picture, const QString& path) override
        {
            m_owner.calls << QString("save %1x%2 %3").arg(picture.width()).arg(picture.height()).arg(QFileInfo(path).fileName());
            m_lastError = m_owner.fails ? m_owner.failure : QString();
            return !m_owner.fails;
        }
        bool TakesAsItIs(const QByteArray&) const override { return m_owner.takesAsItIs; }
        bool SaveAsItIs(const QByteArray& file, const QString& path) override
        {
            m_owner.calls << QString("save as it is %1 bytes %2").arg(file.size()).arg(QFileInfo(path).fileName());
            m_lastError = m_owner.fails ? m_owner.failure : QString();
            return !m_owner.fails;
        }
        QString LastError() const override { return m_lastError; }

    private:
        RecordingExporters& m_owner;
        QString m_lastError;
    };
};

TEST_F(CaptureTest, TheExporterGetsTypeCreatorAndForJpegOnlyTheQuality)
{
    InstalledFake<GraphicsExporterProvider, RecordingExporters> exporters;
    Window1b& w = OpenForCut();
    const char* const types[] = { "BMPf", "JPEG", "PNGf", "8BPS", ".SGI", "TPIC" };
    const char* const extensions[] = { "bmp", "jpg", "png", "psd", "sgi", "tga" };
    for (int i = 0; i < 6; ++i) {
        exporters.calls.clear();
        w.RadioButton1[i].SetValue(true);
        Start(w);
        QStringList expected { QString("exporter ") + types[i] };
        if (i == 1)
            expected << "quality 1024";
        expected << QString("type ") + types[i] << "creator DIRU"
                 << QString("save 300x200 My picture.") + extensions[i];
        EXPECT_EQ(exporters.calls, expected);
    }
}

// The whole capture is offered to the exporter as it is, after the same
// type and creator; what the exporter does not take as it is, it gets as a
// picture. A cut is never offered.
TEST_F(CaptureTest, TheExporterIsOfferedTheWholeCaptureAsItIs)
{
    InstalledFake<GraphicsExporterProvider, RecordingExporters> exporters;
    const qsizetype captureBytes = ToolPng(ScreenPicture(800, 600)).size();
    const struct {
        bool takes;
        const char* width;
        QString save;
    } cases[] = {
        { true, "800", QString("save as it is %1 bytes My picture.png").arg(captureBytes) },
        { false, "800", "save 800x600 My picture.png" },
        { true, "300", "save 300x600 My picture.png" },
    };
    Window1b& w = OpenForCut();
    w.DimField1b.SetText("600");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.save.toStdString());
        exporters.calls.clear();
        exporters.takesAsItIs = c.takes;
        w.DimField1a.SetText(c.width);
        Start(w);
        EXPECT_EQ(exporters.calls, (QStringList { "exporter PNGf", "type PNGf", "creator DIRU", c.save }));
    }
}

TEST_F(CaptureTest, AutoNumberSoundAndReveal)
{
    WriteTestFile(FolderFile("My picture.png"), "kept");
    Window1b& w = OpenForCut();
    w.CheckBox3.SetValue(true);
    w.CheckBox4.SetValue(true);
    w.CheckBox5.SetValue(true);
    Start(w);
    Start(w);
    EXPECT_EQ(FolderEntries(folder.path()),
              (QStringList { "My picture.png", "My picture_001.png", "My picture_002.png" }));
    EXPECT_EQ(FileBytes(FolderFile("My picture.png")), "kept");
    EXPECT_EQ(QImage(FolderFile("My picture_002.png")).size(), QSize(300, 200));
    EXPECT_EQ(desktop.sound.played.size(), 2);
    // The reveal shows the chosen file, not the numbered one.
    EXPECT_EQ(desktop.fileManager.revealed, (QStringList { FolderFile("My picture.png"), FolderFile("My picture.png") }));
    EXPECT_EQ(w.DestField1.Text(), FolderFile("My picture.png"));
}

TEST_F(CaptureTest, AMissingOrUnreadableCaptureSavesNothing)
{
    const struct {
        const char* what;
        QByteArray written; // empty: nothing written
    } cases[] = { { "nothing written", QByteArray() }, { "not a picture", "not a picture" } };
    for (const auto& c : cases) {
        WriteTestFile(FolderFile("My picture.png"), "kept");
        shell.answer = [&c](const QString&) {
            if (!c.written.isEmpty())
                WriteTestFile(DataFilePath("Pict.png"), c.written);
            return ShellOutcome {};
        };
        Window1b& w = OpenPartialShot();
        w.CheckBox3.SetValue(true);
        w.CheckBox4.SetValue(true);
        dialogs.messages.clear();
        Start(w);
        EXPECT_EQ(shell.lines.size(), 1) << c.what;
        EXPECT_EQ(dialogs.messages, QStringList { "An error has occured" }) << c.what;
        EXPECT_EQ(FolderEntries(folder.path()), QStringList { "My picture.png" }) << c.what;
        EXPECT_EQ(FileBytes(FolderFile("My picture.png")), "kept") << c.what;
        EXPECT_TRUE(desktop.sound.played.isEmpty()) << c.what;
        EXPECT_TRUE(desktop.fileManager.revealed.isEmpty()) << c.what;
        shell.lines.clear();
        w.Close();
        ProcessEvents();
    }
}

// A capture the tool did not make: a cancel ends the pass quietly; any
// failure is the window's one error, followed by the tool's reason where it
// gave one (the capture file is the program's own, so no path is named but
// the tool's).
TEST_F(CaptureTest, ACaptureTheToolDidNotMakeByItsExitStatus)
{
    const QString error = "An error has occured";
    const struct {
        const char* what;
        int status;
        const char* errors;
        QStringList messages;
    } cases[] = {
        { "cancelled", 1, "", {} },
        { "not captured", 3, "screencapture: cannot read the screen\n", { error + "\n\nCannot read the screen." } },
        { "not written", 4, "screencapture: cannot write /data/Pict.png: Disk quota exceeded\n",
          { error + "\n\nCannot write /data/Pict.png: Disk quota exceeded." } },
        { "no reason", 4, "", { error } },
        { "the tool is missing", 127, "sh: 1: screencapture: not found\n",
          { error + "\n\nThe capture tool \"screencapture\" could not be run." } },
        { "no shell", -1, "", { error } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTestFile(FolderFile("My picture.png"), "kept");
        shell.answer = [&c](const QString&) { return ShellOutcome { "", c.status, c.errors }; };
        Window1b& w = OpenPartialShot();
        w.CheckBox3.SetValue(true);
        w.CheckBox4.SetValue(true);
        dialogs.messages.clear();
        Start(w);
        EXPECT_EQ(shell.lines.size(), 1);
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(FolderEntries(folder.path()), QStringList { "My picture.png" });
        EXPECT_EQ(FileBytes(FolderFile("My picture.png")), "kept");
        EXPECT_TRUE(desktop.sound.played.isEmpty());
        EXPECT_TRUE(desktop.fileManager.revealed.isEmpty());
        shell.lines.clear();
        w.Close();
        ProcessEvents();
    }
}

// Makes a file impossible to remove while it lives: its folder read-only,
// or, for the superuser (whom permissions do not bind), the file immutable.
class PinnedFile {
public:
    explicit PinnedFile(const QString& path) : m_path(path)
    {
        if (geteuid() != 0) {
            m_folder = QFileInfo(path).absolutePath();
            m_permissions = QFile::permissions(m_folder);
            m_pinned = QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else {
            m_pinned = setImmutable(true);
        }
    }
    ~PinnedFile()
    {
        if (!m_pinned)
            return;
        if (m_folder.isEmpty())
            setImmutable(false);
        else
            QFile::setPermissions(m_folder, m_permissions);
    }
    bool Pinned() const { return m_pinned; }

private:
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    QString m_path;
    QString m_folder;
    QFileDevice::Permissions m_permissions;
    bool m_pinned = false;
};

TEST_F(CaptureTest, AnEarlierCaptureThatCannotBeRemovedIsNeverSavedAgain)
{
    CaptureWrites(QSize());
    ASSERT_TRUE(ScreenPicture(800, 600).save(DataFilePath("Pict.png"), "PNG"));
    Window1b& w = OpenPartialShot();
    w.CheckBox4.SetValue(true);
    PinnedFile pinned(DataFilePath("Pict.png"));
    if (!pinned.Pinned())
        GTEST_SKIP() << "this system lets every file be removed";
    Start(w);
    EXPECT_EQ(dialogs.messages, QStringList { "An error has occured" });
    EXPECT_TRUE(shell.lines.isEmpty());
    EXPECT_TRUE(FolderEntries(folder.path()).isEmpty());
    EXPECT_TRUE(desktop.sound.played.isEmpty());
}

TEST_F(CaptureTest, AFailedExportIsReportedWithoutSoundOrReveal)
{
    // A folder stands where the picture would go: the real exporter gives
    // the system's reason, for a cut and for the whole capture saved as it
    // is.
    ASSERT_TRUE(QDir().mkpath(FolderFile("My picture.png/inside")));
    Window1b& w = OpenForCut();
    w.CheckBox3.SetValue(true);
    w.CheckBox4.SetValue(true);
    for (const auto& [width, height] : { std::pair { "300", "200" }, std::pair { "800", "600" } }) {
        SCOPED_TRACE(width);
        w.DimField1a.SetText(width);
        w.DimField1b.SetText(height);
        dialogs.messages.clear();
        Start(w);
        const QString headline = "The picture could not be saved as \"" + FolderFile("My picture.png") + "\".";
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].startsWith(headline + "\n\nCannot create " + FolderFile("My picture.png") + ": "))
            << dialogs.messages[0].toStdString();
        EXPECT_TRUE(desktop.sound.played.isEmpty());
        EXPECT_TRUE(desktop.fileManager.revealed.isEmpty());
        EXPECT_TRUE(QFileInfo(FolderFile("My picture.png/inside")).isDir());
        EXPECT_EQ(FolderEntries(folder.path()), QStringList { "My picture.png" });
        EXPECT_EQ(FolderEntries(FolderFile("My picture.png")), QStringList { "inside" });
    }
}

// The exporter's reason follows the headline as a sentence of its own, as
// after a capture the tool could not write.
TEST_F(CaptureTest, AFailedExportGivesTheExportersReason)
{
    const QString headline = "The picture could not be saved as \"" + FolderFile("My picture.png") + "\".";
    const struct {
        const char* failure;
        QString message;
    } cases[] = {
        { "cannot write /f/My picture.png: No space left on device",
          headline + "\n\nCannot write /f/My picture.png: No space left on device." },
        { "cannot create /f/My picture.png: Permission denied.",
          headline + "\n\nCannot create /f/My picture.png: Permission denied." },
        { "", headline },
    };
    InstalledFake<GraphicsExporterProvider, RecordingExporters> exporters;
    exporters.fails = true;
    Window1b& w = OpenForCut();
    w.CheckBox4.SetValue(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        exporters.failure = c.failure;
        dialogs.messages.clear();
        Start(w);
        EXPECT_EQ(dialogs.messages, QStringList { c.message });
        EXPECT_TRUE(desktop.sound.played.isEmpty());
    }
}

TEST_F(CaptureTest, StartCapturesNothingWithoutCornerSizeFormatOrTarget)
{
    const struct {
        const char* what;
        std::function<void(Window1b&)> spoil;
    } cases[] = {
        { "no corner", [](Window1b& w) { w.PopupMenu1.SetListIndex(0); } },
        { "no width", [](Window1b& w) { w.DimField1a.SetText(""); } },
        { "height 0", [](Window1b& w) { w.DimField1b.SetText("0"); } },
        { "no format", [](Window1b& w) { w.RadioButton1[2].SetValue(false); } },
    };
    for (const auto& c : cases) {
        Window1b& w = OpenForCut();
        c.spoil(w);
        w.OkayButton1.Push(); // as Return pushes it, disabled or not
        EXPECT_TRUE(shell.lines.isEmpty()) << c.what;
        w.Close();
        ProcessEvents();
    }
    // A picture name that names no file in the folder: no target.
    WindowP::instance().PictFieldC1.SetText("a/b");
    Window1b& w = OpenForCut();
    EXPECT_EQ(w.DestField1.Text(), "");
    w.OkayButton1.Push();
    EXPECT_TRUE(shell.lines.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(FolderEntries(folder.path()).isEmpty());
}

} // namespace
