// The screencapture tool on a real X server: what it captures, every type it
// writes, the window pick driven by xdotool (and what of a window it takes),
// and its exit statuses.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRandomGenerator>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "FakePortal.h"
#include "desktop/MagickPolicyPath.h"
#include "support/ChildProcesses.h"
#include "support/TestEnvironment.h"
#include "support/PictureFiles.h"
#include "support/TestFiles.h"

namespace {

QString toolPath()
{
    return TestEnvironment::bundleDir() + "/Resources/Tools/screencapture";
}

ProgramRun runTool(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    return RunProgram(toolPath(), args, env);
}

bool xdotool(const QStringList& args)
{
    QProcess process;
    process.start("xdotool", args);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Waits until the tool's full-screen overlay is on the screen: from then on
// it holds the pointer and the keyboard.
bool waitForOverlay()
{
    for (int i = 0; i < 200; ++i) {
        if (xdotool({ "search", "--onlyvisible", "--name", "^screencapture$" }))
            return true;
        QTest::qWait(50);
    }
    return false;
}

// The colour of the pixel at point as the X server shows it now.
QColor serverPixel(const QPoint& point)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixelColor(0, 0);
}

// Waits until the X server shows what this process's windows painted at
// the points given; false when it never does.
bool shownOnTheServer(const QList<QPair<QPoint, QColor>>& pixels)
{
    return QTest::qWaitFor(
        [&] {
            for (const auto& [point, color] : pixels) {
                if (serverPixel(point) != color)
                    return false;
            }
            return true;
        },
        30000);
}

// Lets this process's windows repaint what a tool's overlay covered, as
// the program's own windows do once the tool has ended: the overlay gone,
// each window painted again and the server done with it.
void settle()
{
    EXPECT_TRUE(QTest::qWaitFor([] { return !xdotool({ "search", "--onlyvisible", "--name", "^screencapture$" }); }, 30000))
        << "the overlay stays";
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->repaint();
    }
    QGuiApplication::sync();
}

// A plain window of one colour at an exact place, above the others, with no
// window manager in the way.
std::unique_ptr<QWidget> showWindow(const QRect& geometry, const QColor& color)
{
    auto widget = std::make_unique<QWidget>(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setGeometry(geometry);
    widget->show();
    // Painted, and on the server: a window shown last is above the others.
    const QRect onScreen = geometry & QGuiApplication::primaryScreen()->geometry();
    if (!QTest::qWaitForWindowExposed(widget.get(), 30000) || !shownOnTheServer({ { onScreen.center(), color } }))
        return nullptr;
    return widget;
}

class ScreencaptureX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An X11 session: with these the tool would ask the desktop portal
        // instead of the X server.
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::exists(toolPath())) << toolPath().toStdString();
        QScreen* screen = QGuiApplication::primaryScreen();
        screenSize = screen->size() * screen->devicePixelRatio();
        // A backdrop of a known colour, so that a capture never depends on
        // what earlier tests left on the screen.
        backdrop = showWindow(QRect(QPoint(0, 0), screenSize), QColor(40, 40, 48));
        ASSERT_TRUE(backdrop);
        xdotool({ "mousemove", "5", "5" });
    }

    QString file(const QString& name) const { return dir.filePath(name); }

    // After a tool that ended without a capture: the pointer is free again
    // (a click is the window's, not a pick) and the folder holds nothing.
    void ExpectThePointerFreeAndNothingWritten() const
    {
        ASSERT_TRUE(xdotool({ "mousemove", "200", "200" }));
        ASSERT_TRUE(xdotool({ "click", "1" }));
        QTest::qWait(300);
        EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
        settle();
    }

    QTemporaryDir dir;
    QSize screenSize;
    std::unique_ptr<QWidget> backdrop;
};

TEST_F(ScreencaptureX11, CapturesTheWholeScreenWithAKnownWindow)
{
    const QColor color(10, 200, 120);
    auto window = showWindow(QRect(200, 150, 120, 90), color);
    ASSERT_TRUE(window);

    const ProgramRun run = runTool({ file("full.png") });
    ASSERT_EQ(run.status, 0) << run.err.constData();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.isEmpty());

    QImage shot(file("full.png"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), screenSize);
    EXPECT_EQ(shot.pixelColor(200, 150), color);
    EXPECT_EQ(shot.pixelColor(260, 195), color);
    EXPECT_EQ(shot.pixelColor(319, 239), color);
    EXPECT_EQ(shot.pixelColor(320, 240), QColor(40, 40, 48));
    EXPECT_EQ(shot.pixelColor(199, 149), QColor(40, 40, 48));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList { "full.png" });
}

struct TypeCase {
    QString option;
    QByteArray signature;
};

