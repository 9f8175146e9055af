#pragma once

#include "platform/zip/ziparchiveoperation.h"

#include <atomic>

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
    // What the entries found sound add to the counts, where no event reports them one
    // by one; the workers' threads add to it.
    struct SoundCounts
    {
        void add(quint64 size, quint64 compressedSize);
        std::atomic<quint64> files{0};
        std::atomic<quint64> bytes{0};
        std::atomic<quint64> compressedBytes{0};
    };

    // An entry as its events see it: described by the worker that tests it, read on the
    // calling thread once the worker posts its events.
    struct Tested
    {
        ZipEntryInfo entry;
        int warning = 0;
        bool announced = false; // TestingFile raised (the calling thread's)
    };

    // Why a restore would refuse the entry by its name (nameRefusal()); 0 when it would not.
    static int refusedByName(const ZipArchiveReader &reader, quint64 index);
    // TestingFile, before the entry's first other event.
    void announce(Tested &tested);
    // A worker's thread: reads the entry to its end; a warning, or 0 when it is sound.
    int readBack(const ZipArchiveReader &reader, ZipEntryWorkers &workers, qsizetype slot, quint64 index, Tested &tested);

    const int m_threads;
};
