#include "platform/profile/usersgroup.h"

namespace UsersGroup {

// A program linked statically cannot ask the system's account databases (they are loaded
// as shared libraries): no group is taken for the user's private group, so a folder a
// group may write counts as written by others, the stricter reading.
bool isPrivate(gid_t)
{
    return false;
}

} // namespace UsersGroup
