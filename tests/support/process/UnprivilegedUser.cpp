/*
 * Finds "nobody" for a root process; UnprivilegedScope switches only the effective user and group
 * to it, and root stays the saved user to return to.
 */
#include "UnprivilegedUser.h"

#include <pwd.h>
#include <unistd.h>

namespace Support {

std::optional<UserIdentity> unprivilegedIdentity() {
    if(::geteuid() != 0)
        return std::nullopt;
    const passwd *nobody = ::getpwnam("nobody");
    if(nobody == nullptr || nobody->pw_uid == 0)
        return std::nullopt;
    return UserIdentity{nobody->pw_uid, nobody->pw_gid};
}

UnprivilegedScope::UnprivilegedScope() {
    if(::geteuid() != 0) {
        held = true;
        return;
    }
    const std::optional<UserIdentity> nobody = unprivilegedIdentity();
    // The group comes first: once the effective user is no longer root, setegid would be refused.
    if(!nobody || ::setegid(nobody->group) != 0)
        return;
    if(::seteuid(nobody->user) != 0) {
        ::setegid(0);
        return;
    }
    changed = held = true;
}

UnprivilegedScope::~UnprivilegedScope() {
    if(!changed)
        return;
    // The saved user is still root, so the way back is open.
    if(::seteuid(0) == 0)
        ::setegid(0);
}

}
