#pragma once

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

// File-system faults a test can cause even when it runs as root, for whom permissions do not
// stop a write.

// Caps the size of any file this process (and a child started meanwhile) writes: a write past
// the cap fails as on a full disk. The process ignores SIGXFSZ for the time, so the failing
// write returns an error instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved{};
    void (*savedHandler)(int) = SIG_DFL;
};

// Runs the scope as the unprivileged user "nobody" (65534) when the process is root, so that
// file permissions apply; root is kept as the saved user id and restored on leaving. Files the
// scope must reach need to be readable by others.
class UnprivilegedScope
{
public:
    UnprivilegedScope()
        : wasRoot(geteuid() == 0)
        , dropped(wasRoot && setresuid(kNobody, kNobody, 0) == 0)
    {
    }
    ~UnprivilegedScope()
    {
        if (dropped && setresuid(0, 0, 0) != 0)
            std::abort();
    }
    UnprivilegedScope(const UnprivilegedScope &) = delete;
    UnprivilegedScope &operator=(const UnprivilegedScope &) = delete;

    bool isUnprivileged() const { return !wasRoot || dropped; }

private:
    static constexpr uid_t kNobody = 65534;
    bool wasRoot;
    bool dropped;
};
