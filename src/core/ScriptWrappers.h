#pragma once

#include <QString>
#include <QVariantList>

// The wrappers of the program's six numbered scripts. Each takes a list of
// arguments (callers build it fresh; it may be empty) and runs its script
// synchronously: with no arguments the script is run directly, otherwise
// with one parameter per argument in list order, an integer (QMetaType::Int)
// as an integer and anything else as its text. No failure is reported to
// the user; the text results are the script's output as it gives it (one
// trailing line end removed).

// Script 170: logs the current user out (asks the session to).
void MeOut(const QVariantList& args = {});
// Script 171: the current desktop picture as "alias " + its absolute path.
QString QuickPict0(const QVariantList& args = {});
// Script 172: sets the picture whose absolute path is the one argument as
// the desktop picture. True when the script ended with success: a caller
// may need to know whether the desktop shows the picture now.
bool QuickPict1(const QVariantList& args = {});
// Script 173: menu bar translucency off.
void Tlucent0(const QVariantList& args = {});
// Script 174: menu bar translucency on.
void Tlucent1(const QVariantList& args = {});
// Script 175: "true" while the menu bar is translucent.
QString TlucentX(const QVariantList& args = {});