TEST_F(ScreencaptureX11, WritesEveryTypeAtTheScreensSize)
{
    auto window = showWindow(QRect(100, 100, 300, 200), QColor(220, 120, 20));
    ASSERT_TRUE(window);
    const TypeCase cases[] = {
        { "-tbmp", CaptureTypeSignature("bmp") },
        { "-tgif", CaptureTypeSignature("gif") },
        { "-tjpg", CaptureTypeSignature("jpg") },
        { "-tjpeg", CaptureTypeSignature("jpg") },
        { "-tjp2", CaptureTypeSignature("jp2") },
        { "-texr", CaptureTypeSignature("exr") },
        { "-tpdf", CaptureTypeSignature("pdf") },
        { "-tpng", CaptureTypeSignature("png") },
        { "-tPNG", CaptureTypeSignature("png") },
        { "-tpsd", CaptureTypeSignature("psd") },
        { "-ttiff", CaptureTypeSignature("tiff") },
        { "-ttif", CaptureTypeSignature("tiff") },
        { "", CaptureTypeSignature("png") }, // the default
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        // The name's extension never decides the format.
        const QString path = file("shot" + c.option + ".png");
        QStringList args;
        if (!c.option.isEmpty())
            args << c.option;
        args << path;
        const ProgramRun run = runTool(args);
        ASSERT_EQ(run.status, 0) << run.err.constData();
        const QByteArray bytes = FileBytes(path);
        ASSERT_FALSE(c.signature.isEmpty());
        EXPECT_TRUE(bytes.startsWith(c.signature)) << bytes.left(8).toHex().constData();
        EXPECT_EQ(PictureFileSize(bytes), screenSize);
    }
}

// A PDF holds the screen without loss: the picture it embeds, as an
// independent reader takes it out, equals the PNG capture of the same screen
// pixel for pixel, colour edges and noise included.
TEST_F(ScreencaptureX11, APdfHoldsTheScreenLosslessly)
{
    QImage noise(256, 160, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
    QLabel label;
    label.setWindowFlags(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    label.setPixmap(QPixmap::fromImage(noise));
    label.setGeometry(QRect(QPoint(130, 90), noise.size()));
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label, 30000));
    ASSERT_TRUE(shownOnTheServer({ { label.geometry().topLeft() + QPoint(17, 33), QColor(noise.pixel(17, 33)) },
                                   { label.geometry().topLeft() + QPoint(255, 159), QColor(noise.pixel(255, 159)) } }));
    auto red = showWindow(QRect(420, 300, 50, 40), QColor(255, 0, 0));
    ASSERT_TRUE(red);

    ASSERT_EQ(runTool({ "-tpdf", file("screen.pdf") }).status, 0);
    ASSERT_EQ(runTool({ "-tpng", file("screen.png") }).status, 0);
    QString why;
    const QImage embedded = PdfEmbeddedPicture(file("screen.pdf"), &why);
    ASSERT_FALSE(embedded.isNull()) << why.toStdString();
    const QImage png(file("screen.png"));
    ASSERT_EQ(png.size(), screenSize);
    EXPECT_EQ(embedded.convertToFormat(QImage::Format_RGB888), png.convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(embedded.pixelColor(130 + 17, 90 + 33), QColor(noise.pixel(17, 33)));
}

TEST_F(ScreencaptureX11, WaitsTheDelayFirst)
{
    QElapsedTimer clock;
    clock.start();
    const ProgramRun run = runTool({ "-T1", file("later.png") });
    EXPECT_EQ(run.status, 0) << run.err.constData();
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_TRUE(QFile::exists(file("later.png")));
}

TEST_F(ScreencaptureX11, DrawsThePointerWhenAsked)
{
    auto window = showWindow(QRect(300, 200, 300, 200), QColor(250, 250, 250));
    ASSERT_TRUE(window);
    window->setCursor(Qt::ArrowCursor);
    ASSERT_TRUE(xdotool({ "mousemove", "450", "300" }));
    QGuiApplication::sync(); // the window's cursor set on the server

    ASSERT_EQ(runTool({ file("plain.png") }).status, 0);
    ASSERT_EQ(runTool({ "-C", file("pointer.png") }).status, 0);
    const QImage plain(file("plain.png"));
    const QImage pointer(file("pointer.png"));
    ASSERT_EQ(plain.size(), pointer.size());

    int changedNear = 0, changedFar = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == pointer.pixel(x, y))
                continue;
            if (std::abs(x - 450) <= 64 && std::abs(y - 300) <= 64)
                ++changedNear;
            else
                ++changedFar;
        }
    }
    EXPECT_GT(changedNear, 10);
    EXPECT_EQ(changedFar, 0);
}

// -i -W: the window under a click, exactly as large as it is on the screen.
struct PickCase {
    const char* label;
    QPoint click;
    QSize size;
    QPoint probe;  // a point of the picture
    QColor color;  // its colour
};

