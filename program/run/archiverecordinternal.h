#pragma once

// What the files of the record (program/run/archiverecord*.cpp) share: the record's keys as
// read into entries, sets, pieces and seals, the door that knows a file by an identity the
// record holds, and the helpers each file gives the others. Callers use archiverecord.h.

#include "program/run/archiverecord.h"

#include "platform/profile/filedigest.h"
#include "platform/profile/sharedfolderfile.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

class IniFile;

namespace ArchiveRecord::Internal {

// A disk the record's entries live on: a removable disk, known by the identity of its file
// system (its UUID; where it has none, the disk's serial number and the file system's
// label; where the system tells neither, the folder it is mounted at), with the folder it
// was mounted at when it was written. None: any other disk, which is never taken out.
struct Disk
{
    QString uuid = {};
    QString serial = {};
    QString label = {};
    QString at = {};
    bool isNone() const { return at.isEmpty(); }
    // Whether the two are one disk (two nones are).
    bool sameAs(const Disk &other) const;
    // As the record keeps it: its elements ("uuid=…", "serial=…", "label=…", "at=…", each
    // value with "%", ";", "|" and "," written as %25, %3B, %7C and %2C); none for none.
    QStringList elements() const;
    QString text() const { return elements().join(u','); }
    // Takes the disk's elements out of an entry's elements, leaving the others.
    static Disk takenFrom(QStringList &elements);
    static Disk fromText(const QString &text);
    // As the user knows it ("STICKX (E002-0115)"); empty when the system told nothing of it.
    QString shown() const;
    bool operator==(const Disk &) const = default;
};

// The removable disk the folder lies on now; none on any other.
Disk diskHolding(const QString &folder);

// An entry of the record's archives: the identities written under an archive's path, one
// a file, oldest first, and the disk those files live on.
struct Entry
{
    QString path;
    QStringList identities;
    Disk disk = {};
};
using Entries = QList<Entry>;

// The record's sets written over removable media, each with the path it was written under.
using RecordedSets = QList<std::pair<QString, SpannedSet>>;

// The record's pieces of split sets, by the identity of each set's last piece.
using SetPieces = QMap<QString, QStringList>;

// The elements of an entry of the Volumes key that name its set, and mark a run that did
// not finish (a run's journal names the entry that held a part with them too).
inline const QString SetElement = QStringLiteral("set=");
inline const QString UnfinishedElement = QStringLiteral("unfinished");

// The keys (archiverecordkeys.cpp).
// Whether the record is kept in the present form (the Archives key is there, empty or not).
bool keepsArchives(const IniFile &file);
// Whether the record an earlier version kept is there (the Copies key).
bool keepsEarlierCopies(const IniFile &file);
// The Archives key's entries.
Entries archivesKept(const IniFile &file);
// What of the Archives key cannot be read, by the path it stands under (none for text
// that names no path): text that is no entry ("path|identities"), and identities that do
// not read as one.
Entries unreadableArchives(const IniFile &file);
// The keys an earlier version kept: the archive's path and its copies' numbers, and the
// identity of the archive its last run put in place.
QString earlierCopies(const IniFile &file);
QString earlierWritten(const IniFile &file);
// Writes the Archives key; false when the document does not take it.
bool writeArchives(IniFile &file, const Entries &entries);
// Takes out the keys an earlier version kept.
void forgetEarlierKeys(IniFile &file);
// The removable disk the last run wrote on (the Drive key); none when it wrote on another.
Disk driveKept(const IniFile &file);
// Writes the Drive key, or takes it out for none.
bool writeDrive(IniFile &file, const Disk &disk);
// The files runs left on removable disks that went away (the Left key), by path, with their
// disks.
QList<std::pair<QString, Disk>> leftKept(const IniFile &file);
bool writeLeft(IniFile &file, const QList<std::pair<QString, Disk>> &left);
RecordedSets recordSets(const IniFile &file);
// Writes the Volumes key, or takes it out when it holds no entry; false when the document
// does not take it.
bool writeRecordSets(IniFile &file, const RecordedSets &sets);
SetPieces recordPieces(const IniFile &file);
bool writeRecordPieces(IniFile &file, const SetPieces &pieces);
// The record's seals; one that is not of its identity's bytes proves nothing and is none.
Seals recordSeals(const IniFile &file);
bool writeRecordSeals(IniFile &file, const Seals &seals);

// The door that knows a file (archiverecordidentity.cpp).
// The identity of the regular file at `path` when it is one of `identities`, proven by the
// seal the record keeps for it (`seals`) where the file bears that seal, else by its bytes
// read whole; empty otherwise. A file of none of their sizes is not read. `read` is which
// file was read; `sealed` the seal that proves it now (the record's, or one taken as the
// archive was read whole; invalid when none could be).
QString recordedIdentityOf(const QString &path, const QSet<QString> &identities, const QSet<qint64> &sizes,
                           const Seals &seals, SharedFolderFile::Identity &read, FileDigest::Seal &sealed);
// The identity of the regular file at `path` when it is `identity`; empty otherwise. A
// file of another size is not read.
QString recordedIdentityIs(const QString &path, const QString &identity, SharedFolderFile::Identity &read,
                           const Seals &seals = {});
QString recordedIdentityIs(const QString &path, const QString &identity, const Seals &seals = {});
// Whether the pieces of the set whose last piece is at `path` are exactly `pieces` (by
// number from 1), as many as its end records count, each with those bytes. An archive of
// one file has none. `read` holds which file was read as each piece, by number from 1;
// `sealed` the record's seals (of `seals`) that proved them.
bool piecesAre(const QString &path, const QStringList &pieces, QList<SharedFolderFile::Identity> &read,
               const Seals &seals, Seals &sealed);

// Records of earlier versions, and adoption (archiverecordearlier.cpp).
// The record's archives as its file keeps them: the Archives key, or where that is missing
// the keys an earlier version kept.
Entries recordedArchives(const IniFile &file);
// Holdings of a configuration that kept no record but has run before: the archive and
// its older copies that hold only its own files, each whole with its pieces; none that
// another configuration's record holds.
Holdings adoptedHoldings(const QString &configuration, const QString &archive, const QMap<int, QString> &copies,
                         const QStringList &sourceEntries);

// The disks entries live on (archiverecorddisks.cpp).
// The entries judged on `disk`: its own, and, on a removable disk, those of no known disk
// (kept by an earlier version, or before the disk was known), in the record's order.
Entries entriesOn(const Entries &entries, const Disk &disk);

// Copies by age (archiverecordcopies.cpp).
// Of files with the same bytes (copy number to path, the archive as -1), the `count` the
// record holds: all of them when it holds as many, else those written first.
QList<int> firstWritten(const QMap<int, QString> &files, qsizetype count);
// The numbers of the own copies (number: identity), the oldest written first, as the
// record lists the archive's path.
QList<int> oldestFirst(const QMap<int, QString> &own, const Entries &entries, const QString &archive);
// The identity of the archive the configuration's last run wrote under `archive`: the
// newest entry the record holds for that path; empty when none.
QString newestWritten(const Entries &entries, const QString &archive);

// What is gone (archiverecordgone.cpp).
// The record's entries of archive paths other than `archive`, in folders below `within`
// (the folder the run writes under, on a fixed or RAM disk), whose files are gone.
QMap<QString, QStringList> goneBelow(const Entries &entries, const QString &archive, const QString &within);

// Sets and their pieces (archiverecordsets.cpp).
// Whether the part of a recorded set of this identity is a piece of a set spanned over
// several disks: a part after the first, or the first of a set whose last part is another.
bool recordedPieceOfSet(const SpannedSet &set, const QString &identity);

} // namespace ArchiveRecord::Internal
