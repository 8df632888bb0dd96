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
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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

    if (argc > 1 && std::strcmp(argv[1], "--timers") == 0) {
        for (int period : { 100, 250, 250, 250, 500 }) {
            auto* timer = new QTimer(&window);
            QObject::connect(timer, &QTimer::timeout, [] { });
            timer->start(period);
        }
    }
    return app.exec();
}
