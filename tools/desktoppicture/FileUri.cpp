/*
 * Converts between local paths and file URIs: FromPath percent-encodes the bytes of the path in
 * its local encoding, and ToPath undoes that, returning an absolute path unchanged and an empty
 * string for anything it does not take as a local file URI.
 */
#include "FileUri.h"

#include <QFile>

namespace FileUri {

QString FromPath(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    QString uri = QStringLiteral("file://");
    for (unsigned char b : bytes) {
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '/'
            || b == '.' || b == '_' || b == '~' || b == '-';
        if (plain)
            uri += QLatin1Char(char(b));
        else
            uri += QStringLiteral("%%1").arg(uint(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    return uri;
}

QString ToPath(const QString& uriOrPath)
{
    if (uriOrPath.startsWith(QLatin1Char('/')))
        return uriOrPath;
    if (!uriOrPath.startsWith(QLatin1String("file://")))
        return {};
    QString rest = uriOrPath.mid(7);
    if (rest.startsWith(QLatin1String("localhost/")))
        rest = rest.mid(9);
    if (!rest.startsWith(QLatin1Char('/')))
        return {};
    // Percent-decoded byte by byte: the path's bytes are whatever they were.
    const QByteArray in = rest.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) == '%' && i + 2 < in.size()) {
            bool ok = false;
            const int value = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok && value > 0) {
                out += char(value);
                i += 2;
                continue;
            }
        }
        out += in.at(i);
    }
    return QFile::decodeName(out);
}

}
