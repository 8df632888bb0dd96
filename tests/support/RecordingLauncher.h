#pragma once

#include <QStringList>

#include "framework/Launcher.h"

// Programs started and documents opened, in order; every launch succeeds.
class RecordingLauncher : public Launcher {
public:
    QStringList started;
    QStringList opened;
    bool StartProgram(const QString& absolutePath) override
    {
        started << absolutePath;
        return true;
    }
    bool OpenDocument(const QString& absolutePath) override
    {
        opened << absolutePath;
        return true;
    }
};
