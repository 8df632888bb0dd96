#pragma once

#include <QString>

// Points HOME, the XDG data, config and desktop folders and the runtime
// folder at a temporary root, and keeps the desktop-picture state there.
namespace TestEnvironment {
void isolate(const QString& root);
QString root();
QString bundleDir();
QString sourceDir();
}
