#include "platform/zip/ziptestoperation.h"

#include "platform/zip/zipengine.h"
#include "platform/zip/zipentryplaces.h"
#include "platform/zip/zipentryworkers.h"
#include "platform/zip/zipresult.h"

#include <memory>

ZipTestOperation::ZipTestOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort, int threads)
    : ZipArchiveOperation(engine, settings, abort)
    , m_threads(threads)
{
}

int ZipTestOperation::run()
{
    ZipArchiveReader reader;
    const int opened = open(reader, ZipArchiveReader::HeaderCheckAll);
    if (opened != ZipResult::Success)
        return finish(opened);
    // An entry is described on the worker that takes it, and only where an event names
    // it: without events of each entry a sound entry is only counted there.
    const QVector<quint64> taken = takeChosenPlaces(reader);
    // Where a restore with the stored paths would leave an entry out for another.
    const ZipEntryPlaces places(reader, taken, true, {}, m_abort);
    ZipEntryWorkers workers(m_pump, m_abort, m_threads);
    const quint64 bytes = m_counts.bytesTotal;
    SoundCounts sound;
    m_pump.run([&] {
        workers.run(reader, taken.size(), bytes, [&](const ZipArchiveReader &own) {
            return [this, &own, &workers, &taken, &places, &sound](qsizetype slot) {
                const quint64 index = taken[slot];
                if (!m_entryEvents) {
                    const int byName = refusedByName(own, index);
                    const int refused = byName ? byName : places.refusal(slot);
                    const int warning =
                        refused ? refused : own.readEntry(index, [this](const char *, qint64) { return !m_abort; });
                    if (!warning) {
                        const ZipArchiveReader::Sizes sizes = own.entrySizes(index);
                        sound.add(sizes.size, sizes.compressedSize);
                        return;
                    }
                    workers.post(slot, [this, entry = own.centralEntry(index), warning] {
                        entryDone(entry, warning, entry.compressedSize); // named in the warning
                    });
                    return;
                }
                // The entry's last closure owns it; each closure holds only a pointer to
                // it (small enough to be kept without an allocation of its own).
                auto tested = std::make_unique<Tested>();
                Tested *const t = tested.get();
                t->entry = own.entry(index); // with the times of its local header, for TestingFile
                const int byName = t->entry.name.isEmpty() ? 0 : nameRefusal(t->entry);
                const int refused = byName ? byName : places.refusal(slot);
                t->warning = refused ? refused : readBack(own, workers, slot, index, *t);
                workers.post(slot, [this, t = tested.release()] {
                    const std::unique_ptr<Tested> owned(t);
                    announce(*t);
                    entryDone(t->entry, t->warning, t->entry.compressedSize);
                });
            };
        });
    });
    m_counts.filesProcessed += qint32(sound.files.load());
    m_counts.bytesProcessed += sound.bytes.load();
    m_counts.bytesOutput += sound.compressedBytes.load();
    return finish(m_abort ? ZipResult::Aborted : ZipResult::Success);
}

int ZipTestOperation::refusedByName(const ZipArchiveReader &reader, quint64 index)
{
    // Most names are judged by the name alone; one that may be refused, with the entry's
    // stored bytes.
    ZipEntryInfo named;
    named.name = reader.entryName(index);
    if (named.name.isEmpty())
        return 0; // nameless: damaged, as its reading says
    if (!named.name.contains(QChar::ReplacementCharacter) && nameRefusal(named) == 0)
        return 0;
    return nameRefusal(reader.centralEntry(index));
}

void ZipTestOperation::announce(Tested &tested)
{
    if (tested.announced)
        return;
    tested.announced = true;
    const ZipEntryInfo &entry = tested.entry;
    const short ratio = ZipCounts::ratio(entry.size, entry.compressedSize);
    emit m_engine.TestingFile64(entry.name, entry.comment, lowHalf(entry.size), highHalf(entry.size),
                                lowHalf(entry.compressedSize), highHalf(entry.compressedSize), ratio, entry.attributes,
                                entry.crc, entry.modified, entry.accessed, entry.created, entry.method, entry.encrypted,
                                entry.disk);
    emit m_engine.TestingFile(entry.name, entry.comment, qint64(entry.size), qint64(entry.compressedSize), ratio,
                              entry.attributes, entry.crc, entry.modified, entry.accessed, entry.created, entry.method,
                              entry.encrypted, entry.disk);
}

void ZipTestOperation::SoundCounts::add(quint64 size, quint64 compressedSize)
{
    files.fetch_add(1, std::memory_order_relaxed);
    bytes.fetch_add(size, std::memory_order_relaxed);
    compressedBytes.fetch_add(compressedSize, std::memory_order_relaxed);
}

int ZipTestOperation::readBack(const ZipArchiveReader &reader, ZipEntryWorkers &workers, qsizetype slot, quint64 index,
                               Tested &tested)
{
    quint64 done = 0;
    Tested *const t = &tested;
    return reader.readEntry(index, [&](const char *, qint64 size) {
        done += quint64(size);
        if (done < t->entry.size)
            workers.post(slot, [this, t, done] {
                announce(*t);
                entryProgress(t->entry, done);
            });
        return !m_abort;
    });
}
