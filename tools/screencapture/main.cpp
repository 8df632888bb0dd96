// screencapture: writes a picture of the primary screen, or of a window the
// user picks, to one file.
//
// On an X11 session it reads the screen from the X server. On a Wayland
// session (where the X server sees only the X11 windows) it asks the desktop
// portal instead: the whole screen for the lines without -i, the desktop's
// own screenshot dialog for -i -W. -C is ignored there, as the portal has no
// such choice.
//
// Exit status: 0 written, 1 cancelled, 2 usage error, 3 no X display (no
// desktop portal on Wayland) or the screen could not be read, 4 the file
// could not be encoded or written. Nothing is written on any other status
// than 0, and an existing file is then left as it was. Nothing goes to
// standard output; a failure says why in one line on standard error.
//
// Started by the program, the tool ends with 1 as soon as the program has
// ended, whatever it waits for, and so it does on SIGTERM, SIGHUP and SIGINT
// (see OwnerWatch): it then writes nothing, and its grabs and overlay go
// with its connection to the X server.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "CaptureOptions.h"
#include "OwnerWatch.h"
#include "PictureFile.h"
#include "PortalScreenshot.h"
#include "WindowPicker.h"
#include "X11Screen.h"
#include "desktop/ImageEncoder.h"
#include "desktop/MagickPolicyPath.h"
#include "desktop/SessionBus.h"

namespace {

enum ExitStatus { Written = 0, Cancelled = 1, UsageError = 2, CaptureFailed = 3, WriteFailed = 4 };

int fail(ExitStatus status, const QString& reason)
{
    std::fprintf(stderr, "screencapture: %s\n", qPrintable(QString(reason).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    return status;
}

// JPEG at a fixed quality that keeps text crisp; PNG tuned for screens,
// which are flat areas and text.
ImageEncoder::Options encoderOptions()
{
    ImageEncoder::Options options;
    options.jpegQuality = 90;
    options.pngForSpeed = true;
    return options;
}

void waitTheDelay(const CaptureOptions& options)
{
    if (options.delaySeconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(options.delaySeconds));
}

ExitStatus captureX11(const CaptureOptions& options, QImage* picture, QString* error)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *error = QStringLiteral("cannot open the X display \"%1\"").arg(QString::fromLocal8Bit(qgetenv("DISPLAY")));
        return CaptureFailed;
    }
    X11Screen::InstallErrorHandlers();
    X11Screen screen(display);

    waitTheDelay(options);

    ExitStatus status = Written;
    if (options.interactive) {
        // -C does not apply to a picked window.
        WindowPicker picker(screen);
        switch (picker.Run(picture, error)) {
        case WindowPicker::Outcome::Picked:
            break;
        case WindowPicker::Outcome::Cancelled:
            status = Cancelled;
            break;
        case WindowPicker::Outcome::Failed:
            status = CaptureFailed;
            break;
        }
    } else {
        const QRect primary = screen.PrimaryScreen();
        *picture = screen.Grab(screen.root(), primary);
        if (picture->isNull()) {
            *error = QStringLiteral("cannot read the screen");
            status = CaptureFailed;
        } else if (options.showCursor) {
            screen.DrawCursor(picture, primary.topLeft());
        }
    }
    XCloseDisplay(display);
    return status;
}

ExitStatus capturePortal(int& argc, char** argv, const CaptureOptions& options, QImage* picture, QString* error)
{
    QCoreApplication app(argc, argv);
    PortalScreenshot portal;
    if (!portal.Available(error))
        return CaptureFailed;

    waitTheDelay(options);

    QString file;
    switch (portal.Take(options.interactive, &file, error)) {
    case PortalScreenshot::Outcome::Taken:
        break;
    case PortalScreenshot::Outcome::Cancelled:
        return Cancelled;
    case PortalScreenshot::Outcome::Failed:
        return CaptureFailed;
    }
    // The portal's file was made for this request alone: read, then removed
    // whatever it held.
    // A desktop of several large monitors is more than the reader's
    // default allowance of 256 MB.
    QImageReader::setAllocationLimit(2048);
    QImageReader reader(file);
    *picture = reader.read();
    QFile::remove(file);
    if (picture->isNull()) {
        *error = QStringLiteral("cannot read the picture the desktop portal made (%1)").arg(reader.errorString());
        return CaptureFailed;
    }
    return Written;
}

} // namespace

int main(int argc, char** argv)
{
    // The program quitting ends a capture that waits for the user as a
    // cancel.
    OwnerWatch::CatchEndSignals();
    // A pipe closed early by its reader is a failed write, not the end of
    // the tool.
    std::signal(SIGPIPE, SIG_IGN);
    // Only the desktop portal is asked over D-Bus; without a session bus the
    // tool says so and starts none.
    SessionBus::NeverStartOne();
    // The limits of the program's ImageMagick policy are for the pictures
    // it reads; the tool only writes screens, within the limits ImageMagick
    // and the system's policy set. Started by the program, it takes the
    // program's policy off the path it inherited, before any thread starts.
    MagickPolicyPath::TakeOff(MagickPolicyPath::OfTool());

    if (!OwnerWatch::Start())
        return Cancelled;

    CaptureOptions options;
    QString error;
    if (!CaptureOptions::Parse(argc, argv, &options, &error))
        return fail(UsageError, error + QStringLiteral("; ") + CaptureOptions::Usage());

    if (!ImageEncoder::CanWrite(options.format))
        return fail(WriteFailed, QStringLiteral("this system cannot write the type asked for (its image coder is missing)"));

    QImage picture;
    const ExitStatus captured = PortalScreenshot::InWaylandSession()
        ? capturePortal(argc, argv, options, &picture, &error)
        : captureX11(options, &picture, &error);
    if (captured == Cancelled)
        return Cancelled;
    if (captured != Written)
        return fail(captured, error);

    QByteArray bytes;
    if (!ImageEncoder::Encode(picture, options.format, encoderOptions(), &bytes, &error))
        return fail(WriteFailed, error);
    if (!OwnerWatch::BeginWrite())
        return Cancelled;
    if (!PictureFile::Write(options.file, bytes, &error))
        return fail(WriteFailed, error);
    return Written;
}
