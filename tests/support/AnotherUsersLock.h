#pragma once

#include <QByteArray>
#include <QList>
#include <dirent.h>
#include <functional>
#include <vector>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// User nobody's id, which tests that act as another user of the machine
// take on (as root).
constexpr uid_t kNobodyId = 65534;

// A process of user nobody, as another local user of the machine, that
// runs body (plain system calls only) and then keeps whatever body opened
// until it is killed, at the end of the object's life.
class NobodysProcess {
public:
    explicit NobodysProcess(const std::function<bool()>& body)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            const char answer = ::setgid(kNobodyId) == 0 && ::setuid(kNobodyId) == 0 && body() ? 'y' : 'n';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &answer, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 'n';
        m_done = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~NobodysProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    NobodysProcess(const NobodysProcess&) = delete;
    NobodysProcess& operator=(const NobodysProcess&) = delete;
    // Whether body succeeded.
    bool Done() const { return m_done; }
    bool Running() const { return m_pid > 0 && ::kill(m_pid, 0) == 0; }

private:
    pid_t m_pid = -1;
    bool m_done = false;
};

// A process of user nobody that opens a folder or a file and takes a lock
// on it, as another local user could while it was open to others, and
// keeps both until it is killed.
class AnotherUsersLock {
public:
    enum class Kind {
        Folder,       // flock on a folder
        SharedLockf,  // a POSIX read lock on a whole file (lockf's shared form)
        OfdRead,      // an open file description's read lock on a whole file
        FileFlock,    // flock on a file (opened only for reading)
        PosixWrite,   // a POSIX write lock on a whole file (opened to read and write)
        OfdWrite,     // an open file description's write lock on a whole file (the same)
    };

    explicit AnotherUsersLock(const QByteArray& path, Kind kind = Kind::Folder)
        : m_process([path, kind] {
            const bool writes = kind == Kind::PosixWrite || kind == Kind::OfdWrite;
            const int fd = ::open(path.constData(), (writes ? O_RDWR : O_RDONLY) | (kind == Kind::Folder ? O_DIRECTORY : 0));
            struct flock whole = {};
            whole.l_type = writes ? F_WRLCK : F_RDLCK;
            whole.l_whence = SEEK_SET;
            return fd >= 0
                && (kind == Kind::Folder || kind == Kind::FileFlock ? ::flock(fd, LOCK_EX | LOCK_NB) == 0
                        : kind == Kind::SharedLockf || kind == Kind::PosixWrite ? ::fcntl(fd, F_SETLK, &whole) == 0
                                                                                  : ::fcntl(fd, F_OFD_SETLK, &whole) == 0);
        })
    {
    }
    bool Locked() const { return m_process.Done(); }
    // Whether the process still runs (and so still holds its lock).
    bool Running() const { return m_process.Running(); }

private:
    NobodysProcess m_process;
};

// A process of user nobody that opened a folder and every file and folder
// in it while they were open to others, and keeps those descriptors until
// it is killed, holding the folder's lock (flock) and a read lock (an open
// file description's, or a shared lockf) on the file named lockName in it,
// as another local user could. What each descriptor reaches (device and inode) is known, to
// compare with what the names lead to later.
class AnotherUsersDescriptors {
public:
    struct Reached {
        dev_t device;
        ino_t inode;
    };

