#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Where the entries of an archive go inside an extraction folder. Entry names are
// outside input: a name that would lead outside the folder has no destination.
namespace ZipExtractPath {

// Where an entry goes below the extraction folder, judged by its name's bytes as the
// archive stores them (UTF-8, or a name's own bytes where they are not): the rules a
// restore places and refuses its entries by.
struct Place
{
    // The path below the folder: the name with its folders, or its bare name without
    // stored paths; only "/" separates folders (the reader gives the names of systems
    // that separate them with "\" so); "." and ".." parts are resolved. Empty where the
    // entry has no place: an absolute name, a name with a drive prefix ("C:"), a name
    // whose ".." climbs above the folder, a name with nothing left, and a name holding a
    // NUL character (no file can have it).
    QByteArrayView path;
    // Why a restore refuses the entry, 0 when it does not: WarnNameWithNul,
    // WarnUnsafeName where it has no place, WarnNameTooLong where it has one that the
    // file system cannot name (a part longer than a name may be, or the whole path
    // longer than a path may be).
    int refusal = 0;
    // Refused as absolute: from the root or a drive.
    bool fromRoot = false;
};

// The place of the entry named `name`, below a folder whose path with the "/" after it
// takes `folderBytes` bytes (1 for the root, the shortest). `path` is a view of `name`,
// or of `cleaned` where the name needs cleaning: both must outlive it (a name made for
// the call is refused).
Place place(QByteArrayView name, bool storedPaths, qsizetype folderBytes, QByteArray &cleaned);
Place place(QByteArray &&name, bool storedPaths, qsizetype folderBytes, QByteArray &cleaned) = delete;

// The destination of the entry inside `folder` (an absolute, clean path), as text, by
// the same rules: empty where the entry has no place.
QString destination(const QString &folder, const QString &entryName, bool storedPaths);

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
