#pragma once

#include "platform/zip/zipcutarchive.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipoverlap.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QFile;
class QIODevice;
class QTemporaryFile;
struct zip_error;
struct zip_source;

// A split or spanned set read as one archive: its pieces joined in order, up to where
// the central directory starts, then that directory again with every offset counted in
// the joined stream, and end records for one disk. Pieces found side by side are read
// where they lie (split pieces, or the parts a disc run names); otherwise the parts are
// asked for disk by disk and copied aside. An archive cut short is read the same way,
// as one piece up to its last whole entry, with a directory made from its local headers.
class ZipSplitSet
{
public:
    // The answer to a disk request: the disk is in place; it is not at hand and the set
    // is read without it (offered only where it can be); or the operation stops.
    enum class DiskAnswer {
        Inserted,
        Skipped,
        Stopped,
    };
    // Asks for a disk (from 1; 0 the last one) to be put in place, telling why the disk
    // in place was refused ("This is disk 3 of this set."; empty when none was), and
    // whether the set can be read without it (`skippable`: its part is then missing).
    // Where the set lies in one folder on a disk that is never exchanged, `missing` names
    // the files of its parts that are not beside it (`disk` is the first of them), to be
    // put there.
    using DiskRequest =
        std::function<DiskAnswer(qint32 disk, const QString &refusal, const QStringList &missing, bool skippable)>;

    ZipSplitSet();
    ~ZipSplitSet();

    // The last part beside `first` of a set spanned on a disk that is never exchanged
    // (each part named after the first); empty when there is none.
    static QString lastPartBeside(const QString &first);

    // The last piece (NAME.zip) of the split set whose other piece NAME.zNN is `piece`,
    // where it lies beside it; else empty.
    static QString lastSplitPiece(const QString &piece);
    // The volumes NAME.zip.001, NAME.zip.002, ... of the set that `path` is one of (volumes are
    // plain byte ranges of one archive, as 7-Zip cuts it), in order from the first up
    // to the last that lies there (those missing between them too); empty when `path` is
    // not named as a volume.
    static QStringList volumesOf(const QString &path);
    // The pieces NAME.z01, NAME.z02, ... of the split set that `piece` (NAME.zNN) is one
    // of, up to the last that lies there, when its last piece NAME.zip does not lie
    // beside them; else empty.
    static QStringList piecesBefore(const QString &piece);
    // The pieces NAME.z01, NAME.z02, ... beside `last` (NAME.zip), up to the last that
    // lies there; empty when `last` is not so named or the first piece does not lie there.
    static QStringList piecesBeforeLast(const QString &last);
    // Whether `path` is named as such a volume.
    static bool isVolumeName(const QString &path);
    // Whether `path` lies on a removable disk, where a set may be spanned disk by disk.
    static bool onRemovableDisk(const QString &path);
    // Whether the folder of `path`, where a disk of a set is looked for, is bare (a
    // drive's mount folder with no disk in it): no disk is there. Why so, in words.
    static bool noDiskAt(const QString &path);
    static QString noDiskText();

