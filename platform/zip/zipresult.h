#pragma once

#include "platform/profile/sharedfolderfile.h"

#include <QString>

// The numbers the engine reports: results of an operation, warnings about one file and
// the reasons a file is skipped, with their texts (`ZipEngine::CodeText`).
namespace ZipResult {

enum Kind : int {
    KindResult = 0,
    KindWarning = 1,
    KindSkipReason = 2,
};

enum Code : int {
    Success = 0,
    Aborted = 500,
    NothingToDo = 501,
    NoArchivePath = 502,
    ArchiveUnreadable = 503,
    CannotWriteArchive = 504,
    Busy = 505,
    NothingChosen = 506, // a removal without entry patterns
    DiskRefused = 507,
    CannotCreateFolder = 508,
    NoExtractFolder = 510,
    SelfExtractorUnreadable = 511,
    SplitSetUnchangeable = 512, // a removal from a split or spanned set
    ArchiveChanged = 513, // entries chosen by place in an archive replaced or changed since
    DamagedUnchangeable = 514, // a removal from an archive whose structure is damaged
    ArchiveIsForeignLink = 515, // a link in a folder others can write, which is not followed
    ArchiveIsNotRegular = 516, // a named pipe or a device in such a folder, which is not opened
    ArchiveIsForeignFile = 517, // another user's file in such a folder, which is not opened
    ArchiveFolderIsForeignLink = 518, // a link on the archive's path below such a folder
    // A restore that wrote no file, by what kept most of its files back (noFileRestored).
    NoFileRestoredPassword = 519, // the password
    NoFileRestoredDamaged = 520, // damage: the archive's, a piece's or the files' own
    NoFileRestoredUnwritable = 521, // the files could not be written where they go
    NoFileRestoredUnsafe = 522, // names leading outside the folder or through a link
    NoFileRestoredUnsupported = 523, // methods that are not supported
    AnotherSetGiven = 524, // a set's last disk holds another set than the one listed
    // The extraction folder's path led elsewhere while the restore wrote into it: stopped.
    ExtractFolderMoved = 525,
    // Complete, with warnings; a test takes the second as a failure.
    CompletedWithWarnings = 526,
    CompletedWithErrors = 527,
};

enum Warning : int {
    WarnCannotRead = 1,
    WarnSourceNotFound = 2,
    WarnDuplicateName = 3,
    WarnFileChanged = 4,
    WarnInvalidName = 5,
    WarnReplaced = 6, // no longer the file found: a link, a pipe, a device or another file
    WarnFolderUnreadable = 7,
    // A link or another user's file has the name the archive was to take.
    WarnNameInTheWay = 9,
    WarnCrcError = 10,
    WarnDataError = 11,
    WarnWrongPassword = 12,
    WarnUnsupported = 13,
    WarnCannotWrite = 20,
    WarnUnsafeName = 21,
    WarnThroughLink = 22,
    WarnCannotWriteFile = 23,
    WarnNoSelfExtractor = 24,
    // Why an extracted file could not be written, where the system says.
    WarnReadOnlyPlace = 25,
    WarnNoSpace = 26,
    WarnNoPermission = 27,
    WarnNameTooLong = 28,
    // The archive's working file was no longer at its name when it was to be put in place.
    WarnWorkingFileReplaced = 29,
    WarnArchiveDamaged = 30,
    WarnPieceDamaged = 31,
    WarnArchiveCutShort = 32,
    WarnOverlapping = 33,
    WarnNameWithNul = 34,
    // The entries it cannot describe are read from their local headers: a repair (those
    // not found are named by WarnEntryNotFound or counted by WarnEntriesUncounted).
    WarnDirectoryDamaged = 35,
    WarnEntryCutShort = 36, // the archive (or its last piece) ends within the entry
    WarnEntryEndUnknown = 37, // read from its local header, the end of its data is nowhere told
    // Its record's method, CRC or sizes are wrong: restored by those its local header (or
    // its data's own end) gives, as its CRC shows them right.
    WarnRecordWrong = 38,
    WarnDiskNotInserted = 40, // a disk of a set was asked for and not inserted
    WarnEntryOnMissingDisk = 41, // the entry lies on such a disk
    WarnEntryOnLostPiece = 42, // the entry starts on a piece of a set that is missing, empty or cut short
    WarnNamelessEntry = 43, // a record without a name: damaged
    WarnPieceOutOfPlace = 44, // a piece of a set holds another of its pieces (exchanged or renamed)
    WarnPieceForeign = 45, // a file named as a piece of a set holds none of its pieces
    // An encrypted entry fails its check where damage and a wrong password cannot be told apart.
    WarnDamagedOrWrongPassword = 46,
    WarnEntryNotFound = 47, // a damaged directory names the file; it is found nowhere in the archive
    WarnEntriesUncounted = 48, // the end records count more files than a damaged directory's reading found
    // The archive could not be written: the disk failed (an input/output error), whatever
    // room it has.
    WarnDiskFailed = 49,
    // Sources of a zip that meet: what both reach is stored once (the source named).
    WarnSourcesMeet = 50,
    // A link inside a source folder that a source lies through is not stored: what it
    // leads to is, at its path.
    WarnLinkToSource = 51,
    // Entries an archive holds at one place that a restore leaves out for another: one
    // of two entries of the same name (the later is restored), and a file or link where
    // the archive holds a folder.
    WarnNameRepeated = 52,
    WarnFolderInTheWay = 53,
    // The data decode whole but match neither of the entry's records' CRCs, which differ:
    // a restore writes them (where no file has the name yet), as other readers do.
    WarnCrcDisputed = 54,
    // The file's local header disagrees with its central directory record (its CRC, sizes,
    // method or encryption): read by the record, as its CRC shows it right; tools that go by
    // the local header (or compare the two) lose the file.
    WarnHeaderDisagrees = 55,
    // The archive an update started from no longer held the bytes its seal says it was
    // written with (changed since, its time put back): it was read as any other archive.
    WarnSealBroken = 56,
    // The archive could not be written, by the system's error of the write that failed.
    WarnArchiveNoRoom = 57, // the disk is full, or a quota or file-size limit was reached
    WarnArchiveNoAccess = 58, // the user may not write in the archive's folder
    WarnArchiveReadOnly = 59, // the file system is read-only
    WarnArchiveFolderGone = 60, // the folder was removed or replaced, or its disk unmounted, meanwhile
    // A source named (or the folder of a pattern) does not exist: removed, renamed or not mounted.
    WarnSourceMissing = 61,
    // The archive (or a piece of it) may grow past the largest file its destination takes
    // (FAT's 4 GiB − 1 byte, a limit on the size of files): refused before anything is written.
    WarnArchiveTooLarge = 62,
    // The archive could not be written, by the system's error of the write that failed:
    WarnArchiveFileLimit = 63, // it reached the largest size a file may have there (EFBIG)
    WarnArchiveRefused = 64, // the file system refused the file (EINVAL: a name or size it does not take)
    WarnDiskGone = 65, // the disk went away (taken out or unmounted) while it was written
};

// Warnings that mean a file was left out (unreadable, or refused for a name another file
// already has or that is not valid), lost or damaged (result 527); the others give 526.
bool isError(int warning);
// The result of a restore that wrote no file, from the error that kept most of its
// files back.
int noFileRestored(int warning);
// The warning for an archive (or a piece of it) that could not be written, from the
// system's error number of the write that failed: a disk that failed (EIO), one that went
// away (ENODEV and the like), a full one, a file at its file system's largest size (EFBIG),
// one the file system refused (EINVAL), one without access, a read-only one and a folder
// gone are each told apart.
int cannotWriteArchive(int error);
// Whether the warning is one cannotWriteArchive() gives: the archive was not written.
bool archiveNotWritten(int warning);
// Whether the warning says why the archive could not be written: a full disk, a file at its
// largest size or refused, no access, a read-only disk, its folder gone, or too large to be
// written there at all.
bool saysWhyArchiveUnwritten(int warning);
// A disk of a set spanned over disks (numbered from 1) that failed while its part was
// written: the warning's text naming it.
QString diskFailedText(int disk);

enum SkipReason : int {
    SkipNone = 0,
    SkipNotIncluded = 1,
    SkipExcluded = 2,
    SkipDate = 3,
    SkipSize = 4,
    SkipAttributes = 5,
    SkipInArchive = 6,
    SkipNotInArchive = 7,
    SkipOlderDate = 8,
    SkipUnreadable = 9,
    SkipExists = 10,
    SkipNotExists = 11,
    SkipNewerOnDisk = 12,
    SkipReplaced = 13,
    SkipNotAFile = 14, // a pipe, a socket or a device
};

QString text(int kind, int code);
// The result for an archive the program does not open as it stands, as it lies in a
// folder others can write (a link, a named pipe, another user's file); Success when none.
int refusalResult(const SharedFolderFile::Refusal &refused);

} // namespace ZipResult
