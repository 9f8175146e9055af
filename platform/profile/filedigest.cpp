#include "platform/profile/filedigest.h"

#include "platform/profile/sharedfolderfile.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

namespace {
constexpr qsizetype DigestReadBlock = 1 << 16;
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

} // namespace FileDigest
