#pragma once

#include <QString>

// The state folder's lock ("desktop-setting.lock"), held while the tool
// reads and changes what it keeps there: a "get" and a "set" that run at
// the same time (the program's and one a user runs, say) take turns, so
// that neither writes over what the other has just noted. The system lets
// go of it when the process ends, however it ends. The lock file is one
// only the user can ever have opened: a file another user could open (an
// earlier version's, a restored one) gives way to a new one (see
// PrivateFiles::OpenLockFile), so that nobody else can hold the lock.
//
// The wait for it is bounded: whoever holds it (a run hung on a desktop's
// service, a script of the user's) never holds up the program that runs
// the tool for good. A run that cannot have it in time touches nothing it
// keeps and fails.
class StateLock {
public:
    // How long a run waits for another to let go of the lock.
    static constexpr int WaitMs = 2500;

    // Waits for the lock, WaitMs at most; holds none when there is no state
    // folder, when it is not the user's own (see
    // PrivateFiles::MakeStateFolder), when the lock file cannot be made or
    // another held it all along.
    explicit StateLock(const QString& stateFolder);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

    bool Held() const { return m_fd >= 0; }
    // Why it is not held.
    QString Error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};