TEST_F(ScreencaptureX11, PicksTheWindowUnderAClick)
{
    const QColor red(210, 40, 40), green(40, 190, 60), blue(30, 60, 220);
    auto below = showWindow(QRect(100, 100, 300, 200), red);
    auto above = showWindow(QRect(250, 180, 200, 150), green);
    const QPoint offLeft(screenSize.width() - 100, screenSize.height() - 80);
    auto partly = showWindow(QRect(offLeft, QSize(200, 200)), blue);
    ASSERT_TRUE(below && above && partly);

    const PickCase cases[] = {
        { "the window on top", QPoint(350, 250), QSize(200, 150), QPoint(100, 75), green },
        // As seen on the screen: the part under the other window shows it.
        { "the window below", QPoint(120, 120), QSize(300, 200), QPoint(200, 150), green },
        { "the window below, own part", QPoint(120, 120), QSize(300, 200), QPoint(10, 10), red },
        { "clipped to the screen", offLeft + QPoint(50, 40), QSize(100, 80), QPoint(99, 79), blue },
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = file(QString("pick-%1.png").arg(c.click.x()));
        QProcess tool;
        tool.start(toolPath(), { "-i", "-o", "-W", "-tpng", path });
        ASSERT_TRUE(tool.waitForStarted());
        ASSERT_TRUE(waitForOverlay());
        ASSERT_TRUE(xdotool({ "mousemove", QString::number(c.click.x()), QString::number(c.click.y()) }));
        ASSERT_TRUE(xdotool({ "click", "1" }));
        ASSERT_TRUE(tool.waitForFinished(10000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
        EXPECT_TRUE(tool.readAllStandardOutput().isEmpty());
        const QImage shot(path);
        EXPECT_EQ(shot.size(), c.size);
        EXPECT_EQ(shot.pixelColor(c.probe), c.color);
        settle();
    }
}

// Windows laid out as window managers and windows that draw their own frame
// lay theirs out, each part in its own colour: what the user does not see
// as the window (invisible borders, room for a shadow) in the margin colour.
class FramedWindow {
public:
    static constexpr quint32 kMargin = 0xff00ff, kFrame = 0x2040c0, kClient = 0x30b050;
    using Extents = std::array<quint32, 4>; // left, right, top, bottom

    FramedWindow() : m_connection(xcb_connect(nullptr, nullptr)) { }
    ~FramedWindow()
    {
        if (m_top)
            xcb_destroy_window(m_connection, m_top);
        xcb_disconnect(m_connection);
    }
    FramedWindow(const FramedWindow&) = delete;
    FramedWindow& operator=(const FramedWindow&) = delete;

    // A top-level window at outer (root coordinates) holding the client at
    // client (outer's coordinates), which the window manager marks with
    // WM_STATE. With a frame declared, the frame lies under the client in
    // a window between them; with a shadow declared, the client's own
    // area outside it is margin. The client is the top-level window itself
    // when client is outer's whole area and no frame is declared.
    bool Show(const QRect& outer, const QRect& client, const std::optional<Extents>& frame,
              const std::optional<Extents>& shadow)
    {
        if (xcb_connection_has_error(m_connection))
            return false;
        m_top = window(screen()->root, outer, kMargin, true);
        xcb_window_t parent = m_top;
        QRect clientPlace = client;
        if (frame) {
            const QRect drawn = client.adjusted(-int((*frame)[0]), -int((*frame)[2]), int((*frame)[1]), int((*frame)[3]))
                                    .intersected(QRect(QPoint(0, 0), outer.size()));
            parent = window(m_top, drawn, kFrame, false);
            clientPlace = client.translated(-drawn.topLeft());
        }
        xcb_window_t clientWindow = m_top;
        if (frame || client != QRect(QPoint(0, 0), outer.size()))
            clientWindow = window(parent, clientPlace, shadow ? kMargin : kClient, false);
        if (shadow) {
            const QRect content = QRect(QPoint(0, 0), client.size())
                                      .adjusted(int((*shadow)[0]), int((*shadow)[2]), -int((*shadow)[1]), -int((*shadow)[3]));
            if (!content.isEmpty())
                window(clientWindow, content, kClient, false);
        }
        const quint32 state[] = { 1, 0 }; // NormalState, no icon window
        const xcb_atom_t wmState = atom("WM_STATE");
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, clientWindow, wmState, wmState, 32, 2, state);
        if (frame)
            cardinals(clientWindow, "_NET_FRAME_EXTENTS", frame->data(), 4);
        if (shadow)
            cardinals(clientWindow, "_GTK_FRAME_EXTENTS", shadow->data(), 4);
        xcb_map_window(m_connection, m_top);
        // A round trip: everything above is done and painted.
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        return !xcb_connection_has_error(m_connection);
    }

    // Property values as other programs may write them, well-formed or not.
    void Cardinals(const char* name, const quint32* values, quint32 count)
    {
        cardinals(m_top, name, values, count);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_screen_t* screen() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data; }

    xcb_window_t window(xcb_window_t parent, const QRect& rect, quint32 pixel, bool topLevel)
    {
        const xcb_window_t id = xcb_generate_id(m_connection);
        const quint32 values[] = { pixel, topLevel ? 1u : 0u };
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, id, parent, qint16(rect.x()), qint16(rect.y()),
                          quint16(rect.width()), quint16(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        // The parts show with the top-level window.
        if (!topLevel)
            xcb_map_window(m_connection, id);
        return id;
    }

    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return found;
    }

    void cardinals(xcb_window_t window, const char* name, const quint32* values, quint32 count)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom(name), XCB_ATOM_CARDINAL, 32, count,
                            values);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_top = 0;
};

