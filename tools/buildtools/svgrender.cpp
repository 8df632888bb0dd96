// svgrender IN.svg OUT.(png|jpg)
//
// Renders the drawing at its own size (the SVG's width and height). A PNG
// keeps transparency; a JPEG is drawn on white.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv)
{
    // Set before QGuiApplication is built, which picks its platform then, so the tool runs with no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: svgrender IN.svg OUT.png|OUT.jpg\n", stderr);
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QSvgRenderer renderer(in);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "svgrender: cannot read %s\n", argv[1]);
        return 1;
    }
    const QSize size = renderer.defaultSize();
    const bool jpeg = out.endsWith(".jpg", Qt::CaseInsensitive);
    // A JPEG has no alpha, so it gets a white ground under the drawing; a PNG starts fully
    // transparent.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(jpeg ? Qt::white : Qt::transparent);
    {
        // The painter lives in this block so it has ended before the image is converted or saved.
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    // Converting to RGB32 drops the alpha, which the white fill has made opaque already; 95 is the
    // JPEG quality.
    const bool saved = jpeg ? image.convertToFormat(QImage::Format_RGB32).save(out, "JPEG", 95)
                            : image.save(out, "PNG");
    if (!saved) {
        std::fprintf(stderr, "svgrender: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
