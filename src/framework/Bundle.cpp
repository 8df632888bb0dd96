/*
 * Resolves the bundle's folders through the BundleLocation seam: real() hands out one static
 * RealBundleLocation, and the folder functions append their paths to whatever root the seam
 * returns.
 */
#include "framework/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "framework/Seam.h"

namespace {

class RealBundleLocation : public BundleLocation {
public:
    QString RootPath() override
    {
        // <root>/bin/quorvane: the bundle's root is the executable's
        // folder's parent, in the build tree and when installed.
        QString exeDir;
        // Without an application object, the executable's path is read through /proc/self/exe and
        // cut at its last slash: /x/bin/quorvane gives /x/bin.
        if (QCoreApplication::instance())
            exeDir = QCoreApplication::applicationDirPath();
        else
            exeDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
        // cleanPath folds the "..", so /x/bin/.. becomes /x.
        return QDir::cleanPath(exeDir + QStringLiteral("/.."));
    }
};

}

template <>
BundleLocation& Seam<BundleLocation>::real()
{
    static RealBundleLocation location;
    return location;
}

FolderItemPtr BundleResourcesFolder()
{
    return FolderItem::FromPath(Seam<BundleLocation>::get().RootPath() + QStringLiteral("/Resources"));
}

FolderItemPtr BundleToolsFolder()
{
    return FolderItem::FromPath(Seam<BundleLocation>::get().RootPath() + QStringLiteral("/Resources/Tools"));
}
