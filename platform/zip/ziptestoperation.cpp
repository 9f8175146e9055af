#include "platform/zip/ziptestoperation.h"

#include "platform/zip/zipengine.h"
#include "platform/zip/zipentryworkers.h"
#include "platform/zip/zipresult.h"

ZipTestOperation::ZipTestOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort, int threads)
    : ZipArchiveOperation(engine, settings, abort)
    , m_threads(threads)
{
}

int ZipTestOperation::run()
{
    ZipArchiveReader reader;
    const int opened = open(reader, true);
    if (opened != ZipResult::Success)
        return finish(opened);
    const QVector<Chosen> taken = takeChosen(reader);
    ZipEntryWorkers workers(m_pump, m_abort, m_threads);
    const quint64 bytes = m_counts.bytesTotal;
    m_pump.run([&] {
        workers.run(reader, taken.size(), bytes, [&](const ZipArchiveReader &own) {
            return [this, &own, &workers, &taken](qsizetype slot) {
                ZipEntryInfo entry = taken[slot].entry;
                if (m_perFileEvents)
                    own.readLocalTimes(taken[slot].index, entry); // for TestingFile
                workers.post(slot, [this, entry] {
                    if (!m_perFileEvents)
                        return;
                    const short ratio = ZipCounts::ratio(entry.size, entry.compressedSize);
                    emit m_engine.TestingFile64(entry.name, entry.comment, lowHalf(entry.size), highHalf(entry.size),
                                                lowHalf(entry.compressedSize), highHalf(entry.compressedSize), ratio,
                                                entry.attributes, entry.crc, entry.modified, entry.accessed, entry.created,
                                                entry.method, entry.encrypted, entry.disk);
                    emit m_engine.TestingFile(entry.name, entry.comment, qint64(entry.size), qint64(entry.compressedSize), ratio,
                                              entry.attributes, entry.crc, entry.modified, entry.accessed, entry.created,
                                              entry.method, entry.encrypted, entry.disk);
                });
                const int warning = readBack(own, workers, slot, taken[slot]);
                workers.post(slot, [this, entry, warning] { entryDone(entry, warning, entry.compressedSize); });
            };
        });
    });
    return finish(m_abort ? ZipResult::Aborted : ZipResult::Success);
}

int ZipTestOperation::readBack(const ZipArchiveReader &reader, ZipEntryWorkers &workers, qsizetype slot, const Chosen &chosen)
{
    const ZipEntryInfo &entry = chosen.entry;
    quint64 done = 0;
    return reader.readEntry(chosen.index, [&](const char *, qint64 size) {
        done += quint64(size);
        if (m_perFileEvents && done < entry.size)
            workers.post(slot, [this, entry, done] { entryProgress(entry, done); });
        return !m_abort;
    });
}
