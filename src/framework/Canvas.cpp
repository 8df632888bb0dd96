#include "framework/Canvas.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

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

    QStringList acceptedPaths(const QMimeData* data) const
    {
        QStringList paths;
        if (!data || !data->hasUrls())
            return paths;
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile() && m_canvas->Accepts(url.toLocalFile()))
                paths << url.toLocalFile();
        }
        return paths;
    }

    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!acceptedPaths(event->mimeData()).isEmpty())
            event->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (!acceptedPaths(event->mimeData()).isEmpty())
            event->acceptProposedAction();
    }

    void dropEvent(QDropEvent* event) override
    {
        const QStringList paths = acceptedPaths(event->mimeData());
        if (paths.isEmpty())
            return;
        event->acceptProposedAction();
        m_canvas->Drop(paths);
    }

private:
    Canvas* m_canvas;
};

}

FolderItemPtr DragItem::FolderItem() const
{
    if (!FolderItemAvailable())
        return nullptr;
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
    if (!m_acceptedTypes.contains(typeName))
        m_acceptedTypes << typeName;
    if (Widget())
        Widget()->setAcceptDrops(true);
}

bool Canvas::Accepts(const QString& path) const
{
    if (m_acceptedTypes.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (info.isDir())
        return true; // the handler decides what a folder means
    const QStringList extensions = FileType::ExtensionsOf(m_acceptedTypes.join(QLatin1Char(';')));
    return extensions.contains(info.suffix().toLower());
}

void Canvas::Drop(const QStringList& paths)
{
    QStringList accepted;
    for (const QString& p : paths) {
        if (Accepts(p))
            accepted << p;
    }
    if (accepted.isEmpty() || !DropObject)
        return;
    DragItem item(accepted);
    auto handler = DropObject;
    Application::Guard([&] { handler(item, 1); });
}