    AnotherUsersDescriptors(const QByteArray& folder, const QByteArray& lockName, bool sharedLockf = false)
    {
        int answer[2];
        if (::pipe(answer) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(answer[0]);
            // One record per descriptor; a last one of inode 0 says whether
            // both locks are held (device 1) or not (device 0).
            bool locked = false;
            if (::setgid(kNobodyId) == 0 && ::setuid(kNobodyId) == 0) {
                const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
                bool folderLocked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
                bool fileLocked = false;
                const int listed = fd >= 0 ? ::openat(fd, ".", O_RDONLY | O_DIRECTORY) : -1;
                DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
                auto report = [&](int opened) {
                    struct stat info;
                    if (::fstat(opened, &info) == 0) {
                        const Reached reached { info.st_dev, info.st_ino };
                        [[maybe_unused]] const ssize_t n = ::write(answer[1], &reached, sizeof reached);
                    }
                };
                if (fd >= 0)
                    report(fd);
                while (const dirent* entry = entries ? ::readdir(entries) : nullptr) {
                    const QByteArray name(entry->d_name);
                    if (name == "." || name == "..")
                        continue;
                    const int opened = ::openat(fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
                    if (opened < 0)
                        continue;
                    report(opened);
                    if (name == lockName) {
                        struct flock whole = {};
                        whole.l_type = F_RDLCK;
                        whole.l_whence = SEEK_SET;
                        fileLocked = ::fcntl(opened, sharedLockf ? F_SETLK : F_OFD_SETLK, &whole) == 0;
                    }
                }
                locked = folderLocked && fileLocked;
            }
            const Reached last { locked ? dev_t(1) : dev_t(0), 0 };
            [[maybe_unused]] const ssize_t n = ::write(answer[1], &last, sizeof last);
            ::close(answer[1]);
            for (;;)
                ::pause();
        }
        ::close(answer[1]);
        Reached reached;
        while (::read(answer[0], &reached, sizeof reached) == ssize_t(sizeof reached)) {
            if (reached.inode == 0) {
                m_locked = reached.device == 1;
                break;
            }
            m_reached << reached;
        }
        ::close(answer[0]);
    }
    ~AnotherUsersDescriptors()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    AnotherUsersDescriptors(const AnotherUsersDescriptors&) = delete;
    AnotherUsersDescriptors& operator=(const AnotherUsersDescriptors&) = delete;
    // Both locks are held.
    bool Locked() const { return m_locked; }
    bool Running() const { return m_pid > 0 && ::kill(m_pid, 0) == 0; }
    // What the descriptors reach: the folder's first.
    const QList<Reached>& Descriptors() const { return m_reached; }
    // Whether one of them reaches the file or folder at path now.
    bool Reaches(const QByteArray& path) const
    {
        struct stat info;
        if (::lstat(path.constData(), &info) != 0)
            return false;
        for (const Reached& reached : m_reached) {
            if (reached.device == info.st_dev && reached.inode == info.st_ino)
                return true;
        }
        return false;
    }

private:
    pid_t m_pid = -1;
    bool m_locked = false;
    QList<Reached> m_reached;
};

// A process of user nobody that makes entries of its own in a folder (open
// to all) and keeps each file open, as another local user could while the
// folder was open to them; killed at its end.
class AnotherUsersEntries {
public:
    enum class Kind { File, Folder, Link, Pipe };
    struct Entry {
        const char* name;
        Kind kind;
    };

    AnotherUsersEntries(const QByteArray& folder, const std::vector<Entry>& entries)
        : m_process([folder, entries] {
            ::umask(0);
            bool all = true;
            for (const Entry& entry : entries) {
                const QByteArray path = folder + '/' + entry.name;
                switch (entry.kind) {
                case Kind::File: {
                    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL, 0666);
                    all = fd >= 0 && ::write(fd, "theirs", 6) == 6 && all; // kept open
                    break;
                }
                case Kind::Folder:
                    all = ::mkdir(path.constData(), 0777) == 0
                        && ::close(::open((path + "/inside").constData(), O_WRONLY | O_CREAT, 0666)) == 0 && all;
                    break;
                case Kind::Link:
                    all = ::symlink("/etc/hostname", path.constData()) == 0 && all;
                    break;
                case Kind::Pipe:
                    all = ::mkfifo(path.constData(), 0666) == 0 && all;
                    break;
                }
            }
            return all;
        })
    {
    }
    bool Made() const { return m_process.Done(); }

private:
    NobodysProcess m_process;
};

// The ways a user's folder, made at to with nothing at link, can be turned
// into one at link that is another user's: another user's link to it, the
// user's link to it given to another user, and (withFolder) the folder
// itself given to another user and moved to link. Each as a label and the
// step that makes it (as root).
struct AnotherUsersPlace {
    const char* what;
    std::function<bool()> make;
};
inline std::vector<AnotherUsersPlace> AnotherUsersPlaces(const QByteArray& link, const QByteArray& to, bool withFolder)
{
    std::vector<AnotherUsersPlace> places {
        { "another user's link",
          [=] {
              return ::symlink(to.constData(), link.constData()) == 0
                  && ::lchown(link.constData(), kNobodyId, kNobodyId) == 0;
          } },
        { "a link to another user's folder",
          [=] {
              return ::chown(to.constData(), kNobodyId, kNobodyId) == 0
                  && ::symlink(to.constData(), link.constData()) == 0;
          } },
    };
    if (withFolder)
        places.push_back({ "another user's folder", [=] {
                              return ::chown(to.constData(), kNobodyId, kNobodyId) == 0
                                  && ::rename(to.constData(), link.constData()) == 0;
                          } });
    return places;
}
