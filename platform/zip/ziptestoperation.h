#pragma once

#include "platform/zip/ziparchiveoperation.h"

// The test of an archive: every entry the entry patterns take is read back and
// its CRC (and, when encrypted, its password and authentication code) checked. A
// damaged entry is named in a warning and makes the result a failure.
class ZipTestOperation : private ZipArchiveOperation
{
public:
    ZipTestOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort);

    int run();

private:
    // The job's thread: reads the entry to its end; a warning, or 0 when it is sound.
    int readBack(ZipArchiveReader &reader, quint64 index, const ZipEntryInfo &entry);
};
