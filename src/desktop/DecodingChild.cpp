#include "desktop/DecodingChild.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <map>
#include <vector>

#include "desktop/DecodeAnswer.h"
#include "desktop/DecodeBudget.h"
#include "desktop/PictureLimits.h"
#include "desktop/SanitizedBuild.h"
#include "framework/Bundle.h"

namespace {

using Status = ImageDecoder::Status;
using Ending = DecodingChild::Ending;

// The descriptor the child answers on, and the one of its private folder
// it keeps open (see PrivateFolder).
constexpr int kAnswerFd = 3;
constexpr int kFolderFd = 4;
// How often the wait asks stop, at most.
constexpr qint64 kStopEveryMs = 20;
// How long a child whose answer ended short is given to end by itself.
constexpr qint64 kGraceMs = 100;
// The child is killed this much before its answer is due, so that the
// answer (its refusal, once the child is gone and its folder removed) is
// in time.
qint64 endingMs(qint64 answerMs)
{
    return std::min<qint64>(100, answerMs / 5);
}
// A child that has not answered after this many times its time, counted
// on the clock but for the time it waited for a CPU, is killed however
// little it has run: one held up without running (stopped, or waiting on
// what never comes).
constexpr qint64 kWaitingFactor = 3;

// Variables of this process's environment the child's decoders read.
const char* const kPassedOn[] = {
    "MAGICK_CONFIGURE_PATH",                // the program's ImageMagick policy first
    "LIBTIFF_JPEG_MAX_ALLOWED_SCAN_NUMBER", // libtiff's limit of a JPEG strip's scans
    // The libraries and Qt's image plug-ins the program itself was
    // started with, where they are not the system's.
    "LD_LIBRARY_PATH", "QT_PLUGIN_PATH",
#ifdef QUORVANE_ADDRESS_SANITIZER
    // A sanitized build's child reports as the program does.
    "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS",
#endif
};

void warn(const QString& text)
{
    std::fprintf(stderr, "quorvane: %s\n", qPrintable(text));
}

// The tool, or empty when there is none.
QString toolPath()
{
    const QString name = QString::fromLatin1(DecodingChild::ToolName);
    const QString running = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QStringList candidates;
    if (!running.isEmpty())
        candidates << QFileInfo(running).absolutePath() + QLatin1Char('/') + name;
    if (const FolderItemPtr tools = BundleToolsFolder())
        candidates << tools->AbsolutePath() + QLatin1Char('/') + name;
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return QString();
}

// The private folders of decodings, in the temporary folder.
constexpr char kFolderPrefix[] = "quorvane-decode-";
constexpr char kFolderTemplate[] = "quorvane-decode-XXXXXX";

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes what the folder at fd holds, links not followed, never onto
// another file system. (The folder is private: nobody else changes it.)
void removeContents(int fd, dev_t device, int depth = 0)
{
    const int listed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info;
        if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            if (info.st_dev != device || depth > 16)
                continue;
            const int inner = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0) {
                removeContents(inner, device, depth + 1);
                ::close(inner);
            }
            ::unlinkat(fd, name, AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, name, 0);
        }
    }
    ::closedir(entries);
}

// Removes the folder name in the folder at parent, which fd (an open
// descriptor of it) still is, with what it holds.
void removeFolder(int parent, const char* name, int fd)
{
    struct stat opened, there;
    if (::fstat(fd, &opened) != 0)
        return;
    removeContents(fd, opened.st_dev);
    if (::fstatat(parent, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, there))
        ::unlinkat(parent, name, AT_REMOVEDIR);
}

// Removes the private folders in the folder in that no decoding uses any
// longer: those of decodings whose program was killed, which could not
// remove theirs. A folder is in use while a process holds its descriptor
// (the program that made it and its decoding child, see PrivateFolder),
// whose shared lock keeps the exclusive one taken here from it. Only
// folders of the user's own are looked at.
void sweep(const QByteArray& in)
{
    const int parent = ::open(in.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    const int listed = ::fcntl(parent, F_DUPFD_CLOEXEC, 0);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        ::close(parent);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, kFolderPrefix, sizeof kFolderPrefix - 1) != 0
            || std::strlen(name) != sizeof kFolderTemplate - 1)
            continue;
        struct stat there, opened;
        if (::fstatat(parent, name, &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(there.st_mode)
            || there.st_uid != ::geteuid())
            continue;
        const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::fstat(fd, &opened) == 0 && sameFile(opened, there) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            removeFolder(parent, name, fd);
        ::close(fd);
    }
    ::closedir(entries);
    ::close(parent);
}

