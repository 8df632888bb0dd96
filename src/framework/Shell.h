#pragma once

#include <QString>
#include <utility>

// Quotes any text for a POSIX shell command line: the text in single quotes,
// each single quote inside written as '\''. The result is always one word to
// /bin/sh, whatever the text holds ($(...), backticks, newlines, blanks, a
// leading dash stays a dash: pass paths as absolute paths so that a name can
// never read as an option). Every piece of outside text in a command line
// goes through this function.
QString ShellQuote(const QString& text);

// What running one command line gave.
struct ShellOutcome {
    ShellOutcome(QString out = QString(), int status = 0, QString errors = QString())
        : output(std::move(out)), exitStatus(status), errorOutput(std::move(errors)) { }

    QString output;      // the command's standard output, unchanged
    int exitStatus;      // its exit status; -1 when the shell could not be started or was killed
    QString errorOutput; // its standard error, unchanged
    // True when the command was ended (or never started) because the
    // program is quitting (see Shell::SetEndOnQuit).
    bool endedForQuit = false;
};

// The environment variable through which the program's tools learn the
// program's process id, so that a tool still running when the program has
// ended can end too.
inline constexpr char kToolOwnerVariable[] = "QUORVANE_OWNER_PID";

// The seam in front of the real shell. Tests install a fake that records the
// command lines and answers with scripted output.
class ShellRunner {
public:
    virtual ~ShellRunner() = default;
    // Runs commandLine with /bin/sh -c, with the bundle's tools folder first
    // on PATH and the program's process id in kToolOwnerVariable, and blocks
    // until it ends. What the command writes to its standard error is kept
    // and also passed on to the program's own.
    virtual ShellOutcome Run(const QString& commandLine) = 0;
    // The same, except that the program's quit does not wait for the
    // command: a request to quit that is there when it would start keeps it
    // from starting, and one that comes while it runs (a quit signal, the
    // session's end) ends it, with SIGTERM to it and everything it started
    // (SIGKILL when that has not ended it within a few seconds).
    virtual ShellOutcome RunEndingOnQuit(const QString& commandLine) { return Run(commandLine); }
};

// The synchronous shell. Mode 0 (the only mode): Execute runs the line
// through /bin/sh -c and blocks until it ends; Result is its standard output
// (standard error is not part of it), ErrorCode its exit status and
// ErrorOutput its standard error.
class Shell {
public:
    int Mode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }

    void Execute(const QString& commandLine);
    QString Result() const { return m_result; }
    int ErrorCode() const { return m_errorCode; }
    QString ErrorOutput() const { return m_errorOutput; }

    // Off by default: the command runs to its end whatever happens, as
    // quick commands that write something must. On for a command that waits
    // for the user or a delay (a capture): a request to quit the program
    // ends it (see ShellRunner::RunEndingOnQuit), and EndedForQuit() then
    // tells so (ErrorCode is then the ended command's, or -1).
    void SetEndOnQuit(bool on) { m_endOnQuit = on; }
    bool EndedForQuit() const { return m_endedForQuit; }

    // Ends the shell; a synchronous shell has nothing left running, so this
    // only clears the last result.
    void Close();

private:
    int m_mode = 0;
    QString m_result;
    int m_errorCode = 0;
    QString m_errorOutput;
    bool m_endOnQuit = false;
    bool m_endedForQuit = false;
};
