/*
 * Takes file names apart by character position: after the last dot, before the first dot, or
 * before a fixed four-character tail.
 */
#include "capture/FileNames.h"

QString GetExtension(const FolderItemPtr& item)
{
    if (!item)
        return QString();
    const QString name = item->Name();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString NameBeforeFirstDot(const QString& name)
{
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString SwapExtension(const QString& text, const QString& extension)
{
    // qMax stops a negative count, which left() would treat as the whole text.
    return text.left(qMax<qsizetype>(0, text.size() - 4)) + extension;
}
