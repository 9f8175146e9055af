#pragma once

#include <sys/types.h>

// The user's private group: the group the system made for the program's user alone, as
// systems that give each user a group of his own do (where the usual umask lets that
// group write what the user makes). A folder or file that group may write is written by
// nobody but the user.
namespace UsersGroup {

// Whether `group` is the program's user's private group: the user's primary group, named
// as the user, with no member but the user, and no other user's primary group. Asked of
// the system's account databases once.
bool isPrivate(gid_t group);

} // namespace UsersGroup
