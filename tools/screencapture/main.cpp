// screencapture: writes a picture of the primary screen, or of a window or
// an area the user picks, to one file.
//
// Exit status: 0 written, 1 cancelled, 2 usage error, 3 no X display or the
// screen could not be read, 4 the file could not be encoded or written.
// Nothing is written on any other status than 0, and an existing file is
// then left as it was. Nothing goes to standard output; a failure says why
// in one line on standard error.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <chrono>
#include <cstdio>
#include <thread>

#include "CaptureOptions.h"
#include "WindowPicker.h"
#include "X11Screen.h"
#include "desktop/ImageEncoder.h"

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

} // namespace

int main(int argc, char** argv)
{
    CaptureOptions options;
    QString error;
    if (!CaptureOptions::Parse(argc, argv, &options, &error))
        return fail(UsageError, error + QStringLiteral("; ") + CaptureOptions::Usage());

    if (!ImageEncoder::CanWrite(options.format))
        return fail(WriteFailed, QStringLiteral("this system cannot write the type asked for (its image coder is missing)"));

    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return fail(CaptureFailed, QStringLiteral("cannot open the X display \"%1\"").arg(QString::fromLocal8Bit(qgetenv("DISPLAY"))));
    X11Screen::InstallErrorHandlers();
    X11Screen screen(display);

    if (options.delaySeconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(options.delaySeconds));

    QImage picture;
    if (options.interactive) {
        // -W starts with a window to pick, else an area to drag; -C does
        // not apply.
        WindowPicker picker(screen, options.windowMode);
        switch (picker.Run(&picture, &error)) {
        case WindowPicker::Outcome::Picked:
            break;
        case WindowPicker::Outcome::Cancelled:
            XCloseDisplay(display);
            return Cancelled;
        case WindowPicker::Outcome::Failed:
            XCloseDisplay(display);
            return fail(CaptureFailed, error);
        }
    } else {
        const QRect primary = screen.PrimaryScreen();
        picture = screen.Grab(screen.root(), primary);
        if (picture.isNull()) {
            XCloseDisplay(display);
            return fail(CaptureFailed, QStringLiteral("cannot read the screen"));
        }
        if (options.showCursor)
            screen.DrawCursor(&picture, primary.topLeft());
    }
    XCloseDisplay(display);

    if (!ImageEncoder::Save(picture, options.file, options.format, encoderOptions(), &error))
        return fail(WriteFailed, error);
    return Written;
}
