#pragma once

#include "platform/profile/filedigest.h"
#include "platform/zip/zipdirectory.h"

#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>
#include <thread>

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
    // caller keeps of the archive from when it was written, if any.
    bool open(const QString &path, const FileDigest::Seal &seal = {});
    const ZipDirectory &directory() const { return m_directory; }
    // The archive opened is one file that bears the seal given to open(): its bytes are those
    // written then, and its entries need not be read back to be known sound. Its local
    // records are read as they are copied (ZipDirectory::localRecord()).
    bool sealed() const { return m_sealed; }
    // The directory's entry at `index` with its local record known (read now where the
    // opening left it unread); false when that cannot be read.
    bool localEntry(int index, ZipDirectory::Entry &entry);
    // A sealed archive is read whole on a thread of its own, its bytes checked against the
    // seal's digest of them: beside an update that reads them anyway to copy its entries,
    // this proves what was copied without being read back. checkedWhole() waits for it: whether
    // the archive held those bytes.
    void startCheckingWhole();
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
    bool openSet(const QString &last);

    ZipDirectory m_directory;
    // An archive of one file: the file opened, read through m_device.
    std::unique_ptr<QFile> m_opened;
    std::unique_ptr<QIODevice> m_device;
    // A piece of the set, and which file it was when it was read.
    struct Piece
    {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
    };
    QVector<Piece> m_pieces;
    // An archive of one file, and which file it was when it was read.
    Piece m_file;
    bool m_sealed = false;
    FileDigest::Seal m_seal;
    std::thread m_checker;
    std::atomic_bool m_stopChecking{false};
    bool m_heldSealed = false; // the checker's finding, once it is joined
};
