#pragma once

#include <QString>

// Keeps other writers of a domain out while one reads, changes and replaces
// its file: an exclusive flock on "<file>.lock" beside it, held until the
// lock is destroyed (or the process ends). The lock file stays; removing it
// would let two writers lock two different files. Readers need no lock, as
// the file is only ever replaced whole.
class DomainLock {
public:
    DomainLock() = default;
    ~DomainLock();
    DomainLock(const DomainLock&) = delete;
    DomainLock& operator=(const DomainLock&) = delete;

    // Waits for the lock of file, creating its folder when missing. False,
    // with a reason in *error, when the lock file cannot be made.
    bool Lock(const QString& file, QString* error);

private:
    int m_fd = -1;
};
