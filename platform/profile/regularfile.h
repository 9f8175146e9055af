#pragma once

#include <string>
#include <sys/stat.h>

// The one way an archive, a piece of one, or another file the user chose or the program
// found in a folder is opened to be read by its path: without ever waiting for it (a
// named pipe put there would hold the program until someone writes into it), and only
// when it is a regular file. A link at the file's name is followed only in a folder no
// one but the user (and root) can write, where it is the user's own; where others can
// write, another user may have put it there to have the program read a file of the
// user's as the file named. The folders on the way are the user's path, followed as they
// are. Plain C++, for the self-extractor too, which also makes and opens the folder it
// extracts into here.
namespace RegularFile {

// A descriptor of the regular file at `path` opened for reading (blocking reads, closed
// on exec), or -1: errno then says why, EINVAL when it is no regular file, ELOOP when a
// link at the name was not followed. Nothing but a regular file is ever opened.
int openForReading(const char *path);

// Who besides the program's user and root may write a folder or file.
struct Writers
{
    enum Kind {
        Nobody,
        // Another user owns it, everyone may write it, or a group may that is not the user's
        // private group (see UsersGroup::isPrivate()).
        OwnerOrMode,
        // A user, or a group that is not the user's private group, whom an entry of its
        // access ACL lets write it (its mask letting him too): `id`.
        AclUser,
        AclGroup,
    };
    Kind kind = Nobody;
    unsigned id = 0;

    explicit operator bool() const { return kind != Nobody; }
};

// Who besides the program's user and root can write the folder or file open at `fd` (any
// descriptor of it, one opened only to reach it too), as its owner, mode and access ACL
// show. An ACL that cannot be read where its mask lets others write counts as others
// writing. The one judgement of whether a folder or file is the user's own: every other
// follows it.
Writers othersCanWrite(int fd);

// The folder at `path` (a relative path from the current folder) opened to work in through
// its descriptor (closed on exec), or -1: reached one folder at a time, each in the folder
// above it by its descriptor, never by a path the system resolves. A folder missing on the
// way is made there (with `mode`, less the user's mask) when `make` is set. A link met is
// followed, one folder at a time as the rest, only when it is the user's own or root's or
// lies in a folder no one else can write (as the system's protected links are): another
// user may have put it there, or put it in place of a folder of the user's. errno tells
// why not: ELOOP for a link not followed, and `refused` then names it.
int openFolder(const std::string &path, bool make, unsigned mode, std::string &refused);

// What stood at a name where a folder was looked for and none was opened, as one look saw it.
struct NotAFolder
{
    struct stat status{};
    // Where a link there leads (empty for anything else).
    std::string linkTarget;
};

// The folder `name` in the folder `folder` opened, never through a link (closed on exec), or
// -1 with errno: for reading; or, when the user may pass through it but not list it (mode
// 0711, as some homes and shares are) and `onTheWay` (more of the path lies below it), to
// pass through only, as a path the system resolves would. When something else stands at the
// name, errno is ELOOP for a link and ENOTDIR for anything else, and `found` holds it as that
// same look saw it: a folder put back at the name meanwhile (another user exchanging it with a
// link) is opened, never taken for what stood there a moment before. Every walk down a path,
// and every opening of a folder without following a link, opens its folders here.
int openFolderIn(int folder, const char *name, bool onTheWay = false, NotAFolder *found = nullptr);

} // namespace RegularFile
