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
// it is made private. A link of the user's own at its name is followed to
// the folder it leads to (a dotfiles set-up), which must be the user's own
// too; another user's link or folder is never used. True when it is then
// this user's private folder; otherwise *error (when given) tells why, an
// errno value (EPERM: another user's).
bool MakeStateFolder(const QString& path, int* error = nullptr);

// Whatever another user put in the state folder, and in the folder of PNG
// copies in it, while they were open to others (a restore can leave them
// so) goes aside whole, untouched (see FolderItem::SetAsideOthersEntries),
// so that nothing the tool keeps or reads there is ever theirs. Run while
// the state lock is held, before anything kept there is read. Each entry
// moved is said on stderr. False when an entry of theirs could not be
// moved (said on stderr too): the tool must not use the folder then.
bool SetAsideOthersEntries(const QString& stateFolder);

// What the state folder holds that an earlier version, a copy or a
// restore left open to group or others is the user's alone: each such
// file is replaced by a private copy of itself (a new file, which nobody
// who opened the old one reaches), each such folder (the PNG copies') made
// private, and so is what that folder holds. Run while the state lock is
// held. True when nothing there stays open to others.
bool MakeStateContentsPrivate(const QString& stateFolder);

// Removes what runs of the tool that were killed left in the state folder:
// private copies never ended (made only under the state lock, which the
// caller holds), and whatever a run put aside beside the lock file
// (".desktop-setting.lock.PID-N": a new lock file not yet in place, or what
// stood at its name, a folder of the user's own with all it holds) when
// that run's process is gone. The number of entries removed.
int RemoveLeftovers(const QString& stateFolder);
// The state lock's file name in the state folder.
QByteArray LockFileName();
// The lock file name in the folder (a descriptor), opened for reading and
// writing, made when missing: a plain file of the user's own that only
// the user can open. Whatever else stands at its name (a file open to
// group or others, which another user may hold a lock on through a
// descriptor opened then; a link; another user's file) gives way to a new
// private file, put in its place at once (a file nobody else can have
// opened, locked by this process before anybody can find it there). -1
// with errno set when there is none.
int OpenLockFile(int folder, const QByteArray& name);

// Writes the file at path whole or not at all, 0600 whatever the file it
// replaces was; a link at path is replaced, never written through.
bool Write(const QString& path, const std::function<bool(QIODevice&)>& write);
// The same with these bytes as the file's content.
bool Write(const QString& path, const QByteArray& bytes);

}
