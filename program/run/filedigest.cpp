/*
 * Hashes a file's contents with SHA-256 and pairs the result with its size; a symbolic link, or a
 * file that cannot be opened or read, gives an empty Digest.
 */
#include "program/run/filedigest.h"

#include "platform/profile/sharedfolderfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace FileDigest {

Digest of(const QString &path)
{
    QFile file;
    if (QFileInfo(path).isSymLink() || !SharedFolderFile::openForReading(file, path))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return {file.size(), hash.result()};
}

} // namespace FileDigest
