#pragma once

#include <QString>

#include "framework/FolderItem.h"

// The folder a folder dialog starts in, or a capture window saves to, for a
// stored or shown path: the item the path names when the text is not empty,
// resolves as an absolute path and the item exists; otherwise the user's
// Desktop folder. Only existence is tested (the item may be a file). Reads
// the text and changes nothing.
FolderItemPtr FolderOrDesktop(const QString& pathText);
