#pragma once

#include "framework/FolderItem.h"

// Reveals a file or folder in the file manager: the item is shown selected
// in a window of its enclosing folder, which comes to the front. Nothing is
// opened or run, and the outcome is not examined. Every window that reveals
// an item (the Preferences window and the three capture windows) calls this
// one routine.
void ShowMyFolder(const FolderItemPtr& item);