// A folder of the child's own in the temporary folder, removed with
// whatever the child left in it when the object goes. It is held open, with
// a shared lock, from its making on, by this process and by the child
// (which keeps the descriptor: see start), so that a sweep by another
// decoding, which takes the folders nobody holds any more, leaves it alone
// as long as either runs.
class PrivateFolder {
public:
    PrivateFolder()
    {
        // In the temporary folder the user names, else the system's.
        const QByteArray places[] = { QFile::encodeName(QDir::tempPath()), QByteArray("/tmp") };
        sweep(places[0]);
        if (places[1] != places[0])
            sweep(places[1]);
        for (const QByteArray& in : places) {
            // A folder swept away between its making and its lock is made
            // anew (a sweep that began just then holds it, or removed it).
            for (int round = 0; round < 8; ++round) {
                QByteArray path = in + '/' + kFolderTemplate;
                if (!::mkdtemp(path.data()))
                    break;
                const int opened = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                // Above the descriptors the child's are placed on.
                const int fd = opened >= 0 ? ::fcntl(opened, F_DUPFD_CLOEXEC, kFolderFd + 1) : -1;
                if (opened >= 0)
                    ::close(opened);
                if (fd < 0)
                    break;
                int locked;
                while ((locked = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) { }
                const bool swept = locked != 0 && errno == EWOULDBLOCK;
                struct stat mine, there;
                if (!swept && ::fstat(fd, &mine) == 0 && ::lstat(path.constData(), &there) == 0
                    && sameFile(mine, there)) {
                    // (Where no lock can be had, no sweep takes it either.)
                    m_path = path;
                    m_fd = fd;
                    return;
                }
                ::close(fd);
            }
        }
    }
    ~PrivateFolder()
    {
        if (m_fd < 0)
            return;
        const QByteArray parent = m_path.left(m_path.lastIndexOf('/'));
        const int parentFd = ::open(parent.isEmpty() ? "/" : parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parentFd >= 0) {
            removeFolder(parentFd, m_path.constData() + parent.size() + 1, m_fd);
            ::close(parentFd);
        }
        ::close(m_fd);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const QByteArray& Path() const { return m_path; }
    int Fd() const { return m_fd; }

private:
    QByteArray m_path;
    int m_fd = -1;
};

// A descriptor closed when the object goes.
class Fd {
public:
    Fd() = default;
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void Reset(int fd)
    {
        Close();
        m_fd = fd;
    }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int Get() const { return m_fd; }

private:
    int m_fd = -1;
};

// The answer's pipe, both ends above the child's standard descriptors, its
// answer's and its folder's, so that placing them in the child never
// overwrites one.
bool answerPipe(Fd* readEnd, Fd* writeEnd)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    for (int& end : ends) {
        if (end > kFolderFd)
            continue;
        const int moved = ::fcntl(end, F_DUPFD_CLOEXEC, kFolderFd + 1);
        ::close(end);
        end = moved;
    }
    readEnd->Reset(ends[0]);
    writeEnd->Reset(ends[1]);
    if (readEnd->Get() < 0 || writeEnd->Get() < 0)
        return false;
    // Fewer wake-ups for a large picture; the pipe's own size will do too.
    ::fcntl(readEnd->Get(), F_SETPIPE_SZ, 1 << 20);
    return ::fcntl(readEnd->Get(), F_SETFL, O_NONBLOCK) == 0;
}

// A list of texts as execve takes it.
class TextList {
public:
    void Add(std::string text) { m_texts.push_back(std::move(text)); }
    char** Get()
    {
        m_pointers.clear();
        for (std::string& text : m_texts)
            m_pointers.push_back(text.data());
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_pointers;
};

// Starts the child; its pid, or -1.
pid_t start(const QString& tool, const FolderItem& file, const QSize& atLeast, const PrivateFolder& folder,
            int answerEnd, qint64 dataMemory, qint64 cpuSeconds)
{
    TextList arguments;
    arguments.Add(QFile::encodeName(tool).toStdString());
    arguments.Add("--data-memory");
    arguments.Add(std::to_string(dataMemory));
    arguments.Add("--cpu-seconds");
    arguments.Add(std::to_string(cpuSeconds));
    if (atLeast.isValid() && !atLeast.isEmpty()) {
        arguments.Add("--at-least");
        arguments.Add(std::to_string(atLeast.width()) + 'x' + std::to_string(atLeast.height()));
    }
    // An absolute path after "--": never taken for an option.
    arguments.Add("--");
    arguments.Add(QFile::encodeName(file.AbsolutePath()).toStdString());

    TextList environment;
    for (const char* name : kPassedOn) {
        if (qEnvironmentVariableIsSet(name))
            environment.Add(std::string(name) + '=' + qgetenv(name).toStdString());
    }
    environment.Add("MAGICK_TEMPORARY_PATH=" + folder.Path().toStdString());
    environment.Add("TMPDIR=" + folder.Path().toStdString());

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    pid_t pid = -1;
    const bool ready = ::posix_spawn_file_actions_adddup2(&actions, answerEnd, kAnswerFd) == 0
        && ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0
        && ::posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO) == 0
        // Its folder, held open while it runs.
        && ::posix_spawn_file_actions_adddup2(&actions, folder.Fd(), kFolderFd) == 0
        && ::posix_spawn_file_actions_addclosefrom_np(&actions, kFolderFd + 1) == 0
        && ::posix_spawn_file_actions_addchdir_np(&actions, folder.Path().constData()) == 0
        // Every signal at its default and none blocked, as in a fresh
        // process, whatever this one does with them.
        && ::posix_spawnattr_setsigmask(&attributes, &none) == 0
        && ::posix_spawnattr_setsigdefault(&attributes, &all) == 0
        // In a process group of its own: what is sent to this process's
        // group (a terminal's Ctrl+C, Ctrl+\, Ctrl+Z, its hang-up) is for
        // this process, which alone decides whether the child ends (a
        // quit stops it; the child ends with this process in any case).
        && ::posix_spawnattr_setpgroup(&attributes, 0) == 0
        && ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF
                                                       | POSIX_SPAWN_SETPGROUP) == 0;
    if (ready) {
        const QByteArray path = QFile::encodeName(tool);
        const int error = ::posix_spawn(&pid, path.constData(), &actions, &attributes, arguments.Get(),
                                        environment.Get());
        if (error != 0) {
            warn(QStringLiteral("the picture decoder could not be started: ") + QString::fromLocal8Bit(strerror(error)));
            pid = -1;
        }
    }
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return pid;
}

