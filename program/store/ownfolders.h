#pragma once

#include "program/store/refusalnotice.h"

#include <QString>

#include <memory>

namespace SharedFolderFile {
class Folder;
}

// The folders the program keeps its own files in (its logs, configurations and templates):
// made where missing through the one door for folders (SharedFolderFile::makeFolder), one
// level at a time, for the user alone, never through another user's link nor in another
// user's folder. One that cannot be made or may not be used is said once, where the user
// looks (see RefusalNotice).
namespace OwnFolders {

// Makes the folder at `path` (`what` names it: "The log folder") where it is missing, and
// holds it in `held` (see SharedFolderFile::Folder): while that lives, what is written in the
// folder reaches it through the descriptor opened as it was made, never its path again.
// Empty when it is there to use; else why not, which has been said (with Box::NotShown not
// in a box: the caller shows it in its own), and `held` is null.
QString make(const QString &path, const QString &what, std::unique_ptr<SharedFolderFile::Folder> &held,
             RefusalNotice::Box box = RefusalNotice::Box::Shown);

} // namespace OwnFolders
