#pragma once

// What the files of the run's archive (program/run/pendingarchive*.cpp) share: the run under
// way, the files of its sets in their folder, and the helpers each file gives the others.
// Callers use pendingarchive.h.

#include "program/run/pendingarchive.h"

#include "platform/profile/inifile.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/filelock.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace PendingArchive::Internal {

inline const QString JournalSection = QStringLiteral("Run");

inline const QString BackupSection = QStringLiteral("Backup");

// The archive that a run which left files out put in place: a later run that leaves
// files out again replaces it instead of keeping it as one more copy.
inline const QString IncompleteKey = QStringLiteral("Incomplete");

// Which file a name leads to: another file put under the name has another identity.
struct FileIdentity
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

// The destination folder that a commit, a discard or a recovery of an archive in a fixed
// folder works in, opened once for all of it: whatever is put later in place of the folder,
// or of one on its path, the set's files are renamed, removed and looked at in the folder
// opened (see inFolder()). A set spanned on removable disks holds none: one disk is
// exchanged for another at the same mount point, which a held folder would keep busy.
class HeldFolder
{
public:
    explicit HeldFolder(const QString &archive)
        : m_outer(s_innermost)
    {
        if (const QString folder = QFileInfo(QDir::cleanPath(QFileInfo(archive).absoluteFilePath())).path(); !held(folder))
            m_folder = std::make_unique<SharedFolderFile::Folder>(folder);
        s_innermost = this;
    }
    ~HeldFolder() { s_innermost = m_outer; }
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;

    // The folder held at `folder` (a cleaned, absolute path); null when none is.
    static const SharedFolderFile::Folder *held(const QString &folder)
    {
        for (const HeldFolder *scope = s_innermost; scope; scope = scope->m_outer) {
            if (scope->m_folder && scope->m_folder->path() == folder)
                return scope->m_folder.get();
        }
        return nullptr;
    }

private:
    // Null when an outer scope holds the same folder.
    std::unique_ptr<SharedFolderFile::Folder> m_folder;
    HeldFolder *m_outer;
    static inline HeldFolder *s_innermost = nullptr;
};

