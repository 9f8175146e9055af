#include "platform/zip/ziplistoperation.h"

#include "platform/zip/zipengine.h"
#include "platform/zip/zipentryworkers.h"
#include "platform/zip/zipresult.h"

#include <memory>

namespace {

// Entries described together, whose events are sent to the calling thread together.
constexpr qsizetype EventBatch = 256;
// Batches described ahead of what the calling thread has taken: enough to keep every
// reader busy between its rounds, few enough that a slow window holds no listing twice.
constexpr qsizetype BatchesAhead = 64;
// Describing an entry with its local header costs about as much as reading this much
// data: what makes further readers worth opening.
constexpr quint64 DescribingCost = 16 << 10;

} // namespace

ZipListOperation::ZipListOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort,
                                   int threads)
    : ZipArchiveOperation(engine, settings, abort)
    , m_listsEntries(engine.listensToListingFile())
    , m_threads(threads)
{
}

void ZipListOperation::report(const Batch &batch)
{
    emit m_engine.ListingBatch(batch.listed);
    for (size_t i = 0; i < batch.listed.entries().size(); ++i) {
        const ZipListedBatch::Entry &listed = batch.listed.entries()[i];
        ++m_counts.filesProcessed;
        if (listed.size != ZipListedBatch::UnknownSize) {
            m_counts.bytesTotal += quint64(listed.size);
            m_counts.bytesProcessed += quint64(listed.size);
            m_counts.bytesOutput += quint64(listed.compressedSize);
        }
        if (m_listsEntries) {
            const ZipEntryInfo &entry = batch.entries[qsizetype(i)];
            emit m_engine.ListingFile(entry.name, entry.comment, listed.size, listed.compressedSize,
                                      ZipCounts::ratio(entry.size, entry.compressedSize), entry.attributes, entry.crc,
                                      entry.modified, entry.accessed, entry.created, entry.method, entry.encrypted,
                                      entry.disk, listed.excluded,
                                      listed.excluded ? ZipResult::SkipNotIncluded : ZipResult::SkipNone);
        }
        emit m_engine.ZipContentsStatus(m_counts.filesProcessed, m_counts.filesTotal, m_counts.filesPercent());
    }
}

int ZipListOperation::run()
{
    ZipArchiveReader reader;
    const int opened = open(reader, ZipArchiveReader::NoHeaderCheck);
    if (opened != ZipResult::Success)
        return finish(opened);
    QString comment = reader.comment();
    if (!comment.isEmpty())
        emit m_engine.ZipComment(comment);

    const quint64 count = reader.entryCount();
    m_counts.filesTotal = qint32(std::min<quint64>(count, 0x7fffffff));
    const ZipEntrySelection chosen = selection(reader);
    const qsizetype batches = qsizetype((count + EventBatch - 1) / EventBatch);
    ZipEntryWorkers workers(m_pump, m_abort, m_threads, BatchesAhead);
    m_pump.run([&] {
        workers.run(reader, batches, count * DescribingCost, [&](const ZipArchiveReader &own) {
            return [this, &reader, &own, &workers, &chosen, count](qsizetype slot) {
                const quint64 first = quint64(slot) * EventBatch;
                const quint64 end = std::min<quint64>(count, first + EventBatch);
                auto batch = std::make_shared<Batch>();
                batch->listed.reserve(qsizetype(end - first));
                for (quint64 i = first; i < end && !m_abort; ++i) {
                    ZipEntryInfo entry = own.entry(i);
                    batch->listed.add(i, entry, !chosen.matches(i, entry.name));
                    if (m_listsEntries)
                        batch->entries.append(std::move(entry));
                }
                // Once reported, the entries are not read again: what the directory keeps of
                // them goes, so that the listing and the directory are not held whole at once.
                workers.post(slot, [this, &reader, end, batch = std::move(batch)] {
                    report(*batch);
                    reader.giveBackEntriesBefore(end);
                });
            };
        });
    });
    return finish(m_abort ? ZipResult::Aborted : ZipResult::Success);
}
