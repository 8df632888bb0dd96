#pragma once

#include <QString>

// The keys of the program's database files, as settings: the environment's
// QUORVANE_DATA_KEY and QUORVANE_PREFERENCES_KEY when set and not empty,
// otherwise the program's own keys. A key is never logged or shown.
class DatabaseKeys {
public:
    // The key of the file "Data".
    static QString DataKey();
    // The key of the files "Preferences1" and "Preferences2".
    static QString PreferencesKey();
};
