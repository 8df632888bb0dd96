#include "capture/ShowMyFolder.h"

#include "desktop/FileManager.h"

void ShowMyFolder(const FolderItemPtr& item)
{
    if (!item)
        return;
    // Selecting the item in its folder's window also brings the file
    // manager to the front; that is the whole reveal.
    Reveal(item->AbsolutePath());
}
