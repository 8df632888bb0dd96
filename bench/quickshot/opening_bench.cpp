// Times Quick shot's opening, in one process on the current X display with
// no desktop environment (the desktop picture is the root window's): the
// program started as main starts it (its data in the HOME and XDG folders
// the caller sets), its main window hidden, then, in turns, RUNS times:
//  - "bare": the root window without a background pixmap (the server's own
//    background);
//  - "pixmap": a background painted with feh from PICTURE just before, as
//    the user sets it;
//  - "pixmap-after-use": the same background after a Quick shot that
//    showed a slot's picture (SLOT) and put the background back.
// An opening is from the window's building to its being shown on the
// screen (exposed); each is closed again before the next.
//
//   quorvane_bench_quickshot BUNDLE_DIR PICTURE SLOT RUNS
//
// Prints one line per run ("bare MS pixmap MS pixmap-after-use MS") and
// then the medians ("median: bare MS pixmap MS pixmap-after-use MS").
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchFigures.h"
#include "BenchProgram.h"
#include "RootBackground.h"
#include "core/ScriptWrappers.h"
#include "desktop/ScriptRunner.h"
#include "framework/Application.h"
#include "mainwindow/Window1.h"
#include "quickshot/Window1c.h"

namespace {

// Quick shot opened until it shows on the screen; its time in ms.
double opening()
{
    QElapsedTimer clock;
    clock.start();
    Window1c& window = Window1c::instance();
    window.Show();
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (clock.elapsed() > 10000) {
            std::fprintf(stderr, "bench: Quick shot was not shown\n");
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

void closing()
{
    Window1c::instance().Close();
    settle();
}

void feh(const QString& picture)
{
    if (QProcess::execute(QStringLiteral("feh"), { QStringLiteral("--bg-fill"), picture }) != 0) {
        std::fprintf(stderr, "bench: feh failed\n");
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s BUNDLE_DIR PICTURE SLOT RUNS\n", argv[0]);
        return 2;
    }
    Application::PreparePlatform();
    QApplication runtime(argc, argv);
    const QString bundle = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString picture = QString::fromLocal8Bit(argv[2]);
    const QString slot = QString::fromLocal8Bit(argv[3]);
    const int runs = std::max(1, std::atoi(argv[4]));

    // The bundle's scripts, as the program finds its own beside it.
    ProcessScriptRunner scripts(bundle + QStringLiteral("/Resources/Scripts"));
    ScopedFake<ScriptRunner> scriptsFake(&scripts);
    BenchProgram program(bundle);
    Window1::instance().Hide();
    settle();
    // A first opening and closing, so that every timed one finds the
    // program's files and fonts as a later one does.
    opening();
    closing();

    std::vector<double> bare, pixmap, afterUse;
    for (int run = 0; run < runs; ++run) {
        RootBackground().ResetBackground();
        settle();
        bare.push_back(opening());
        closing();

        feh(picture);
        settle();
        pixmap.push_back(opening());
        closing();

        Window1c::instance().Show();
        settle();
        QuickPict1({ slot });
        closing();
        afterUse.push_back(opening());
        closing();
        std::printf("bare %.1f pixmap %.1f pixmap-after-use %.1f\n", bare.back(), pixmap.back(), afterUse.back());
    }
    std::printf("median: bare %.1f pixmap %.1f pixmap-after-use %.1f\n", median(bare), median(pixmap), median(afterUse));
    return 0;
}
