#pragma once

#include <QString>
#include <QStringList>

// The archive's file name and the names derived from it: the numbered copies an earlier
// archive is kept under and the pieces of a split archive.
namespace ArchiveName {

// A name the run may use: a plain file name (no "/", no wildcard characters "*", "?",
// "[", "]", not "." or "..") with text before its four-character extension (".zip").
bool isPlain(const QString &fileName);

// The longest archive name in bytes on disk: the file system's longest name (255 bytes)
// less room for the names derived from it (numbered copies, a piece or file being written
// under a temporary name).
inline constexpr int LongestName = 240;
// The name takes more bytes on disk than LongestName.
bool isTooLong(const QString &fileName);

// The name without its four-character extension, and that extension.
QString baseName(const QString &fileName);
QString extension(const QString &fileName);

// The numbered copy n of the archive: base name, n in decimal, the archive's extension
// (Data.zip, 3 gives Data3.zip).
QString copyName(const QString &fileName, int number);

// The copy number of a name that is exactly base name, decimal digits and the archive's
// extension, with a number a 16-bit count holds (0 to 32767); -1 for every other name.
int copyNumber(const QString &fileName, const QString &candidate);

// The pieces .z01 to .z99 of a split archive at that path that exist, in order.
QStringList existingPieces(const QString &archivePath);

} // namespace ArchiveName
