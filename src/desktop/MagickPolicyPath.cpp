#include "desktop/MagickPolicyPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>

#include "desktop/PictureLimits.h"
#include "framework/Screen.h"

namespace MagickPolicyPath {

namespace {

const char kVariable[] = "MAGICK_CONFIGURE_PATH";

// The same folder: the same file, or the same path where there is none.
bool sameFolder(const QString& a, const QString& b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    const QString canonicalB = QFileInfo(b).canonicalFilePath();
    if (!canonicalA.isEmpty() && !canonicalB.isEmpty())
        return canonicalA == canonicalB;
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

// The entries of the path other than folder (ImageMagick skips empty ones).
QList<QByteArray> othersOnPath(const QString& folder)
{
    QList<QByteArray> others;
    for (const QByteArray& entry : qgetenv(kVariable).split(':')) {
        if (!entry.isEmpty() && !sameFolder(QFile::decodeName(entry), folder))
            others << entry;
    }
    return others;
}

}

QByteArray PolicyText()
{
    // Width, height and area allow both the pictures the program reads and
    // those it makes and encodes, which are at most a screen (an area is
    // refused when it reaches the limit); memory and disk are what a read
    // may hold in memory and in ImageMagick's cache on the disk. Map is not
    // named: reads get none, encodes what ImageMagick allows by itself.
    const qint64 side = std::max(PictureLimits::MaxSide, qint64(Screen::LargestSide));
    const qint64 area = std::max(PictureLimits::MaxPixels, side * side) + 1;
    return QByteArray("<policymap>\n")
        + "  <policy domain=\"resource\" name=\"width\" value=\"" + QByteArray::number(side) + "\"/>\n"
        + "  <policy domain=\"resource\" name=\"height\" value=\"" + QByteArray::number(side) + "\"/>\n"
        + "  <policy domain=\"resource\" name=\"area\" value=\"" + QByteArray::number(area) + "\"/>\n"
        + "  <policy domain=\"resource\" name=\"memory\" value=\""
        + QByteArray::number(PictureLimits::MagickReadMemory) + "\"/>\n"
        + "  <policy domain=\"resource\" name=\"disk\" value=\""
        + QByteArray::number(PictureLimits::MagickReadDisk) + "\"/>\n"
        + "</policymap>\n";
}

QString InResources(const QString& resources)
{
    return QDir::cleanPath(resources + QStringLiteral("/ImageMagick"));
}

QString OfTool()
{
    // <root>/Resources/Tools/<tool>
    const QString tool = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return tool.isEmpty() ? QString() : InResources(QFileInfo(tool).absolutePath() + QStringLiteral("/.."));
}

void PutFirst(const QString& folder)
{
    if (folder.isEmpty())
        return;
    QList<QByteArray> path = othersOnPath(folder);
    path.prepend(QFile::encodeName(folder));
    qputenv(kVariable, path.join(':'));
    // libtiff refuses a strip once it reaches a scan of that number.
    qputenv("LIBTIFF_JPEG_MAX_ALLOWED_SCAN_NUMBER", QByteArray::number(PictureLimits::MaxTiffJpegScans + 1));
}

void TakeOff(const QString& folder)
{
    if (folder.isEmpty() || !qEnvironmentVariableIsSet(kVariable))
        return;
    const QList<QByteArray> path = othersOnPath(folder);
    if (path.isEmpty())
        qunsetenv(kVariable);
    else
        qputenv(kVariable, path.join(':'));
}

}