    // Reads `volumes` (from volumesOf) as one archive: a volume that is missing is named
    // and its entries cannot be read; without the end records (the last volume cut
    // short or missing, named) the entries are found by their local headers as far as
    // they are whole. A ZipResult code.
    int gatherVolumes(const QStringList &volumes);
    // Reads `pieces` (from piecesBefore or piecesBeforeLast), the last piece named as
    // missing, empty or cut short, as an archive cut short (with what the last piece
    // holds, where it lies there without its end records). A ZipResult code.
    int gatherPieces(const QStringList &pieces);
    // `first` is the name the set was opened by, `last` its last piece, whose end
    // records `end` holds (the same file for a split set or one spanned over removable
    // disks). A ZipResult code.
    int gather(const QString &first, const QString &last, const ZipFormat::EndRecords &end,
               const DiskRequest &requestDisk);
    // The archive `path`, cut short before its end records: its whole entries (those
    // `scanned` found, where they were looked for already), and the file named as cut
    // short. A ZipResult code (unreadable when no entry is whole).
    int gatherCut(const QString &path, std::optional<ZipCutArchive::Found> scanned = std::nullopt);
    // The archive `path` of one file, whose central directory (as `end` places it, when
    // its end records were found) cannot be read whole: the records of the directory as
    // far as they are sound and agree with their local headers, and every other entry
    // found by its local header from the start of the file; the file named as damaged.
    // A ZipResult code (unreadable when no entry is found).
    int gatherSalvaged(const QString &path, const ZipFormat::EndRecords *end);
    // A libzip source over the joined set (libzip owns it once an archive is opened on
    // it); nullptr and `error` set when it cannot be made.
    zip_source *source(zip_error *error) const;
    // The joined set as a device open for reading, as source() gives it to libzip.
    std::unique_ptr<QIODevice> device() const;
    // The files of the set's pieces, in order (what gather() read).
    const QStringList &pieceFiles() const { return m_names; }
    // Whether every part was copied aside from its disk (each disk inserted) and none was
    // found damaged: the set can be read again without its disks.
    bool copiedWhole() const;
    // Whether the file at `path` is the last part copied (the one holding the directory),
    // by its size and bytes.
    bool copiedLastPartAt(const QString &path) const;
    // The disk each entry starts on (from 0), in the order of the central directory.
    const QVector<quint32> &entryDisks() const { return m_entryDisks; }
    // A file of the set found missing, empty or cut short, or end records that disagree
    // with the directory, and the warning that says so.
    struct Damage
    {
        QString file;
        int warning = 0;
    };
    // What gather() found damaged: the set is read as far as it goes (the entries on a
    // missing or cut piece cannot be read), or not at all when gather() failed.
    const QVector<Damage> &damages() const { return m_damages; }
    // Whether the entry starts within the bytes of its piece.
    bool reachable(quint64 index) const { return !m_unreachable.contains(index); }
    // Whether the entry lies (in part) on a disk that was asked for and not inserted.
    bool onMissingDisk(quint64 index) const { return m_onMissingDisk.contains(index); }
    // Whether the entry is one whose data the end of the archive (or of its last piece)
    // cut short: its local header alone is there.
    bool cutShort(quint64 index) const { return m_cutShort.contains(index); }
    // Why the entry is never read for where it lies, as ZipArchiveReader::placeWarning(),
    // or for the end of its data that cannot be found (WarnEntryEndUnknown).
    int placeWarning(quint64 index) const { return m_placeWarnings.value(index); }
    // The stored bytes of the entry's name where they hold a NUL (libzip reads a blank
    // there); else empty.
    QByteArray nameWithNul(quint64 index) const { return m_namesWithNul.value(index); }
    // Whether the entry's local header, read through `joined` (a source() of this set,
    // open), holds the name its central record holds; false also where it cannot be read.
    bool headerHoldsName(quint64 index, zip_source *joined) const;
    // The same, and whether it agrees with the record in all else readers go by
    // (ZipFormat::localHeaderReadsAlike()).
    bool headerAgrees(quint64 index, zip_source *joined) const;

