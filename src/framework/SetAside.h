#pragma once

#include <QByteArray>
#include <sys/types.h>

// Entries of other users in a folder of the user's own (a restore, a copy
// or an earlier version left it open to everyone, and somebody else put
// them there): the folder's owner may rename anything in its folder, and
// gives each such entry a name that says whose it is, "NAME.another-user-
// UID" ("-N" after it where that is taken), which no name the program uses
// ever has. What the entry holds is its owner's: it is never opened,
// followed or removed, and its owner, or the user, can take it away.
namespace SetAside {

// The name an entry of user's named name is given aside (round > 0: the
// "-N" form, for when the first one is taken).
QByteArray NameFor(const QByteArray& name, uid_t user, int round = 0);

// Whether name is already one that NameFor gave to an entry of user's.
bool IsAside(const QByteArray& name, uid_t user);

// Renames the entry name in folder (an open descriptor), which is user's,
// to a free name aside, never over anything. 0, with *now the new name,
// or the errno value of the failure.
int Move(int folder, const QByteArray& name, uid_t user, QByteArray* now = nullptr);
// The same for an entry that stood at name and stands at from now (put
// out of the way by an exchange of names).
int Move(int folder, const QByteArray& from, const QByteArray& name, uid_t user, QByteArray* now = nullptr);

}
