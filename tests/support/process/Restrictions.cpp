/*
 * Finds "nobody" for a root process, and applies a test's restrictions in the calling process: the
 * file-size limit first, then the groups and the user.
 */
#include "Restrictions.h"

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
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

bool takeRestrictions(const Restrictions &restrictions) {
    if(restrictions.fileSizeLimit) {
        // Soft and hard limits are the same, so the code cannot lift the limit again.
        const rlimit limit = {*restrictions.fileSizeLimit, *restrictions.fileSizeLimit};
        if(setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return false;
    }
    if(restrictions.identity) {
        const UserIdentity &identity = *restrictions.identity;
        const std::vector<gid_t> &groups = restrictions.groups;
        // The groups and the group are changed while the process is still root; after setuid to
        // another user, these calls would be refused.
        if(setgroups(groups.size(), groups.data()) != 0 || setgid(identity.group) != 0 || setuid(identity.user) != 0)
            return false;
    }
    return true;
}

}
