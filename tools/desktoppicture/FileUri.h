#pragma once

#include <QString>

// file:// URIs of local paths, as the desktops' settings hold them.
namespace FileUri {

// The path as a file URI: every byte of its UTF-8 but ASCII letters, digits
// and / . _ ~ - is percent-encoded, so the URI holds no blank, quote or
// character outside ASCII.
QString FromPath(const QString& path);

// The absolute path a file URI (file:///..., file://localhost/...) or an
// absolute path names; empty for anything else (another scheme, another
// host, a relative path).
QString ToPath(const QString& uriOrPath);

}
