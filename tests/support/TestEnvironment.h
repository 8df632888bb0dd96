#pragma once

#include <QProcessEnvironment>
#include <QString>

// Points HOME, the XDG data, config and desktop folders and the runtime
// folder at a temporary root, and keeps the desktop-picture state there.
namespace TestEnvironment {
void isolate(const QString& root);
QString root();
QString bundleDir();
QString sourceDir();
// The environment of a program on a bare X session (no desktop, session bus
// or Wayland; no XDG folder set) at display, with home as HOME: the test's
// own less those.
QProcessEnvironment bareXSession(const QString& display, const QString& home);
}
