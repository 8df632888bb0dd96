#pragma once

#include <QByteArray>
#include <QString>

// Puts an encoded picture into the file named on the command line.
//
// The name is taken as bytes, exactly as given: a name that is not valid
// text is written under that very name. A symbolic link is followed to the
// file it names, and the link stays.
//
// - No file, or a regular file: the bytes go to a temporary file in the same
//   folder, which is then renamed over the name; a failure leaves no file
//   behind and an existing file as it was. An existing file keeps its
//   permissions.
// - A pipe or a character device (a FIFO someone reads from, /dev/null, a
//   terminal): the bytes are written into it, as into any stream; nothing is
//   ever put in its place. A pipe nobody reads from fails at once instead of
//   waiting.
// - Anything else (a folder, a socket, a block device) is refused and left
//   as it is.
namespace PictureFile {

// False, with a one-line reason in *error, when the bytes could not be
// written.
bool Write(const QByteArray& path, const QByteArray& bytes, QString* error);

}
