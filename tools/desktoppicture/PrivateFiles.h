#pragma once

#include <QIODevice>
#include <QString>
#include <functional>

// What the tool keeps in the state folder is the user's alone: the copies
// of pictures taken from the user's private folders, the pixels of the
// screen, the kept setting. Every folder it makes is 0700 (as the XDG base
// directory rules ask of the state folder) and every file it writes 0600.
namespace PrivateFiles {

// Makes the folder at the absolute path and every folder above it that is
// missing, each 0700; folders already there are left as they are. True
// when path is a folder then.
bool MakeFolders(const QString& path);

// The tool's own state folder, made as MakeFolders makes one; when it is
// there already, open to group or others (an earlier version made it so),
// it is made private. Never a link, nor another user's folder. True when
// it is then this user's private folder.
bool MakeStateFolder(const QString& path);

// Writes the file at path whole or not at all, 0600 whatever the file it
// replaces was.
bool Write(const QString& path, const std::function<bool(QIODevice&)>& write);
// The same with these bytes as the file's content.
bool Write(const QString& path, const QByteArray& bytes);

}
