#pragma once

#include "platform/zip/ziparchiveoperation.h"
#include "platform/zip/ziplistedbatch.h"

// The listing of an archive: its comment (ZipComment, when it has one), then
// ListingFile and ZipContentsStatus for every entry, in the archive's order, each batch
// of entries in ListingBatch before. Entries are described in batches on several threads
// (each reads its entries' local headers); as ListingFile gives them only where a
// handler listens to it.
class ZipListOperation : private ZipArchiveOperation
{
public:
    ZipListOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort, int threads);

    int run();

private:
    // A batch of entries described, in the forms the handlers take.
    struct Batch
    {
        ZipListedBatch listed;
        QVector<ZipEntryInfo> entries; // where ListingFile has a handler
    };
    void report(const Batch &batch);

    const bool m_listsEntries; // ListingFile has a handler
    const int m_threads;
};
