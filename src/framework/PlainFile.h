#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reading a file that the program or its tools keep in a folder of theirs,
// where anything may have been put at its name since it was written: a
// pipe, a device or a socket would hold a read up for as long as nobody
// writes to it. Such a file is opened without waiting on anything and read
// only when the open descriptor is a plain file.
namespace PlainFile {

enum class Links {
    NotFollowed, // a link at the name is not the file
    Followed,    // a link to a plain file is read as that file
};

// The bytes of the plain file at path, at most maxBytes of them (the rest
// is left unread); none when there is no plain file there or it cannot be
// read.
std::optional<QByteArray> Read(const QString& path, qint64 maxBytes, Links links = Links::NotFollowed);

// Whether a plain file of this user's own stands at path itself: opened as
// Read opens it (a link at the name is not the file, a pipe is never
// waited on), and told by what was opened.
bool IsOwn(const QString& path);

}
