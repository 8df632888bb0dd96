/*
 * Lets a control show a backdrop picture and take file drops. CanvasWidget paints the canvas's
 * backdrop and, at each drag step, asks AcceptedOf which dropped file URLs pass the accepted
 * types. A drop goes to DropUrls, which keeps the accepted paths in a DragItem and runs DropObject
 * under Application::Guard. Drop turns plain paths into file URLs and takes the same route.
 */
#include "framework/Canvas.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <sys/stat.h>

#include "framework/Application.h"
#include "framework/FileType.h"
#include "framework/WidgetSupport.h"

namespace {

class CanvasWidget : public QWidget {
public:
    explicit CanvasWidget(Canvas* canvas) : m_canvas(canvas)
    {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override { PaintBackdrop(this, m_canvas->Backdrop()); }

    static QList<QUrl> urls(const QMimeData* data) { return data && data->hasUrls() ? data->urls() : QList<QUrl>(); }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // The drag is offered only while at least one URL would be accepted.
        if (!m_canvas->AcceptedOf(urls(event->mimeData())).isEmpty())
            event->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (!m_canvas->AcceptedOf(urls(event->mimeData())).isEmpty())
            event->acceptProposedAction();
    }

    void dropEvent(QDropEvent* event) override
    {
        const QList<QUrl> dropped = urls(event->mimeData());
        if (m_canvas->AcceptedOf(dropped).isEmpty())
            return;
        event->acceptProposedAction();
        m_canvas->DropUrls(dropped);
    }

private:
    Canvas* m_canvas;
};

}

FolderItemPtr DragItem::FolderItem() const
{
    if (!FolderItemAvailable())
        return nullptr;
    // Only the first path becomes the item.
    return ::FolderItem::FromPath(m_paths.first());
}

void Canvas::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    attach(window, name, new CanvasWidget(this), left, top, width, height);
}

void Canvas::SetBackdrop(const PicturePtr& picture)
{
    m_backdrop = picture;
    Refresh();
}

void Canvas::AcceptFileDrop(const QString& typeName)
{
    // A repeated type name is not added twice.
    if (!m_acceptedTypes.contains(typeName))
        m_acceptedTypes << typeName;
    if (Widget())
        Widget()->setAcceptDrops(true);
}

bool Canvas::Accepts(const QString& path) const
{
    const QFileInfo info(path);
    return info.exists() && accepts(info.isDir(), info.suffix());
}

bool Canvas::accepts(bool folder, const QString& suffix) const
{
    // With no accepted type, nothing is accepted, folders included.
    if (m_acceptedTypes.isEmpty())
        return false;
    if (folder)
        return true; // the handler decides what a folder means
    // Extensions come from all accepted types at once and are compared in lower case: photo.JPG
    // has suffix jpg, and archive.tar.gz has only gz.
    const QStringList extensions = FileType::ExtensionsOf(m_acceptedTypes.join(QLatin1Char(';')));
    return extensions.contains(suffix.toLower());
}

QStringList Canvas::AcceptedOf(const QList<QUrl>& urls) const
{
    QStringList accepted;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        // The name's own bytes: the URL keeps what is not UTF-8
        // percent-encoded, where its text would have U+FFFD instead.
        const QByteArray name = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        const QString path = QFile::decodeName(name);
        // When decoding and encoding again give back the same bytes, the text names the file;
        // otherwise the raw bytes are checked on disk with stat.
        if (QFile::encodeName(path) == name) {
            if (Accepts(path))
                accepted << path;
            continue;
        }
        // A name no text holds: its text would name another file, or none.
        struct stat info;
        if (::stat(name.constData(), &info) == 0 && accepts(S_ISDIR(info.st_mode), QFileInfo(path).suffix()))
            accepted << QString();
    }
    return accepted;
}

void Canvas::Drop(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    DropUrls(urls);
}

void Canvas::DropUrls(const QList<QUrl>& urls)
{
    const QStringList accepted = AcceptedOf(urls);
    if (accepted.isEmpty() || !DropObject)
        return;
    DragItem item(accepted);
    // The handler is copied, so a handler that replaces DropObject does not destroy itself while
    // running.
    auto handler = DropObject;
    Application::Guard([&] { handler(item, 1); });
}