// Runs -i -o -W and clicks at; the picture written, or a null one.
QImage pickAt(const QPoint& at, const QString& path)
{
    QProcess tool;
    tool.start(toolPath(), { "-i", "-o", "-W", "-tpng", path });
    if (!tool.waitForStarted() || !waitForOverlay())
        return QImage();
    xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()) });
    xdotool({ "click", "1" });
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return QImage();
    return QImage(path);
}

// How many pixels along the picture's four edges are of that colour.
int edgePixelsOf(const QImage& picture, QRgb color)
{
    const auto is = [&](int x, int y) { return (picture.pixel(x, y) & 0xffffff) == color ? 1 : 0; };
    int found = 0;
    for (int x = 0; x < picture.width(); ++x)
        found += is(x, 0) + is(x, picture.height() - 1);
    for (int y = 0; y < picture.height(); ++y)
        found += is(0, y) + is(picture.width() - 1, y);
    return found;
}

struct VisibleCase {
    const char* label;
    QRect outer;                                // on the root
    QRect client;                               // in outer
    std::optional<FramedWindow::Extents> frame; // what the window manager declares
    std::optional<FramedWindow::Extents> shadow; // what the window declares
    QRect expected;                             // on the root
    quint32 centre;                             // the colour at its centre
};

// A picked window is what the user sees of it: the client and the frame the
// window manager declares, or the client less the shadow it declares; the
// top-level window as it is when they say nothing that fits it.
TEST_F(ScreencaptureX11, APickedWindowIsWhatTheUserSeesOfIt)
{
    using E = FramedWindow::Extents;
    const quint32 client = FramedWindow::kClient, margin = FramedWindow::kMargin;
    const VisibleCase cases[] = {
        // 384x120 with a 37-pixel title bar in a frame window with 26 pixels
        // of invisible border all round.
        { "a frame window larger than the frame", QRect(300, 200, 436, 209), QRect(26, 63, 384, 120), E { 0, 0, 37, 0 },
          std::nullopt, QRect(326, 226, 384, 157), client },
        { "a frame window as large as the frame", QRect(300, 200, 166, 141), QRect(1, 20, 164, 120), E { 1, 1, 20, 1 },
          std::nullopt, QRect(300, 200, 166, 141), client },
        { "its own shadow, the client on the root", QRect(300, 200, 240, 209), QRect(0, 0, 240, 209), std::nullopt,
          E { 26, 26, 23, 29 }, QRect(326, 223, 188, 157), client },
        { "its own shadow in a frame window that adds nothing", QRect(300, 200, 240, 209), QRect(0, 0, 240, 209),
          E { 0, 0, 0, 0 }, E { 26, 26, 23, 29 }, QRect(326, 223, 188, 157), client },
        { "a framed window's shadow is inside the frame", QRect(300, 200, 250, 219), QRect(5, 5, 240, 209),
          E { 5, 5, 5, 5 }, E { 26, 26, 23, 29 }, QRect(300, 200, 250, 219), client },
        { "a frame beyond the frame window is cut to it", QRect(300, 200, 200, 150), QRect(10, 30, 180, 110),
          E { 40, 10, 90, 10 }, std::nullopt, QRect(300, 200, 200, 150), client },
        { "a shadow larger than the window", QRect(300, 200, 240, 209), QRect(0, 0, 240, 209), std::nullopt,
          E { 200, 60, 10, 10 }, QRect(300, 200, 240, 209), margin },
        { "extents out of any coordinate's range", QRect(300, 200, 240, 209), QRect(0, 0, 240, 209), std::nullopt,
          E { 0xffffffe6, 26, 23, 29 }, QRect(300, 200, 240, 209), client },
    };
    for (const VisibleCase& c : cases) {
        SCOPED_TRACE(c.label);
        FramedWindow window;
        ASSERT_TRUE(window.Show(c.outer, c.client, c.frame, c.shadow));
        const QImage shot = pickAt(c.expected.center(), file("framed.png"));
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.size(), c.expected.size());
        if (c.expected != c.outer) {
            EXPECT_EQ(edgePixelsOf(shot, FramedWindow::kMargin), 0);
        }
        EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() / 2) & 0xffffff, c.centre);
        settle();
    }
}