#ifdef QUORVANE_ADDRESS_SANITIZER
// The resident memory of a running process, in bytes; 0 when unknown.
qint64 residentBytes(pid_t pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}
#endif

// The time a process has run, as its decoding's time is counted: that of
// its busiest thread, on a CPU. Not the time since it started, which a
// busy machine stretches by however long the child waits for a CPU, so
// that a picture would be refused there that is read on an idle machine;
// nor the CPU time of all its threads together, which the decoders that
// share their work out among threads (OpenJPEG, ImageMagick) take several
// times over in the same time. A thread's time is kept once it has been
// seen, should the thread end.
//
// Also the time it has waited for a CPU (where the kernel keeps it): in
// each span between two samples, the longest any of its threads waited.
class RunTime {
public:
    explicit RunTime(pid_t pid)
        : m_tasks("/proc/" + std::to_string(pid) + "/task")
    {
    }
    // Looks at the process as it now is.
    void Sample()
    {
        DIR* tasks = ::opendir(m_tasks.c_str());
        if (!tasks)
            return;
        qint64 waited = 0;
        while (const dirent* entry = ::readdir(tasks)) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            const Times times = threadTimes(m_tasks + '/' + entry->d_name);
            m_ranNs = std::max(m_ranNs, times.ranNs);
            qint64& before = m_waitedBefore[std::strtol(entry->d_name, nullptr, 10)];
            waited = std::max(waited, times.waitedNs - before);
            before = std::max(before, times.waitedNs);
        }
        ::closedir(tasks);
        m_waitedNs += waited;
    }
    // In milliseconds, as last sampled.
    qint64 RanMs() const { return m_ranNs / 1000000; }
    qint64 WaitedMs() const { return m_waitedNs / 1000000; }

