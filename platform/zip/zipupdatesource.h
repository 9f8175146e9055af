#pragma once

#include "platform/profile/filedigest.h"
#include "platform/zip/zipdirectory.h"

#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

class ZipSealedRead;

// The archive an update starts from, open while the update copies its entries: one file,
// or a split set whose pieces all lie beside its last piece, read as one archive (the
// directory's offsets counted in the pieces joined).
class ZipUpdateSource
{
public:
    ZipUpdateSource();
    ~ZipUpdateSource();

    // False when `path` cannot be read or is no archive an update can start from (a set
    // spanned over disks, or split with a piece missing or damaged). `seal`: the one the
    // caller keeps of the archive (a split set's last piece) from when it was written, if
    // any; `pieceSeals` those of a split set's other pieces, by number from 1.
    bool open(const QString &path, const FileDigest::Seal &seal = {}, const QList<FileDigest::Seal> &pieceSeals = {});
    const ZipDirectory &directory() const { return m_directory; }
    // Every file of the archive opened (one, or each piece of a split set) bears the seal
    // given to open(): its bytes are those written then, and its entries need not be read
    // back to be known sound. Its local records are read as they are copied.
    bool sealed() const { return m_sealed; }
    // The sizes of a split set's pieces, its last among them; empty for an archive of one file.
    QList<qint64> pieceSizes() const;
    // The directory's entry at `index` with its local record known (read now where the
    // opening left it unread); false when that cannot be read.
    bool localEntry(int index, ZipDirectory::Entry &entry);
    // A sealed archive's entries are copied from sealedDevice(), which hashes each byte it
    // reads once, from the start to the end: the check of what is copied is taken as it is
    // copied, without the archive being read a second time. Started before the first entry
    // is copied, and read from in the order of the entries' places; checkedWhole() reads
    // what is left: whether every file held the bytes of its seal, and what was copied
    // was among them.
    void startCheckingWhole();
    QIODevice &sealedDevice();
    bool checkedWhole();
    // The archive's bytes, as the directory's offsets count them; open() must have succeeded.
    QIODevice &device() { return *m_device; }
    // The files of a split set's pieces, its last among them; empty for an archive of one file.
    QStringList pieceFiles() const;
    // The updated archive is to take the names the split set has: the set is closed and its
    // pieces removed, each only while its name still leads to the file read. False when
    // one could not be removed. An archive of one file is removed so only when the updated
    // one is written in pieces (`inPieces`), none of which is ever put over a file; else
    // the updated one replaces it.
    bool removeSet(bool inPieces);

private:
    bool openSet(const QString &last, const FileDigest::Seal &seal, const QList<FileDigest::Seal> &pieceSeals);
    void close();

    ZipDirectory m_directory;
    // An archive of one file: the file opened, read through m_device.
    std::unique_ptr<QFile> m_opened;
    std::unique_ptr<QIODevice> m_device;
    // A piece of the set, which file it was when it was read, and its seal.
    struct Piece
    {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        std::shared_ptr<QFile> opened;
        FileDigest::Seal seal;
    };
    QVector<Piece> m_pieces;
    // An archive of one file, and which file it was when it was read.
    Piece m_file;
    bool m_sealed = false;
    std::unique_ptr<ZipSealedRead> m_sealedRead;
};
