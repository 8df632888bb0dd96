#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "desktop/FileManager.h"
#include "desktop/ScriptRunner.h"
#include "desktop/SoundPlayer.h"
#include "desktop/UrlOpener.h"
#include "framework/Seam.h"
#include "support/InstalledFake.h"

// Fakes of the desktop layer's outside effects. Each records what the
// program asked for; install one with ScopedFake<Interface>, or all four at
// once with FakeDesktop.

class FakeSoundPlayer : public SoundPlayer {
public:
    void PlayFile(const QString& absolutePath) override { played << absolutePath; }
    QStringList played;
};

class FakeFileManager : public FileManager {
public:
    void ShowItem(const QString& absolutePath) override { revealed << absolutePath; }
    QStringList revealed;
};

class FakeUrlOpener : public UrlOpener {
public:
    void OpenURL(const QString& url) override { opened << url; }
    QStringList opened;
};

// Records every run; answers with the text scripted for the script's number
// ("" when none), ending with success unless the number is among failing.
class FakeScriptRunner : public ScriptRunner {
public:
    struct Run {
        int number;
        QList<ScriptParam> params;
    };

    ScriptRun Execute(int number, const QList<ScriptParam>& params) override
    {
        runs.append({ number, params });
        if (onRun)
            onRun(number, params);
        return { results.value(number), !failing.contains(number) };
    }

    // The numbers of the scripts run, in order.
    QList<int> numbers() const
    {
        QList<int> out;
        for (const Run& run : runs)
            out << run.number;
        return out;
    }

    QList<Run> runs;
    QMap<int, QString> results;
    // Scripts whose runs fail (the desktop-picture tool held up, say).
    QSet<int> failing;
    // Called during each run, e.g. to check the state the program is in.
    std::function<void(int, const QList<ScriptParam>&)> onRun;
};

// All four fakes, installed for the object's lifetime.
class FakeDesktop {
public:
    InstalledFake<SoundPlayer, FakeSoundPlayer> sound;
    InstalledFake<FileManager, FakeFileManager> fileManager;
    InstalledFake<UrlOpener, FakeUrlOpener> urls;
    InstalledFake<ScriptRunner, FakeScriptRunner> scripts;
};
