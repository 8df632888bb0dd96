#pragma once

#include <QString>

// The seam in front of starting programs and opening files with the
// desktop's default application (FolderItem::Launch). Tests install a fake
// that records the paths.
class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts the executable file at absolutePath without arguments, not
    // waiting for it. False when it could not be started.
    virtual bool StartProgram(const QString& absolutePath) = 0;
    // Opens the file or folder with the desktop's default application.
    virtual bool OpenDocument(const QString& absolutePath) = 0;
};
