#pragma once

#include <QByteArray>

#include <sys/stat.h>

// Reading a file of the sources, which may have changed since the walk found it.
namespace ZipSourceRead {

enum Outcome {
    Opened,
    Unreadable, // gone, or not to be opened (no permission, no such file)
    // No longer the file the walk found: a link, a pipe, a socket, a device or another
    // file stands in its place (or a folder on its path was replaced).
    Replaced,
};

// Opens the file at `path` without following a link at its end and without waiting on
// a pipe or a device, and keeps it open only while it is the regular file the walk found
// (on `device`, as `inode`). When it is Opened, `fd` reads it (blocking) and `opened` is
// its status.
Outcome open(const QByteArray &path, quint64 device, quint64 inode, int &fd, struct stat &opened);

// Reads up to `size` bytes at `offset`; fewer only at the end of the file. -1 on failure.
qint64 readAt(int fd, char *buffer, qint64 size, qint64 offset);

// Whether the open file is as it was when opened: same size and modification time.
bool unchangedSince(int fd, const struct stat &opened);

} // namespace ZipSourceRead
