#pragma once

#include <QString>

class QFile;

// Files the program writes by name. In a folder that others can write (another owner, or
// write bits for its group or others), a link at the file's name may have been put there
// by another user to make the program write into a file of its own user: such a final link
// is never followed. Elsewhere a link is the user's own and is followed.
namespace SharedFolderFile {

enum class Opened { Yes, Link, Failed };

// Whether the folder at `folder` can be written by others than the user.
bool othersCanWrite(const QString &folder);
// Whether `path` is a link in a folder others can write: one the program does not follow.
bool isForeignLink(const QString &path);
// Opens `path` for writing (appended to, or emptied), creating it when missing, into
// `file`; Link when it is a link in a folder others can write (nothing was opened or
// emptied), Failed when it cannot be opened.
Opened openForWriting(QFile &file, const QString &path, bool append);

} // namespace SharedFolderFile
