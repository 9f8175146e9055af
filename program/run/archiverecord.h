#pragma once

#include "platform/profile/filedigest.h"
#include "platform/profile/sharedfolderfile.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class IniFile;

// What a configuration knows it wrote of its archives: every archive its runs put in place
// that it still owns, each by the folder and name it was written under and by its
// identity, its size and the hash of its bytes noted when it was written. A file is the
// configuration's own when its identity is one the record holds for its folder, whatever
// name of the archive's family (the archive's own name, a numbered copy's) it has now: a
// copy another program renamed is still found, a copy the user changed is no longer its
// own. Nothing else is ever taken for one: a record that holds no entry for a file owns
// none. Files and entries are matched one to one: of files with the same bytes, as many
// are its own as the record lists, those written first (not the user's copy of one).
// The record is kept in the configuration's file beside its result.
namespace ArchiveRecord {

// The key of the configuration's [Backup] section: for each archive path the run wrote
// under, the path (with "%", ";" and "|" written as %25, %3B and %7C), "|", and the
// identities of the files written under it that are still its own, one a file, oldest
// first, joined by ","; the paths joined by ";"
// ("/backups/Data.zip|20480:9f86…,20511:0c1a…,20511:0c1a…;/old/Data.zip|19870:aa03…").
// Files with the same bytes (a backup of sources that did not change) are listed once
// each: so many files with those bytes there are its own.
// The files of an archive path on a removable disk are an entry of that disk, whose
// elements come before the identities: "uuid=" and its file system's UUID, or, where it has
// none, "serial=" the disk's serial number and "label=" its file system's label (a label
// beside a UUID too), and "at=" the folder it was mounted at, each value with "%", ";", "|"
// and "," written as %25, %3B, %7C and %2C
// ("/media/usb/Data.zip|uuid=E002-0115,label=STICKX,at=/media/usb,20480:9f86…"). A path
// has an entry on each disk it was written to. An entry of another disk than the one in the
// drive is kept as it is, neither judged nor forgotten; an entry without a disk (of files on
// a fixed disk, or kept by an earlier version) is judged on whichever disk is in the drive,
// and on a removable disk its files found there become that disk's, the others kept.
inline constexpr char ArchivesKey[] = "Archives";
// The key of the removable disk the configuration's last run wrote on, as an entry of the
// Archives key names it ("uuid=E002-0115,label=STICKX,at=/media/usb"); none when it wrote on
// another disk. A run writes nothing while the folder that disk was mounted at holds no disk
// (see diskNotInDrive()).
inline constexpr char DriveKey[] = "Drive";
// The key of the files runs left under their working names on removable disks that went
// away while they wrote (the run could not remove them there): for each, its path (written
// as in ArchivesKey), "|", and the disk's elements as the Drive key has them; joined by ";"
// ("/media/usb/.Data.zip.k3Xq9a|uuid=E002-0115,label=STICKX,at=/media/usb"). A run removes
// such a file when that disk is in the drive again, and the record forgets it then.
inline constexpr char LeftKey[] = "Left";
// The keys earlier versions kept instead, read when the record has no Archives key: the
// archive's path, "|" and the numbers of its copies the configuration made
// ("/backups/Data.zip|3,4"), and the identity of the archive its last run put in place.
inline constexpr char CopiesKey[] = "Copies";
// The key of the parts of sets written over removable media, each part on a disk or disc of
// its own: for each set, where it was written, "|", "set=" and the set's identity (that of
// its last part), its parts still owned by number, "<number>=<identity>", and "pastKeep"
// once the set is past "Keep last", all joined by ","; the sets joined by ";", oldest first
// ("/media/usb/Data.zip|set=20480:9f86…,1=1457664:3e1a…,2=20480:9f86…;disc:/Backups/Data.zip|1=…").
// A set spanned over disks is named by its archive's path (written as in ArchivesKey), a
// set written to discs by "disc:" and the archive's path on the disc (onDisc()); several
// sets of one path are told apart by their identities. A part is known on any disk by what
// it holds, never by the disk's name or mount point.
// An entry without "set=" holds parts of no known set: those of a set written to discs,
// and every entry kept before sets had identities (where a later set's part took the place
// of the part of its number). Its parts are the configuration's own as any, but it is no
// set "Keep last" counts or deletes. An entry marked "unfinished" holds the parts one run
// left on disks not in the drive when it did not finish, and "aside=" with the identity of
// the previous archive that run moved to a numbered copy on its disk 1: the parts go, and
// that archive gets its name back, when their disk is found in the drive
// ("/media/usb/Data.zip|1=65536:5d0c…,unfinished,aside=20480:9f86…"). A record without the
// mark reads as before.
inline constexpr char VolumesKey[] = "Volumes";
// The key of the pieces of split sets (".z01", ".z02", … beside the archive, whose own
// file is the set's last piece): for each set the record holds, the identity of its last
// piece, "|", and the identities of its other pieces in the order of their numbers, joined
// by ","; the sets joined by ";" ("20511:0c1a…|65536:3e1a…,65536:9f86…"). A set is the
// configuration's own only whole: its last piece's identity is one the record holds for
// the folder, and its pieces are those, each with the bytes noted when it was written. A
// record without an entry for a set (one kept before pieces were recorded) owns none of
// its pieces.
inline constexpr char SplitPiecesKey[] = "SplitPieces";
inline constexpr char WrittenKey[] = "Written";
// The key of the seals of the archives the record holds (FileDigest::Seal), and of their
// split sets' pieces: what proves, without reading a file whole, that it still has its
// identity. For each sealed
// identity, the identity, "|" and its seal; joined by ";"
// ("20480:9f86…|20480:1734000000123456789:19800:5d0c…"). A file that bears no seal the
// record keeps for it is read whole, as it was before seals were kept; a seal is kept only
// while its identity is held.
inline constexpr char SealsKey[] = "Seals";

// The record's seals, by the identity each proves.
using Seals = QMap<QString, FileDigest::Seal>;
Seals seals(const QString &configuration);

// The identity of the file at `path` as the record keeps it: its size in bytes, ":", and
// the hexadecimal SHA-256 of its bytes ("20480:9f86d0…"); empty when it cannot be read.
QString identify(const QString &path);
// The same, with which file was read: `read` is its identity (exists is false when none was).
QString identify(const QString &path, SharedFolderFile::Identity &read);
// The same for the file named `name` in `folder`, read in the folder opened.
QString identify(const SharedFolderFile::Folder &folder, const QString &name);
// The identity of bytes whose size and SHA-256 digest are known ("20480:9f86d0…").
QString identity(qint64 size, const QByteArray &sha256);
// Whether the open regular `file` holds the bytes of `identity`: proven by `seal` where the
// file bears it, else read whole. The record knows a file by one of its identities only so.
bool holds(QFile &file, const QString &identity, const FileDigest::Seal &seal = {});
// The identities of the pieces of the split set whose last piece is at `path`, by number
// from 1, as its end records count them; none for an archive of one file, or when a piece
// is missing or cannot be read (the set is then recorded without pieces, and owned by no
// one).
QStringList identifyPieces(const QString &path);
// The same, with which files were read: `read` holds each piece's identity, by number from 1.
QStringList identifyPieces(const QString &path, QList<SharedFolderFile::Identity> &read);
// The same for the set whose last piece is named `name` in `folder`, each piece read in
// the folder opened.
QStringList identifyPieces(const SharedFolderFile::Folder &folder, const QString &name);
QStringList identifyPieces(const SharedFolderFile::Folder &folder, const QString &name,
                           QList<SharedFolderFile::Identity> &read);

// What lies under an archive's names in its folder, and which of it is the
// configuration's own.
struct Holdings
{
    // The identities of the configuration's own files there, which its record keeps (a
    // record of an earlier version, or none, is kept in the present form from then on).
    QStringList owned() const;

