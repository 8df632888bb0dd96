// Relaunch.app: starts the program again once the running one has ended.
//
// Usage: Relaunch.app            (no arguments)
//
// The program lies in the same bundle: this file is <root>/Resources/
// Relaunch.app, the program <root>/bin/quorvane. The helper waits until the
// old process has ended, then replaces itself with the program. Which
// process it waits for:
//   1. the process whose id is in QUORVANE_RELAUNCH_PID, when that is set
//      (the program sets it for the helper when it launches it);
//   2. else its parent, when the parent is the bundle's program (a plain
//      start, not yet reparented);
//   3. else every process of this user running the bundle's program (the
//      program started the helper detached and has already let it go).
// It gives up after QUORVANE_RELAUNCH_TIMEOUT seconds (default 60) without
// starting anything. QUORVANE_RELAUNCH_PROGRAM names another program to
// start in place of the bundle's (used by tests).
//
// Exit status: that of the program it became; 1 when it gave up or could
// not start the program.

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string readLink(const std::string& path)
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    std::string target(buffer.data(), size_t(n));
    // A program replaced on disk while running shows as "... (deleted)".
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
        target.resize(target.size() - deleted.size());
    return target;
}

std::string parentFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

// A process as found at the start: its id and its start time, so that a new
// process reusing the id is not taken for it.
struct Watched {
    pid_t pid;
    unsigned long long startTime;
};

// State letter and start time from /proc/<pid>/stat; false when gone.
bool processStat(pid_t pid, char* state, unsigned long long* startTime)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return false;
    // The command name is in parentheses and may hold blanks and ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(line.substr(close + 1));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field)
        fields.push_back(field);
    // fields[0] is the state (field 3); the start time is field 22.
    if (fields.size() < 20)
        return false;
    *state = fields[0].empty() ? '?' : fields[0][0];
    *startTime = std::strtoull(fields[19].c_str(), nullptr, 10);
    return true;
}

bool stillRunning(const Watched& w)
{
    if (::kill(w.pid, 0) != 0 && errno == ESRCH)
        return false;
    char state = '?';
    unsigned long long start = 0;
    if (!processStat(w.pid, &state, &start))
        return false;
    return state != 'Z' && state != 'X' && start == w.startTime;
}

bool watch(pid_t pid, std::vector<Watched>* out)
{
    char state = '?';
    unsigned long long start = 0;
    if (pid <= 1 || pid == ::getpid() || !processStat(pid, &state, &start))
        return false;
    out->push_back({ pid, start });
    return true;
}

bool sameUser(pid_t pid)
{
    struct stat info;
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid == ::getuid();
}

std::vector<Watched> processesRunning(const std::string& program)
{
    std::vector<Watched> found;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid <= 0)
            continue;
        if (sameUser(pid_t(pid)) && readLink("/proc/" + std::to_string(pid) + "/exe") == program)
            watch(pid_t(pid), &found);
    }
    ::closedir(proc);
    return found;
}

int timeoutSeconds()
{
    const char* text = std::getenv("QUORVANE_RELAUNCH_TIMEOUT");
    if (text && *text) {
        char* end = nullptr;
        const long seconds = std::strtol(text, &end, 10);
        if (*end == '\0' && seconds > 0 && seconds <= 3600)
            return int(seconds);
    }
    return 60;
}

}

int main(int argc, char** argv)
{
    (void)argv;
    if (argc > 1) {
        std::fputs("usage: Relaunch.app (no arguments)\n", stderr);
        return 2;
    }
    const pid_t parent = ::getppid();
    const std::string self = readLink("/proc/self/exe");
    if (self.empty()) {
        std::fputs("Relaunch.app: cannot find its own location\n", stderr);
        return 1;
    }
    const std::string bundleProgram = parentFolder(parentFolder(self)) + "/bin/quorvane";
    const char* override = std::getenv("QUORVANE_RELAUNCH_PROGRAM");
    const std::string program = override && *override ? override : bundleProgram;

    std::vector<Watched> waitFor;
    if (const char* pidText = std::getenv("QUORVANE_RELAUNCH_PID"); pidText && *pidText) {
        char* end = nullptr;
        const long pid = std::strtol(pidText, &end, 10);
        if (*end == '\0' && pid > 0 && pid <= INT_MAX)
            watch(pid_t(pid), &waitFor); // already ended: nothing to wait for
    } else if (readLink("/proc/" + std::to_string(parent) + "/exe") == bundleProgram) {
        watch(parent, &waitFor);
    } else {
        waitFor = processesRunning(bundleProgram);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds());
    for (;;) {
        bool running = false;
        for (const Watched& w : waitFor)
            running = running || stillRunning(w);
        if (!running)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fputs("Relaunch.app: the program did not end in time; not starting it again\n", stderr);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // The new program starts with a clean slate.
    ::unsetenv("QUORVANE_RELAUNCH_PID");
    ::unsetenv("QUORVANE_RELAUNCH_PROGRAM");
    ::unsetenv("QUORVANE_RELAUNCH_TIMEOUT");
    char* const arguments[] = { const_cast<char*>(program.c_str()), nullptr };
    ::execv(program.c_str(), arguments);
    std::fprintf(stderr, "Relaunch.app: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}