// Malformed extents are not extents: the top-level window as it is.
TEST_F(ScreencaptureX11, MalformedExtentsLeaveTheWindowAsItIs)
{
    const QRect outer(300, 200, 240, 209);
    const quint32 three[] = { 26, 26, 23 };
    const quint32 five[] = { 26, 26, 23, 29, 4 };
    const struct {
        const char* label;
        const quint32* values;
        quint32 count;
    } cases[] = { { "three values", three, 3 }, { "five values", five, 5 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FramedWindow window;
        ASSERT_TRUE(window.Show(outer, QRect(QPoint(0, 0), outer.size()), std::nullopt, FramedWindow::Extents { 0, 0, 0, 0 }));
        window.Cardinals("_GTK_FRAME_EXTENTS", c.values, c.count);
        const QImage shot = pickAt(outer.center(), file("malformed.png"));
        EXPECT_EQ(shot.size(), outer.size());
        settle();
    }
}

// Where the user sees the window below through another's invisible border,
// a click there takes the window below.
TEST_F(ScreencaptureX11, AClickInAnInvisibleBorderTakesTheWindowBelow)
{
    auto below = showWindow(QRect(200, 150, 300, 200), QColor(210, 40, 40));
    ASSERT_TRUE(below);
    FramedWindow window;
    ASSERT_TRUE(window.Show(QRect(300, 200, 436, 209), QRect(26, 63, 384, 120), FramedWindow::Extents { 0, 0, 37, 0 },
                            std::nullopt));
    const QImage shot = pickAt(QPoint(310, 300), file("below.png"));
    EXPECT_EQ(shot.size(), QSize(300, 200));
}

TEST_F(ScreencaptureX11, EscapeOrARightClickCancels)
{
    auto window = showWindow(QRect(100, 100, 300, 200), QColor(210, 40, 40));
    ASSERT_TRUE(window);
    const QString kept = file("kept.png");
    {
        QFile old(kept);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    const QList<QStringList> cancels = { { "key", "Escape" }, { "click", "3" } };
    for (const QStringList& cancel : cancels) {
        SCOPED_TRACE(cancel.join(' ').toStdString());
        for (const QString& target : { file("new.png"), kept }) {
            QProcess tool;
            tool.start(toolPath(), { "-i", "-W", target });
            ASSERT_TRUE(tool.waitForStarted());
            ASSERT_TRUE(waitForOverlay());
            ASSERT_TRUE(xdotool({ "mousemove", "200", "200" }));
            ASSERT_TRUE(xdotool(cancel));
            ASSERT_TRUE(tool.waitForFinished(10000));
            EXPECT_EQ(tool.exitCode(), 1);
            EXPECT_TRUE(tool.readAllStandardOutput().isEmpty());
            settle();
        }
        EXPECT_EQ(FolderEntries(dir.path()), QStringList { "kept.png" });
        EXPECT_EQ(FileBytes(kept), "old contents");
    }
}

// The processes that name owner as the program that started them (the tool,
// and a shell in between), leaving out those that have ended but are not
// reaped yet.
QList<qint64> processesOwnedBy(qint64 owner)
{
    const QByteArray mark = QByteArray("QUORVANE_OWNER_PID=") + QByteArray::number(owner);
    QList<qint64> found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray stat = FileBytes("/proc/" + entry + "/stat");
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0 || stat.mid(close + 2, 1) == "Z")
            continue;
        if (FileBytes("/proc/" + entry + "/environ").split('\0').contains(mark))
            found << pid;
    }
    return found;
}

