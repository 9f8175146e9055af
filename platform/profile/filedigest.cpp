/*
 * Computes SHA-256 digests of files and devices, and seals by which a file can be recognised later
 * without reading all of it. Stream does the hashing, and the reading functions feed it block by
 * block. A seal joins a file's size and time of change with the digest of its tail, the bytes from
 * an offset to the end, and the digest of the whole. It is made during a full read or by sealOf
 * from known digests, travels as text, and is tested by bears. Failures give empty results or
 * false.
 */
#include "platform/profile/filedigest.h"

#include "platform/profile/sharedfolderfile.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qsizetype DigestReadBlock = 1 << 16;
constexpr qsizetype SealReadBlock = 1 << 20;

// The size and time of change of an open file; false when they cannot be read.
bool sealedState(const QFileDevice &file, qint64 &size, qint64 &modifiedNs)
{
    struct stat state;
    // Only regular files qualify. The outputs are left untouched on failure, so callers set them
    // beforehand.
    if (file.handle() < 0 || ::fstat(file.handle(), &state) != 0 || !S_ISREG(state.st_mode))
        return false;
    size = qint64(state.st_size);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    modifiedNs = qint64(state.st_mtim.tv_sec) * 1000000000 + state.st_mtim.tv_nsec;
    return true;
}
} // namespace

namespace FileDigest {

Stream::Stream()
    : m_context(EVP_MD_CTX_new(), EVP_MD_CTX_free)
{
    EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr);
}

Stream::~Stream() = default;
Stream::Stream(Stream &&) noexcept = default;
Stream &Stream::operator=(Stream &&) noexcept = default;

void Stream::add(QByteArrayView bytes)
{
    EVP_DigestUpdate(m_context.get(), bytes.data(), size_t(bytes.size()));
    m_size += bytes.size();
}

// Ends the running digest and starts a new one, so the same stream can be used again from zero. If
// the digest cannot be finished, sha256 is empty.
Digest Stream::take()
{
    QByteArray sha256(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    const bool done = EVP_DigestFinal_ex(m_context.get(), reinterpret_cast<unsigned char *>(sha256.data()), &length) == 1;
    sha256.truncate(done ? qsizetype(length) : 0);
    const Digest digest{m_size, sha256};
    EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr);
    m_size = 0;
    return digest;
}

Digest of(const QString &path)
{
    SharedFolderFile::Identity read;
    return of(path, read);
}

// The identity is taken from the opened file and not from the path, so it belongs to the very file
// that is hashed. A symbolic link is not followed: it gives an empty digest and an empty identity.
Digest of(const QString &path, SharedFolderFile::Identity &read)
{
    QFile file;
    if (QFileInfo(path).isSymLink() || !SharedFolderFile::openForReading(file, path)) {
        read = {};
        return {};
    }
    read = SharedFolderFile::identity(file);
    return of(file);
}

Digest of(QIODevice &device)
{
    // A device that can seek is hashed from its start wherever it stood; a sequential one is
    // hashed from its next byte.
    if (!device.isReadable() || (!device.isSequential() && !device.seek(0)))
        return {};
    Stream stream;
    QByteArray block(DigestReadBlock, Qt::Uninitialized);
    for (qint64 got; (got = device.read(block.data(), block.size())) > 0;)
        stream.add(QByteArrayView(block.constData(), got));
    // A read that failed before the end gives no digest.
    if (!device.atEnd())
        return {};
    return stream.take();
}

QString Seal::text() const
{
    return QString::number(size) + u':' + QString::number(modifiedNs) + u':' + QString::number(tail) + u':'
        + QString::fromLatin1(tailSha256.toHex()) + u':' + QString::fromLatin1(sha256.toHex());
}