    // The identity of the archive under the archive's own name when it is the
    // configuration's; empty otherwise.
    QString archive;
    // Which file was read to know that archive (its device, inode and size): the very
    // file found to be the configuration's own. None when `archive` is empty.
    SharedFolderFile::Identity archiveFile;
    // Which files were read as the pieces of that archive when it is a split set, by number
    // from 1: the very pieces found to be its own. None for an archive of one file.
    QList<SharedFolderFile::Identity> archivePieces;
    // The file under the archive's own name is a part of a set of its own spanned over
    // several disks: its own, never another's, and no archive an update can read (a middle
    // part has neither the spanning mark nor end records). Its set's parts go with the set,
    // as the record's sets go. The set's last part, whose end records count the disks
    // before it, is not `archive` either; its first or a middle part is.
    bool archiveIsPart = false;
    // The configuration's numbered copies there: number to identity.
    QMap<int, QString> ownCopies;
    // The own copy that holds the archive the record says the configuration's last run
    // wrote under this name, when the archive's own name does not hold it (another moved
    // it aside, or the run kept it beside a file at the name); -1 otherwise.
    int lastCopy = -1;
    // Files under the archive's names that are others' (another configuration's, another
    // program's or the user's), by name.
    QStringList others;
    // The record's identities for the archive's path that no file there has any more
    // (deleted, or changed by the user, a piece of it too), and those that cannot be read:
    // the end of the run forgets them.
    QStringList gone;
    // The same of other archive paths, by path: what of them cannot be read, and, below the
    // folder the run writes under, the files gone from their folders (see holdings()).
    QMap<QString, QStringList> goneElsewhere;
    // The numbers of ownCopies, the oldest written first as the record lists them: "Keep
    // last" goes by this, whatever their numbers.
    QList<int> copiesWritten;
    // Why the record cannot be read, when it cannot ("is empty, though this backup has run
    // before", "holds 2 entries that cannot be read, …"): nothing under the archive's names
    // is then taken for its own, so that the run deletes none of them. Empty when it reads.
    QString unreadable;
    // The pieces of each split set of its own there, by the identity of the set's last piece.
    QMap<QString, QStringList> pieces;
    // The removable disk the archive's folder lies on, as the record keeps it (see
    // ArchivesKey): only its entries, and those of no known disk, were judged. Empty on any
    // other disk.
    QString disk;
    // The seals that prove the identities of its own files found there: those the record
    // keeps, and those taken where a file was read whole (an archive of one file, left
    // unchanged while it was read).
    Seals seals;
};

// Which files under the names of `archive` (the archive's and its numbered copies', given
// as `copies`, number to path) are the configuration's own, a split set only whole, with
// each of its pieces. A configuration that holds no
// record at all but has run before (an earlier version kept none) takes for its own the
// archive and the older copies of it that hold only its own files (every entry below one
// of the `sourceEntries`), never one whose bytes the record of another configuration
// beside it holds; a new configuration, or a clone, owns nothing. A record that cannot be
// read owns nothing either (see Holdings::unreadable).
// `within`: the folder the run writes under, when it lies on a fixed or RAM disk. The
// record's entries of other archive paths in folders below it (dated folders, say) whose
// files are gone are found too: the folder gone, or there without a file of those bytes
// under the archive's names. Entries of places the run cannot see whole (another disk,
// removable or mounted below it, a folder it cannot open) stay.
Holdings holdings(const QString &configuration, const QString &archive, const QMap<int, QString> &copies,
                  const QStringList &sourceEntries, const QString &within = {});

// The removable disk the configuration's last run wrote on, when the folder `destination`
// lies at or below the folder that disk was mounted at and no disk is mounted there now:
// the folder is left empty on the disk above it, or gone. Nothing is to be written there.
// The disk as the user knows it (its label and UUID; empty when the system told neither)
// and the folder it goes into; none when a disk is there, or the last run wrote on no
// removable disk.
struct AbsentDisk
{
    QString shown;
    QString drive;
};
std::optional<AbsentDisk> diskNotInDrive(const QString &configuration, const QString &destination);

// The removable disk a run wrote on (`drive`, as Change::drive keeps it), when it is no
// longer in its drive: taken out, or unmounted. None while it is there, and for a run on
// any other disk.
std::optional<AbsentDisk> wentAway(const QString &drive);

// Keeps in the configuration's document the file a run left under its working name at
// `path` on the removable disk `drive` (as Change::drive keeps it), which went away while
// the run wrote; false when the document does not take it.
bool keepLeft(IniFile &configuration, const QString &path, const QString &drive);
// The files runs of the configuration left so whose disk is in its drive now, by path: to
// be removed there.
QStringList leftInDrive(const QString &configuration);
// Forgets such a file, removed; false when the document does not take it.
bool forgetLeft(IniFile &configuration, const QString &path);

// The archive the configuration's last run wrote under `archive`, as its record says (its
// newest entry for that path): the archive itself while it holds those bytes, else the
// newest numbered copy of it in its folder that does (the run kept it beside another's
// file at the name, or another moved it aside). `archive` when the record says nothing of
// it, or no file holds those bytes. What opens "the backup" of a configuration opens this.
// `match`: by the bytes (to open it), or by the size alone (to show whether it is there,
// which reads no file).
enum class Match { Bytes, Size };
QString lastWritten(const QString &configuration, const QString &archive, Match match = Match::Bytes);

// A change of the record at the end of a run: the identities of the files the
// configuration owns under the archive after the run (`written`, one a file: the path then
// lists each identity at least as often), with the pieces of each split set among them by
// its identity (`pieces`), the files of the archive's path it forgets (`forgotten`, one
// entry each, with their pieces), and those of other paths it forgets. Every other entry
// stays as it is, those of other folders and names too.
struct Change
{
    QString archive;
    QStringList written;
    QStringList forgotten;
    QMap<QString, QStringList> pieces;
    // The files of other archive paths it forgets, by path (see Holdings::goneElsewhere).
    QMap<QString, QStringList> forgottenElsewhere = {};
    // The seals of files it owns, by identity: a newer one replaces the record's, an
    // invalid one takes it out (it proved what was not so).
    Seals seals = {};
    // The removable disk the files of `archive` it lists live on, as the record keeps it (see
    // Holdings::disk): the entry of that disk changes, and an entry without a disk gives it
    // the files it lists. Empty for files on any other disk, and for a set spanned over
    // disks, whose parts are known on whichever disk is in the drive.
    QString disk = {};
    // Where the run whose end makes the change (one that lists what it owns) wrote: the
    // removable disk, as `disk`; empty on any other. The next run waits for it (see
    // diskNotInDrive()).
    QString drive = {};
    bool isEmpty() const { return written.isEmpty() && forgotten.isEmpty() && forgottenElsewhere.isEmpty(); }
};

// The files of the set at `path` whose bytes are those of the configuration's set of the
// identity `identity`: its last piece (as 0) while it still has that identity, and each
// piece (by number) whose bytes are those noted for it, in `known` (a run's holdings,
// which hold the pieces of sets it adopts) or else in the record. Only these may be
// deleted as that set; any other file under its names was changed or put there by
// another, whatever became of the rest of the set.
QMap<int, QString> ownSet(const QString &configuration, const QString &path, const QString &identity,
                          const QMap<QString, QStringList> &known = {});

// The identities the configuration noted for the files of its set of the identity
// `identity`: its last piece's (as 0) and each other piece's by number, from `known` or
// else the record. Empty for an empty identity.
QMap<int, QString> setIdentities(const QString &configuration, const QString &identity,
                                 const QMap<QString, QStringList> &known = {});

// The name in the record of a set written to discs, from the archive's path on the disc.
QString onDisc(const QString &pathOnDisc);

// A set written over removable media, as the record holds it.
struct SpannedSet
{
    // The identity of its last part; empty for parts of no known set.
    QString identity;
    // Its parts still owned, by number: identity.
    QMap<int, QString> parts;
    // It is past "Keep last": its parts go as their disks come back to the drive.
    bool pastKeep = false;
    // The parts a run left when it did not finish, and the identity of the previous archive
    // it moved to a numbered copy (empty when none waits for its name).
    bool unfinished = false;
    QString aside = {};
    bool operator==(const SpannedSet &) const = default;
};

// The sets written under `set` (a spanned archive's path, or onDisc()) that the
// configuration's record holds, oldest first.
QList<SpannedSet> sets(const QString &configuration, const QString &set);

// The identities of the sets written under `set` that are past "Keep last" when a new set
// is added, oldest first: those already found past it, and the oldest of the others
// beyond the newest `keepLast` (none when `keepLast` is 0, which keeps every copy). Only
// sets of known identity are counted.
QStringList setsPastKeep(const QString &configuration, const QString &set, int keepLast);

// The identities of the sets written under `set` that a new set written in their place
// replaces (with Overwrite), oldest first: those already past "Keep last", and the newest
// of the others, the archive the new set takes the place of. Only sets of known identity
// are counted.
QStringList setsReplaced(const QString &configuration, const QString &set);

// Whether the file of this identity, found on a removable disk or a disc, is a part the
// configuration's runs wrote there and still own (of any of its sets).
bool ownsOnMedium(const QString &configuration, const QString &identity);

// A part a change forgets (a run deleted its file, or its disk or disc was erased): its
// identity, and which entry of the record held it: the set of the identity `set`, the
// parts of no known set, or those of a run that did not finish, as part `number`. Files
// and entries are matched one to one: a part with the bytes of another set's part (a set
// of unchanged files) is forgotten from its own entry alone. Known by its identity alone
// (`Any`, as an earlier version's journal keeps it), it is forgotten from the entry the
// record would delete first: a run's that did not finish, then a set past "Keep last",
// then the oldest.
struct PartOf
{
    enum Holder { Any, Set, NoKnownSet, Unfinished };
    PartOf(const QString &identity = {}) : identity(identity) {}
    static PartOf ofSet(const QString &set, int number, const QString &identity);
    static PartOf ofNoKnownSet(int number, const QString &identity);
    static PartOf ofUnfinished(int number, const QString &identity);
    // As a run's journal keeps it ("<identity>" for Any, else "<identity>/<number>/set=<set>",
    // ".../none" or ".../unfinished"), and back.
    QString text() const;
    static PartOf fromText(const QString &text);
    bool operator==(const PartOf &) const = default;

