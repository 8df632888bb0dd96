// The fair yardstick for Quorvane's start-up time and idle cost: what a
// small Qt Widgets utility needs at least to look like Quorvane's main
// window. A 451x160 main window (the content below its menu bar) with a
// menu bar of three menus and a line edit holding text, so that it loads
// and draws fonts as Quorvane does; titled "Minimal", shown at once.
//
//   quorvane_bench_minimal            the window alone
//   quorvane_bench_minimal --timers   the window with as many timers as
//                                     Quorvane runs when idle, doing
//                                     nothing: one of 100 ms, three of
//                                     250 ms and one of 500 ms (Qt's default
//                                     timers): the wake-ups timers need
//
// Built a second time as quorvane_bench_single (QUORVANE_BENCH_SINGLE), the
// yardstick for a second launch while Quorvane runs: one program per user,
// with the least a Qt program needs for it. A launch first asks a running
// one, over a QLocalSocket in $XDG_RUNTIME_DIR, to come forward and ends
// with 0 when it says yes; else it listens there and shows its window.
// (Only that build loads Qt's network library.)
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#ifdef QUORVANE_BENCH_SINGLE
#include <QLocalServer>
#include <QLocalSocket>
#endif
#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
#ifdef QUORVANE_BENCH_SINGLE
    const QString address = qEnvironmentVariable("XDG_RUNTIME_DIR", QStringLiteral("/tmp"))
        + QStringLiteral("/quorvane-bench-single");
    {
        QLocalSocket running;
        running.connectToServer(address);
        if (running.waitForConnected(1000)) {
            running.write("forward\n");
            running.waitForBytesWritten(1000);
            while (!running.canReadLine() && running.waitForReadyRead(1000)) { }
            return running.readLine() == "yes\n" ? 0 : 1;
        }
    }
#endif
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    for (const char* title : { "File", "Edit", "Help" }) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        menu->addAction(QStringLiteral("About"));
    }
    auto* content = new QWidget;
    content->setFixedSize(451, 160);
    auto* edit = new QLineEdit(QStringLiteral("Take screenshots of folder windows"), content);
    edit->setGeometry(20, 60, 300, 22);
    window.setCentralWidget(content);
    window.show();

#ifdef QUORVANE_BENCH_SINGLE
    QLocalServer server;
    {
        QLocalServer::removeServer(address);
        if (!server.listen(address))
            return 1;
        QObject::connect(&server, &QLocalServer::newConnection, [&server, &window] {
            while (QLocalSocket* launch = server.nextPendingConnection()) {
                QObject::connect(launch, &QLocalSocket::disconnected, launch, &QObject::deleteLater);
                QObject::connect(launch, &QLocalSocket::readyRead, [launch, &window] {
                    if (!launch->canReadLine() || launch->readLine() != "forward\n")
                        return;
                    launch->write("yes\n");
                    launch->flush();
                    window.raise();
                    window.activateWindow();
                });
            }
        });
    }
#endif
    if (argc > 1 && std::strcmp(argv[1], "--timers") == 0) {
        for (int period : { 100, 250, 250, 250, 500 }) {
            auto* timer = new QTimer(&window);
            QObject::connect(timer, &QTimer::timeout, [] { });
            timer->start(period);
        }
    }
    return app.exec();
}
