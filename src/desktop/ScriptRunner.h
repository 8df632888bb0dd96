#pragma once

#include <QList>
#include <QString>

#include "desktop/ScriptParam.h"

// The seam in front of the program's numbered scripts (Resources/Scripts/<n>).
// Tests install a fake that records the runs and answers scripted texts; no
// test ever runs the real scripts of the bundle.
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    // Runs script `number` with params as its arguments, in order (none for
    // a direct run), and blocks until it ends. Returns its standard output
    // with one trailing line end removed; "" when it could not be run. The
    // exit status is not examined.
    virtual QString RunScript(int number, const QList<ScriptParam>& params) = 0;
};

// Runs the executable file <scriptsFolder>/<number> directly (no shell),
// each parameter one argument of its own.
class ProcessScriptRunner : public ScriptRunner {
public:
    explicit ProcessScriptRunner(const QString& scriptsFolder) : m_folder(scriptsFolder) { }
    QString RunScript(int number, const QList<ScriptParam>& params) override;

    // The running program's own scripts: the executable's folder, its
    // parent, "Resources", "Scripts".
    static QString BundleScriptsFolder();

private:
    QString m_folder;
};
