/*
 * Turns the engine's numbers into decisions and English texts. A failed write's system error
 * number becomes a warning through cannotWriteArchive(); isError(), archiveNotWritten() and
 * saysWhyArchiveUnwritten() then sort warnings into groups, and noFileRestored() turns one into
 * the result of a restore that wrote nothing. refusalResult() does the same for an archive that is
 * not opened because of where it lies. The texts are reached through text(), which picks one of
 * three tables by kind, as the same number can mean different things in each. The functions keep
 * no state, so they can be called in any order.
 */
#include "platform/zip/zipresult.h"

#include <cerrno>

namespace ZipResult {

// Works from a fixed list, so the numeric value plays no part: WarnCrcError (10) gives true, while
// WarnFileChanged (4) and WarnRecordWrong (38) give false. The parameter is a plain int, so a
// compiler does not point out an enumerator that has no case. A new warning that means a lost file
// must be added here by hand, or the operation ends as 526 instead of 527.
bool isError(int warning)
{
    switch (warning) {
    case WarnCannotRead:
    case WarnDuplicateName:
    case WarnInvalidName:
    case WarnReplaced:
    case WarnFolderUnreadable:
    case WarnCrcError:
    case WarnDataError:
    case WarnWrongPassword:
    case WarnUnsupported:
    case WarnCannotWrite:
    // These two tell of an archive that was not put in place because of what stood at a name. They
    // count as errors here, but archiveNotWritten() gives false for them, as they do not come from
    // a failed write.
    case WarnNameInTheWay:
    case WarnWorkingFileReplaced:
    case WarnUnsafeName:
    case WarnThroughLink:
    case WarnCannotWriteFile:
    case WarnReadOnlyPlace:
    case WarnNoSpace:
    case WarnNoPermission:
    case WarnNameTooLong:
    case WarnArchiveDamaged:
    case WarnPieceDamaged:
    case WarnArchiveCutShort:
    case WarnOverlapping:
    case WarnNameWithNul:
    case WarnEntryCutShort:
    case WarnEntryEndUnknown:
    case WarnDiskNotInserted:
    case WarnEntryOnMissingDisk:
    case WarnEntryOnLostPiece:
    case WarnNamelessEntry:
    case WarnPieceOutOfPlace:
    case WarnPieceForeign:
    case WarnDamagedOrWrongPassword:
    case WarnEntryNotFound:
    case WarnEntriesUncounted:
    case WarnDiskFailed:
    // The next three concern entries whose data may well be readable. A restore leaves out the
    // first two in favour of another entry, and writes the third although neither CRC confirms it,
    // so in each case the user may not get the file expected.
    case WarnNameRepeated:
    case WarnFolderInTheWay:
    case WarnCrcDisputed:
    case WarnArchiveNoRoom:
    case WarnArchiveNoAccess:
    case WarnArchiveReadOnly:
    case WarnArchiveFolderGone:
    case WarnArchiveTooLarge:
    case WarnArchiveFileLimit:
    case WarnArchiveRefused:
    case WarnDiskGone:
        return true;
    // Takes the warnings after which the file is still there, such as WarnHeaderDisagrees (55),
    // whose CRC matched. WarnDirectoryDamaged (35) also lands here: the files it could not find
    // are reported by WarnEntryNotFound (47) or WarnEntriesUncounted (48), and those are in the
    // list above. Zero and unknown numbers give false too.
    default:
        return false;
    }
}

// Folds many warnings into five results, 519 to 523, and never gives Success. The caller must
// already know that no file was written and must have picked the warning that stands for most of
// the failures; nothing is counted here. For example, WarnNoSpace (26) becomes
// NoFileRestoredUnwritable (521).
int noFileRestored(int warning)
{
    switch (warning) {
    case WarnWrongPassword:
    // Damage and a wrong password cannot be told apart for this warning. It is put with the
    // password, which the user can try again, rather than with damage.
    case WarnDamagedOrWrongPassword:
        return NoFileRestoredPassword;
    // The general write failures share a result with those of an extracted file, since during a
    // restore the destination folder is what is written to.
    case WarnCannotWrite:
    case WarnDiskFailed:
    case WarnCannotWriteFile:
    case WarnReadOnlyPlace:
    case WarnNoSpace:
    case WarnNoPermission:
    case WarnNameTooLong:
        return NoFileRestoredUnwritable;
    case WarnUnsafeName:
    case WarnThroughLink:
    case WarnNameWithNul:
        return NoFileRestoredUnsafe;
    case WarnUnsupported:
        return NoFileRestoredUnsupported;
    // Damage is the catch-all: bad CRCs, unreadable data, entries cut short and missing disks or
    // pieces end here without being listed. A new warning with another cause needs its own case
    // above, or the user is told that the archive is damaged.
    default:
        return NoFileRestoredDamaged;
    }
}

// Expects the error number saved right after the failing call, because later calls may overwrite
// errno. Errors that call for the same remedy share a warning, so the text can tell the user what
// to do. For example, ENOSPC gives WarnArchiveNoRoom (57), for which isError(),
// archiveNotWritten() and saysWhyArchiveUnwritten() are all true.
int cannotWriteArchive(int error)
{
    switch (error) {
    case EIO:
    // EREMOTEIO and, below, ENOMEDIUM are Linux error numbers that other systems may not define,
    // so this switch ties the file to that platform.
    case EREMOTEIO:
        return WarnDiskFailed;
    // The device or its medium is no longer there. This is kept apart from EIO, where the device
    // is still reached but fails the transfer, because the two have different texts.
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return WarnDiskGone;
    case ENOSPC:
    // A used-up quota stops a write even when the disk itself has free space. It shares the
    // warning of a full disk, whose text names both causes.
    case EDQUOT:
        return WarnArchiveNoRoom;
    // Not grouped with ENOSPC: the file has reached a size limit, so freeing space would not help.
    case EFBIG:
        return WarnArchiveFileLimit;
    case EINVAL:
        return WarnArchiveRefused;
    case EACCES:
    case EPERM:
        return WarnArchiveNoAccess;
    case EROFS:
        return WarnArchiveReadOnly;
    // While an archive is being written, a missing path component means that its folder went away.
    // ESTALE is the same event seen on a network file system, where the handle outlives the folder
    // it stood for.
    case ENOENT:
    case ENOTDIR:
    case ESTALE:
        return WarnArchiveFolderGone;
    // Also taken for 0, when no error number was recorded. The warning then says that the write
    // failed but gives no reason, which is why saysWhyArchiveUnwritten() is false for it.
    default:
        return WarnCannotWrite;
    }
}

// Covers each warning that cannotWriteArchive() can return, and also WarnArchiveTooLarge (62),
// which is raised before anything is written. A warning added to cannotWriteArchive() must be
// added here or in saysWhyArchiveUnwritten(), and in isError() as well; at present each one
// accepted here is also an error there.
bool archiveNotWritten(int warning)
{
    return warning == WarnDiskFailed || warning == WarnDiskGone || warning == WarnCannotWrite
        || saysWhyArchiveUnwritten(warning);
}

// WarnDiskFailed and WarnDiskGone are left out although their texts do give a reason, so a caller
// that wants them too must test for them or use archiveNotWritten(). WarnCannotWrite is left out
// because it has no reason to give.
bool saysWhyArchiveUnwritten(int warning)
{
    return warning == WarnArchiveNoRoom || warning == WarnArchiveNoAccess || warning == WarnArchiveReadOnly
        || warning == WarnArchiveFolderGone || warning == WarnArchiveTooLarge || warning == WarnArchiveFileLimit
        || warning == WarnArchiveRefused;
}

namespace {

// Why a disk fails a write, after what failed.
QString diskFailedReason()
{
    // Starts in lower case and ends with a full stop, because both users put it after a colon:
    // diskFailedText() after the disk's number, and warningText() after the general sentence on
    // the archive.
    return QStringLiteral("an input/output error (the disk is damaged or failing, or was taken out while it "
                          "was written), not a lack of room.");
}

} // namespace

// For disk 2 the text begins "Disk 2 could not be written: an input/output error". The number goes
// into the first part before the reason is appended, so arg() never looks at the reason.
QString diskFailedText(int disk)
{
    return QStringLiteral("Disk %1 could not be written: ").arg(disk) + diskFailedReason();
}

namespace {

// Has a text for each enumerator of Code. It sits in the unnamed namespace, so other source files
// reach it through text() with KindResult.
QString resultText(int code)
{
    switch (code) {
    case Success:
        return QStringLiteral("Operation completed successfully.");
    case Aborted:
        return QStringLiteral("The operation was aborted.");
    case NothingToDo:
        return QStringLiteral("No files were found to process.");
    case NoArchivePath:
        return QStringLiteral("No archive file name was given.");
    case ArchiveUnreadable:
        return QStringLiteral("The archive cannot be opened or is not a valid zip file.");
    case CannotWriteArchive:
        return QStringLiteral("The archive could not be written.");
    case Busy:
        return QStringLiteral("Another operation is already running.");
    case NothingChosen:
        return QStringLiteral("No entries were chosen for removal; nothing was removed.");
    case DiskRefused:
        return QStringLiteral("The disk asked for was not inserted.");
    case CannotCreateFolder:
        return QStringLiteral("The extraction folder cannot be created.");
    case NoExtractFolder:
        return QStringLiteral("No extraction folder was given.");
    case SelfExtractorUnreadable:
        return QStringLiteral("The self-extractor module cannot be read.");
    case SplitSetUnchangeable:
        return QStringLiteral("Entries cannot be removed from a split or spanned set.");
    case DamagedUnchangeable:
        return QStringLiteral("The archive is damaged; nothing was removed. Restore what it holds into a new backup.");
    case ArchiveChanged:
        // Adjacent literals are joined with nothing between them. Each piece that continues on
        // another line therefore ends with a space, and without it two words would run together.
        return QStringLiteral("The archive has changed since it was listed; nothing was done. "
                              "Choose the files again in the new list.");
    case AnotherSetGiven:
        return QStringLiteral("The last disk given holds another backup than the one listed; nothing was done. "
                              "That backup is listed now: choose from the new list, or give the disks of the one "
                              "you want.");
    case ArchiveIsForeignLink:
        return QStringLiteral("The archive's name is a symbolic link in a folder others can write; "
                              "it was not followed.");
    case ArchiveIsNotRegular:
        return QStringLiteral("The archive's name is a named pipe or a device in a folder others can write; "
                              "it was not opened.");
    case ArchiveIsForeignFile:
        return QStringLiteral("The archive's name is another user's file in a folder others can write; "
                              "it was not opened.");
    case ArchiveFolderIsForeignLink:
        return QStringLiteral("A folder on the archive's path is a symbolic link in a folder others can write; "
                              "it was not followed.");
    // The five texts of noFileRestored() begin in lower case, unlike the other results, so a
    // caller that shows one by itself shows a sentence without a capital.
    case NoFileRestoredPassword:
        return QStringLiteral("no file could be restored: the password is missing or wrong.");
    case NoFileRestoredDamaged:
        return QStringLiteral("no file could be restored: the archive or its files are damaged, cut short or missing.");
    case NoFileRestoredUnwritable:
        return QStringLiteral("no file could be restored: the files could not be written in the destination folder.");
    case NoFileRestoredUnsafe:
        return QStringLiteral("no file could be restored: the files' names lead outside the destination folder "
                              "or through a symbolic link.");
    case NoFileRestoredUnsupported:
        return QStringLiteral("no file could be restored: the files use a compression or encryption method "
                              "that is not supported.");
    case ExtractFolderMoved:
        return QStringLiteral("The extraction folder was moved or replaced while the files were restored into it; "
                              "the restore stopped.");
    case CompletedWithWarnings:
        return QStringLiteral("Operation completed with warnings.");
    case CompletedWithErrors:
        return QStringLiteral("Operation completed, but some files could not be processed.");
    // Keeps the number visible instead of returning an empty text. The gap in the enumeration,
    // 509, ends here as "Unknown result code 509.", and so does a warning number passed with the
    // wrong kind.
    default:
        return QStringLiteral("Unknown result code %1.").arg(code);
    }
}

// The texts state what became of the file or archive as well as the cause, so they depend on what
// the engine does after each warning. If that behaviour changes, for instance which of two entries
// with the same name is restored, the text must change with it.
QString warningText(int code)
{
    switch (code) {
    case WarnCannotRead:
        return QStringLiteral("The file could not be read and was not added.");
    case WarnSourceNotFound:
        return QStringLiteral("No file matches this pattern.");
    case WarnDuplicateName:
        return QStringLiteral("Another file already has this name in the archive; the file was not added.");
    case WarnFileChanged:
        return QStringLiteral("The file changed while it was being compressed.");
    case WarnInvalidName:
        return QStringLiteral("The name is not valid in an archive; the file was not added.");
    case WarnReplaced:
        return QStringLiteral("The file was replaced (by a link, a pipe, a device or another file) after it was found; "
                              "it was not added.");
    case WarnFolderUnreadable:
        return QStringLiteral("The folder could not be read; nothing in it was added.");
    case WarnCrcError:
        return QStringLiteral("The file is damaged: its CRC does not match.");
    case WarnDataError:
        return QStringLiteral("The file is damaged: its data cannot be read.");
    case WarnWrongPassword:
        return QStringLiteral("The password is missing or wrong.");
    case WarnUnsupported:
        return QStringLiteral("The file uses a compression or encryption method that is not supported.");
    case WarnCannotWrite:
        return QStringLiteral("The archive could not be written.");
    case WarnNameInTheWay:
        return QStringLiteral("A link or another user's file has this name in a folder others can write; it was neither "
                              "followed nor replaced, and the archive was not put in place.");
    case WarnWorkingFileReplaced:
        return QStringLiteral("The archive's working file was moved away and something else put at its name "
                              "(in a folder others can write); the archive was not put in place.");
    case WarnUnsafeName:
        return QStringLiteral("The entry's name leads outside the extraction folder; the entry was not extracted.");
    case WarnThroughLink:
        return QStringLiteral("The entry would be written through a symbolic link; the entry was not extracted.");
    case WarnCannotWriteFile:
        return QStringLiteral("The extracted file could not be written.");
    // This and the next three concern an extracted file. The archive's own write failures have
    // separate warnings and texts further down, so a full disk is WarnNoSpace (26) in one case and
    // WarnArchiveNoRoom (57) in the other.
    case WarnReadOnlyPlace:
        return QStringLiteral("The extracted file could not be written: read-only file system.");
    case WarnNoSpace:
        return QStringLiteral("The extracted file could not be written: no space left on device.");
    case WarnNoPermission:
        return QStringLiteral("The extracted file could not be written: permission denied.");
    case WarnNameTooLong:
        return QStringLiteral("The extracted file could not be written: its name is too long for the file system.");
    case WarnNoSelfExtractor:
        return QStringLiteral("An archive in pieces cannot extract itself; it was written as an ordinary zip file.");
    case WarnArchiveDamaged:
        return QStringLiteral("The archive is damaged: its end record does not agree with its central directory.");
    case WarnPieceDamaged:
        return QStringLiteral("This piece of the archive is missing, empty or cut short.");
    case WarnArchiveCutShort:
        return QStringLiteral("The archive is damaged or cut short: its central directory is missing. "
                              "Only the entries before the damage can be read.");
    case WarnOverlapping:
        return QStringLiteral("The entry's data overlap another entry's (a zip bomb); the entry was not read.");
    case WarnNameWithNul:
        return QStringLiteral("The entry's name holds a NUL character, which no file name can hold; "
                              "the entry was not extracted.");
    case WarnDirectoryDamaged:
        return QStringLiteral("The archive is damaged: its central directory cannot be read whole. Its files were "
                              "looked for by their local headers; each file found was read, and each one not found "
                              "is named.");
    case WarnEntryCutShort:
        return QStringLiteral("The file is cut short: the archive ends within its data.");
    case WarnEntryEndUnknown:
        return QStringLiteral("The end of the file's data cannot be found (the archive has lost its central directory); "
                              "the entry was not read.");
    case WarnRecordWrong:
        return QStringLiteral("The archive is damaged: the file's central directory record is wrong (its size, "
                              "CRC or method). The file was read as its local header (or its data) tell, and its CRC "
                              "matches.");
    case WarnDiskNotInserted:
        return QStringLiteral("This disk of the set was not inserted; the files that lie on it were not read.");
    case WarnEntryOnMissingDisk:
        return QStringLiteral("The file lies on a disk of the set that was not inserted; it was not read.");
    case WarnEntryOnLostPiece:
        return QStringLiteral("The file lies on a piece of the set that is missing, empty, cut short or not in its "
                              "place; it was not read.");
    case WarnNamelessEntry:
        return QStringLiteral("The archive is damaged: an entry has no name (its record is damaged); it was not read.");
    case WarnPieceOutOfPlace:
        return QStringLiteral("This piece of the archive holds another piece of the same set (the pieces were "
                              "exchanged or renamed); the files that lie on it were not read.");
    case WarnPieceForeign:
        return QStringLiteral("This file is not a piece of this archive (it belongs to another set or holds other "
                              "data); the files that lie on it were not read.");
    case WarnEntryNotFound:
        return QStringLiteral("The archive's damaged central directory names this file, but it was found nowhere in "
                              "the archive; it was not read.");
    case WarnEntriesUncounted:
        return QStringLiteral("The archive is damaged: its end record counts more files than its damaged central "
                              "directory names or were found in it; those were not read.");
    case WarnDamagedOrWrongPassword:
        return QStringLiteral("The file is damaged, or the password is wrong: its encrypted data do not check.");
    case WarnDiskFailed:
        // Joined at run time, since the reason is shared with diskFailedText(). This form names no
        // disk; for a set spanned over disks, diskFailedText() gives the text with the number.
        return QStringLiteral("The archive could not be written: ") + diskFailedReason();
    case WarnSourcesMeet:
        return QStringLiteral("This source and another source of the backup take some of the same files or folders; "
                              "each was stored once.");
    case WarnLinkToSource:
        return QStringLiteral("A source of the backup is this symbolic link, or lies through it, and is followed: the "
                              "link itself was not stored; what it leads to was, under its name.");
    case WarnNameRepeated:
        return QStringLiteral("A later entry of the archive has the same name: a restore writes that one, not this one "
                              "(chosen alone, this one can be restored to another folder).");
    case WarnFolderInTheWay:
        return QStringLiteral("The archive also holds a folder of this name (with files in it): a restore makes the "
                              "folder, and leaves out this file or link.");
    case WarnCrcDisputed:
        return QStringLiteral("The file's data match neither of the two CRCs the archive holds for it, which differ: "
                              "the file may be damaged. A restore writes it all the same (as other zip tools do), "
                              "unless a file of its name is there already.");
    case WarnSealBroken:
        return QStringLiteral("The archive no longer held the bytes it was written with (it was changed since, and its "
                              "time of change put back): every file it held was checked before it was carried over.");
    case WarnHeaderDisagrees:
        return QStringLiteral("The archive is damaged: the file's local header disagrees with its central directory "
                              "record (its CRC, sizes or method). The file was read as the record tells, and its CRC "
                              "matches; other zip tools cannot extract it.");
    case WarnArchiveNoRoom:
        return QStringLiteral("The archive could not be written: the disk is full (no space left on it, or a disk "
                              "quota was reached). Make room on it or choose a destination with more room, then run "
                              "the backup again.");
    // Unlike WarnArchiveFileLimit below, this does not come from a system error: it is a refusal
    // made in advance, so the text can say that nothing was written.
    case WarnArchiveTooLarge:
        return QStringLiteral("The archive was not written: it may grow larger than the largest file its destination "
                              "takes. Nothing was written there.");
    case WarnArchiveFileLimit:
        return QStringLiteral("The archive could not be written: it reached the largest size a file may have there "
                              "(the file system's, or the system's limit on the size of files), not a lack of room.");
    case WarnArchiveRefused:
        return QStringLiteral("The archive could not be written: the disk's file system refused the file (invalid "
                              "argument: a name, or a size, that file system does not take).");
    case WarnDiskGone:
        return QStringLiteral("The archive could not be written: the disk went away (it was taken out or unmounted "
                              "while it was written).");
    case WarnArchiveNoAccess:
        return QStringLiteral("The archive could not be written: permission denied (you may not write in its "
                              "folder). Choose a folder you may write in, or ask its owner for write access, then run "
                              "the backup again.");
    case WarnArchiveReadOnly:
        return QStringLiteral("The archive could not be written: the disk is read-only (mounted read-only or "
                              "write-protected). Choose another destination, or make the disk writable.");
    case WarnArchiveFolderGone:
        return QStringLiteral("The archive could not be written: its folder was removed, renamed or replaced, or its "
                              "disk was unmounted, while the backup ran. Check the destination, then run the backup "
                              "again.");
    case WarnSourceMissing:
        return QStringLiteral("This folder (or file) does not exist: it was removed or renamed, or lies on a disk "
                              "that is not mounted. Nothing was taken from it.");
    // The numbers 8 and 39 have no enumerator and end here, as does 0, which is Success only among
    // the results.
    default:
        return QStringLiteral("Unknown warning %1.").arg(code);
    }
}

// These are short reasons without a closing full stop, unlike the sentences of the other two
// tables. SkipNone (0) has no case and would give "Unknown reason 0", so ask only for a file that
// was in fact skipped.
QString skipText(int code)
{
    switch (code) {
    case SkipNotIncluded:
        return QStringLiteral("Does not match the include masks");
    case SkipExcluded:
        return QStringLiteral("Matches the exclude masks");
    case SkipDate:
        return QStringLiteral("Outside the date range");
    case SkipSize:
        return QStringLiteral("Outside the size range");
    case SkipAttributes:
        return QStringLiteral("Attributes do not match");
    case SkipInArchive:
        return QStringLiteral("Already in the archive");
    case SkipNotInArchive:
        return QStringLiteral("Not in the archive");
    case SkipOlderDate:
        return QStringLiteral("Older than the copy in the archive");
    case SkipUnreadable:
        return QStringLiteral("Cannot be read");
    case SkipExists:
        return QStringLiteral("Already exists in the destination folder");
    case SkipNotExists:
        return QStringLiteral("Does not exist in the destination folder");
    // The name speaks of the file on disk and the text of the entry: a newer file in the folder
    // means that the entry is the older one. SkipOlderDate above compares with the copy in the
    // archive instead.
    case SkipNewerOnDisk:
        return QStringLiteral("Older than the file in the destination folder");
    case SkipReplaced:
        return QStringLiteral("Replaced since it was found");
    case SkipNotAFile:
        return QStringLiteral("Not a file (a pipe, a socket or a device)");
    default:
        return QStringLiteral("Unknown reason %1").arg(code);
    }
}

} // namespace

// The kind is needed because the numbers overlap: 10 is WarnCrcError as a warning but SkipExists
// as a skip reason, and 0 is a success only as a result. An unknown code still gives a text with
// its number, whereas an unknown kind gives a null QString, so an empty answer points to a wrong
// kind.
QString text(int kind, int code)
{
    switch (kind) {
    case KindResult:
        return resultText(code);
    case KindWarning:
        return warningText(code);
    case KindSkipReason:
        return skipText(code);
    default:
        return {};
    }
}

// Callers can treat any value other than Success as a reason not to open the archive, and pass it
// to text() with KindResult.
int refusalResult(const SharedFolderFile::Refusal &refused)
{
    switch (refused.kind) {
    case SharedFolderFile::Refusal::None:
        return Success;
    case SharedFolderFile::Refusal::Link:
        // onTheWay separates a link in one of the path's folders (518) from a link at the
        // archive's own name (515). It is looked at for links only.
        return refused.onTheWay ? ArchiveFolderIsForeignLink : ArchiveIsForeignLink;
    case SharedFolderFile::Refusal::NotRegular:
        return ArchiveIsNotRegular;
    // These five kinds share one result and therefore one text. Code that must tell them apart has
    // to look at the Refusal itself, as the result no longer shows which it was.
    case SharedFolderFile::Refusal::OtherOwner:
    case SharedFolderFile::Refusal::OpenFolder:
    case SharedFolderFile::Refusal::OthersFolder:
    case SharedFolderFile::Refusal::WritableByOthers:
    case SharedFolderFile::Refusal::OthersFolderInShared:
        return ArchiveIsForeignFile;
    }
    // Reached only for a kind without a case. The switch has no default, so compilers that check
    // enum switches can point out a kind that was added but not handled. Such a kind needs a case
    // above, because falling through to here reports that nothing was refused.
    return Success;
}

} // namespace ZipResult
