/*
 * Resolves a stored path text to an existing item, falling back to the Desktop folder.
 */
#include "capture/FolderOrDesktop.h"

FolderItemPtr FolderOrDesktop(const QString& pathText)
{
    if (!pathText.isEmpty()) {
        FolderItemPtr item = GetFolderItem(pathText, 0);
        if (item && item->Exists())
            return item;
    }
    return SpecialFolder::Desktop();
}
