#include "platform/zip/zipcarryover.h"

#include "platform/zip/ziparchivewriter.h"
#include "platform/zip/zipsettings.h"

#include <cstdint>
#include <optional>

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
    if (stamp.size() < 5 || !(quint8(stamp[0]) & 1))
        return std::nullopt;
    return qFromLittleEndian<quint32>(stamp.constData() + 1);
}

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
    if (m_encrypts || (record.flags & FlagEncrypted))
        return false;
    const bool methodFits = record.method == MethodStored || (!m_storeOnly && record.method == MethodDeflated);
    return !file.directory && methodFits && record.size == quint64(file.size) && record.name == file.entryNameBytes()
        && quint8(record.versionMadeBy >> 8) == MadeOnUnix
        && record.externalAttributes == ZipArchiveWriter::externalAttributes(file)
        && record.comment == file.comment.toUtf8() && sameTime(record, file.modified);
}

bool ZipCarryOver::sameTime(const EntryRecord &record, const QDateTime &modified)
{
    if (!modified.isValid())
        return false;
    if (const std::optional<quint64> ticks = ntfsModified(record.extra))
        return *ticks / 10000u == fileTime(modified) / 10000u;
    if (const std::optional<quint32> stamp = stampModified(record.extra)) {
        const qint64 seconds = modified.toSecsSinceEpoch();
        return seconds >= qint64(INT32_MIN) && seconds <= qint64(UINT32_MAX) && quint32(seconds) == *stamp;
    }
    return record.dosTime == dosDateTime(modified);
}
