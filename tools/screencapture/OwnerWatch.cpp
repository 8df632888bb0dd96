#include "OwnerWatch.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "framework/QuitSignals.h"
#include "framework/Shell.h"

namespace {

// Status 1: the capture was called off, as by the user.
constexpr int kCancelled = 1;

enum State { Watching, Ended, Writing };
std::atomic<int> g_state { Watching };
// Changed from a signal handler too.
static_assert(std::atomic<int>::is_always_lock_free);

// The owner's process id from the environment; 0 when there is none (or the
// value is not a process id).
pid_t ownerFromEnvironment()
{
    const char* text = std::getenv(kToolOwnerVariable);
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || pid <= 1 || pid != long(pid_t(pid)))
        return 0;
    return pid_t(pid);
}

// The parent of a process, from /proc; -1 when it cannot be read.
pid_t parentOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return -1;
    // The command name is in parentheses and may hold blanks and ')'; the
    // state and then the parent follow it.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    long parent = 0;
    if (!(rest >> state >> parent))
        return -1;
    return pid_t(parent);
}

// True while owner is one of the processes above this one. A process whose
// owner has ended has been handed to another (init or a subreaper), so an
// owner that is no longer above it has ended, even when its id has been
// given to a new process since. Where the processes cannot be read, only
// whether the owner's id is still taken can be told.
bool ownerAbove(pid_t owner)
{
    pid_t pid = ::getppid();
    for (int depth = 0; depth < 256 && pid > 1; ++depth) {
        if (pid == owner)
            return true;
        pid = parentOf(pid);
    }
    if (pid < 0)
        return ::kill(owner, 0) == 0 || errno == EPERM;
    return false;
}

[[noreturn]] void ownerEnded()
{
    // Ends the whole process at once, from this thread; nothing of the
    // tool's is left to clean up, since no file is being written.
    std::_Exit(kCancelled);
}

// Waits for the owner's end: on its process descriptor when the system has
// them, else by looking every 100 ms.
void watch(pid_t owner, int descriptor)
{
    bool ended = false;
    if (descriptor >= 0) {
        pollfd readable { descriptor, POLLIN, 0 };
        int ready = 0;
        while ((ready = ::poll(&readable, 1, -1)) < 0 && errno == EINTR) { }
        ended = ready > 0;
    }
    if (!ended) {
        while (ownerAbove(owner))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    int expected = Watching;
    if (g_state.compare_exchange_strong(expected, Ended))
        ownerEnded();
}

// A request to end: the tool ends at once unless the file is being written
// (that write is finished first, so no half-written file is ever left).
extern "C" void onEndSignal(int)
{
    int expected = Watching;
    if (g_state.compare_exchange_strong(expected, Ended))
        ::_exit(kCancelled);
}

} // namespace

void OwnerWatch::CatchEndSignals() { QuitSignals::Handle(onEndSignal); }

bool OwnerWatch::Start()
{
    const pid_t owner = ownerFromEnvironment();
    if (owner == 0)
        return true;
    // The descriptor first, then the check: an owner still above this
    // process after the descriptor was taken is the process it refers to.
    const int descriptor = int(::syscall(SYS_pidfd_open, owner, 0));
    if (!ownerAbove(owner)) {
        if (descriptor >= 0)
            ::close(descriptor);
        return false;
    }
    std::thread(watch, owner, descriptor).detach();
    return true;
}

bool OwnerWatch::BeginWrite()
{
    int expected = Watching;
    if (g_state.compare_exchange_strong(expected, Writing))
        return true;
    return expected == Writing;
}
