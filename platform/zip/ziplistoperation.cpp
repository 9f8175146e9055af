#include "platform/zip/ziplistoperation.h"

#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"

namespace {

// Entries read before their events are sent to the calling thread together.
constexpr qsizetype EventBatch = 256;

} // namespace

ZipListOperation::ZipListOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort)
    : ZipArchiveOperation(engine, settings, abort)
{
}

void ZipListOperation::report(const ZipEntryInfo &entry, bool excluded)
{
    ++m_counts.filesProcessed;
    m_counts.bytesTotal += entry.size;
    m_counts.bytesProcessed += entry.size;
    m_counts.bytesOutput += entry.compressedSize;
    emit m_engine.ListingFile(entry.name, entry.comment, qint64(entry.size), qint64(entry.compressedSize),
                              ZipCounts::ratio(entry.size, entry.compressedSize), entry.attributes, entry.crc, entry.modified,
                              entry.accessed, entry.created, entry.method, entry.encrypted, entry.disk, excluded,
                              excluded ? ZipResult::SkipNotIncluded : ZipResult::SkipNone);
    emit m_engine.ZipContentsStatus(m_counts.filesProcessed, m_counts.filesTotal, m_counts.filesPercent());
}

int ZipListOperation::run()
{
    ZipArchiveReader reader;
    const int opened = open(reader, false);
    if (opened != ZipResult::Success)
        return finish(opened);
    QString comment = reader.comment();
    if (!comment.isEmpty())
        emit m_engine.ZipComment(comment);

    const quint64 count = reader.entryCount();
    m_counts.filesTotal = qint32(std::min<quint64>(count, 0x7fffffff));
    const ZipEntrySelection chosen = selection(reader);
    m_pump.run([&] {
        QVector<ZipEntryInfo> batch;
        quint64 first = 0;
        const auto send = [&] {
            m_pump.post([this, batch, chosen, first] {
                quint64 index = first;
                for (const ZipEntryInfo &entry : batch)
                    report(entry, !chosen.matches(index++, entry.name));
            });
            first += quint64(batch.size());
            batch.clear();
        };
        for (quint64 i = 0; i < count && !m_abort; ++i) {
            batch.append(reader.entry(i));
            if (batch.size() == EventBatch)
                send();
        }
        send();
    });
    return finish(m_abort ? ZipResult::Aborted : ZipResult::Success);
}
