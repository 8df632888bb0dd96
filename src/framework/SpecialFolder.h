#pragma once

#include "framework/FolderItem.h"

// The user's special folders (XDG). "~" is HOME when it is an absolute path;
// a folder that cannot be resolved to an absolute path (HOME unset, empty or
// relative, and no absolute XDG variable instead) is none, and every caller
// must be ready for none.
class SpecialFolder {
public:
    // $XDG_DATA_HOME when set to an absolute path, else ~/.local/share; made
    // (private to the user) when it is missing.
    static FolderItemPtr ApplicationData();
    // Its path alone ("" when there is none), the folder left as it is.
    static QString ApplicationDataPath();
    // $XDG_CONFIG_HOME when set to an absolute path, else ~/.config.
    static FolderItemPtr Preferences();
    // $XDG_DESKTOP_DIR, else XDG_DESKTOP_DIR of user-dirs.dirs in the
    // Preferences folder, else ~/Desktop.
    static FolderItemPtr Desktop();
};
