#pragma once

#include <QString>

#include "framework/FolderItem.h"

// Where the program's bundle lies. The bundle's root holds bin/quorvane and
// Resources/; the real location is the executable's folder's parent. Tests
// install a fake pointing at the bundle in the build tree.
class BundleLocation {
public:
    virtual ~BundleLocation() = default;
    // The absolute path of the bundle's root folder.
    virtual QString RootPath() = 0;
};

// The bundle's Resources folder (<root>/Resources).
FolderItemPtr BundleResourcesFolder();
// The folder of the program's own command-line tools (<root>/Resources/Tools),
// put first on the shell's PATH.
FolderItemPtr BundleToolsFolder();
