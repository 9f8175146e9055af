/*
 * Decides which entries of an existing archive can be copied as they are stored, and checks that
 * the bytes copied are sound. A candidate is first compared with the found file by its central
 * record alone: encryption, method, size, name, attributes, comment and time. Small records are
 * then read one after another on the calling thread and checked in parallel: local header, data
 * and data descriptor must each agree with that central record. The outcome is left in each
 * record's `sound`, while larger records keep empty bytes and stay unsound here.
 */
#include "platform/zip/zipcarryover.h"

#include "platform/system/processpriority.h"
#include "platform/zip/ziparchivewriter.h"
#include "platform/zip/zipsettings.h"

#include <libdeflate.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace ZipFormat;

namespace {

constexpr quint8 MadeOnUnix = 3;

// The modification time of the NTFS times field (100-nanosecond steps since 1601), when
// the field holds it.
std::optional<quint64> ntfsModified(const QByteArray &extra)
{
    const QByteArray field = findExtra(extra, TagNtfsTimes);
    Reader r(field);
    r.skip(4); // reserved
    while (r.ok() && !r.atEnd()) {
        const quint16 tag = r.u16();
        const quint16 size = r.u16();
        // The block with tag 1 holds three 8-byte times, hence the 24, with the modification time
        // first.
        if (tag == 1 && size >= 24) {
            const quint64 modified = r.u64();
            if (r.ok())
                return modified;
            break;
        }
        r.skip(size);
    }
    return std::nullopt;
}

// The modification time of the extended time stamp, as it is stored, when it holds one.
std::optional<quint32> stampModified(const QByteArray &extra)
{
    const QByteArray stamp = findExtra(extra, TagExtendedTimestamp);
    // A flags byte comes first, whose lowest bit says that the modification time is present; the
    // four bytes of that time follow, so 5 is the least length.
    if (stamp.size() < 5 || !(quint8(stamp[0]) & 1))
        return std::nullopt;
    return qFromLittleEndian<quint32>(stamp.constData() + 1);
}

// Whether the stored or deflated data of a record read whole hold what it says; `out`
// takes the inflated data.
bool carriedDataSound(const char *data, const EntryRecord &record, libdeflate_decompressor *decompressor, QByteArray &out)
{
    const auto *in = reinterpret_cast<const uint8_t *>(data);
    if (record.method == MethodStored)
        return record.compressedSize == record.size && quint32(libdeflate_crc32(0, in, size_t(record.size))) == record.crc;
    // Without a decompressor a deflated record counts as unsound, while stored ones can still be
    // checked.
    if (record.method != MethodDeflated || !decompressor)
        return false;
    // The buffer only grows, so one buffer serves all the records a thread checks.
    if (out.size() <= qsizetype(record.size))
        out.resize(qsizetype(record.size) + 1); // never empty, also for an entry of no bytes
    size_t used = 0;
    size_t produced = 0;
    // Success alone is not enough: the stream must also end exactly at compressedSize and yield
    // exactly the recorded size.
    const libdeflate_result result = libdeflate_deflate_decompress_ex(decompressor, in, size_t(record.compressedSize), out.data(),
                                                                      size_t(record.size), &used, &produced);
    return result == LIBDEFLATE_SUCCESS && used == record.compressedSize && produced == record.size
        && quint32(libdeflate_crc32(0, out.constData(), produced)) == record.crc;
}

bool carriedRecordSound(const QByteArray &bytes, const ZipDirectory::Entry &entry, libdeflate_decompressor *decompressor,
                        QByteArray &out)
{
    const EntryRecord &record = entry.record;
    // A short read is caught here, before the offsets below are applied to the bytes.
    if (quint64(bytes.size()) != entry.recordLength)
        return false;
    const qsizetype header = qsizetype(entry.headerLength);
    const qsizetype data = qsizetype(record.compressedSize);
    // The raw-data arrays are views into `bytes`, not copies.
    return ZipCarryOver::headerAgrees(QByteArray::fromRawData(bytes.constData(), header), entry)
        && carriedDataSound(bytes.constData() + header, record, decompressor, out)
        && ZipCarryOver::descriptorAgrees(QByteArray::fromRawData(bytes.constData() + header + data, bytes.size() - header - data),
                                          record);
}

struct FreeCarriedDecompressor
{
    void operator()(libdeflate_decompressor *decompressor) const { libdeflate_free_decompressor(decompressor); }
};

} // namespace

ZipCarryOver::ZipCarryOver(const ZipSettings &settings)
    : m_storeOnly(settings.compressionStrength <= 0)
    , m_encrypts(!settings.password.isEmpty())
{
}