private:
    struct Times {
        qint64 ranNs = 0, waitedNs = 0;
    };
    // The times of the thread at that path, in nanoseconds; 0 when unknown
    // (it has ended).
    static Times threadTimes(const std::string& path)
    {
        char text[512];
        Times times;
        // Its time on a CPU and waiting for one, to the nanosecond, where
        // the kernel keeps them.
        if (readText(path + "/schedstat", text, sizeof text)) {
            long long ran = 0, waited = 0;
            if (std::sscanf(text, "%lld %lld", &ran, &waited) == 2) {
                times.ranNs = ran;
                times.waitedNs = waited;
            }
            return times;
        }
        // Else its user and system time, in clock ticks: the 14th and 15th
        // fields of its stat line, after its name (which may hold anything,
        // but ends at the line's last parenthesis).
        if (!readText(path + "/stat", text, sizeof text))
            return times;
        const char* fields = std::strrchr(text, ')');
        long long user = 0, system = 0;
        if (!fields
            || std::sscanf(fields + 1, " %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %lld %lld", &user, &system) != 2)
            return times;
        static const long ticks = std::max(1L, ::sysconf(_SC_CLK_TCK));
        times.ranNs = (user + system) * (1000000000LL / ticks);
        return times;
    }
    static bool readText(const std::string& path, char* text, size_t size)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        ssize_t n;
        while ((n = ::read(fd, text, size - 1)) < 0 && errno == EINTR) { }
        ::close(fd);
        if (n <= 0)
            return false;
        text[n] = '\0';
        return true;
    }

    std::string m_tasks;
    qint64 m_ranNs = 0, m_waitedNs = 0;
    std::map<long, qint64> m_waitedBefore;
};

void sleepMs(qint64 ms)
{
    const timespec pause { time_t(ms / 1000), long(ms % 1000) * 1000000L };
    ::nanosleep(&pause, nullptr);
}

}

ImageDecoder::Result DecodingChild::Read(const FolderItem& file, const QSize& atLeast,
                                         const std::function<bool()>& stop)
{
    return Decode(file, atLeast, stop).result;
}

