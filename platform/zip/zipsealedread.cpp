#include "platform/zip/zipsealedread.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

namespace {

// Read from the files a block at a time, or as much as a read asks for at once.
constexpr qint64 SealedReadBlock = qint64(1) << 20;
// Kept at hand behind the place of the last read: a record's header read again after a
// look at what follows it is served as it was hashed.
constexpr qint64 SealedReadKeptBehind = qint64(256) << 10;

} // namespace

ZipSealedRead::ZipSealedRead(QVector<File> files)
    : m_files(std::move(files))
{
    for (const File &file : std::as_const(m_files)) {
        m_starts.append(m_size);
        m_size += file.seal.size;
    }
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool ZipSealedRead::heldSealed()
{
    while (m_read < m_size) {
        letGoBefore(m_read);
        if (!readBlock(SealedReadBlock))
            return false;
    }
    // Files of no bytes at the end.
    if (m_file < m_files.size())
        readBlock(0);
    return m_sealed && m_file == m_files.size();
}

qint64 ZipSealedRead::readData(char *data, qint64 maxSize)
{
    const qint64 at = pos();
    maxSize = std::min(maxSize, m_size - at);
    if (maxSize <= 0)
        return 0;
    if (at < m_heldStart) {
        // Read again from the file: nothing proves it holds what was hashed.
        m_sealed = false;
        const auto file = std::upper_bound(m_starts.cbegin(), m_starts.cend(), at) - 1;
        const qsizetype index = file - m_starts.cbegin();
        const qint64 within = std::min(maxSize, *file + m_files[index].seal.size - at);
        return qint64(::pread(m_files[index].descriptor, data, size_t(within), at - *file));
    }
    const qint64 end = at + maxSize;
    while (m_read < end) {
        letGoBefore(std::min(at, m_read));
        if (!readBlock(end - m_read))
            break;
    }
    if (at >= m_read)
        return -1;
    const qint64 taken = std::min(end, m_read) - at;
    std::memcpy(data, m_held.constData() + (at - m_heldStart), size_t(taken));
    return taken;
}

bool ZipSealedRead::readBlock(qint64 atLeast)
{
    // A file is proven once its last byte is hashed (one of no bytes at once).
    const auto finishFiles = [this] {
        while (m_file < m_files.size() && m_read == m_starts[m_file] + m_files[m_file].seal.size) {
            const FileDigest::Digest digest = m_digest.take();
            const FileDigest::Seal &seal = m_files[m_file].seal;
            m_sealed = m_sealed && digest.size == seal.size && digest.sha256 == seal.sha256;
            ++m_file;
        }
    };
    finishFiles();
    if (m_file >= m_files.size())
        return false;
    const File &file = m_files[m_file];
    const qint64 start = m_starts[m_file];
    const qint64 wanted = std::min(std::max(atLeast, SealedReadBlock), start + file.seal.size - m_read);
    const qsizetype before = m_held.size();
    m_held.resize(before + qsizetype(wanted));
    const ssize_t got = ::pread(file.descriptor, m_held.data() + before, size_t(wanted), m_read - start);
    if (got <= 0) {
        m_held.resize(before);
        m_sealed = false;
        return false;
    }
    m_held.resize(before + qsizetype(got));
    m_digest.add(QByteArrayView(m_held.constData() + before, got));
    m_read += got;
    finishFiles();
    return true;
}

void ZipSealedRead::letGoBefore(qint64 at)
{
    const qint64 keep = at - SealedReadKeptBehind;
    if (keep <= m_heldStart)
        return;
    m_held.remove(0, qsizetype(keep - m_heldStart));
    m_heldStart = keep;
}
