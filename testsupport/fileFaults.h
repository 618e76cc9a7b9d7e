#pragma once

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <grp.h>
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

// Runs the scope as the unprivileged user and group "nobody"/"nogroup" (65534), without root's
// supplementary groups, when the process is root, so that file permissions apply as to any other
// user; root is kept as the saved ids and restored on leaving. Files the scope must reach need
// to be open to others.
class UnprivilegedScope
{
public:
    UnprivilegedScope()
        : wasRoot(geteuid() == 0)
    {
        if (!wasRoot)
            return;
        groupCount = getgroups(kMaxGroups, groups);
        dropped = groupCount >= 0 && setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, 0) == 0
                  && setresuid(kNobody, kNobody, 0) == 0;
        if (!dropped)
            restore();
    }
    ~UnprivilegedScope()
    {
        if (dropped)
            restore();
    }
    UnprivilegedScope(const UnprivilegedScope &) = delete;
    UnprivilegedScope &operator=(const UnprivilegedScope &) = delete;

    bool isUnprivileged() const { return !wasRoot || dropped; }

private:
    void restore()
    {
        if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0 || setgroups(size_t(std::max(groupCount, 0)), groups) != 0)
            std::abort();
    }

    static constexpr uid_t kNobody = 65534;
    static constexpr int kMaxGroups = 64;
    bool wasRoot;
    bool dropped = false;
    gid_t groups[kMaxGroups] {};
    int groupCount = 0;
};
