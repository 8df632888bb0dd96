#pragma once

// A fixture for the Partial shot window: the program started as main starts
// it, the Partial shot defaults set on the Preferences window, and the
// window opened by its picture button. The capture tool is the recording
// shell, which can be told to leave a known screen picture behind.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "core/App.h"
#include "desktop/ImageEncoder.h"
#include "partialshot/Window1b.h"
#include "preferences/WindowP.h"
#include "support/MainwinFixture.h"
#include "support/TestFiles.h"

class PartialShotFixture : public MainwinFixture {
protected:
    // The colour of the test screen's pixel (x, y): unique for every pixel
    // of a screen up to 4096 x 4096.
    static QColor ScreenColour(int x, int y)
    {
        return QColor(x & 0xff, y & 0xff, ((x >> 8) << 4) | (y >> 8));
    }
    static QImage ScreenPicture(int width, int height)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                picture.setPixelColor(x, y, ScreenColour(x, y));
        }
        return picture;
    }

    // Starts the program; the Partial shot defaults are those of a first
    // start but for the destination, a folder of the test's own.
    void SetUp() override
    {
        MainwinFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        StartMain();
        WindowP::instance().DestFieldC1.SetText(folder.path());
        shell.lines.clear(); // the start-up's own commands
    }

    // Opens the window with the picture button, as a click does.
    Window1b& OpenPartialShot()
    {
        ReleaseAt(Window1::instance().Canvas2, 200, 60);
        return Window1b::instance();
    }

    // A picture as the capture tool writes it in PNG: through the program's
    // encoder, packed for speed.
    static QByteArray ToolPng(const QImage& picture)
    {
        ImageEncoder::Options options;
        options.pngForSpeed = true;
        QByteArray bytes;
        EXPECT_TRUE(ImageEncoder::Encode(picture, ImageEncoder::Format::Png, options, &bytes));
        return bytes;
    }

    // From now on every capture command "writes" a screen picture of that
    // size (nothing when the size is empty) as the capture file, in the
    // file the program left at its place, as the tool does.
    void CaptureWrites(const QSize& screenSize)
    {
        shell.answer = [screenSize](const QString&) {
            if (!screenSize.isEmpty())
                WriteTestFile(DataFilePath("Pict.png"), ToolPng(ScreenPicture(screenSize.width(), screenSize.height())));
            return ShellOutcome {};
        };
    }

    // Runs the Start check once and pushes Start when it is enabled; the
    // capture commands run are in shell.lines.
    static void Start(Window1b& w)
    {
        w.Timer1.Fire();
        ASSERT_TRUE(w.OkayButton1.Enabled());
        w.OkayButton1.Push();
    }

    QString FolderFile(const QString& name) const { return QDir(folder.path()).filePath(name); }

    QTemporaryDir folder;
};
