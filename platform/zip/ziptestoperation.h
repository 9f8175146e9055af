#pragma once

#include "platform/zip/ziparchiveoperation.h"

class ZipEntryWorkers;

// The test of an archive: every entry the entry patterns take is read back and
// its CRC (and, when encrypted, its password and authentication code) checked. A
// damaged entry is named in a warning and makes the result a failure. Entries are
// read on several threads, their events raised in the archive's order.
class ZipTestOperation : private ZipArchiveOperation
{
public:
    ZipTestOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort, int threads);

    int run();

private:
    // A worker's thread: reads the entry to its end; a warning, or 0 when it is sound.
    int readBack(const ZipArchiveReader &reader, ZipEntryWorkers &workers, qsizetype slot, const Chosen &chosen);

    const int m_threads;
};