// Started by a program (here a shell standing for it), the tool ends as soon
// as that program has ended, also while its overlay waits for a pick: the
// overlay goes within a second, and a click afterwards writes nothing. It
// makes no difference whether the tool is the program's own child or runs
// under a shell of the program's.
TEST_F(ScreencaptureX11, EndsWhenTheProgramThatStartedItEnds)
{
    auto window = showWindow(QRect(100, 100, 300, 200), QColor(210, 40, 40));
    ASSERT_TRUE(window);
    const struct {
        const char* what;
        const char* script; // $0 the tool, $1 the file
    } cases[] = {
        { "its child", "export QUORVANE_OWNER_PID=$$; \"$0\" -i -o -W -tpng \"$1\" & wait" },
        { "under a shell", "export QUORVANE_OWNER_PID=$$; /bin/sh -c '\"$0\" -i -o -W -tpng \"$1\"; exit $?' \"$0\" \"$1\" & wait" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess owner;
        owner.start("/bin/sh", { "-c", c.script, toolPath(), file("picked.png") });
        ASSERT_TRUE(owner.waitForStarted());
        ASSERT_TRUE(waitForOverlay());
        ASSERT_FALSE(processesOwnedBy(owner.processId()).isEmpty());
        const qint64 ownerPid = owner.processId();

        QElapsedTimer clock;
        clock.start();
        owner.kill();
        ASSERT_TRUE(owner.waitForFinished(30000));
        // Left alone the pick would wait for the user for good: an end well
        // within half a minute is the tool's own, however busy the machine.
        while (clock.elapsed() < 30000
               && (xdotool({ "search", "--onlyvisible", "--name", "^screencapture$" })
                   || !processesOwnedBy(ownerPid).isEmpty()))
            QTest::qWait(20);
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_TRUE(processesOwnedBy(ownerPid).isEmpty());
        EXPECT_FALSE(xdotool({ "search", "--onlyvisible", "--name", "^screencapture$" }));

        ExpectThePointerFreeAndNothingWritten();
    }
}

// A request to end (the program quitting ends the capture it waits for, a
// closed terminal, Ctrl+C) during the window pick or the delay: the tool
// ends at once with 1 (cancelled), writes nothing, and lets go of the
// pointer and the keyboard.
TEST_F(ScreencaptureX11, AQuitSignalEndsItAsACancelWritingNothing)
{
    auto window = showWindow(QRect(100, 100, 300, 200), QColor(210, 40, 40));
    ASSERT_TRUE(window);
    const struct {
        const char* what;
        int signalNumber;
        QStringList options;
    } cases[] = {
        { "SIGTERM during the pick", SIGTERM, { "-i", "-o", "-W" } },
        { "SIGHUP during the pick", SIGHUP, { "-i", "-o", "-W" } },
        { "SIGINT during the pick", SIGINT, { "-i", "-o", "-W" } },
        { "SIGTERM during the delay", SIGTERM, { "-T60" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess tool;
        tool.start(toolPath(), c.options + QStringList { "-tpng", file("never.png") });
        ASSERT_TRUE(tool.waitForStarted());
        if (c.options.contains("-i")) {
            ASSERT_TRUE(waitForOverlay());
        } else {
            // In its delay once it catches the signal.
            ASSERT_TRUE(QTest::qWaitFor([&] { return CatchesSignal(tool.processId(), c.signalNumber); }, 30000));
        }

        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(tool.processId()), c.signalNumber);
        // Without the signal the pick waits for good and the delay takes a
        // minute: ending well within half of that is ending by the signal.
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 1);
        EXPECT_FALSE(xdotool({ "search", "--onlyvisible", "--name", "^screencapture$" }));

        ExpectThePointerFreeAndNothingWritten();
    }
}

// A quit signal the tool was started ignoring (the program run with nohup,
// in a background job) stays ignored, as in the program; the others still
// end it.
TEST_F(ScreencaptureX11, ASignalItWasStartedIgnoringStaysIgnored)
{
    QProcess tool;
    tool.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    tool.start(toolPath(), { "-T60", "-tpng", file("never.png") });
    ASSERT_TRUE(tool.waitForStarted());
    // Past its start, where it chooses what it catches.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CatchesSignal(tool.processId(), SIGTERM); }, 30000));
    EXPECT_TRUE(IgnoresSignal(tool.processId(), SIGHUP));
    ::kill(pid_t(tool.processId()), SIGHUP);
    EXPECT_FALSE(tool.waitForFinished(500)) << "SIGHUP ended it";

    ::kill(pid_t(tool.processId()), SIGTERM);
    ASSERT_TRUE(tool.waitForFinished(5000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 1);
    ExpectThePointerFreeAndNothingWritten();
}

// A program named as the owner that has ended already: the tool ends at
// once with 1 (not after its delay), writing nothing. Run by hand, without
// an owner, it works as ever (every other test here).
TEST_F(ScreencaptureX11, AnOwnerThatHasEndedAlreadyEndsItAtOnce)
{
    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 owner = ended.processId();
    ASSERT_GT(owner, 1);
    ASSERT_TRUE(ended.waitForFinished());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVANE_OWNER_PID", QString::number(owner));
    QElapsedTimer clock;
    clock.start();
    // A minute's delay: ending well within half of it is not waiting it out.
    const ProgramRun run = runTool({ "-T60", file("late.png") }, env);
    EXPECT_EQ(run.status, 1);
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
}

TEST_F(ScreencaptureX11, RefusesBadCommandLines)
{
    const QString f = file("out.png");
    const QList<QStringList> cases = {
        {},                          // no file
        { f, file("second.png") },   // two files
        { "-q", f },                 // unknown option
        { "-iq", f },                // unknown option in a group
        { "-T5;rm", f },             // not a number
        { "-T", "5;rm", f },
        { "-T-1", f },
        { "-T", "-1", f },
        { "-T", "" , f },
        { "-T1.5", f },
        { "-T99999999999999999999", f },
        { "-T" },                    // no value
        { "-tfoo", f },              // unknown type
        { "-t", "sgi", f },
        { "-t", "", f },
        { "-t" },
        { "-t", "png" },             // the value is not a file
        { f, "-tpng" },              // options come first
        { "-i", f },                 // -i picks a window: only with -W
        { "-io", "-tpng", f },
        { "-i", "-C", "-T1", f },
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ProgramRun run = runTool(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
        EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
    }
}

TEST_F(ScreencaptureX11, WithoutADisplayFailsAtOnce)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    // With a long delay: the display is checked before waiting.
    const ProgramRun run = runTool({ "-T30", file("none.png") }, env);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err.count('\n'), 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
}

// Names are written exactly as given; an impossible one fails with 4.
TEST_F(ScreencaptureX11, WritesHostileNamesExactly)
{
    const QStringList names = { "a%d.png", "jpg:x.png", "$(touch pwned).png", "it's \"q\".png", "-lead.png", "[1].png" };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const ProgramRun run = runTool({ "-tpng", "--", file(name) });
        EXPECT_EQ(run.status, 0) << run.err.constData();
        EXPECT_TRUE(FileBytes(file(name)).startsWith("\x89PNG"));
    }
    // A relative name with a leading dash, after "--".
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(toolPath(), { "--", "-dash.png" });
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    QStringList expected = names;
    expected << "-dash.png";
    expected.sort();
    QStringList written = FolderEntries(dir.path());
    written.sort();
    EXPECT_EQ(written, expected);

    const ProgramRun missing = runTool({ file("missing/x.png") });
    EXPECT_EQ(missing.status, 4);
    EXPECT_EQ(missing.err.count('\n'), 1);
    EXPECT_FALSE(QFile::exists(file("missing")));
}

// A run that fails leaves an existing file as it was.
TEST_F(ScreencaptureX11, AFailedRunLeavesTheOldFile)
{
    const QString kept = file("kept.png");
    {
        QFile old(kept);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    noDisplay.remove("DISPLAY");
    EXPECT_EQ(runTool({ "-tfoo", kept }).status, 2);
    EXPECT_EQ(runTool({ kept }, noDisplay).status, 3);
    EXPECT_EQ(FileBytes(kept), "old contents");

    // The file cannot be replaced: a folder stands in its place.
    const QString folder = file("folder.png");
    ASSERT_TRUE(QDir().mkpath(folder + "/inside"));
    EXPECT_EQ(runTool({ folder }).status, 4);
    EXPECT_TRUE(QFileInfo(folder + "/inside").isDir());
    EXPECT_EQ(FolderEntries(dir.path()), (QStringList { "folder.png", "kept.png" }));
}


// Started by the program, the tool inherits the program's ImageMagick
// policy first on the path; it keeps to the limits the rest of the path
// sets, as it did before the program had a policy of its own (here a
// user's that allows pictures no wider than 1000 pixels).
TEST_F(ScreencaptureX11, KeepsToImageMagicksLimitsNotThePrograms)
{
    ASSERT_GT(screenSize.width(), 1000);
    QTemporaryDir policy;
    ASSERT_TRUE(policy.isValid());
    WriteTestFile(policy.filePath("policy.xml"),
                  "<policymap>\n  <policy domain=\"resource\" name=\"width\" value=\"1000\"/>\n</policymap>\n");
    const QString programs = MagickPolicyPath::InResources(TestEnvironment::bundleDir() + "/Resources");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MAGICK_CONFIGURE_PATH", programs + ':' + policy.path());
    const ProgramRun strict = runTool({ "-ttiff", file("strict.tif") }, env);
    EXPECT_EQ(strict.status, 4);
    EXPECT_TRUE(strict.err.contains(QByteArray::number(screenSize.width()) + " x ")) << strict.err.constData();
    EXPECT_FALSE(QFile::exists(file("strict.tif")));

    // The program's policy alone: ImageMagick's own limits, and the
    // system's.
    env.insert("MAGICK_CONFIGURE_PATH", programs);
    const ProgramRun own = runTool({ "-ttiff", file("own.tif") }, env);
    EXPECT_EQ(own.status, 0) << own.err.constData();
    EXPECT_EQ(PictureFileSize(FileBytes(file("own.tif"))), screenSize);
}

// A name that stands for something else than a regular file is never
// replaced: a pipe (also through a link) is written into, so the picture
// reaches its reader; a pipe nobody reads from and a socket are refused
// at once with 4 and stay what they were.
TEST_F(ScreencaptureX11, WritesIntoAPipeAndNeverReplacesASpecialFile)
{
    const QString pipe = file("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(pipe, file("link-to-pipe.png")));
    const auto isPipe = [&] {
        struct stat info {};
        return ::lstat(QFile::encodeName(pipe).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
    };

    for (const QString& target : { pipe, file("link-to-pipe.png") }) {
        SCOPED_TRACE(target.toStdString());
        const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        QProcess tool;
        tool.start(toolPath(), { "-tpng", target });
        QByteArray received;
        bool finished = false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            char buffer[65536];
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0) {
                received.append(buffer, n);
                continue;
            }
            // Empty with no writer left: all is read.
            if (finished && n == 0)
                break;
            finished = finished || tool.waitForFinished(20);
        }
        ::close(reader);
        ASSERT_TRUE(finished);
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
        EXPECT_EQ(QImage::fromData(received, "PNG").size(), screenSize);
        EXPECT_TRUE(isPipe());
    }

    const QString socketPath = file("socket.png");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    ASSERT_LT(size_t(socketName.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const QStringList before = FolderEntries(dir.path());
    for (const QString& target : { pipe, socketPath }) {
        SCOPED_TRACE(target.toStdString());
        QElapsedTimer clock;
        clock.start();
        const ProgramRun run = runTool({ "-tpng", target });
        EXPECT_EQ(run.status, 4);
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
        EXPECT_EQ(FolderEntries(dir.path()), before);
    }
    EXPECT_TRUE(isPipe());
    struct stat info {};
    EXPECT_TRUE(::lstat(socketName.constData(), &info) == 0 && S_ISSOCK(info.st_mode));
    ::close(listener);
}

// A link to a regular file stays a link; the file it names takes the
// picture and keeps its permissions.
TEST_F(ScreencaptureX11, ReplacesTheFileALinkNamesAndKeepsItsPermissions)
{
    const QString real = file("real.png");
    WriteTestFile(real, "old contents");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link("real.png", file("link.png"))); // relative to its folder
    const ProgramRun run = runTool({ "-tpng", file("link.png") });
    ASSERT_EQ(run.status, 0) << run.err.constData();
    EXPECT_EQ(QFileInfo(file("link.png")).symLinkTarget(), real);
    EXPECT_TRUE(FileBytes(real).startsWith("\x89PNG"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(dir.path()), (QStringList { "link.png", "real.png" }));
}

// A name that is not valid UTF-8 is written under exactly its bytes.
TEST_F(ScreencaptureX11, WritesANameThatIsNotUtf8AsItsBytes)
{
    const QByteArray name = QFile::encodeName(dir.path()) + "/bad\xff.png";
    const QByteArray tool = QFile::encodeName(toolPath());
    char* const argv[] = { const_cast<char*>(tool.constData()), const_cast<char*>("-tpng"),
                           const_cast<char*>(name.constData()), nullptr };
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, tool.constData(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char signature[4] = {};
    EXPECT_EQ(::read(fd, signature, sizeof signature), 4);
    ::close(fd);
    EXPECT_EQ(QByteArray(signature, 4), "\x89PNG");

    // The folder holds that name alone (Qt cannot list it).
    QList<QByteArray> entries;
    if (DIR* folder = ::opendir(QFile::encodeName(dir.path()).constData())) {
        while (const dirent* entry = ::readdir(folder)) {
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                entries << QByteArray(entry->d_name);
        }
        ::closedir(folder);
    }
    EXPECT_EQ(entries, QList<QByteArray> { "bad\xff.png" });
    ::unlink(name.constData());
}

// Without the Wayland variables (or with an empty WAYLAND_DISPLAY) the
// picture comes from the X server even when a desktop portal is on the bus.
TEST_F(ScreencaptureX11, AnX11SessionNeverAsksThePortal)
{
    QTemporaryDir busFolder;
    ASSERT_TRUE(busFolder.isValid());
    const FakePortal portal(busFolder.path());
    const QString fixture = busFolder.filePath("fixture.png");
    ASSERT_TRUE(QImage(16, 16, QImage::Format_RGB32).save(fixture, "PNG"));

    QProcessEnvironment emptyWayland = QProcessEnvironment::systemEnvironment();
    emptyWayland.insert("WAYLAND_DISPLAY", "");
    QProcessEnvironment x11 = QProcessEnvironment::systemEnvironment();
    x11.insert("XDG_SESSION_TYPE", "x11");
    for (const QProcessEnvironment& env : { QProcessEnvironment::systemEnvironment(), emptyWayland, x11 }) {
        const ProgramRun run = portal.Run({ toolPath(), "-tpng", file("x11.png") }, env, "picture", fixture);
        ASSERT_EQ(run.status, 0) << run.err.constData();
        EXPECT_EQ(QImage(file("x11.png")).size(), screenSize);
    }
    EXPECT_EQ(portal.Requests(), QStringList {});
}

} // namespace
