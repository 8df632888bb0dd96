#include "framework/SetAside.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMarker[] = ".another-user-";
// More rounds than anybody could have filled before the folder was closed
// to them would take too long a start: the first free one of these.
constexpr int kRounds = 1000;

}

namespace SetAside {

QByteArray NameFor(const QByteArray& name, uid_t user, int round)
{
    QByteArray aside = name + kMarker + QByteArray::number(qulonglong(user));
    if (round > 0)
        aside += '-' + QByteArray::number(round);
    return aside;
}

bool IsAside(const QByteArray& name, uid_t user)
{
    const QByteArray marker = kMarker + QByteArray::number(qulonglong(user));
    const qsizetype at = name.lastIndexOf(marker);
    if (at <= 0)
        return false;
    const QByteArray rest = name.mid(at + marker.size());
    if (rest.isEmpty())
        return true;
    if (rest.size() < 2 || rest.at(0) != '-' || rest.at(1) == '0' || rest.size() > 11)
        return false;
    for (qsizetype i = 1; i < rest.size(); ++i) {
        if (rest.at(i) < '0' || rest.at(i) > '9')
            return false;
    }
    return true;
}

int Move(int folder, const QByteArray& name, uid_t user, QByteArray* now) { return Move(folder, name, name, user, now); }

int Move(int folder, const QByteArray& from, const QByteArray& name, uid_t user, QByteArray* now)
{
    for (int round = 0; round < kRounds; ++round) {
        const QByteArray aside = NameFor(name, user, round);
        if (::renameat2(folder, from.constData(), folder, aside.constData(), RENAME_NOREPLACE) == 0) {
            if (now)
                *now = aside;
            return 0;
        }
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system that renames only over what stands there: a
            // look first, which nobody else can undo in the user's folder.
            struct stat there;
            if (::fstatat(folder, aside.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            if (errno != ENOENT)
                return errno;
            if (::renameat(folder, from.constData(), folder, aside.constData()) == 0) {
                if (now)
                    *now = aside;
                return 0;
            }
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

}
