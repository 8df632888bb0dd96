// drag_source: a window titled "Drag source" that drags the files it is
// given (file URLs, percent-encoded, one an argument) when pressed, as a
// file manager's window does: the drop target gets them over XDND as
// text/uri-list, each name by its bytes.
//
//   drag_source 'file:///tmp/a%FF.png'
//
// It stands in the screen's bottom right corner.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <QWidget>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : m_urls(std::move(urls))
    {
        setWindowTitle(QStringLiteral("Drag source"));
        resize(160, 100);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        // Kept by Qt after the drop, until the target has read the data.
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    QList<QUrl> m_urls;
};

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls << QUrl::fromEncoded(QByteArray(argv[i]));
    Source source(urls);
    // In the screen's bottom right corner, clear of the windows it drags to.
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    source.move(screen.right() - 200, screen.bottom() - 160);
    source.show();
    return app.exec();
}
