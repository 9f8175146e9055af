#pragma once

#include <QString>

// Emptying the disk a spanned backup is about to write on.
namespace modFolderFunctions {

// Deletes every file and folder below strPath; strPath itself stays. Only a folder on a
// removable drive is emptied, never "/". Symbolic links are deleted as links, never
// followed, and another file system mounted below is left alone. An item the system
// refuses for want of permission stays and the wipe goes on. True when the wipe ran to
// its end; false when it was not allowed, the folder could not be read, or another
// failure stopped it (what was deleted by then stays deleted).
bool ClearDownFolderStructure(const QString &strPath);

// Whether a folder may be emptied: it lies on a removable drive and is not "/".
bool MayWipe(const QString &strPath);

// The attribute pass over a folder and, recursively, its subfolders: every file whose
// attributes are not exactly "archive" gets them (a read-only file becomes writable
// by its owner). Failures are passed over.
void ClearDownFolderStructure_AddSubFolder(const QString &pobjFolder);

} // namespace modFolderFunctions
