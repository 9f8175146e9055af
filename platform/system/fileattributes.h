#pragma once

#include <QString>

#include <ctime>

// File attributes with their classic numbers, over what a Linux file system has:
// read-only = the owner may not write; hidden = the name starts with "."; system =
// never; directory; archive = the file changed since it was last marked backed up.
// The mark is the file's modification time, kept in the extended attribute
// "user.pendrel.archived" and read from the file at the name itself, never through a link at
// its name; where extended attributes are not supported, archive is always set.
namespace FileAttributes {

enum : int {
    Normal = 0,
    ReadOnly = 1,
    Hidden = 2,
    System = 4,
    Directory = 16,
    Archive = 32,
};

// The attribute bits of path, or -1 when it does not exist.
int get(const QString &path);
// The same for a path as the file system's bytes (which need not decode as text).
int get(const QByteArray &nativePath);
// The same where the file's status is known (its type and permission bits, and its
// modification time): only the backed-up mark is looked up.
int get(const QByteArray &nativePath, quint32 mode, const timespec &modified);

// Sets the read-only and archive bits of path as given (the other bits are derived
// from the file and cannot be set). False when the file does not exist, a link is at
// its name (left unchanged, as what it leads to) or a change was refused.
bool set(const QString &path, int attributes);

// Marks the file as backed up (clears archive) or as changed (sets archive); a link at
// the name is left unchanged, as what it leads to (false).
bool setArchive(const QString &path, bool changed);

} // namespace FileAttributes
