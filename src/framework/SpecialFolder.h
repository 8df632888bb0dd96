#pragma once

#include "framework/FolderItem.h"

// The user's special folders (XDG). None is created here.
class SpecialFolder {
public:
    // $XDG_DATA_HOME when set to an absolute path, else ~/.local/share.
    static FolderItemPtr ApplicationData();
    // $XDG_CONFIG_HOME when set to an absolute path, else ~/.config.
    static FolderItemPtr Preferences();
    // $XDG_DESKTOP_DIR, else XDG_DESKTOP_DIR of user-dirs.dirs in the
    // Preferences folder, else ~/Desktop.
    static FolderItemPtr Desktop();
};
