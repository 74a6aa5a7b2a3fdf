#ifndef TESTS_SUPPORT_UNPRIVILEGED_USER_H
#define TESTS_SUPPORT_UNPRIVILEGED_USER_H

#include <optional>
#include <sys/types.h>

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

// While it lives, this process acts as the unprivileged user (its effective
// user and group), when it runs as root; as itself otherwise. Root again
// when it goes. A child process gets its user from ChildProcess::Launch::identity.
class UnprivilegedScope {
public:
    UnprivilegedScope();
    ~UnprivilegedScope();
    UnprivilegedScope(const UnprivilegedScope &) = delete;
    UnprivilegedScope &operator=(const UnprivilegedScope &) = delete;

    // False when this process is root and could not become the unprivileged
    // user; the test should then skip, since permissions do not hold for root.
    bool holds() const { return held; }

private:
    bool changed = false;
    bool held = false;
};

}

#endif // TESTS_SUPPORT_UNPRIVILEGED_USER_H
