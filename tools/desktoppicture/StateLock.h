#pragma once

#include <QString>

// The state folder's lock ("desktop-setting.lock"), held while the tool
// reads and changes what it keeps there: a "get" and a "set" that run at
// the same time (the program's and one a user runs, say) take turns, so
// that neither writes over what the other has just noted. The system lets
// go of it when the process ends, however it ends.
class StateLock {
public:
    // Waits for the lock; holds none when there is no state folder or the
    // lock file cannot be made.
    explicit StateLock(const QString& stateFolder);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    int m_fd = -1;
};
