#pragma once

#include <QString>

// The seam in front of the desktop's file manager. Tests install a fake that
// records the items revealed.
class FileManager {
public:
    virtual ~FileManager() = default;
    // Shows the file or folder at absolutePath selected in a window of its
    // enclosing folder and brings that window to the front. The outcome is
    // not examined.
    virtual void ShowItem(const QString& absolutePath) = 0;
};

// Reveals the item in the file manager (through the seam).
void Reveal(const QString& absolutePath);
