#pragma once

#include "platform/zip/zipoutput.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QFileDevice;

namespace SharedFolderFile {
class SaveFile;
}

// Answers the questions of a set spanned over disks. Called on the writer's thread;
// the answers come from the user-interface thread.
class ZipDiskChanger
{
public:
    // What to do with a disk that already holds files.
    enum DiskAction : int {
        DiskEmptied = 0, // emptied just now: go on
        DiskAppend = 1, // go on beside the files it holds
        DiskExchange = 2, // ask for another disk
        DiskCancel = 3, // stop
    };

    virtual ~ZipDiskChanger() = default;
    virtual int diskNotEmpty() = 0;
    // True when disk `number` (from 1) is in place.
    virtual bool insertDisk(qint32 number) = 0;
    // The disk in place cannot take the part, for the reason given ("This disk is
    // full."); the next insertDisk asks for another.
    virtual void diskRefused(const QString &reason) { Q_UNUSED(reason); }
    // Disk `number` (from 1) cannot take its part as it is: it is full, or a file has the
    // part's name; `written` bytes of the set went to the disks before it. True when room
    // was made on it (files the run may remove were removed): the disk is looked at again
    // without asking for another.
    virtual bool makeRoom(qint32 number, quint64 written)
    {
        Q_UNUSED(number);
        Q_UNUSED(written);
        return false;
    }
    // Part `number` (from 1) of the set is complete on its disk: its size and SHA-256
    // digest, by which it is told from any other file under its name.
    virtual void partWritten(qint32 number, qint64 size, const QByteArray &digest)
    {
        Q_UNUSED(number);
        Q_UNUSED(size);
        Q_UNUSED(digest);
    }
};

// Writes an archive in pieces of at most a given size, as the PKZIP format splits
// them: the spanning signature opens the first piece, records name the piece they
// start on. Three layouts:
// - Split: pieces in the archive's folder, ".z01", ".z02", … and the last under the
//   archive's own name, each at most the piece size. No header (local or central), data
//   descriptor or end record crosses into the next piece: a piece ends early, shorter,
//   before one that would (never padded), as Info-ZIP's pieces do; so the pieces that
//   hold the central directory are mostly shorter. They appear together when
//   committed; a discarded set leaves the folder as it was.
// - Spanned over removable disks: every disk takes the next part under the archive's
//   name, as large as its free space allows (and at most the piece size). Before each
//   further disk the changer is asked to insert it, and about any disk that holds files.
// - Spanned on a disk that is never exchanged: part 1 under the archive's name, part n
//   under it with its last two characters replaced by n in two digits (the names a
//   disc run reads the parts from), each finished before the next disk is asked for.
class ZipSplitSink : public ZipOutputSink
{
public:
    enum Layout {
        Split,
        SpannedRemovable,
        SpannedFixed,
    };

    // Why a disk without room for a part is refused.
    static QString diskFullText() { return QStringLiteral("This disk is full."); }
    // Why a disk that is never exchanged cannot take a part: a file the run did not write
    // has the part's name at `part`.
    static QString partNameTakenText(const QString &part);
    // Why a removable disk cannot take a part: a file the run did not write has its name.
    static QString diskTakenText() { return QStringLiteral("This disk holds another backup: erase it, or insert another."); }

    // Pieces are never smaller than this, so that the end records fit in the last.
    static constexpr qint64 MinimumPieceSize = qint64(64) << 10;
    // Kept free on a disk for the file system's own records.
    static constexpr qint64 DiskReserve = qint64(64) << 10;

    // `pieceSize` 0: spanned parts fill their disks.
    ZipSplitSink(const QString &archive, qint64 pieceSize, Layout layout, ZipDiskChanger &changer);
    ~ZipSplitSink() override;

    // How an archive at that path is written in pieces with these settings (the engine's
    // split piece size and spanning mode); none when it is written as one file.
    static std::optional<Layout> layoutFor(qint64 pieceSize, int spanningMode, const QString &archive);
    // The layout of a set spanned by the spanning mode (0 never, 1 always, 2 when the
    // disk is removable) at that path; nothing when the set is not spanned.
    static std::optional<Layout> spannedLayout(int spanningMode, const QString &archive);

