#pragma once

#include "platform/system/driveinfo.h"

#include <QString>

// What the file system that holds a destination takes: the room left on it, the largest
// file it (and the system's limit on the files this process writes) lets a file grow to,
// the names it refuses, and whether it tells names apart by case. Every judgement of a
// destination's room and of its file system's limits goes through here, so that a FAT
// stick, an exFAT stick and a process under "ulimit -f" are judged alike everywhere.
class DestinationFileSystem
{
public:
    // The file systems whose rules differ from those of Linux's own.
    enum class Family {
        // FAT12/16/32 (vfat, msdos, a FUSE driver of FAT): files of at most 4 GiB − 1
        // byte, names without " * : < > ? \ | or control characters, not ending in a dot
        // or a blank, told apart without regard to case.
        Fat,
        // exFAT: the names of FAT, files of any size.
        ExFat,
        Other,
    };

    // The largest file FAT takes.
    static constexpr qint64 FatLargestFile = (qint64(4) << 30) - 1;

    // The file system that holds `path` (or would hold it: the deepest folder on its way
    // that exists), as the drives' provider tells it.
    static DestinationFileSystem of(const QString &path);
    // The one a drive tells of.
    explicit DestinationFileSystem(const DriveInfo &drive);

    Family family() const { return m_family; }
    // The name the user knows it by ("FAT32", "FAT", "exFAT", or the system's type).
    QString name() const { return m_name; }
    // Where it is mounted.
    QString mountPoint() const { return m_drive.rootPath; }

    // The bytes the user may still write on it; 0 when it cannot be read.
    qint64 bytesFree() const;

    // The largest file that may be written there: the file system's largest, and never more
    // than the system's limit on the size of this process's files (ulimit -f); -1 when
    // neither limits it.
    qint64 largestFile() const;
    // What sets largestFile(), as a phrase ("the FAT file system of /media/stick", "the
    // system's limit on the size of the files this program writes (ulimit -f)").
    QString largestFileSetBy() const;

    // Whether a file may have a second name there (a hard link): FAT and exFAT have none.
    bool takesSecondNames() const { return m_family == Family::Other; }
    // Whether names that differ only in case are two names there.
    bool caseSensitive() const { return m_family == Family::Other; }
    // What of `name` the file system refuses, as a phrase ("\":\" and \"?\"", "a trailing
    // dot"); empty when it takes the name.
    QString refusedIn(const QString &name) const;
    // Why `what` ("The archive's name", "The custom directory name") cannot be used there, with
    // what to do: empty when the name is taken. Names are shown escaped.
    QString refusedNameText(const QString &what, const QString &name) const;
    // Why an archive named `name` cannot be written beside `other`, which that folder already
    // holds and which differs from it only in case (told apart nowhere but on a file system
    // that tells case apart). Names are shown escaped.
    QString caseClash(const QString &name, const QString &other) const;

private:
    DriveInfo m_drive;
    Family m_family = Family::Other;
    QString m_name;
};
