#pragma once

#include <QString>

#include "framework/FolderItem.h"

// The auto-number rule, which every capture window applies to its chosen
// file when "Auto number" is on.

// The numbered name for n: base, "_", n with at least three digits, ".",
// extension ("My picture", 7, "png" -> "My picture_007.png"; an empty
// extension leaves the name ending in the dot).
QString NumberedName(const QString& base, int n, const QString& extension);

// The first free numbered name beside chosen (which exists): for n = 1 to
// 1000000 the item in chosen's folder named NumberedName(base, n,
// GetExtension(chosen)); the first that does not exist. When every one
// exists, the last (1000000), which the capture then overwrites. The search
// starts at 1 each time, so a number freed by deleting its file is taken
// again first. No item when chosen has no folder or the base cannot make a
// file name (it holds a "/").
FolderItemPtr FirstFreeNumberedFile(const FolderItemPtr& chosen, const QString& base);

// The file a capture writes: the first free numbered name when autoNumber
// is on and chosen exists; otherwise chosen itself (an existing file is
// overwritten). No item when chosen is absent.
FolderItemPtr CaptureTarget(const FolderItemPtr& chosen, const QString& base, bool autoNumber);
