#pragma once

#include <QString>

// The folder where the program's scripts keep their state: "quorvane" in
// $XDG_STATE_HOME, else in $HOME/.local/state. Empty when neither is an
// absolute path: a relative one would put the state wherever the tool
// happens to run.
QString StateFolder();
