#pragma once

#include <QByteArray>
#include <QString>

#include "desktop/ImageEncoder.h"

// The command line of the tool:
//
//   screencapture [-i -W] [-o] [-C] [-x] [-T<seconds>] [-t<type>] file
//
// Options come before the file, alone or joined ("-ioW", "-T5", "-T 5",
// "-tpng", "-t png"); "--" ends them, so that a file name may begin with a
// dash. Exactly one file. -i needs -W: the user picks a window.
struct CaptureOptions {
    bool interactive = false;   // -i -W: the user picks a window to capture
    bool windowMode = false;
    bool noShadow = false;      // -o: no shadow around a window; the tool never adds one,
                                // and leaves out the one a window draws around itself anyway
    bool showCursor = false;    // -C: the pointer drawn into a full-screen capture
    int delaySeconds = 0;       // -T
    ImageEncoder::Format format = ImageEncoder::Format::Png; // -t
    QByteArray file;            // exactly as given on the command line

    // Reads argv; false with a one-line reason in *error on a usage error.
    static bool Parse(int argc, char** argv, CaptureOptions* options, QString* error);
    static QString Usage();
};
