/*
 * Finds the private group of the process's effective user by a chain of account lookups, where the
 * first failure or mismatch ends the search with -1. isPrivate() keeps that result, so later calls
 * only compare numbers.
 */
#include "platform/profile/usersgroup.h"

#include <cstring>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace UsersGroup {

namespace {

// The user's private group as the account databases tell it; -1 when the user has none.
long long privateGroupOfUser()
{
    const uid_t user = ::geteuid();
    std::vector<char> buffer(16384);
    struct passwd account;
    struct passwd *found = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves `found` null, so
    // both are tested.
    if (::getpwuid_r(user, &account, buffer.data(), buffer.size(), &found) != 0 || !found)
        return -1;
    const std::string name = account.pw_name;
    const gid_t primary = account.pw_gid;

    std::vector<char> groupBuffer(65536);
    struct group entry;
    struct group *group = nullptr;
    if (::getgrgid_r(primary, &entry, groupBuffer.data(), groupBuffer.size(), &group) != 0 || !group
        || name != group->gr_name)
        return -1;
    for (char **member = group->gr_mem; member && *member; ++member) {
        if (name != *member)
            return -1;
    }
    // Nobody else has it as his primary group.
    bool shared = false;
    ::setpwent();
    while (const struct passwd *other = ::getpwent()) {
        // Compared by uid, so a second account name with the user's own uid does not make the
        // group shared.
        if (other->pw_gid == primary && other->pw_uid != user) {
            shared = true;
            break;
        }
    }
    ::endpwent();
    return shared ? -1 : static_cast<long long>(primary);
}

} // namespace

bool isPrivate(gid_t group)
{
    // A long long holds every gid as well as the -1.
    static const long long privateGroup = privateGroupOfUser();
    return privateGroup >= 0 && static_cast<long long>(group) == privateGroup;
}

} // namespace UsersGroup
