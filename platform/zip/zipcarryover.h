#pragma once

#include "platform/zip/zipdirectory.h"
#include "platform/zip/zipfoundfiles.h"

#include <QDateTime>

struct ZipSettings;

// Whether an entry of the archive an update starts from holds a found file as this run
// would write it: the same name, size, modification time, attributes and comment, a
// method the run's strength may give and no encryption the run would not give. Such an
// entry is carried over as it is stored (its compressed bytes copied) instead of being
// compressed again.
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

private:
    bool m_storeOnly;
    bool m_encrypts;
};
