#pragma once

#include "platform/zip/zipdirectory.h"
#include "platform/zip/zipfoundfiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QVector>

struct ZipSettings;

// Whether an entry of the archive an update starts from holds a found file as this run
// would write it: the same name, size, modification time, attributes and comment, a
// method the run's strength may give and no encryption the run would not give (a
// folder's: the same name, time, attributes and comment). Such an entry is carried over
// as it is stored (its compressed bytes copied) instead of being compressed again, once
// it is read and found to hold what its central record says, or without being read back
// where the archive is known to be as it was written (its seal).
class ZipCarryOver
{
public:
    explicit ZipCarryOver(const ZipSettings &settings);

    bool unchanged(const ZipDirectory::Entry &entry, const ZipSourceFile &file) const;
    // Whether the entry keeps `modified` as its time, compared as finely as the entry
    // keeps it: the NTFS times to the millisecond (as fine as the files' times are read),
    // else the extended time stamp to the second, else the MS-DOS time (local, to two
    // seconds).
    static bool sameTime(const ZipFormat::EntryRecord &record, const QDateTime &modified);

    // An entry carried over must hold what its central record says: its local header and
    // data descriptor agree with the record, its data with the record's CRC and sizes.
    // Records up to this size are read whole and checked before they are written; larger
    // ones as they are read (headerAgrees and descriptorAgrees, the data through
    // ZipEntryCheck).
    static constexpr quint64 WholeLimit = quint64(16) << 20;
    struct Record
    {
        const ZipDirectory::Entry *entry = nullptr;
        QByteArray bytes; // local header, data and data descriptor; empty for a large record
        bool sound = false; // of a record read whole
    };
    static bool checkedWhole(const ZipDirectory::Entry &entry);
    // Reads the records up to WholeLimit, in order, then checks them on up to `threads`
    // threads. False when the archive could not be read.
    static bool readAndCheck(QIODevice &archive, QVector<Record> &records, int threads);
    static bool headerAgrees(const QByteArray &header, const ZipDirectory::Entry &entry);
    static bool descriptorAgrees(const QByteArray &descriptor, const ZipFormat::EntryRecord &record);

private:
    bool m_storeOnly;
    bool m_encrypts;
};