// The one way the pending archive acts on a file of its sets: `act` is given the file's
// folder (the one held, else one opened for this step alone) and its name there.
template<typename Act>
auto inFolder(const QString &path, Act act)
{
    const QFileInfo file(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (const SharedFolderFile::Folder *held = HeldFolder::held(file.path()))
        return act(*held, file.fileName());
    const SharedFolderFile::Folder folder(file.path());
    return act(folder, file.fileName());
}

QString besidePath(const QString &path, const QString &name);

// The files of the set at `path` that `find` finds in its folder, read there (see
// inFolder()), each by its path.
template<typename Files>
Files filesOfSet(const QString &path, Files (*find)(const SharedFolderFile::Folder &, const QString &))
{
    return inFolder(path, [&](const SharedFolderFile::Folder &folder, const QString &name) {
        Files files = find(folder, name);
        for (QString &file : files)
            file = besidePath(path, file);
        return files;
    });
}

// A part written in place, told by its size and bytes: a file system's numbers repeat on
// a fresh disk in the same drive, and the names are the same on every disk.
struct WrittenPart
{
    qint64 size = 0;
    QByteArray digest;
};

// A file a run deletes as the configuration's own: where it lies, and the identity noted
// for it when it was written (in the record, or the run's journal), with the seal that
// proves it where the record keeps one; where the run knows it, the record's entry it is
// deleted as (see RecordedParts).
struct RecordedFile
{
    QString path;
    QString identity;
    std::optional<ArchiveRecord::PartOf> entry = std::nullopt;
    FileDigest::Seal seal = {};
};

// What became of files deleted as the configuration's own.
struct Removal
{
    // The names of the files deleted.
    QStringList removed;
    // The files that no longer hold the bytes noted for them, left as they are.
    QStringList kept;
    // A file that still held them could not be deleted.
    bool failed = false;
};

// What a run that put its archive in place leaves its end to record in the
// configuration's file, in the one save that records its result.
struct Settled
{
    ArchiveRecord::Change record;
    // Written in place over disks: the parts of the set the run wrote, or left behind, and
    // what became of the sets past "Keep last".
    QList<ArchiveRecord::PartsChange> parts;
    // The files a run left under its working names on a removable disk that went away while
    // it wrote, each with that disk (see ArchiveRecord::keepLeft()).
    QList<std::pair<QString, QString>> left = {};
    // Whether the archive in place lacks files it should hold, when that is known.
    bool incompleteKnown = false;
    bool incomplete = false;
    // An update of an archive that lacks files leaves the mark as it is.
    bool refresh = false;

    bool apply(IniFile &configuration) const
    {
        for (const ArchiveRecord::PartsChange &change : parts) {
            if (!ArchiveRecord::applyParts(configuration, change))
                return false;
        }
        if (!ArchiveRecord::apply(configuration, record))
            return false;
        if (!incompleteKnown)
            return true;
        if (!incomplete) {
            configuration.removeKey(BackupSection, IncompleteKey);
            return true;
        }
        return refresh || configuration.setValue(BackupSection, IncompleteKey, record.archive);
    }
};

// Puts into the configuration's document what a run that did not put its set in place left
// (see leftByUnfinishedRun()), or what was found of runs that did not finish: the parts
// left, and those deleted, which the record forgets, among its archives too. False when
// the document does not take it.
inline bool applyLeft(IniFile &configuration, const ArchiveRecord::PartsChange &left)
{
    ArchiveRecord::Change deleted{left.set, {}, {}, {}};
    for (const ArchiveRecord::PartOf &part : left.forgotten)
        deleted.forgotten << part.identity;
    return ArchiveRecord::applyParts(configuration, left) &&
           (deleted.isEmpty() || ArchiveRecord::apply(configuration, deleted));
}

struct Run
{
    // OnDiscs: a run writing to discs, which keeps only its journal (beginOnDiscs()).
    enum Stage { Idle, Writing, Committed, OnDiscs };
    Plan plan;
    QString writePath;
    // The archive written under writePath as the run left it there (see setIdentity()):
    // only that is put in place or removed.
    QString written;
    // The identities of the files the engine wrote, by path (see fileWritten()), and of
    // the archive and its pieces, by number from 1, taken from those when it finished.
    QMap<QString, QString> writtenFiles;
    QString identity;
    QStringList pieces;
    // The seals the engine told of the files it wrote, by path, the archive's, and its
    // pieces' by their identities.
    QMap<QString, FileDigest::Seal> writtenSeals;
    FileDigest::Seal seal;
    ArchiveRecord::Seals pieceSeals;
    // The engine left the archive an update started from as it was (leftAsItWas()).
    bool unchanged = false;
    // Where the old archive goes aside while the new one takes its names: a hidden name
    // drawn at the commit, taken only while free.
    QString previous;
    Stage stage = Idle;
    // The archive the run found under its name when it began: the one its commit sets
    // aside or keeps. Any other put there meanwhile is not this run's to move.
    FileIdentity found;
    // Written in place: the old archive was moved to its copy before the zip.
    bool asideMoved = false;
    // The journal, held locked for the whole run so that no other instance of the
    // program takes the run for one that never ended.
    IniFile journal;
    std::unique_ptr<FileLock> journalLock;
    // Why the run goes on without a journal; empty while it keeps one.
    QString unjournaled;
    // Written in place: the parts complete on their disks, by number.
    QMap<int, WrittenPart> parts;
    // Written in place: the identity of the old archive moved to its copy.
    QString asideIdentity;
    // Written in place: the old archive moved to its copy has its name back on its disk,
    // put back before a disk request (see beforeDiskRequest()).
    bool asideBack = false;
    // Written in place: the parts of the configuration's kept sets removed to make room,
    // each as the record's entry it was (see RecordedParts).
    QList<ArchiveRecord::PartOf> removedForRoom;
    // Written in place: the parts of sets past "Keep last" (or replaced) the run deleted
    // from the disks given to it, likewise, and the lines that say so not yet handed out
    // (see freeDisk()).
    QList<ArchiveRecord::PartOf> removedPastKeep;
    QStringList freedLines;
    // Written in place: the previous set's files may go for room (see makeRoom()), or the
    // run stopped rather than remove them.
    bool roomAgreed = false;
    bool stoppedForRoom = false;
    // The file at the archive's name when the run began, which it may neither open nor
    // replace (another user's, in a folder others can write).
    SharedFolderFile::Refusal refusedAtStart;
    // Committed: what the run's end records besides its result.
    Settled settled;
};

// Which file of a set is moved first. A reader takes the archive itself for the whole
// set: moved away first, no set is left under the old name that lacks pieces; moved in
// last, none appears under the new name before all its pieces are there.
enum class Order { PiecesFirst, ArchiveFirst };

// What follows once the new archive has the archive's name; every step may be repeated.
struct Settling
{
    QString configuration;
    QString archive;
    QString copy;
    // The hidden name the old archive was set aside under.
    QString previous;
    // What has that name is the old archive the run set aside (a journal of a run cut
    // short is believed only when it proves it).
    bool asideProven = true;
    // The old archive was set aside under its hidden name, and is kept as the copy.
    bool setAside = false;
    bool keep = false;
    // The copies beyond "Keep last", to delete ("number:pieces"); with `replacing`, the
    // copy that holds the archive the new one replaces (Overwrite).
    QStringList prune;
    bool replacing = false;
    // Where the new archive lies when not under the archive's name: the numbered copy it
    // was kept as beside another's file at the name.
    QString current;
    // What the run keeps of the record; null for a journal of an earlier version, which
    // kept the record's change in the configuration's file itself.
    std::optional<ArchiveRecord::Change> record;
    // Written in place: the old archive went to the copy before the zip, and stays there.
    bool keptInPlace = false;
    // The new archive holds every file (no file was left out), when that is known.
    bool sound = true;
    bool soundKnown = true;
    bool refresh = false;
    // The old archive is none of the configuration's: kept, but not among its copies.
    bool foreign = false;
    // The old archive's identity when it is the configuration's own.
    QString oldIdentity;
    // Written in place: the sets past "Keep last" to delete, by identity, and the parts of
    // the new set, which never go with them.
    QStringList pruneSets;
    QStringList newParts;
    // Written in place: the sets to delete are those the new set replaced (Overwrite).
    bool replacedSets = false;
    // Written in place: the old parts the run itself already removed (set aside, or for
    // room), each as the record's entry it was, which are waited for nowhere.
    QList<ArchiveRecord::PartOf> removedParts;
    // The identity of the archive the run put in place and those of its pieces, as the
    // engine wrote them; empty from a journal of an earlier version, which noted none.
    QString identity;
    QStringList pieces;
    // The seal of that archive, as the engine wrote it; invalid when none was told; and
    // those of its pieces, by their identities.
    FileDigest::Seal seal = {};
    ArchiveRecord::Seals pieceSeals = {};
};

// The destination folder and the identities of files (pendingarchivefolder.cpp).
SharedFolderFile::Identity fileAt(const QString &path);
FileIdentity identityOf(const QString &path);
bool exists(const QString &path);
QStringList namesBeside(const QString &path);
QMap<int, QString> existingPieces(const QString &path);
QMap<int, QString> setPieces(const QString &path);
bool renameInFolder(const QString &from, const QString &to, SharedFolderFile::Replacing replacing);
QString identifyInFolder(const QString &path);
bool holdsInFolder(const RecordedFile &file);
QStringList identifyPiecesInFolder(const QString &path);
bool removeSetInFolder(const QString &path);
QString identityText(const FileIdentity &file);
QString setIdentity(const QString &path);
QMap<int, QString> writtenPieces(const QString &pending, const QString &archive, const QString &recorded);
QString committingSetIdentity(const QString &pending, const QString &archive, const QString &recorded);
bool leftByRun(const QString &path, bool recorded, const QString &recordedIdentity,
               const std::function<QString(const QString &)> &identity);
bool isFolder(const QString &path);
QString copyPath(const QString &archive, int number);
int copyNumberOf(const QString &archive, const QString &copy);

// The run's journal (pendingarchivejournal.cpp).
QString partsText(const QMap<int, WrittenPart> &parts);
QMap<int, WrittenPart> partsFrom(const QString &text);
QString partsOfText(const QList<ArchiveRecord::PartOf> &parts);
QList<ArchiveRecord::PartOf> partsOfFrom(const QString &text);
QString journalPath(const QString &configuration);
bool journalRefusedByFolder(int error);
QString flag(bool on);
bool record(std::initializer_list<std::pair<const char *, QString>> values);
void finish();
bool trustedJournal(const QString &journal);
bool trustedJournal(const QString &journal, const QString &configuration);
IniFile lockedJournal(const FileLock &lock);
bool journalOfEndedRun(const IniFile &journal);
ArchiveRecord::Change journalRecordChange(const IniFile &journal, const QString &archive);

// The commit and the set-aside (pendingarchivecommit.cpp).
bool renameIfFree(const QString &from, const QString &to);
int moveSet(const QString &from, const QString &to, Order order, bool *restored = nullptr);
int installSet(const QString &from, const QString &to, const QMap<int, QString> &pieces, QString &inTheWay,
               bool replaceArchive = false);
bool removeRunFiles(const QString &pending, const QString &recorded, QStringList &lines);
QString keepUnderFreeCopy(const QString &set, const QString &archive);
QStringList namesBefore(const QString &archive, const QString &from);
bool putBack(const QString &aside, const QString &archive, QString &keptAs);
bool keepsOld(const Plan &plan, bool filesLeftOut);
QString asideIdentity(const Plan &plan);
QStringList setsGoneWhenFound(const Plan &plan);

// Pruning by the record (pendingarchiveprune.cpp).
Removal removeRecorded(const QList<RecordedFile> &files);
QList<ArchiveRecord::PartOf> removedEntries(const QList<RecordedFile> &files, const Removal &removal);
QStringList copiesToPrune(const Plan &plan);
QStringList copiesBesideSetsToPrune(const Plan &plan);
QStringList settle(const Settling &s, QStringList &told, Settled &settled);
QStringList removeFoundPastKeep(Run &run);
QStringList settleBeside(const Plan &plan, const QString &copy, bool filesLeftOut, QStringList &told, Settled &settled);

// Writing in place on removable disks (pendingarchiveinplace.cpp).

// The one judge of what a file under a spanned archive's names on a disk is to the
// configuration, by its bytes: the entry of the record it counts as (each entry counted for
// one file: a file with the bytes of parts of several entries counts as the one the run
// would delete first), and what that entry is to the run under way.
class RecordedParts
{
public:
    enum class Kind {
        // No entry the record holds, nor a part of this run: another's file.
        Other,
        // A part this run wrote, which it never deletes but to undo itself.
        RunsOwn,
        // A part a run of the configuration left when it did not finish.
        Unfinished,
        // A part of a set past "Keep last", or replaced, or put past it by the new set.
        Gone,
        // A part of an older set the configuration keeps (or of no known set).
        Older,
        // A part of the previous backup: the newest set the configuration keeps.
        Previous,
    };
    struct Entry
    {
        Kind kind = Kind::Other;
        ArchiveRecord::PartOf part;
    };

    // Before a run: every set is kept, the newest the previous backup.
    RecordedParts(const QString &configuration, const QString &archive);
    // For the run under way: its own parts first, and the entries it deleted a file for
    // already taken.
    explicit RecordedParts(const Run &run);

    // The entry the next file of this identity counts as, taken: no later file counts as
    // it. Other when none is left. `runsOwnToo` false for the old archive the run set aside,
    // which is never one of its parts.
    Entry take(const QString &identity, bool runsOwnToo = true);
    // Whether a file of that size can be any entry's: no other is read.
    bool sized(qint64 size) const { return m_sizes.contains(size); }
    // A file found on a disk, read by its bytes, and the entry it counts as.
    struct Found
    {
        QString path;
        QString identity;
        Entry entry;
    };
    // The files at `paths` that can be entries' (regular files of an entry's size), each
    // with the entry it counts as, taken (see take()).
    QList<Found> takeFiles(const QStringList &paths);
    // The identity of the previous backup (its last part's); empty when there is none.
    QString previous() const { return m_previous; }

private:
    void add(const QString &configuration, const QString &archive, const QStringList &gone,
             const QList<ArchiveRecord::PartOf> &taken);

    // Every entry, those deleted first first.
    QList<Entry> m_entries;
    QSet<qint64> m_sizes;
    QString m_previous;
};

// What a file of the entry is called in the run's lines: "part 2 of the previous backup",
// "part 1 of an older set of this backup", and so on.
QString partCalled(const RecordedParts::Entry &entry);

QMap<int, QString> partIdentities(const QMap<int, WrittenPart> &parts);
QString lastPartIdentity(const QMap<int, QString> &parts);
bool asideRemovedForRoom(const Run &run);
QList<RecordedFile> asideSet(const Run &run);
QString keptBesideFirstPart(const Run &run);
ArchiveRecord::PartsChange &leftParts();
// How the old archive a run writing in place set aside stands when the run is undone.
enum class Aside {
    // None was set aside.
    None,
    // At the copy's name, on the disk it was set aside on.
    AtCopy,
    // Removed to make room.
    Removed,
    // Put back under its own name on its disk before a disk request.
    Back,
};
bool undoInPlace(const QString &archive, const QString &copy, const QString &asideIdentity,
                 const QMap<int, WrittenPart> &parts, bool removable, RecordedParts judge, QStringList &lines,
                 QMap<int, QString> &left, Aside aside, DiskFound *found = nullptr);
ArchiveRecord::PartsChange leftByUnfinishedRun(const QString &archive, const QMap<int, QString> &left,
                                               const QList<ArchiveRecord::PartOf> &removed, Aside aside,
                                               const QString &asideIdentity, const DiskFound &found);
// The parts runs of the configuration left under `archive` when they did not finish (the
// record's unfinished entries), found by their bytes under the archive's names on the disk
// in the drive (`judge` tells them), are deleted, and the previous archive such a run moved
// to a numbered copy gets its name back there once that name is free; the record forgets
// them at once. `lines` say what was done. What is not on this disk waits for its own.
void clearUnfinished(const QString &configuration, const QString &archive, const RecordedParts &judge,
                     QStringList &lines);

// The texts the run logs (pendingarchivetexts.cpp).
QString leftOnDiskText(const QString &pending, const ArchiveRecord::AbsentDisk &disk);
QString notLeftByRunText(const QString &path);
QString notRemovedText(const QString &path, int error);
QStringList strangersText(const QString &pending, const QMap<int, QString> &own);
QString journalFailure(const QString &configuration, int error);
QString lockFailure(const FileLock &lock, const QString &configuration);
QString archiveRefusal(const QString &archive, const SharedFolderFile::Refusal &refused);
QString foreignArchiveText(const QString &archive, const QString &copy = {});
QString takenNameText(const QString &archive, const SharedFolderFile::Refusal &refused, const QString &copy);
QString foreignKeptText(const QString &archive, const QString &copy);
QString pieceTakenText(const QString &piece, const QString &copy);
QString orphansKeptText(const QString &archive, const QStringList &pieces, const QString &copy);
QString keepFailure(const QString &copy, int error);
QString installFailure(int error, const QString &inTheWay, const QString &archive);
QString oldArchiveDeletedText(const QString &archive, const QStringList &files);
QString keptChangedText(const QStringList &kept, const QString &archive);
QString brokenForRoomText(const QList<ArchiveRecord::PartOf> &removed, const QString &previous, bool newSetIsBackup);
QString pastKeepWaitingText(const QString &archive, const QStringList &waiting, bool replaced);
QString pastKeepDeletedText(int part, const QString &archive, const QString &file, bool replaced);
QString untrustedJournal(const QString &journal);

// The run under way (pendingarchive.cpp).
Run &current();

} // namespace PendingArchive::Internal
