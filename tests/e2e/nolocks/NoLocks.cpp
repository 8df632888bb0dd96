// Runs the command that QUORVANE_NO_LOCKS_COMMAND names (without arguments)
// in a process where the kernel grants no flock lock and no open file
// description lock: both fail with ENOLCK, as they do on a file system that
// takes no locks. POSIX record locks (which the database files take) are
// left as they are. What the command starts inherits the same.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__)
#define NO_LOCKS_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define NO_LOCKS_ARCH AUDIT_ARCH_AARCH64
#else
#error "no system call filter for this architecture"
#endif

int main()
{
    const char* command = std::getenv("QUORVANE_NO_LOCKS_COMMAND");
    if (!command || !*command) {
        std::fprintf(stderr, "no_locks: QUORVANE_NO_LOCKS_COMMAND is not set\n");
        return 2;
    }
    const std::string program = command;
    ::unsetenv("QUORVANE_NO_LOCKS_COMMAND");

    // The low half of fcntl's command argument (the commands are small).
    constexpr unsigned kCommand = offsetof(seccomp_data, args) + sizeof(__u64);
    constexpr __u32 kRefused = SECCOMP_RET_ERRNO | (ENOLCK & SECCOMP_RET_DATA);
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NO_LOCKS_ARCH, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flock, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, kRefused),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kCommand),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLK, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLKW, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, kRefused),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter = { static_cast<unsigned short>(sizeof rules / sizeof rules[0]), rules };
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        std::perror("no_locks: cannot set up the filter");
        return 2;
    }
    char* const argv[] = { const_cast<char*>(program.c_str()), nullptr };
    ::execv(program.c_str(), argv);
    std::perror("no_locks: cannot run the command");
    return 2;
}
