#pragma once

#include "program/run/pendingarchive.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QWidget;
class ZipEngine;

// What a run or the viewer asks of the user when a set of parts is read and some are
// not at hand, and what a run asks and says about the disks of a set it writes.
namespace DiskPrompt {

// For a set on a disk that is never exchanged: the parts missing beside the archive at
// `archivePath`, by their file names, to be copied into its folder (OK looks again,
// "Read without them" reads what the others hold, Cancel stops). Names are shown escaped.
QString missingParts(const QStringList &names, const QString &archivePath);

// Who asks for a disk: a run, or the viewer, whose request for a set's last disk is worded
// its own way.
enum class Asker { Run, Viewer };

// The request for disk `number` of a set (0: its last disk), a disc's when `disc`, with
// the drive it goes into and the backup it is for (each when known) on a line of their
// own. Names are shown escaped.
QString insertDisk(qint32 number, bool disc, const QString &drive, const QString &backup, Asker asker);

// What the viewer adds to its request for a set's last disk when the disk it opened the set
// from holds archives of one file beside it under numbered copies of the name (`names`):
// one may be the backup looked for. Names are shown escaped.
QString wholeArchivesBeside(const QStringList &names);

// Why a disk the run found full has no room, added to "This disk is full.": what takes
// its room (the previous backup this run set aside on it as `setAside`, or that has its own
// name `previous` on it again, called a part of an older set of the backup when
// `olderAside`; the parts of the configuration's previous set it holds, by number, which the
// run keeps (under Create New File, `createNewKeeps`), those of its older sets,
// `olderParts`, and those runs that did not finish left there, `unfinishedParts`; other files
// on it, by name) and what to do. Empty when none of these is known. Names are shown escaped.
QString roomTaken(const QString &setAside, const QString &previous, const QMap<int, QString> &previousParts,
                  bool createNewKeeps, const QStringList &others, const QMap<int, QString> &olderParts = {},
                  bool olderAside = false, const QMap<int, QString> &unfinishedParts = {});

// Why the disk in the drive cannot take part `number`: the configuration's own part has
// its name there, at `path`, a part of its previous set (`older` false) or of an older
// one, which the run keeps.
QString partKept(int number, const QString &path, bool older);

// The question before a run first removes files of the sets the configuration keeps from
// the disk in the drive to make room for part `part` of the new set: `files`, each named as
// it is (the previous backup's, or an older set's), and whether the previous backup is not
// whole from then on until the new set is. `fits`: the rest of the new set is known to fit
// on this disk once they are gone; else it may need more than the `room` bytes they leave
// (shown in the locale's units). Yes removes them, No keeps them and asks for another disk,
// Cancel stops. Names are shown escaped.
QString removeForRoom(qint32 part, const QList<PendingArchive::KeptFile> &files, bool fits, qint64 room);
// Why a scheduled run keeps those files on the disk in the drive and stops: the rest of
// the new set from part `part`, at most `bytesLeft` bytes (-1: not known), is not known to
// fit in the `room` bytes their removal leaves. Names are shown escaped.
QString keptForRoom(qint32 part, const QList<PendingArchive::KeptFile> &files, qint64 bytesLeft, qint64 room);
// What the run did with those files when the question was answered No (`stopped` false) or
// Cancel.
QString keptAsAnswered(const QList<PendingArchive::KeptFile> &files, bool stopped);

// What the disks (or discs) that hold the parts numbered `parts` of a set ended unfinished
// hold, one line each, with what to do with them (the first disk's line is the caller's:
// it tells of the previous backup too).
QStringList failedSetDisks(const QList<int> &parts, bool discs);

// Asks, over `owner`, for what the engine's InsertDisk wants, in the words of `request`:
// OK when it is in place; Cancel stops the operation; where the engine can read the set
// without it, a third answer skips the disk ("Skip this disk"; "Read without them" for
// parts asked for by their names), which the engine is told. True when OK was pressed.
bool ask(QWidget *owner, ZipEngine &engine, const QString &request);

} // namespace DiskPrompt
