#pragma once

#include <QString>

// Quotes any text for a POSIX shell command line: the text in single quotes,
// each single quote inside written as '\''. The result is always one word to
// /bin/sh, whatever the text holds ($(...), backticks, newlines, blanks, a
// leading dash stays a dash: pass paths as absolute paths so that a name can
// never read as an option). Every piece of outside text in a command line
// goes through this function.
QString ShellQuote(const QString& text);

// What running one command line gave.
struct ShellOutcome {
    QString output;   // the command's standard output, unchanged
    int exitStatus = 0; // its exit status; -1 when the shell could not be started or was killed
};

// The seam in front of the real shell. Tests install a fake that records the
// command lines and answers with scripted output.
class ShellRunner {
public:
    virtual ~ShellRunner() = default;
    // Runs commandLine with /bin/sh -c, with the bundle's tools folder first
    // on PATH, and blocks until it ends.
    virtual ShellOutcome Run(const QString& commandLine) = 0;
};

// The synchronous shell. Mode 0 (the only mode): Execute runs the line
// through /bin/sh -c and blocks until it ends; Result is its standard output
// (standard error is not part of it) and ErrorCode its exit status.
class Shell {
public:
    int Mode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }

    void Execute(const QString& commandLine);
    QString Result() const { return m_result; }
    int ErrorCode() const { return m_errorCode; }

    // Ends the shell; a synchronous shell has nothing left running, so this
    // only clears the last result.
    void Close();

private:
    int m_mode = 0;
    QString m_result;
    int m_errorCode = 0;
};
