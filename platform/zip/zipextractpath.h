#pragma once

#include <QByteArray>
#include <QString>

// Where the entries of an archive go inside an extraction folder. Entry names are
// outside input: a name that would lead outside the folder has no destination.
namespace ZipExtractPath {

// The destination of the entry inside `folder` (an absolute, clean path): its name
// with its folders, or its bare name without stored paths; only "/" separates folders
// (the reader gives the names of systems that separate them with "\" so); "." and ".."
// parts are resolved. Empty for an absolute name, a name with a drive prefix ("C:"), a
// name whose ".." climbs above the folder, a name with nothing left, and a name holding
// a NUL character (no file can have it).
QString destination(const QString &folder, const QString &entryName, bool storedPaths);

// The destination of an entry whose name is not UTF-8, by the same rules, as the file
// system's bytes: the entry's own bytes kept. Empty where destination() is.
QByteArray nativeDestination(const QString &folder, const QByteArray &entryName, bool storedPaths);

// The destination of an entry named `entryName` (`nativeName`: its bytes where they are
// not UTF-8, else empty) as the file system's bytes. Empty where destination() is.
QByteArray destinationBytes(const QString &folder, const QString &entryName, const QByteArray &nativeName,
                            bool storedPaths);

// Whether the name is the extraction folder itself ("./", ".", "./."), as bsdtar stores
// the folder it archived: a folder entry of that name leaves nothing to do.
bool namesTheFolder(const QString &entryName);

// Makes the folder `path` (bytes) and those above it that are missing.
bool makeFolders(const QByteArray &path);

// Creates a file of its own beside `name` (relative to the folder open as `folderFd`,
// or AT_FDCWD), never following or reusing what is already there, to be renamed over
// `name` once complete. Its name goes to `partial`: hidden (a dot in front), then the
// name's last part, shortened when need be, and a suffix that names this process,
// within the length a name may have however long the final name is; it carries a mark
// of the process in an extended attribute. The open descriptor, or -1.
int createBeside(int folderFd, const QByteArray &name, unsigned mode, QByteArray &partial);

// Removes the partial files that extractions which have ended (a process that was
// killed) left in the folder open as `folderFd`: only those createBeside() marked as
// its own (a file that merely has such a name stays).
void removeLeftPartials(int folderFd);

} // namespace ZipExtractPath
