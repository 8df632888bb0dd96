#pragma once

#include <QList>
#include <QString>

#include "desktop/ScriptParam.h"

// How a run of a script ended.
struct ScriptRun {
    // Its standard output with one trailing line end removed; "" when it
    // could not be run or did not end in time.
    QString output;
    // It ended by itself with exit status 0.
    bool succeeded = false;
};

// The seam in front of the program's numbered scripts (Resources/Scripts/<n>).
// Tests install a fake that records the runs and answers scripted texts; no
// test ever runs the real scripts of the bundle.
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    // Runs script `number` with params as its arguments, in order (none for
    // a direct run), and blocks until it ends.
    virtual ScriptRun Execute(int number, const QList<ScriptParam>& params) = 0;
    // The same run's output alone.
    QString RunScript(int number, const QList<ScriptParam>& params) { return Execute(number, params).output; }
};

// Runs the executable file <scriptsFolder>/<number> directly (no shell),
// each parameter one argument of its own, in a process group of its own.
// A script still running after waitMs is ended with everything it started
// (its group killed) and counts as not run: the program is never held up
// for good by a script, nor by what the script waits for.
class ProcessScriptRunner : public ScriptRunner {
public:
    // Longer than the longest a script of the bundle takes when nothing
    // holds it up: the desktop-picture tool's wait for its lock, a copy of
    // the largest picture made within the decoder's deadline, and a
    // desktop's own saving of what it was given.
    static constexpr int DefaultWaitMs = 20000;

    explicit ProcessScriptRunner(const QString& scriptsFolder, int waitMs = DefaultWaitMs)
        : m_folder(scriptsFolder), m_waitMs(waitMs)
    {
    }
    ScriptRun Execute(int number, const QList<ScriptParam>& params) override;

    // The running program's own scripts: the executable's folder, its
    // parent, "Resources", "Scripts".
    static QString BundleScriptsFolder();

private:
    QString m_folder;
    int m_waitMs;
};
