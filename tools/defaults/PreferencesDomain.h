#pragma once

#include <QString>

// Maps a `defaults` domain to its file.
//
// - A domain holding "/" is the path of the domain's file, absolute or
//   relative to the working folder.
// - Any other domain is a name; its file lies in the Preferences folder:
//   $XDG_CONFIG_HOME when set to an absolute path, else $HOME/.config.
// - In both forms ".plist" is added unless the domain already ends with it.
//
// So "com.example.tool" and "$XDG_CONFIG_HOME/com.example.tool" (or
// ".../com.example.tool.plist") name the same file.
namespace PreferencesDomain {

// The Preferences folder; empty when neither variable gives one.
QString PreferencesFolder();

// The file of domain; empty (with a reason in *error) for a domain that
// names no file: empty, ".", "..", ".plist", a path ending in "/", or a
// name when there is no Preferences folder.
QString FileForDomain(const QString& domain, QString* error);

}
