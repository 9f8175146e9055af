#pragma once

#include "platform/zip/ziparchiveoperation.h"

// The listing of an archive: its comment (ZipComment, when it has one), then
// ListingFile and ZipContentsStatus for every entry, in the archive's order. Entries
// are described in batches on several threads (each reads its entries' local headers).
class ZipListOperation : private ZipArchiveOperation
{
public:
    ZipListOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort, int threads);

    int run();

private:
    void report(const ZipEntryInfo &entry, bool excluded);

    const int m_threads;
};
