#include "platform/zip/ziptestoperation.h"

#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"

ZipTestOperation::ZipTestOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort)
    : ZipArchiveOperation(engine, settings, abort)
{
}

int ZipTestOperation::run()
{
    ZipArchiveReader reader;
    const int opened = open(reader, true);
    if (opened != ZipResult::Success)
        return finish(opened);
    const QVector<quint64> taken = takeChosen(reader);
    m_pump.run([&] {
        for (const quint64 index : taken) {
            if (m_abort)
                break;
            const ZipEntryInfo entry = reader.entry(index);
            m_pump.post([this, entry] {
                if (!m_perFileEvents)
                    return;
                const short ratio = ZipCounts::ratio(entry.size, entry.compressedSize);
                emit m_engine.TestingFile64(entry.name, entry.comment, lowHalf(entry.size), highHalf(entry.size),
                                            lowHalf(entry.compressedSize), highHalf(entry.compressedSize), ratio, entry.attributes,
                                            entry.crc, entry.modified, entry.accessed, entry.created, entry.method,
                                            entry.encrypted, entry.disk);
                emit m_engine.TestingFile(entry.name, entry.comment, qint64(entry.size), qint64(entry.compressedSize), ratio,
                                          entry.attributes, entry.crc, entry.modified, entry.accessed, entry.created,
                                          entry.method, entry.encrypted, entry.disk);
            });
            const int warning = readBack(reader, index, entry);
            m_pump.post([this, entry, warning] { entryDone(entry, warning, entry.compressedSize); });
        }
    });
    return finish(m_abort ? ZipResult::Aborted : ZipResult::Success);
}

int ZipTestOperation::readBack(ZipArchiveReader &reader, quint64 index, const ZipEntryInfo &entry)
{
    quint64 done = 0;
    return reader.readEntry(index, [&](const char *, qint64 size) {
        done += quint64(size);
        if (m_perFileEvents && done < entry.size)
            m_pump.post([this, entry, done] { ZipEvents::fileStatus(m_engine, entry.name, entry.size, entry.compressedSize, done, false); });
        return !m_abort;
    });
}