Seal Seal::fromText(QStringView text)
{
    // Hexadecimal digits contain no colon, so text written by text() always splits into exactly
    // five parts.
    const QList<QStringView> parts = text.split(u':');
    Seal seal;
    bool ok[3] = {};
    if (parts.size() != 5)
        return {};
    seal.size = parts[0].toLongLong(&ok[0]);
    seal.modifiedNs = parts[1].toLongLong(&ok[1]);
    seal.tail = parts[2].toLongLong(&ok[2]);
    seal.tailSha256 = QByteArray::fromHex(parts[3].toLatin1());
    seal.sha256 = QByteArray::fromHex(parts[4].toLatin1());
    return ok[0] && ok[1] && ok[2] && seal.valid() ? seal : Seal();
}

// Reads only the size and time from the file. The digests are taken on the caller's word and must
// belong to the bytes the file holds now.
Seal sealOf(const QFileDevice &file, qint64 tail, const QByteArray &tailSha256, const QByteArray &sha256)
{
    Seal seal;
    if (!sealedState(file, seal.size, seal.modifiedNs))
        return {};
    seal.tail = tail;
    seal.tailSha256 = tailSha256;
    seal.sha256 = sha256;
    return seal.valid() ? seal : Seal();
}

Digest of(QFileDevice &file, qint64 tail, Seal &seal)
{
    seal = {};
    qint64 size = -1;
    qint64 modifiedNs = 0;
    // sealedState must run before the last comparison, as it fills in size. When this is false the
    // digest is still computed, but the seal stays empty.
    const bool stated = tail >= 0 && sealedState(file, size, modifiedNs) && tail <= size;
    if (!file.isReadable() || !file.seek(0))
        return {};
    Stream stream;
    Stream tailStream;
    QByteArray block(DigestReadBlock, Qt::Uninitialized);
    qint64 at = 0;
    for (qint64 got; (got = file.read(block.data(), block.size())) > 0; at += got) {
        stream.add(QByteArrayView(block.constData(), got));
        if (stated && at + got > tail) {
            // With full blocks of 65536 bytes and a tail at 70000, the first block adds nothing,
            // the second skips 4464 bytes, and later ones skip none.
            const qint64 skip = std::max<qint64>(0, tail - at);
            tailStream.add(QByteArrayView(block.constData() + skip, got - skip));
        }
    }
    if (!file.atEnd())
        return {};
    const Digest digest = stream.take();
    Seal after;
    // The seal is given only if size and time are the same after the read as before it and every
    // byte was counted; a file changed meanwhile yields a digest without a seal.
    if (stated && sealedState(file, after.size, after.modifiedNs) && after.size == size && after.modifiedNs == modifiedNs
        && digest.size == size)
        seal = {size, modifiedNs, tail, tailStream.take().sha256, digest.sha256};
    return digest;
}

// Size and time are compared first, so most changed files are rejected without any reading. Only
// the tail is read again; the seal's digest of the whole file is not checked.
bool bears(const QFileDevice &file, const Seal &seal)
{
    qint64 size = -1;
    qint64 modifiedNs = 0;
    if (!seal.valid() || !sealedState(file, size, modifiedNs) || size != seal.size || modifiedNs != seal.modifiedNs)
        return false;
    Stream stream;
    // The extra byte keeps the block from being empty when the tail starts at the end of the file.
    QByteArray block(std::min(SealReadBlock, qsizetype(seal.size - seal.tail) + 1), Qt::Uninitialized);
    for (qint64 at = seal.tail; at < seal.size;) {
        // pread takes its own offset and leaves the file's position alone. It may return less than
        // asked, so the loop moves on by what it got; no bytes before the sealed size means the
        // file has become shorter.
        const ssize_t got = ::pread(file.handle(), block.data(), size_t(std::min<qint64>(block.size(), seal.size - at)), at);
        if (got <= 0)
            return false;
        stream.add(QByteArrayView(block.constData(), got));
        at += got;
    }
    return stream.take().sha256 == seal.tailSha256;
}

} // namespace FileDigest
