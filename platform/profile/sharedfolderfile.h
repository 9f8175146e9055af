#pragma once

#include <QString>

class QFile;

// Files the program writes by name. Another user who can write a folder may put there, at
// a name the program writes, a link to a file of the program's user, a named pipe that
// blocks the program and reads what it writes, or a file of his own. The folders on a
// path are opened one at a time, and a link (at a folder's name or the file's) in a
// folder others can write is never followed; a file in such a folder is only taken when
// it is a regular file of the program's user. Elsewhere a link is the user's own and is
// followed.
namespace SharedFolderFile {

// Why a path was not taken: what was refused (the file, or a folder on its path).
struct Refusal
{
    enum Kind { None, Link, NotRegular, OtherOwner };
    Kind kind = None;
    QString path;
    // Whether `path` is a folder on the way, not the file itself.
    bool onTheWay = false;

    bool refused() const { return kind != None; }
};

// Whether the folder at `folder` can be written by others than the user (and root).
bool othersCanWrite(const QString &folder);
// Why `path` is not to be opened as it stands, looked at without opening it: a link on
// its way in a folder others can write, or a file there not regular or another's.
Refusal refusal(const QString &path);
// Opens `path` for writing (appended to, or emptied), creating it when missing, into
// `file`, without ever waiting for it. False when it was not opened; `refused` then says
// why when the program refused it (nothing was opened or emptied).
bool openForWriting(QFile &file, const QString &path, bool append, Refusal &refused);
// Opens the regular file at `path` for reading into `file`, without ever waiting: false
// for a named pipe, a device or a file that cannot be opened.
bool openForReading(QFile &file, const QString &path);
// A line that names what `refused` names and says why, for `what` ("The log file") at
// `path`.
QString refusalText(const QString &what, const QString &path, const Refusal &refused);

} // namespace SharedFolderFile
