#pragma once

#include "platform/profile/filedigest.h"

#include <QByteArray>
#include <QIODevice>
#include <QVector>

// The files of an archive known to be as they were written (each bearing its seal), joined
// in order and read as one from its start to its end, each byte once: what the reader is
// given is what is hashed, so that once every file's bytes have come through, its digest
// proves what was copied of it, without reading it a second time. Bytes the reader passes
// over are read and hashed on the way; a read may go back a little (the last block read
// and a little before it stays at hand), but a read further back cannot be proven and
// leaves the files unproven.
class ZipSealedRead : public QIODevice
{
public:
    struct File
    {
        int descriptor = -1; // open for reading as long as the device is
        FileDigest::Seal seal;
    };
    explicit ZipSealedRead(QVector<File> files);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    // Reads what is left to its end: whether every file held the bytes of its seal, and
    // every byte read from it was one of them.
    bool heldSealed();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // Reads and hashes the next block (never across a file's end); false when the file
    // ends before its seal's size or cannot be read.
    bool readBlock(qint64 atLeast);
    // What was read before `at`, less what stays at hand behind it, is let go.
    void letGoBefore(qint64 at);

    QVector<File> m_files;
    QVector<qint64> m_starts; // where each file starts in the joined bytes
    qint64 m_size = 0;
    int m_file = 0; // the file being read
    qint64 m_read = 0; // the bytes read and hashed so far
    QByteArray m_held; // the bytes from m_heldStart up to m_read
    qint64 m_heldStart = 0;
    FileDigest::Stream m_digest; // of the file being read
    bool m_sealed = true;
};
