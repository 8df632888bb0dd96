#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a desktop's command-line tool with an argument list and waits for
// it. The tool's standard error goes to the tool's own.
//
// Text is exchanged as UTF-8: when the inherited locale's character set is
// not UTF-8 (a C or POSIX locale, say), the command gets LC_CTYPE=C.UTF-8,
// so that names outside ASCII are neither refused nor printed as "?". The
// rest of the user's locale is left as it is.
struct CommandResult {
    bool ran = false; // started and ended normally
    int exitCode = -1;
    QByteArray out;

    bool Succeeded() const { return ran && exitCode == 0; }
};

CommandResult RunCommand(const QString& program, const QStringList& arguments);
