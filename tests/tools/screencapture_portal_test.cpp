// The screencapture tool on a Wayland session: it asks the desktop portal
// for its pictures. A stand-in portal on a private session bus answers;
// no compositor and no X server are involved.
#include <Magick++.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FakePortal.h"
#include "support/PictureFiles.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

QString toolPath()
{
    return TestEnvironment::bundleDir() + "/Resources/Tools/screencapture";
}

// A Wayland session as the tool sees it: no X display to fall back on.
QProcessEnvironment wayland(const char* variable = "WAYLAND_DISPLAY", const char* value = "wayland-quorvane-test")
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("XDG_SESSION_TYPE");
    env.insert(variable, value);
    return env;
}

class ScreencapturePortal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(out()));
        // Four quarters of known colours, so that the written picture can be
        // told apart from any other of its size.
        QImage picture(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(x, y, QColor(x < 32 ? 200 : 20, y < 24 ? 180 : 40, (x + y) % 2 ? 250 : 10));
        fixture = picture;
        ASSERT_TRUE(picture.save(dir.filePath("fixture.png"), "PNG"));
    }

    QString out() const { return dir.filePath("out"); }
    QString file(const QString& name) const { return out() + "/" + name; }

    ProgramRun capture(const QStringList& args, const QString& answer,
                   const QProcessEnvironment& env = wayland()) const
    {
        return portal.Run(QStringList { toolPath() } + args, env, answer, dir.filePath("fixture.png"));
    }

    QTemporaryDir dir;
    FakePortal portal { dir.path() };
    QImage fixture;
};

// Full screen for the lines without -i, the desktop's dialog for -i -W;
// the picture is the portal's, in the type asked for, and the portal's own
// file is gone afterwards.
TEST_F(ScreencapturePortal, WritesThePortalsPictureInTheTypeAskedFor)
{
    struct Case {
        const char* label;
        QStringList options;
        QProcessEnvironment env;
        const char* request;
        const char* type;
        bool lossless;
    };
    const Case cases[] = {
        { "Partial shot", { "-T1", "-C", "-tpng" }, wayland(), "interactive=false parent=", "png", true },
        { "Quick shot as BMP", { "-tbmp" }, wayland("XDG_SESSION_TYPE", "wayland"), "interactive=false parent=", "bmp", true },
        { "Folder shot as JPEG", { "-i", "-o", "-W", "-tjpg" }, wayland(), "interactive=true parent=", "jpg", false },
        { "Folder shot as TIFF", { "-iWo", "-ttiff" }, wayland(), "interactive=true parent=", "tiff", true },
    };
    Magick::InitializeMagick(nullptr);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = file(QString("shot%1.png").arg(++n));
        const ProgramRun run = capture(c.options + QStringList { path }, "picture", c.env);
        ASSERT_EQ(run.status, 0) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
        EXPECT_EQ(portal.Requests().value(n - 1), c.request);
        if (c.options.contains("-T1")) {
            EXPECT_GE(run.milliseconds, 1000);
        }

        const QByteArray bytes = FileBytes(path);
        EXPECT_TRUE(bytes.startsWith(CaptureTypeSignature(c.type))) << bytes.left(8).toHex().constData();
        Magick::Image image(Magick::Blob(bytes.constData(), size_t(bytes.size())));
        ASSERT_EQ(int(image.columns()), fixture.width());
        ASSERT_EQ(int(image.rows()), fixture.height());
        if (c.lossless) {
            for (const QPoint p : { QPoint(0, 0), QPoint(40, 5), QPoint(5, 30), QPoint(63, 47) }) {
                const Magick::ColorRGB color = image.pixelColor(size_t(p.x()), size_t(p.y()));
                const QColor expected = fixture.pixelColor(p);
                EXPECT_EQ(QColor::fromRgbF(float(color.red()), float(color.green()), float(color.blue())).rgb(),
                          expected.rgb()) << p.x() << "," << p.y();
            }
        }
        EXPECT_EQ(FolderEntries(portal.FilesFolder()), QStringList {});
    }
    EXPECT_EQ(portal.Requests().size(), n);
}

// Cancel gives 1 and says nothing; every failure gives 3 and one line; no
// run writes a file or leaves the portal's file behind, and an existing
// file stays as it was.
TEST_F(ScreencapturePortal, CancelAndFailuresWriteNothing)
{
    QProcessEnvironment noBus = wayland();
    noBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus-here"));
    struct Case {
        const char* label;
        const char* answer;
        int status;
        QProcessEnvironment env;
    };
    const Case cases[] = {
        { "cancelled in the dialog", "cancel", 1, wayland() },
        { "refused by the desktop", "refuse", 3, wayland() },
        { "a D-Bus error", "error", 3, wayland() },
        { "the portal leaves without answering", "vanish", 3, wayland() },
        { "a file that is no picture", "garbage", 3, wayland() },
        { "no portal on the bus", "", 3, wayland() },
        { "no session bus", "", 3, noBus },
    };
    const QString kept = file("kept.png");
    WriteTestFile(kept, "old contents");
    for (const Case& c : cases) {
        for (const QStringList& options : { QStringList { "-tpng" }, QStringList { "-i", "-W", "-tpng" } }) {
            SCOPED_TRACE(std::string(c.label) + " " + options.join(' ').toStdString());
            for (const QString& target : { file("new.png"), kept }) {
                const ProgramRun run = c.env.contains("DBUS_SESSION_BUS_ADDRESS")
                    ? RunProgram(toolPath(), options + QStringList { target }, c.env)
                    : capture(options + QStringList { target }, c.answer, c.env);
                EXPECT_EQ(run.status, c.status) << run.err.constData();
                EXPECT_TRUE(run.out.isEmpty());
                EXPECT_EQ(run.err.count('\n'), c.status == 1 ? 0 : 1) << run.err.constData();
                if (c.status == 3) {
                    EXPECT_TRUE(run.err.startsWith("screencapture: ")) << run.err.constData();
                }
                EXPECT_EQ(FolderEntries(out()), QStringList { "kept.png" });
                EXPECT_EQ(FileBytes(kept), "old contents");
                EXPECT_EQ(FolderEntries(portal.FilesFolder()), QStringList {});
            }
        }
    }
}

} // namespace
