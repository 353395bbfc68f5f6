#pragma once
// Tests that take the process's memory away run in a forked child.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace testproc {

// Runs `child` in a forked child process (ended by an alarm after 20 s) and
// returns its result as the child's exit status; -1 when it ended by a
// signal.
inline int ExitStatusOfChild(const std::function<int()>& child) {
    const pid_t pid = fork();
    if (pid < 0) return -2;
    if (pid == 0) {
        alarm(20);
        _exit(child());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Limits the process's address space to what it has mapped now plus
// `extraBytes`; false when that cannot be done.
inline bool LimitAddressSpace(size_t extraBytes) {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    if (pages <= 0) return false;
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(pages) * 4096 + extraBytes;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace testproc
