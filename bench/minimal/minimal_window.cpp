// The smallest honest Qt Widgets program: one fixed-size top-level window
// with a title, shown at once. Quorvane's start-up and idle figures are
// measured against it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.setFixedSize(451, 160);
    window.show();
    return app.exec();
}