bool ZipCarryOver::unchanged(const ZipDirectory::Entry &entry, const ZipSourceFile &file) const
{
    const EntryRecord &record = entry.record;
    // Encrypted entries are compressed again: whether one was encrypted with this run's
    // password cannot be told without decrypting it, and a run without one stores none.
    // A folder's entry holds no data to encrypt.
    if ((m_encrypts && !file.directory) || (record.flags & FlagEncrypted))
        return false;
    // Stored fits at any strength, as the compressor also stores a file when deflating it gives no
    // result; deflated does not fit a run that only stores.
    const bool methodFits = record.method == MethodStored || (!m_storeOnly && record.method == MethodDeflated);
    const bool dataFits = file.directory ? record.method == MethodStored && record.size == 0 && record.compressedSize == 0
                                         : methodFits && record.size == quint64(file.size);
    return dataFits && record.name == file.entryNameBytes()
        && quint8(record.versionMadeBy >> 8) == MadeOnUnix
        && record.externalAttributes == ZipArchiveWriter::externalAttributes(file)
        && record.comment == file.comment.toUtf8() && sameTime(record, file.modified);
}

bool ZipCarryOver::sameTime(const EntryRecord &record, const QDateTime &modified)
{
    if (!modified.isValid())
        return false;
    // 10000 steps of 100 nanoseconds make a millisecond: 12345678 and 12340000 both give 1234 and
    // count as the same time.
    if (const std::optional<quint64> ticks = ntfsModified(record.extra))
        return *ticks / 10000u == fileTime(modified) / 10000u;
    if (const std::optional<quint32> stamp = stampModified(record.extra)) {
        const qint64 seconds = modified.toSecsSinceEpoch();
        // The stamp has 32 bits, so times that fit it signed or unsigned are compared by their
        // bits: -1 matches 0xFFFFFFFF. Without the range check, 4294967296 would wrap to 0 and
        // match a stamp of 0.
        return seconds >= qint64(INT32_MIN) && seconds <= qint64(UINT32_MAX) && quint32(seconds) == *stamp;
    }
    return record.dosTime == dosDateTime(modified);
}

bool ZipCarryOver::checkedWhole(const ZipDirectory::Entry &entry)
{
    // Both sizes count: the first bounds the bytes read, the second the buffer inflated into,
    // which a small record could otherwise make huge.
    return entry.recordLength <= WholeLimit && entry.record.size <= WholeLimit;
}

bool ZipCarryOver::headerAgrees(const QByteArray &header, const ZipDirectory::Entry &entry)
{
    const EntryRecord &record = entry.record;
    DataPlace central;
    central.versionNeeded = record.versionNeeded;
    central.flags = record.flags;
    central.method = record.method;
    central.dosTime = record.dosTime;
    central.crc = record.crc;
    central.compressedSize = record.compressedSize;
    central.size = record.size;
    return quint64(header.size()) == entry.headerLength && localHeaderAgrees(header, central, record.name);
}

bool ZipCarryOver::descriptorAgrees(const QByteArray &descriptor, const EntryRecord &record)
{
    if (!(record.flags & FlagDataDescriptor))
        return descriptor.isEmpty();
    // It repeats the record's CRC and sizes; its signature is optional.
    Reader r(descriptor);
    // The CRC and two sizes take 12 bytes, or 20 with 64-bit sizes; four more mean that a
    // signature comes first.
    if (descriptor.size() == (record.zip64Sizes ? 24 : 16))
        r.skip(4);
    const quint32 crc = r.u32();
    const quint64 compressed = record.zip64Sizes ? r.u64() : r.u32();
    const quint64 size = record.zip64Sizes ? r.u64() : r.u32();
    // Bytes left over fail the check too, so a descriptor of any other length is refused.
    return r.atEnd() && crc == record.crc && compressed == record.compressedSize && size == record.size;
}

bool ZipCarryOver::readAndCheck(QIODevice &archive, QVector<Record> &records, int threads)
{
    for (Record &record : records) {
        const ZipDirectory::Entry &entry = *record.entry;
        if (!checkedWhole(entry))
            continue;
        if (!archive.seek(qint64(entry.record.localHeaderOffset)))
            return false;
        // A short read does not end the run: the length check later leaves that record unsound.
        // Only a failed seek returns false.
        record.bytes = archive.read(qint64(entry.recordLength));
    }
    // Each index is claimed once, so no two threads write the same record and no lock is needed.
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        // One decompressor per thread, since libdeflate does not allow one to be used by several
        // threads at once.
        const std::unique_ptr<libdeflate_decompressor, FreeCarriedDecompressor> decompressor(libdeflate_alloc_decompressor());
        QByteArray out;
        for (qsizetype index = next++; index < records.size(); index = next++) {
            Record &record = records[index];
            record.sound = !record.bytes.isEmpty() && carriedRecordSound(record.bytes, *record.entry, decompressor.get(), out);
        }
    };
    std::vector<std::thread> helpers;
    // Counting starts at 1 because the calling thread works too: 4 threads and 2 records start one
    // helper.
    for (int helper = 1; helper < threads && helper < records.size(); ++helper) {
        helpers.emplace_back([&work] {
            ProcessPriority::applyToCurrentThread();
            work();
        });
    }
    work();
    // The helpers use `next`, `work` and the records by reference, so they must end before this
    // returns.
    for (std::thread &helper : helpers)
        helper.join();
    return true;
}