    QString identity;
    Holder holder = Any;
    QString set;
    int number = 0;
};

// A change of the record's parts of one set: the parts a run wrote, by number, and the
// parts it forgets (see PartOf), of whichever set of that path held them. The parts of a
// set of known identity (`identity`, its last part's) are its own; parts of no known set
// take the place of the part of their number there (the disk or disc that held it now
// holds the new one). `pastKeep` marks the set past "Keep last". The parts written by a
// run that did not finish (`unfinished`) are an entry of their own, with the previous
// archive it moved to a numbered copy (`aside`); `asideBack` says that archive has its name
// again, and is waited for no more.
struct PartsChange
{
    QString set;
    QMap<int, QString> written = {};
    QList<PartOf> forgotten = {};
    QString identity = {};
    bool pastKeep = false;
    bool unfinished = false;
    QString aside = {};
    QString asideBack = {};
    bool isEmpty() const
    {
        return written.isEmpty() && forgotten.isEmpty() && !pastKeep && asideBack.isEmpty() &&
               (!unfinished || aside.isEmpty());
    }
};

// The entries the record holds under `set`, oldest first: its sets, the parts of no known
// set and those of runs that did not finish, each as the record keeps it.
QList<SpannedSet> entries(const QString &configuration, const QString &set);

// The parts of the runs of `set` that did not finish, each run's entry as the record holds it.
QList<SpannedSet> unfinishedParts(const QString &configuration, const QString &set);

// The one door by which a change the program itself makes to an archive a configuration
// owns (the viewer's Delete of entries) reaches that configuration's record, in two steps
// that no stop can part from the change: the file at `path` holds the bytes `before`, and
// the changed file that is to take its place holds `after`. Just before it does, each
// configuration in the folder `configurations` whose record lists `before` for a path
// whose names (the archive's own, a numbered copy's) `path` has, lists `after` beside it
// (changingByProgram); once the change is over, the entry keeps of the two the one the
// file at `path` holds then (changedByProgram, which also takes `after` in the place of
// `before` where the first step was not taken). A program stopped between the two leaves
// both listed, one of them the bytes of no file: the next run forgets it, as any whose
// file is gone. Nothing changes when `before` or `after` is empty or they are alike, nor
// for a file that holds neither. False when a record that lists it could not be saved.
bool changingByProgram(const QString &configurations, const QString &path, const QString &before, const QString &after);
bool changedByProgram(const QString &configurations, const QString &path, const QString &before, const QString &after);

// Gives the configuration's document a record that holds nothing (a copy of another
// configuration starts so, and never takes the other's archives for its own); false when
// the document does not take it.
bool startEmpty(IniFile &configuration);

// Puts the change into the configuration's document, whose record it rewrites in the
// present form; false when the document does not take it.
bool apply(IniFile &configuration, const Change &change);
// Puts the change of a set's parts into the configuration's document; false when the
// document does not take it.
bool applyParts(IniFile &configuration, const PartsChange &change);

} // namespace ArchiveRecord
