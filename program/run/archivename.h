#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class QIODevice;

namespace SharedFolderFile {
class Folder;
}

// The archive's file name and the names derived from it: the numbered copies an earlier
// archive is kept under and the pieces of a split archive.
namespace ArchiveName {

// A name the run may use: a plain file name (no "/", no wildcard characters "*", "?",
// "[", "]", not "." or "..") with text before its four-character extension (".zip").
bool isPlain(const QString &fileName);

// A mark nobody can foresee for a run's hidden files beside the archive: MarkLength
// lowercase letters and figures from the system's random source, drawn anew for each run
// (and for each old set a run moves aside). Another user who can write the folder cannot
// put a file in the way of names he cannot know beforehand; the run's journal keeps the
// names it drew, so that what a run cut short left is found again by them.
QString newRunMark();

// The name a run writes its new archive under until it takes the archive's name: hidden,
// beside the archive, the run's mark before the extension (so that its pieces are named
// as the archive's are).
QString pendingName(const QString &fileName, const QString &mark);
// The name the old archive is moved to while a new set of pieces takes its names: hidden,
// beside the archive, the run's mark and ".old" before the extension.
QString previousName(const QString &fileName, const QString &mark);
// That name as earlier versions gave it to every run alike (".previous" before the
// extension), found again from their journals.
QString earlierPreviousName(const QString &fileName);
// The files in `folder` beside the archive named `fileName` there whose names are those
// previousName() gives, whatever their mark, each by its name: found by their names alone,
// none of them is known to be a run's.
QStringList previousNamesFound(const SharedFolderFile::Folder &folder, const QString &fileName);

// The longest archive name in bytes on disk: the file system's longest name (255 bytes)
// less room for the longest name derived from it, a file the engine writes under the
// pending name with its temporary ending (".XXXXXX"). Numbered copies and pieces add less.
inline constexpr int MarkLength = 7;
inline constexpr int LongestName = 255 - int(sizeof(".") - 1) - int(sizeof(".") - 1) - MarkLength - int(sizeof(".XXXXXX") - 1);
// The name takes more bytes on disk than LongestName.
bool isTooLong(const QString &fileName);

// The name without its four-character extension, and that extension.
QString baseName(const QString &fileName);
QString extension(const QString &fileName);

// The numbered copy n of the archive: base name, n in decimal, the archive's extension
// (Data.zip, 3 gives Data3.zip).
QString copyName(const QString &fileName, int number);

// The highest number a copy's name may carry: what a 16-bit count holds.
inline constexpr int HighestCopy = 32767;
// The copy number of a name that is exactly base name, decimal digits and the archive's
// extension, with a number from 0 to HighestCopy; -1 for every other name.
int copyNumber(const QString &fileName, const QString &candidate);

// The first of `names` (those a folder holds) that differs only in case from the archive's
// name or from one of its numbered copies' names, which a file system that does not tell
// names apart by case takes for that name; empty when none does.
QString differingOnlyInCase(const QString &fileName, const QStringList &names);

// The functions below look for the files of the archive named `fileName` in `folder`, a
// folder opened once: what they find is read through it, never by a path another may have
// changed meanwhile, and each file is given by its name there.

// The pieces of a split archive that exist (.z01, .z02, … .z100, …), by number.
QMap<int, QString> existingPieces(const SharedFolderFile::Folder &folder, const QString &fileName);

// The later parts of a set spanned on a fixed disk whose first part is the archive that
// exist (its name with the last two characters replaced by 02, 03, …), by number.
QMap<int, QString> existingParts(const SharedFolderFile::Folder &folder, const QString &fileName);

// The pieces that belong to the archive, by number: those its end records count (a set's
// last piece tells how many come before it) that exist; for the first part of a set
// spanned on a disk that is never exchanged, its parts 2, 3, … beside it, as the last of
// them counts them. None when the archive is missing or neither can be read (a link at
// its name only as SharedFolderFile::openForReading() follows it): a file named like a
// piece is then no part of it.
QMap<int, QString> setPieces(const SharedFolderFile::Folder &folder, const QString &fileName);
// The name that piece `number` of the set at `from`, now at `piece`, takes when the set is
// moved to the archive's name `to`: a split set's piece keeps a piece's name, a part of a
// set spanned on a fixed disk a part's (the two differ unless the extension is "zip").
QString pieceNameIn(const QString &to, const QString &from, const QString &piece, int number);
// How many pieces the archive's end records count before it; 0 as for setPieces.
int pieceCount(const QString &archivePath);
// The same for the archive named `fileName` in `folder`, read there.
int pieceCount(const SharedFolderFile::Folder &folder, const QString &fileName);
// The same for the archive opened as `archive`.
int pieceCount(QIODevice &archive);

// Deletes the archive named `fileName` in `folder` with its pieces and the temporary
// files the engine writes pieces into ("name.XXXXXX"), the archive first: a set cut short
// while it is deleted leaves no file under the archive's name that a reader would take for
// the whole set. Each is looked for, found and removed in the folder opened. True when
// none of them is left.
bool removeSet(const SharedFolderFile::Folder &folder, const QString &fileName);
// The same for the archive at `archivePath`, in its folder opened for it.
bool removeSet(const QString &archivePath);

} // namespace ArchiveName
