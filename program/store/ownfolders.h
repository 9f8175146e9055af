#pragma once

#include <QString>

#include <memory>

namespace SharedFolderFile {
class Folder;
}

// The folders the program keeps its own files in (its logs, configurations and templates):
// made where missing through the one door for folders (SharedFolderFile::makeFolder), one
// level at a time, never through another user's link nor in another user's folder. One
// that cannot be made or may not be used is said, once: in the application log where that
// can be written, else on the standard error and, when the program was started by hand, in
// a box.
namespace OwnFolders {

// Whether the user started the program (a box may be shown), or the session did.
void setAttended(bool attended);

// Makes the folder at `path` (`what` names it: "The log folder") where it is missing, and
// holds it in `held` (see SharedFolderFile::Folder): while that lives, what is written in the
// folder reaches it through the descriptor opened as it was made, never its path again.
// Empty when it is there to use; else why not, which has been said (`held` is then null).
QString make(const QString &path, const QString &what, std::unique_ptr<SharedFolderFile::Folder> &held);

} // namespace OwnFolders