    // Name of piece `number` (from 1) of a split set that is not the last.
    static QString splitPieceName(const QString &archive, int number);
    // Name of part `number` of a set spanned on a disk that is never exchanged.
    static QString fixedPartName(const QString &archive, int number);
    // Name of part `number` of a set spanned over disks: on removable disks every part has
    // the archive's own name, on its own disk; else fixedPartName().
    static QString partName(const QString &archive, int number, bool removable);

    // Starts the first piece (after asking about a spanned set's first disk). False when
    // it cannot be written or the user stopped.
    bool open();
    using ZipOutputSink::write;
    bool write(const char *data, qint64 size) override;
    quint64 position() const override;
    quint32 currentDisk() const override;
    quint64 written() const override { return m_written; }
    quint64 spaceLeft() const override;
    bool inPieces() const override { return true; }
    // The piece (or part) ends early, shorter than the piece size.
    bool keepTogether(quint64 size) override;
    // A split set's pieces are each sealed: the piece where the directory starts from
    // there on, those after it whole, those before it with nothing after their end.
    void startSealedTail() override;
    bool commit() override;
    void discard() override;
    QString replacedWorkingFile() const override { return m_replaced; }
    QString inTheWay() const override { return m_inTheWay; }
    QList<ZipWrittenFile> writtenFiles() const override { return m_writtenFiles; }

    // Why the set stopped before its end, if it did.
    enum Stop {
        NotStopped,
        Cancelled, // the answer about a disk that holds files
        DiskRefused,
    };
    Stop stopped() const { return m_stopped; }
    // How many pieces were written.
    int pieceCount() const { return m_index + 1; }

private:
    bool full() const { return m_used >= m_limit; }
    bool startPiece();
    bool endPiece();
    // The disk for part `number` is in place (asked for first when `ask`), with room
    // for a part; each disk that cannot take it is refused with its reason.
    bool diskReady(qint32 number, bool ask);
    // Opens the part on the disk in place; where it cannot, `error` is the system's error
    // number (0 when unknown).
    bool openPart(int &error);
    // The number of the part this set has written that the disk in place holds (it was
    // not exchanged); 0 when it holds none. Told by the part's size and bytes, never by
    // file system numbers, which a fresh disk in the same drive repeats.
    int earlierPartHeld() const;
    qint64 usableSpace() const;
    QString partPath() const;
    // Whether a file the run did not write has the name of part `number`, and no room was
    // made there (its removal asked for); `roomMade` says whether files went meanwhile.
    bool nameTaken(qint32 number, bool &roomMade);
    // Puts a finished piece or part in place under its name, only while no file has that
    // name: every piece and part of every layout goes through here, so that none is ever
    // put over a file (another set's part, the user's file) that the run did not write.
    bool putInPlace(SharedFolderFile::SaveFile &file);
    // Keeps why a piece or part was not put in place: another's file at its name, or its
    // working name taken.
    void keepWhyNotCommitted(const SharedFolderFile::SaveFile &file);

    QString m_archive;
    qint64 m_pieceSize;
    Layout m_layout;
    ZipDiskChanger &m_changer;
    // Spanned: the mount point of the drive the first disk lay in.
    QString m_driveRoot;
    int m_index = -1;
    qint64 m_limit = 0;
    qint64 m_used = 0;
    quint64 m_written = 0;
    bool m_failed = false;
    Stop m_stopped = NotStopped;
    std::vector<std::unique_ptr<SharedFolderFile::SaveFile>> m_pieces; // split: every piece until committed
    std::unique_ptr<SharedFolderFile::SaveFile> m_part; // spanned: the part on the disk in place
    // Each finished piece's or part's size and digest, and the digest of the one being
    // written, from its bytes as they go out.
    struct FinishedPart
    {
        qint64 size;
        QByteArray digest;
        FileDigest::Seal seal; // a split set's piece
    };
    std::vector<FinishedPart> m_finishedParts;
    FileDigest::Stream m_partDigest;
    // Once the directory has started: where it starts in the piece being written, and
    // the digest of the piece's bytes from there on.
    qint64 m_tail = -1;
    FileDigest::Stream m_tailDigest;
    // The first piece's digest with the mark of an archive of one piece in place of the
    // spanning mark, which a set that ends in its first piece has there in the end.
    FileDigest::Stream m_onlyPieceDigest;
    // The pieces and parts put in place.
    QList<ZipWrittenFile> m_writtenFiles;
    QFileDevice *m_out = nullptr;
    QString m_replaced;
    QString m_inTheWay;
};