DecodingChild::Run DecodingChild::Decode(const FolderItem& file, const QSize& atLeast,
                                         const std::function<bool()>& stop)
{
    QElapsedTimer clock;
    clock.start();
    Run run;
    run.result.status = Status::NotAPicture;
    if (stop && stop()) {
        run.result.status = Status::Stopped;
        run.ending = Ending::Stopped;
        return run;
    }
    const QString tool = toolPath();
    if (tool.isEmpty()) {
        warn(QStringLiteral("the picture decoder \"%1\" is missing from the bundle").arg(QLatin1String(ToolName)));
        return run;
    }
    DecodeBudget& budget = CurrentDecodeBudget();
    const PrivateFolder folder;
    Fd answer, answerEnd;
    if (folder.Path().isEmpty() || !answerPipe(&answer, &answerEnd)) {
        warn(QStringLiteral("no picture can be decoded: ") + QString::fromLocal8Bit(strerror(errno)));
        return run;
    }
    // A whole picture takes longer than a reduced one.
    const qint64 timeFactor = atLeast.isValid() ? 1 : PictureLimits::WholeReadTimeFactor;
    // CPU time enough for every core throughout the longest answer: the
    // deadline ends the child sooner, this whatever becomes of this process.
    const qint64 cpuSeconds = (budget.AnswerMs(PictureLimits::MaxPixels) * timeFactor + 999) / 1000
            * std::max(1u, std::thread::hardware_concurrency())
        + 1;
    // The data memory: what is left of its budget once its code is in.
    const qint64 memory = budget.MemoryBytes();
    const qint64 dataMemory = std::max<qint64>(memory - PictureLimits::DecodeCodeMemory, memory / 2);
    const pid_t pid = start(tool, file, atLeast, folder, answerEnd.Get(), dataMemory, cpuSeconds);
    answerEnd.Close();
    if (pid <= 0)
        return run;

    DecodeAnswer::Reader reader;
    // Its time, as the child runs, and the time on the clock (less the
    // time it waited for a CPU) after which it is not waited for in any
    // case.
    struct Deadline {
        qint64 running, waiting;
    };
    const auto deadlineFor = [&budget, timeFactor](qint64 pixels) {
        const qint64 answerMs = budget.AnswerMs(pixels) * timeFactor;
        return Deadline { answerMs - endingMs(answerMs), answerMs * kWaitingFactor - endingMs(answerMs) };
    };
    Deadline deadline = deadlineFor(0);
    RunTime runTime(pid);
    qint64 ran = 0, held = 0;
    qint64 lastStop = 0;
    bool piping = true;
    enum class Killed { No, ForTime, ForStop, ForNonsense, ForNoAnswer, ForMemory } killed = Killed::No;
    qint64 pipeEnded = -1; // when the answer's pipe ended
    std::vector<char> buffer(size_t(1) << 18);
    int waitStatus = 0;
    for (;;) {
        if (killed == Killed::No) {
            const qint64 now = clock.elapsed();
            runTime.Sample();
            ran = runTime.RanMs();
            held = now - runTime.WaitedMs();
            if (ran >= deadline.running || held >= deadline.waiting)
                killed = Killed::ForTime;
            else if (stop && now - lastStop >= kStopEveryMs && (lastStop = now, stop()))
                killed = Killed::ForStop;
            else if (piping && reader.Current() == DecodeAnswer::Reader::State::Invalid)
                killed = Killed::ForNonsense;
            // Its answer ended short, and it has not ended by itself since.
            else if (!piping && reader.Current() == DecodeAnswer::Reader::State::Invalid && now - pipeEnded > kGraceMs)
                killed = Killed::ForNoAnswer;
#ifdef QUORVANE_ADDRESS_SANITIZER
            // Its runtime's own reservations leave no room for RLIMIT_DATA:
            // the child's memory is watched from here instead.
            else if (residentBytes(pid) > memory)
                killed = Killed::ForMemory;
#endif
            if (killed != Killed::No)
                ::kill(pid, SIGKILL);
        }
        // Once it is killed, or has ended its answer (whatever it wrote
        // before it ended is read first).
        if (killed != Killed::No || !piping) {
            const pid_t ended = ::waitpid(pid, &waitStatus, killed != Killed::No ? 0 : WNOHANG);
            if (ended == pid || (ended < 0 && errno != EINTR))
                break;
            if (ended < 0 || killed != Killed::No)
                continue;
        }
        // (Neither of its times runs faster than the clock.)
        const qint64 wait = std::clamp<qint64>(
            std::min(deadline.running - ran, deadline.waiting - held), 0,
            piping ? kStopEveryMs : 1);
        if (!piping) {
            // The answer's pipe has ended: the child is ending too.
            sleepMs(wait);
            continue;
        }
        pollfd readable { answer.Get(), POLLIN, 0 };
        if (::poll(&readable, 1, int(wait)) <= 0)
            continue;
        for (;;) {
            const ssize_t n = ::read(answer.Get(), buffer.data(), buffer.size());
            if (n > 0) {
                const qint64 announced = reader.AnnouncedPixels();
                reader.Take(buffer.data(), n);
                if (announced < 0 && reader.AnnouncedPixels() >= 0)
                    deadline = deadlineFor(std::min(reader.AnnouncedPixels(), PictureLimits::MaxPixels));
                if (reader.Current() == DecodeAnswer::Reader::State::Invalid)
                    break;
                continue;
            }
            if (n == 0) {
                reader.End();
                piping = false;
                pipeEnded = clock.elapsed();
                answer.Close();
            } else if (errno == EINTR) {
                continue;
            }
            break;
        }
    }

    // A child that ended without its answer while this process is being
    // asked to quit (a quit signal sent to the child as well, by whoever
    // ends the program's processes) was stopped: that is no failure of
    // the picture.
    const bool answered = reader.Current() == DecodeAnswer::Reader::State::Complete && killed != Killed::ForNonsense;
    if (killed == Killed::No && !answered && stop && stop())
        killed = Killed::ForStop;
    if (killed == Killed::ForStop) {
        run.result.status = Status::Stopped;
        run.ending = Ending::Stopped;
    } else if (answered) {
        // A whole answer stands, however the child ended after it.
        run.result = reader.Result();
        run.ending = Ending::Answered;
    } else if (killed == Killed::ForTime) {
        run.result.status = Status::TooLarge;
        run.ending = Ending::OutOfTime;
    } else {
        run.ending = Ending::Failed;
        // Why, for whoever reads the program's messages: a decoder that
        // crashed, ran out of memory or was killed from outside.
        const QString why = killed == Killed::ForNonsense ? QStringLiteral("an answer no decoder gives")
            : killed == Killed::ForNoAnswer                 ? QStringLiteral("its answer ended short")
            : killed == Killed::ForMemory                   ? QStringLiteral("out of memory")
            : WIFSIGNALED(waitStatus) ? QStringLiteral("signal %1").arg(WTERMSIG(waitStatus))
                                      : QStringLiteral("exit status %1").arg(WEXITSTATUS(waitStatus));
        warn(QStringLiteral("the decoding of \"%1\" ended without a picture (%2)").arg(file.AbsolutePath(), why));
    }
    return run;
}
