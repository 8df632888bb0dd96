#pragma once

#include <QString>

#include "framework/FolderItem.h"

// How the capture windows take file names apart.

// The text after the last "." of the item's name, without the dot; "" when
// the item is absent or its name has no "." ("a.b.png" and ".png" give
// "png"; "shot" and "shot." give "").
QString GetExtension(const FolderItemPtr& item);

// The part of a file name before its first "." (all of it when it has
// none): the base of numbered names ("a.b.png" gives "a").
QString NameBeforeFirstDot(const QString& name);

// The extension swap: the text without exactly its last four characters,
// followed by extension. No "." is looked for, so a name whose extension is
// not three letters long keeps part of it or loses part of its base
// ("shot.jpeg" -> "shot..png", "shot" -> ".png"); a text of fewer than four
// characters is dropped whole.
QString SwapExtension(const QString& text, const QString& extension);
