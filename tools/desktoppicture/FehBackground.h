#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The background feh records in ~/.fehbg: a small shell script that runs
// feh again with the options and pictures last used. It is read as text
// (the shell's quoting undone), never run: only a plain feh command with
// background options and absolute picture paths is understood, anything
// else (expansions, redirections, other options, other commands before it)
// reads as no background.
namespace FehBackground {

// feh's arguments of the recorded command (without --no-fehbg, which the
// tool always gives itself); none when the text holds no such command.
// home: what a leading "~/" stands for.
std::optional<QStringList> Parse(const QByteArray& script, const QString& home);

// The first picture among feh arguments of that form; empty when none.
QString FirstPicture(const QStringList& arguments);

}
