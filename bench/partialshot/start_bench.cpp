// Times the Partial shot window's Start against the capture tool alone, in
// one process on the current X display: the program started as main starts
// it (its data in the HOME and XDG folders the caller sets), the Partial
// shot window opened with a cut of the whole main screen, no delay, PNG,
// over a backdrop of pictures and text;
// then, in turns, the tool writing a full-screen PNG by itself and Start
// (capture, cut, export) writing the exported file.
//
//   quorvane_bench_partialshot BUNDLE_DIR OUTPUT_DIR RUNS [plain]
//
// "plain" leaves the block of noise out of the backdrop: a desktop of flat
// areas and text rather than one showing a photograph.
//
// Prints one line per run ("tool MS start MS") and then the medians.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchFigures.h"
#include "BenchProgram.h"
#include "core/Startup.h"
#include "framework/Application.h"
#include "framework/Screen.h"
#include "framework/Text.h"
#include "mainwindow/Window1.h"
#include "partialshot/Window1b.h"
#include "preferences/WindowP.h"

namespace {

// What the screen shows behind the window, made here so that the bench
// needs no other program: a gradient, a block of noise (hard to compress),
// a checkerboard and lines of text.
QImage screenContent(const QSize& size, bool noise)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(20, 30, 110));
    gradient.setColorAt(1, QColor(240, 150, 40));
    painter.fillRect(picture.rect(), gradient);
    quint32 seed = 12345;
    const QRect block = noise ? QRect(60, 60, 900, 600) : QRect();
    for (int y = block.top(); y <= block.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = block.left(); x <= block.right(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = qRgb(int(seed >> 24), int((seed >> 16) & 0xff), (x ^ y) & 0xff);
        }
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            painter.fillRect(1000 + x * 40, 700 + y * 40, 40, 40, (x + y) % 2 ? Qt::white : Qt::black);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Sans"), 11));
    for (int i = 0; i < 30; ++i)
        painter.drawText(60, 700 + i * 12, QStringLiteral("Quorvane capture bench: a line of plain text on the screen, number %1").arg(i));
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && !(argc == 5 && QByteArray(argv[4]) == "plain")) {
        std::fprintf(stderr, "usage: %s BUNDLE_DIR OUTPUT_DIR RUNS [plain]\n", argv[0]);
        return 2;
    }
    Application::PreparePlatform();
    QApplication runtime(argc, argv);
    const QString bundle = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString output = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    const int runs = std::max(1, std::atoi(argv[3]));
    const bool noise = argc == 4;
    const QString tool = bundle + QStringLiteral("/Resources/Tools/screencapture");

    BenchProgram program(bundle);

    // The Partial shot defaults: the whole main screen from its top-left
    // corner, PNG, no delay, nothing after the save.
    const Screen screen(0);
    WindowP& prefs = WindowP::instance();
    prefs.DestFieldC1.SetText(output);
    prefs.PictFieldC1.SetText(QStringLiteral("Start"));
    prefs.EditFieldC10.SetText(QStringLiteral("3"));
    prefs.EditFieldC11.SetText(QStringLiteral("1"));
    for (TextField* off : { &prefs.EditFieldC2, &prefs.EditFieldC3, &prefs.EditFieldC4, &prefs.EditFieldC5, &prefs.EditFieldC6 })
        off->SetText(QStringLiteral("0"));
    prefs.DimField1a.SetText(Str(screen.Width()));
    prefs.DimField1b.SetText(Str(screen.Height()));

    QLabel backdrop;
    backdrop.setWindowFlags(Qt::FramelessWindowHint);
    backdrop.setPixmap(QPixmap::fromImage(screenContent(QSize(screen.Width(), screen.Height()), noise)));
    backdrop.setGeometry(screen.Left(), screen.Top(), screen.Width(), screen.Height());
    backdrop.show();

    Window1::instance().Hide();
    Window1b& window = Window1b::instance();
    window.Show();
    settle();
    window.Timer1.Fire();
    if (!window.OkayButton1.Enabled()) {
        std::fprintf(stderr, "bench: Start is not enabled\n");
        return 1;
    }

    const QString alone = output + QStringLiteral("/Tool.png");
    const QString exported = output + QStringLiteral("/Start.png");
    std::vector<double> toolTimes;
    std::vector<double> startTimes;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(alone);
        QElapsedTimer clock;
        clock.start();
        const int status = QProcess::execute(tool, { QStringLiteral("-tpng"), alone });
        const double toolMs = double(clock.nsecsElapsed()) / 1e6;
        if (status != 0 || !QFile::exists(alone)) {
            std::fprintf(stderr, "bench: the tool wrote no file\n");
            return 1;
        }
        settle();

        QFile::remove(exported);
        clock.restart();
        window.OkayButton1.Push();
        const double startMs = double(clock.nsecsElapsed()) / 1e6;
        if (QImage(exported).size() != QSize(screen.Width(), screen.Height())) {
            std::fprintf(stderr, "bench: Start wrote no %dx%d file\n", screen.Width(), screen.Height());
            return 1;
        }
        settle();

        toolTimes.push_back(toolMs);
        startTimes.push_back(startMs);
        std::printf("run %d: tool %.1f ms, Start %.1f ms\n", run + 1, toolMs, startMs);
    }
    std::printf("median: tool %.1f ms, Start %.1f ms, exported %lld bytes, tool's file %lld bytes\n",
                median(toolTimes), median(startTimes), QFile(exported).size(), QFile(alone).size());
    std::fflush(stdout);
    _EndApplication();
    return 0;
}
