// The two costs the desktop-picture tool pays to know its own background on
// the root window: reading the background pixmap's pixels from the X server
// ($DISPLAY) and their digest.
//
//   quorvane_bench_rootbackground picture FILE WIDTH HEIGHT
//       writes a PNG of that size, textured all over (as hard to read and
//       digest as a photograph), to paint the root window with;
//   quorvane_bench_rootbackground RUNS
//       reads the background pixmap RUNS times and digests it RUNS times;
//       prints the picture's size and the median of each in milliseconds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchFigures.h"
#include "RootBackground.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args.at(0) == QLatin1String("picture")) {
        QImage picture(args.at(2).toInt(), args.at(3).toInt(), QImage::Format_RGB32);
        if (picture.isNull())
            return 2;
        QRandomGenerator random(7);
        for (int y = 0; y < picture.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = qRgb((x + int(random.bounded(32))) & 255, (y + int(random.bounded(32))) & 255, int(random.bounded(256)));
        }
        return picture.save(args.at(1), "PNG") ? 0 : 1;
    }
    const int runs = args.size() == 1 ? args.at(0).toInt() : 0;
    if (runs < 1) {
        std::fprintf(stderr, "usage: quorvane_bench_rootbackground RUNS | picture FILE WIDTH HEIGHT\n");
        return 2;
    }
    RootBackground root;
    if (!root.IsOpen() || !root.BackgroundPixmap()) {
        std::fprintf(stderr, "no background pixmap on $DISPLAY's root window\n");
        return 1;
    }
    std::vector<double> reads, digests;
    QImage pixels;
    QString digest;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        pixels = root.BackgroundPicture();
        reads.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        digest = RootBackground::Digest(pixels);
        digests.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    if (pixels.isNull() || digest.isEmpty())
        return 1;
    std::printf("%dx%d %.1f %.1f\n", pixels.width(), pixels.height(), median(reads), median(digests));
    return 0;
}
