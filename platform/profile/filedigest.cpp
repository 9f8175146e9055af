#include "platform/profile/filedigest.h"

#include "platform/profile/sharedfolderfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr qsizetype DigestReadBlock = 1 << 16;
} // namespace

namespace FileDigest {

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
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(DigestReadBlock, Qt::Uninitialized);
    qint64 size = 0;
    for (qint64 got; (got = device.read(block.data(), block.size())) > 0; size += got)
        hash.addData(QByteArrayView(block.constData(), got));
    // A read that failed before the end gives no digest.
    if (!device.atEnd())
        return {};
    return {size, hash.result()};
}

} // namespace FileDigest
