#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include "framework/Control.h"
#include "framework/FolderItem.h"
#include "framework/Picture.h"

// What was dropped on a canvas: the dropped files and folders of accepted
// types, in the order of the drag; the first is the item.
class DragItem {
public:
    explicit DragItem(QStringList paths) : m_paths(std::move(paths)) { }
    // Whether the item is a file or folder.
    bool FolderItemAvailable() const { return !m_paths.isEmpty(); }
    // The item's file item; none when not available, and none for a file or
    // folder whose name no text holds (bytes that are not valid in the file
    // names' encoding, UTF-8): the program cannot name it.
    FolderItemPtr FolderItem() const;

private:
    QStringList m_paths;
};

// A canvas: draws its Backdrop at (0, 0) unscaled; mouse events (see
// RectControl); file drops of accepted types.
class Canvas : public RectControl {
public:
    void Create(::Window* window, const QString& name, int left, int top, int width, int height);

    PicturePtr Backdrop() const { return m_backdrop; }
    // Replaces the backdrop and redraws at once (none: nothing drawn).
    void SetBackdrop(const PicturePtr& picture);

    // Accepts dropped files of the file type named typeName (resolved
    // through the registered FileTypes by extension). Once any type is
    // accepted, dropped folders are delivered too, so the handler can
    // refuse them.
    void AcceptFileDrop(const QString& typeName);
    // Whether a file or folder at path would be accepted as a drop.
    bool Accepts(const QString& path) const;

    // A drop of accepted items: the items and the drag's action (1 = copy).
    std::function<void(DragItem& item, int action)> DropObject;

    // Delivers a drop of what a drag carries, file URLs, as the user's drop
    // would: keeps only the accepted ones (nothing happens when none is);
    // URLs name files by their bytes, and a file whose name no text holds
    // is delivered as an item without a file item.
    void DropUrls(const QList<QUrl>& urls);
    // The same for the files at these paths.
    void Drop(const QStringList& paths);
    // The paths of the accepted ones ("" for a name no text holds).
    QStringList AcceptedOf(const QList<QUrl>& urls) const;

private:
    bool accepts(bool folder, const QString& suffix) const;

    PicturePtr m_backdrop;
    QStringList m_acceptedTypes;
};
