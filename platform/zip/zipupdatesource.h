#pragma once

#include "platform/zip/zipdirectory.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// The archive an update starts from, open while the update copies its entries: one file,
// or a split set whose pieces all lie beside its last piece, read as one archive (the
// directory's offsets counted in the pieces joined).
class ZipUpdateSource
{
public:
    ZipUpdateSource();
    ~ZipUpdateSource();

    // False when `path` cannot be read or is no archive an update can start from (a set
    // spanned over disks, or split with a piece missing or damaged).
    bool open(const QString &path);
    const ZipDirectory &directory() const { return m_directory; }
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
};