    // Where each piece's bytes are.
    struct Piece
    {
        QString file; // empty for a piece that is missing
        qint64 offset = 0; // within the file
        qint64 length = 0;
    };

private:
    // The entry's local header read through `joined`, with its central record's data place
    // and name; false where either cannot be read.
    bool localHeaderOf(quint64 index, zip_source *joined, QByteArray &local, ZipFormat::DataPlace &central,
                       QByteArray &name) const;
    using PartName = std::function<QString(int index)>;
    // On a disk that is never exchanged: the parts not beside the others are asked for by
    // their names, and looked for again, until all are there or the user does without
    // (Success) or stops (DiskRefused).
    static int askForMissingParts(const PartName &name, qint32 disks, const DiskRequest &requestDisk);
    int copyDiskByDisk(const PartName &name, const ZipFormat::EndRecords &end, const DiskRequest &requestDisk);
    // Where the directory (on the last part, copied; or `directory`, its records' local
    // header offsets counted `shift` bytes on) says each disk's entries start.
    void noteDiskEntries(const ZipFormat::EndRecords &end);
    void noteDiskEntries(const QByteArray &directory, quint64 shift);
    // Takes the pieces named by a number, those missing as gaps of a piece's size (named);
    // that size, the one every piece but the last has.
    qint64 takeNumberedPieces(const QStringList &files);
    // The pieces' entries found by their local headers, as far as they are whole (those
    // `scanned` found in the joined pieces, where they were looked for already).
    int gatherScanned(std::optional<ZipCutArchive::Found> scanned = std::nullopt);
    bool copyPart(const QString &path, int index);
    // Why the file at `path` cannot be part `index` of the set being copied (the first
    // part opens with the spanning mark, no other does nor ends with end records, a part
    // already copied is not taken twice, and where the directory says each of the disk's
    // entries starts lies a local header that agrees with its record); empty when it can be.
    QString partRefusal(const QString &path, int index) const;
    // The file beside `path` under a numbered copy's name of it ("Data1.zip" beside
    // "Data.zip") that can be part `index` of the set, as its bytes tell (see
    // partRefusal()); empty when none can. A run that kept the set on a disk gave its part
    // that name there, where the newer set's part took the part's own.
    QString keptCopyOf(const QString &path, int index) const;
    // The disk of this set, not yet copied, whose part `part` is as far as its mark and
    // the local header where that disk's entries start tell (`index` first); -1 for none.
    int diskHeld(QFile &part, bool marked, int index) const;
    int rewriteDirectory(const ZipFormat::EndRecords &end);
    // Where an entry lies in the joined stream: its local header, and the least end its
    // data can have (without the local extra fields and a data descriptor).
    struct Extent
    {
        quint64 start = 0;
        quint64 leastEnd = 0;
        quint64 index = 0;
        quint32 disk = 0;
    };
    // Entries whose data run into the record after them: a piece they span is cut short.
    void noteCutEntries(std::vector<Extent> extents);
    // Pieces before the last that hold none of their own entries: another piece of the
    // set (as diskHeld() tells it), or none of its pieces. Named, and the entries that
    // lie on them not read.
    void notePiecesOutOfPlace(const std::vector<Extent> &extents);
    // Whether `part`, read as piece `index`, holds none of the entries the directory
    // says start on it (one at least disagrees, none agrees): a damaged record or a piece
    // cut short leaves it in its place.
    bool holdsNoneOfItsOwn(QFile &part, int index) const;
    void noteDamage(int piece, int warning);
    void noteVerdict(const ZipOverlap::Verdict &verdict);
    // Each file the salvaged directory `directory` still describes that was found
    // nowhere (`found`, by the place of its local header), named; and files the end
    // records count beyond all those, counted.
    void noteNotFound(const QByteArray &directory, const ZipFormat::EndRecords &end,
                      const std::map<quint64, ZipFormat::EntryRecord> &found);
    // The name bytes of the entry's record in the directory that follows the pieces.
    QByteArray recordName(quint64 index) const;
    // A piece whose bytes are not there, or not all: not inserted, or missing or cut short.
    void noteAbsent(int piece);
    // The entry cannot be read for the piece `piece`, which is not there or not whole.
    void noteUnreachable(quint64 index, int piece);
    // The first disk not inserted that `length` bytes from `at` within the part of `disk`
    // reach (those of the disk itself first); -1 for none.
    int missingDiskReached(quint32 disk, quint64 at, quint64 length) const;
    // Adds the entry's record to the directory that follows the pieces.
    void addRecord(quint64 index, const ZipFormat::EntryRecord &record);
    int damaged(int piece, int warning);

    QVector<Piece> m_pieces;
    QStringList m_names; // each piece's own name (its bytes may have been copied aside)
    QVector<Damage> m_damages;
    QSet<quint64> m_unreachable;
    QSet<quint64> m_cutShort;
    QHash<quint64, int> m_placeWarnings;
    QSet<int> m_notInserted; // the disks asked for and not inserted
    QSet<int> m_outOfPlace; // pieces holding another piece of the set, or another set's
    QSet<quint64> m_onMissingDisk;
    QHash<quint64, QByteArray> m_namesWithNul;
    bool m_volumes = false; // pieces that are byte ranges of one disk, not disks of a set
    QVector<quint64> m_joinedStart; // where each piece starts in the joined stream
    quint64 m_joinedLength = 0; // the pieces' part of the stream
    QByteArray m_tail; // the directory and end records that follow
    QVector<quint32> m_entryDisks;
    std::vector<quint32> m_recordAt; // where each entry's record starts in m_tail
    std::unique_ptr<QTemporaryFile> m_copies;
    // The digest of each part copied from its disk (empty for one not copied).
    QVector<QByteArray> m_copiedDigests;
    // The records of the entries that start on each disk, with their names.
    struct DiskEntry
    {
        ZipFormat::DataPlace place;
        QByteArray name;
    };
    QHash<quint32, QVector<DiskEntry>> m_diskEntries;
};
