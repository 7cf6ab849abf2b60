// SPDX-License-Identifier: MIT
#include "StartGuard.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Settles process-wide state before libraries depend on it: standard descriptors, the descriptor
// limit, the session bus address, SIGPIPE and malloc's arenas. The functions share no variables;
// what they change is seen only by code that runs after them. A limit that cannot be raised, or
// memory that cannot be had, ends in one line on standard error and exit code 1.
void OpenStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // open takes the lowest free descriptor, which is this one.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // The two differ when a lower descriptor is still free: if opening for 0 failed, the open
        // for 1 can return 0, which is then moved to 1.
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void EnsureDescriptors()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= static_cast<rlim_t>(NeededDescriptors))
        return;
    // Only the soft limit moves: soft 16 with hard 1024 becomes 32, while hard 20 falls through to
    // the message.
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= static_cast<rlim_t>(NeededDescriptors)) {
        limit.rlim_cur = NeededDescriptors;
        if (setrlimit(RLIMIT_NOFILE, &limit) == 0)
            return;
    }
    std::fprintf(stderr, "ardelume: the limit on open files is %llu (ulimit -n); the program needs %d\n",
        static_cast<unsigned long long>(limit.rlim_max), NeededDescriptors);
    std::fflush(stderr);
    // _Exit skips exit handlers and static destructors and need not flush stdio, hence the fflush
    // before it.
    std::_Exit(1);
}

void KeepSessionBusFromStarting()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return;
    // libdbus's own order: the variable, then the runtime directory's "bus" socket, then an
    // autolaunched bus.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat status { };
        if (stat((std::string(runtime) + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode))
            return;
    }
    // An address type that libdbus does not know: connecting fails at once, with no bus started.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

void FitMemoryLimit()
{
    rlimit limit {};
    // The cap must be set before threads start, since an arena already made stays.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        mallopt(M_ARENA_MAX, 1);
}

void PrintError(const std::string& message)
{
    std::fprintf(stderr, "ardelume: %s\n", message.c_str());
    std::fflush(stderr);
}

void ExitOutOfMemory(const std::string& what)
{
    std::fprintf(stderr, "ardelume: out of memory for %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}
