#ifndef TESTS_SUPPORT_RESTRICTIONS_H
#define TESTS_SUPPORT_RESTRICTIONS_H

#include <sys/types.h>

#include <optional>
#include <vector>

namespace Support {

// A user and its group, for a test that must meet file permissions as a
// user does: root passes every permission check.
struct UserIdentity {
    uid_t user;
    gid_t group;
};

// The user "nobody", when this process runs as root and the system has that
// user; empty otherwise (a process that is not root meets permissions already).
std::optional<UserIdentity> unprivilegedIdentity();

// What a test takes away from the code it runs, so that its writes meet what
// a user's do: a disk that fills up, or permissions that hold. Code runs
// under them in a child process of its own, a program through
// ChildProcess::Launch::restrictions, the test's own code through
// runRestricted (ChildProcess.h); the test's process keeps its user and its
// limits.
struct Restrictions {
    // The largest file the code may write, in bytes. SIGXFSZ is left as the
    // code finds it (a program starts with it at its default action, as
    // from a shell): the file writer ignores it, so that a write past the
    // limit fails with EFBIG, as on a full disk.
    std::optional<unsigned long> fileSizeLimit;
    // The user the code runs as, with that user's group and no other but
    // those of groups; the process must be root to change users. Empty: ours.
    std::optional<UserIdentity> identity;
    std::vector<gid_t> groups;
};

// Takes the restrictions for good in this process; false, with errno, when
// any could not be had. Async-signal-safe, for a child between fork and exec.
bool takeRestrictions(const Restrictions &restrictions);

}

#endif // TESTS_SUPPORT_RESTRICTIONS_H
