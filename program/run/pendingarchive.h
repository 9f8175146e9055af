#pragma once

#include "platform/profile/sharedfolderfile.h"
#include "program/run/archiverecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class IniFile;

// How a run puts its new archive where the old one stood without ever losing the old
// one. The new archive is written under a temporary name beside the old one and takes
// the archive's name only when the run commits it (once it is complete, and tested when
// the run tests it); until then the old archive keeps its name. An update starts from a
// second name of the old archive (and of each piece of a split set) and is committed the
// same way. The numbered copy of the old archive is made, and copies beyond "Keep last"
// are deleted, only then as well. A run whose new archive left files out keeps the old
// archive as a numbered copy whatever the existing-file action says, and deletes no copy;
// when the old archive is itself one that left files out, the new one replaces it instead.
//
// A journal beside the configuration file records the run, and which side of the commit
// it is on, from before anything is changed until its end has been recorded, so that the
// next start of the program puts right what a run that never ended left behind and
// records its end. A run whose journal cannot be written does not start.
namespace PendingArchive {

// The journal's name: the configuration file's, followed by this.
inline const QString JournalSuffix = QStringLiteral(".run");

// What the run does with the archive already there.
struct Plan
{
    // The configuration file of the run; the journal is kept beside it.
    QString configuration;
    // The archive's own path, and the numbered copy the old archive becomes when it is
    // kept (the next number after the highest copy there).
    QString archive;
    QString copy;
    // Keep the old archive as the numbered copy (else the new archive replaces it).
    bool keepOld = false;
    // The archive under the name is none of this configuration's (its record does not know
    // it): whatever the action, it is kept as the numbered copy, which is never counted
    // among the configuration's own.
    bool foreignOld = false;
    // The numbered copies of the archive this configuration made that are there, by
    // number, with their identities: the only ones it ever deletes.
    QMap<int, QString> ownCopies;
    // Their numbers, the oldest written first, as the record says (see
    // ArchiveRecord::Holdings::copiesWritten): "Keep last" deletes the oldest.
    QList<int> copiesWritten;
    // With Overwrite: the own copy that holds the archive the new one replaces, when another
    // moved it aside from the archive's name (see ArchiveRecord::Holdings::lastCopy); it
    // goes once the new archive is in place. -1 otherwise.
    int replacedCopy = -1;
    // The identity of the old archive when it is the configuration's own; empty otherwise.
    QString oldIdentity;
    // Which file that old archive was when it was read to know it (see
    // ArchiveRecord::Holdings::archiveFile): the only one an update starts from.
    SharedFolderFile::Identity oldFile;
    // Which files were read as that old archive's pieces when it is a split set (see
    // ArchiveRecord::Holdings::archivePieces): the only ones an update starts from with it.
    QList<SharedFolderFile::Identity> oldPieces;
    // What the run's end keeps of the record (the configuration's own files found there,
    // and what of the record is gone); the archive the run puts in place joins it.
    ArchiveRecord::Change recordChange;
    // "Keep last": when keepLast is above 0 and below totalFiles (the configuration's own
    // copies, with the old archive when it is its own), its oldest own copies are deleted
    // until keepLast copies are left, the one its old archive becomes among them. Written
    // in place, the sets the record holds on every disk are counted instead, and those
    // past keepLast go as their disks come back to the drive; its own copies of one file
    // there that are none of those sets count as older than any set.
    int keepLast = 0;
    int totalFiles = 0;
    // The engine writes the archive under its own name: it spans disks, whose pieces
    // cannot be renamed afterwards. The old archive, when it is to be kept or replaced, is
    // moved to the numbered copy before the zip and put back when the zip does not succeed.
    bool inPlace = false;
    // Written in place on removable disks: every part has the archive's own name, on a
    // disk of its own (else each part has its own name, see ZipSplitSink::partName()).
    bool removableDisks = false;
    // The engine updates the old archive (refresh): no copy of it is kept.
    bool refresh = false;
    // Why a refresh asked for is not done (the old archive is another's, or in pieces it
    // cannot update): the run makes a new archive and keeps the old one as a numbered copy.
    // Empty otherwise.
    QString unrefreshed;
    // The old archive was removed before the run, to make room for the new one (see
    // removePrevious()): until the new archive is in place there is none.
    bool previousRemoved = false;
};

// Before a run of the configuration: puts right what its previous run left unfinished
// (a commit a failure or the end of the program cut short is finished now; an old archive
// it set aside without a journal gets its name back, or a numbered copy's). False when
// the run must not start: that run is under way in another instance of the program, or
// its new archive is half in place and cannot be finished now. `lines` tells what was
// found; when the run must not start, its last line says why.
bool finishEarlierRun(const QString &configuration, const QString &archive, QStringList &lines);

// Starts a run's archive: records the journal, which the run holds locked until it ends,
// and, writing in place, moves the old archive to its copy. The path the engine is to
// write; empty, with the reason in `failure`, when the journal is in use by another
// instance or cannot be written, or the old archive cannot be moved or given a second
// name for its update (nothing is changed then).
// A configuration folder that cannot take the journal (it cannot be written, its disk is
// full) does not stop the run: it goes on without one (see unjournaled()).
QString begin(const Plan &plan, QString &failure);

// Starts a run that writes to discs: its journal alone, held locked until the run ends,
// so that the next start says of a run cut short that it did not finish, and records the
// parts it had written (discPartsWritten()) as the configuration's own. False, with the
// reason in `failure`, as for begin().
bool beginOnDiscs(const QString &configuration, QString &failure);

// A part of the run begun by beginOnDiscs() is written to its disc and verified there:
// the set (ArchiveRecord::onDisc()) and every part on its disc so far, by number.
void discPartsWritten(const QString &set, const QMap<int, QString> &parts);

// The disk in the drive was given to a run writing in place (at its start, or at a disk
// request): the parts of the configuration's sets past "Keep last" (or replaced by
// Overwrite) that it holds under the archive's names go, each known by its size and
// bytes, as the log said they would once found; none of the run's own, nor any other
// file. begin() does so for the disk in the drive before it sets the old archive aside.
// The lines that say what went, begin()'s too.
QStringList freeDisk();

// Why the run begun last keeps no journal (a run cut short then cannot be put right at
// the next start); empty when it keeps one.
QString unjournaled();

// Whether a run's archive is pending (begun and neither committed nor discarded).
bool pending();

// A file of the pending archive took its name as the engine finished it (the archive, a
// piece of its split set, a part written in place): its path, and its size and SHA-256
// digest from its bytes as the engine wrote them, with the archive's seal (FileDigest::Seal
// as text; empty for the others). The run's record takes the identities of its files from
// these, never from reading the files back.
void fileWritten(const QString &path, qint64 size, const QByteArray &digest, const QString &seal = {});

// The archive an update started from was found not to hold the bytes of the seal that
// proved it the configuration's own (changed since, its time put back): that seal proves
// nothing more, and the run's end takes it out of the record.
void sealBroken();

// The engine left the archive an update started from as it was: it found nothing to
// change, and wrote nothing. The run's commit puts nothing in place: the working name it
// gave that archive goes, and the archive, still the configuration's own, stays.
void leftAsItWas();

// The engine has finished the pending archive under the path begin() gave: the run
// records which file that is (and its pieces), and commits or removes only that one.
void written();

struct Outcome
{
    bool done = false;
    // The lines to log: where the old archive was kept, or why the commit failed.
    QStringList lines;
    // The lines that tell what became of archives, none of them a failure: each old copy
    // deleted ("Keep last"), an archive another put under the name kept aside, this run's
    // archive kept under a numbered copy when another program took the name meanwhile.
    QStringList told;
};

// Puts the new archive in place. `filesLeftOut`: the new archive lacks files it should
// hold, so the old archive is kept as a numbered copy and no copy is deleted. A set of
// pieces takes the archive's names only after the old set has moved aside under hidden
// names, the archive itself last: at no time does the archive's name lead to a mixture
// of the two. Not done when the new archive cannot be put in place: the old set is moved
// back and the new one goes; when even that cannot be done, the journal stays and the
// commit is finished by the next start of the program or the next run of the
// configuration. Once done, the journal stays until end().
Outcome commit(bool filesLeftOut);

// Puts into the configuration's document what the committed run changed of its record
// (the archives it wrote and owns) and whether its archive is incomplete, in the one save
// that records the run's end with its status; nothing when no run was committed. False
// when the document does not take it.
bool recordSettled(IniFile &configuration);

// The run's end has been recorded (status, last success): a committed run's journal goes.
void end();

// Where the old archive will be kept when the pending archive is committed with files
// left out; empty when there is none to keep.
QString keptAs();

// Why the refresh the pending (or committed) run was asked for is not done (see
// Plan::unrefreshed); empty when it is, or none was asked for.
QString unrefreshed();
// The line that says so.
QString keptText(const QString &copy);

// The name the user knows for a file of the pending archive (the archive, or its piece);
// any other path as it is.
QString shownName(const QString &path);

// What has a name of the archive (or of one of its pieces) at `path` that the run neither
// followed nor replaced, as `refused` judged it: the name, what is there and whose it is.
QString inTheWayText(const QString &path, const SharedFolderFile::Refusal &refused);

// When the removable disk the pending archive (of one disk) was written on went away while
// it was written (taken out, or unmounted): the line that says so, and that what the run
// left there goes when that disk is in the drive again. Empty otherwise.
QString diskGoneText();

// The room the new archive needs beside the old one it replaces (Overwrite) or updates
// (Refresh), judged before anything is written from the sizes known: the new archive is
// taken to be as large as the old, and an update reads the old one under a second name
// (a copy of it, where the disk takes no second names) while it writes the new one.
struct RoomBeside
{
    // The old archive's bytes with its pieces, what the run writes beside it, and the bytes
    // free at the destination.
    qint64 previous = 0;
    qint64 needed = 0;
    qint64 free = 0;
    bool lacking() const { return needed > free; }
};
// For the plan's old archive; nothing lacks where the run writes nothing beside an old
// archive of its own (it keeps the old one, it is another's, it writes in place).
RoomBeside roomBeside(const Plan &plan);
// The question a manual run asks where room lacks (Yes removes the previous backup first;
// No and Cancel keep it and stop the run). Names are shown escaped.
QString roomBesideQuestion(const Plan &plan, const RoomBeside &room);
// Why an unattended run fails there before writing, with the figures and what to do.
QString roomBesideFailure(const Plan &plan, const RoomBeside &room);
// The previous backup kept, as answered (No or Cancel).
QString roomBesideKept(const QString &archive);
// The previous backup removed first (Yes); and what a run that then did not finish leaves.
QString previousRemovedText(const QString &archive);
QString noBackupText(const QString &archive);
// Removes the plan's old archive (with its pieces) before the run writes the new one, each
// file only while it holds the bytes the record knows it by: the run then writes where it
// stood, an update becomes a new archive from the sources, and the record forgets it. False,
// with why in `lines`, when a file of it stayed.
bool removePrevious(Plan &plan, QStringList &lines);

// The old archive the pending one is written beside, which it replaces only once it is
// complete (the disk holds both meanwhile): its path and size. None when it is written in
// place or no old archive is there. Read before the pending archive is discarded.
struct OldArchive
{
    QString path;
    qint64 size = 0;
};
std::optional<OldArchive> oldArchiveBeside();
// A disk that filled up under the archive, said once as the run's failure: the room free
// in its folder now (the unfinished archive gone), the one figure of the room the whole
// archive needs (`needed`, an estimate), beside the old archive (see oldArchiveBeside()),
// and what to do; or, with that room free, that a quota or a limit on the size of files
// stopped it. Empty when the folder's room cannot be read.
QString noRoomText(const QString &archive, qint64 needed, const std::optional<OldArchive> &old);
// An archive refused before it was written, as it might grow past the largest file its
// destination takes (`files`: the bytes of the files it takes): that size, what sets it and
// what to do. Empty where no size limits the destination's files.
QString tooLargeText(const QString &archive, qint64 files);

// A part of the pending archive, written in place on a disk, is complete: its number
// (from 1), size and SHA-256 digest, by which a discard tells it from any other file of
// its name (the disk in the drive may have been exchanged since).
void partWritten(int number, qint64 size, const QByteArray &digest);

// A file of a set the configuration keeps, on the disk in the drive, as a run names it.
struct KeptFile
{
    QString path;
    // What it is ("the previous backup", "part 2 of this backup's previous set", "part 1 of
    // an older set of this backup").
    QString called;
    // It is of the previous backup (else of an older set the configuration keeps).
    bool previous = false;
    // The run set it aside on the disk, under the numbered copy's name `path`.
    bool setAside = false;
};

// The files of the sets the configuration keeps that room for the new set's part would be
// made of on the disk in the drive (see makeRoom()).
struct RoomOfPrevious
{
    // What would go.
    QList<KeptFile> files;
    // Their bytes together, and the bytes free on the disk besides them.
    qint64 bytes = 0;
    qint64 free = 0;
    // The largest file the disk's file system takes (-1: any size).
    qint64 largestFile = -1;
    // How many bytes the disk would take for the part once they are removed.
    qint64 room() const;
    // Whether the rest of the new set, at most `bytesLeft` bytes (-1: not known), is known to
    // fit on this disk once they are removed: no other disk is then asked for.
    bool suffices(qint64 bytesLeft) const;
};
// What becomes of them: removed, kept (the run asks for a disk with more room), or kept
// and the run stopped without asking for another disk.
enum class RoomAnswer { Remove, Keep, Stop };

// A disk of the pending archive, written in place, has no room for its part: where the run
// replaces the configuration's previous set (the old archive is not kept), the files of the
// sets it keeps on the disk in the drive go, each known by its size and bytes as the old
// archive the run set aside or a part of a set the record holds (the previous backup, or an
// older set kept beside it); any other file stays. Before the run's first such removal
// `answer` is asked, with what would go: nothing is removed unless it answers Remove
// (later disks' files then go without asking). Whether anything went; `lines` say what.
bool makeRoom(QStringList &lines, const std::function<RoomAnswer(const RoomOfPrevious &)> &answer);
// The run was stopped at a disk rather than remove the previous set's files there
// (makeRoom()'s answer Stop): no further disk is asked for.
bool stoppedForRoom();

// What takes the room of the disk in the drive, which a run writing in place found full.
struct DiskRoom
{
    // The previous archive this run set aside on it, under its numbered copy; empty when
    // the disk does not hold it.
    QString setAside;
    // The previous archive under its own name, put back on the disk before the request
    // (see beforeDiskRequest()); empty when the disk does not hold it.
    QString previous;
    // The parts of the configuration's previous set of this archive the disk holds, by
    // number, each known by its size and bytes.
    QMap<int, QString> previousParts;
    // The same of its older sets, which it keeps too (none past "Keep last": those go as
    // their disks are given to the run).
    QMap<int, QString> olderParts;
    // The parts runs of the configuration left when they did not finish, which could not
    // be deleted.
    QMap<int, QString> unfinishedParts;
    // The archive this run set aside (`setAside` or `previous`) is a part of an older set
    // of the configuration, not of the previous one.
    bool olderAside = false;
    // The run keeps the previous set (Create New File): its parts are never removed for room.
    bool keepsPrevious = false;
    // The other files in the archive's folder on the disk, by name.
    QStringList others;
};
DiskRoom diskRoom();

// The disk in the drive is about to be asked for again or exchanged (a disk request
// follows): written in place, the old archive the run set aside on it gets its name back
// there while that name is free (the run wrote no part on the disk), so that a disk taken
// out holds the previous backup as it was found. It is set aside again only when that disk
// is taken for the set's first part (see makeRoom()). The lines that say what was done.
QStringList beforeDiskRequest();

// What a discard of a run written in place found on the disk in the drive, read there by
// the files' sizes and bytes: the disks of a failed spanned set are told from it.
struct DiskFound
{
    // The numbers of the run's parts not found on the disk in the drive: they are left on
    // the disks they were written to.
    QList<int> partsElsewhere;
    // The previous archive is whole under its own name on the disk in the drive.
    bool previousInDrive = false;
    // The previous archive keeps the copy's name on the disk it was set aside on, which is
    // not in the drive: that name.
    QString previousKeptAs;
    // The previous archive has its own name on the disk it was found on, not in the drive.
    bool previousOnItsDisk = false;
    // What the run set aside (the "previous archive" above) is a part of an older set the
    // configuration keeps, not the previous backup.
    bool olderAside = false;
    // The line that says which of the configuration's sets the run left not whole, having
    // removed their files for room; empty when it removed none.
    QString setsBroken;
};

// Forgets the pending archive after a run that did not succeed: its temporary files go,
// the old archive keeps (or, written in place, gets back) its name. Written in place, only
// the parts this run wrote go, told by their size and bytes; a file of another backup
// on the disk in the drive stays as it is, and the lines returned say so; `found`, when
// given, is what the disk in the drive held.
QStringList discard(DiskFound *found = nullptr);

// Puts right what runs that never ended left behind, for the configuration files in
// these folders: a commit under way is finished, any other left-over is removed or put
// back. A journal that is locked belongs to a run under way and is left alone. The
// configuration's end is recorded (a run whose complete new archive was in place ended
// as a success at that time, any other as "Error") and the application log tells what
// was found and which archive is in place.
// The configuration files concerned.
QStringList recoverUnfinished(const QStringList &configurationFolders);

} // namespace PendingArchive
