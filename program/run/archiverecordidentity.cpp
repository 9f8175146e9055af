// Identities and seals: the one door by which the record knows a file by an identity it
// holds (by the seal the record keeps for it where the file bears it, else by its bytes
// read whole), the identities of files and of split sets' pieces as the record keeps them,
// and the record's seals.

#include "program/run/archiverecord.h"
#include "program/run/archiverecordinternal.h"

#include "platform/profile/filedigest.h"
#include "platform/profile/inifile.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipsplitsink.h"
#include "program/run/archivename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ArchiveRecord {

namespace {

// Where the seal of an archive of one file begins: its central directory, with the end
// records after it. -1 for any other file (a piece of a set is never sealed).
qint64 sealedTailOf(QFile &file)
{
    ZipFormat::EndRecords end;
    if (!ZipFormat::readEndRecords(file, end) || end.disk != 0 || end.damaged)
        return -1;
    return qint64(end.directoryOffset);
}

// The one door by which the record knows a file by an identity it holds: the identity of
// the open regular `file` when it is one of `identities`, proven by the seal the record
// keeps for it (`seals`) where the file bears that seal, else by its bytes read whole;
// empty when it has none of them. `sealed` is the seal that proves it now: the record's,
// or one taken as the archive was read whole (invalid when none could be).
QString identityAmong(QFile &file, const QSet<QString> &identities, const Seals &seals, FileDigest::Seal &sealed)
{
    sealed = {};
    const qint64 size = file.size();
    for (auto seal = seals.cbegin(); seal != seals.cend(); ++seal) {
        if (seal.value().size == size && identities.contains(seal.key()) && FileDigest::bears(file, seal.value())) {
            sealed = seal.value();
            return seal.key();
        }
    }
    const FileDigest::Digest digest = FileDigest::of(file, sealedTailOf(file), sealed);
    const QString found = digest.valid() ? identity(digest.size, digest.sha256) : QString();
    if (!identities.contains(found)) {
        sealed = {};
        return {};
    }
    return found;
}

// The identity of bytes read whole; empty when they could not be.
QString identityOfDigest(const FileDigest::Digest &digest)
{
    return digest.valid() ? identity(digest.size, digest.sha256) : QString();
}

} // namespace

namespace Internal {

QString recordedIdentityOf(const QString &path, const QSet<QString> &identities, const QSet<qint64> &sizes,
                           const Seals &seals, SharedFolderFile::Identity &read, FileDigest::Seal &sealed)
{
    read = {};
    sealed = {};
    const QFileInfo info(path);
    QFile file;
    if (!info.isFile() || info.isSymLink() || !sizes.contains(info.size()) || !SharedFolderFile::openForReading(file, path))
        return {};
    read = SharedFolderFile::identity(file);
    return identityAmong(file, identities, seals, sealed);
}

QString recordedIdentityIs(const QString &path, const QString &identity, SharedFolderFile::Identity &read,
                           const Seals &seals)
{
    FileDigest::Seal sealed;
    if (identity.isEmpty())
        return {};
    return recordedIdentityOf(path, {identity}, {identity.section(u':', 0, 0).toLongLong()}, seals, read, sealed);
}

QString recordedIdentityIs(const QString &path, const QString &identity, const Seals &seals)
{
    SharedFolderFile::Identity read;
    return recordedIdentityIs(path, identity, read, seals);
}

bool piecesAre(const QString &path, const QStringList &pieces, QList<SharedFolderFile::Identity> &read,
               const Seals &seals, Seals &sealed)
{
    read.clear();
    sealed.clear();
    if (ArchiveName::pieceCount(path) != pieces.size())
        return false;
    for (qsizetype n = 1; n <= pieces.size(); ++n) {
        SharedFolderFile::Identity piece;
        if (recordedIdentityIs(ZipSplitSink::splitPieceName(path, int(n)), pieces[n - 1], piece, seals).isEmpty()) {
            read.clear();
            sealed.clear();
            return false;
        }
        if (seals.contains(pieces[n - 1]))
            sealed.insert(pieces[n - 1], seals.value(pieces[n - 1]));
        read << piece;
    }
    return true;
}

} // namespace Internal

QString identify(const QString &path)
{
    SharedFolderFile::Identity read;
    return identify(path, read);
}

QString identify(const QString &path, SharedFolderFile::Identity &read)
{
    return identityOfDigest(FileDigest::of(path, read));
}

QString identify(const SharedFolderFile::Folder &folder, const QString &name)
{
    QFile file;
    return folder.openForReading(file, name) ? identityOfDigest(FileDigest::of(file)) : QString();
}

QString identity(qint64 size, const QByteArray &sha256)
{
    return QString::number(size) + u':' + QString::fromLatin1(sha256.toHex());
}

bool holds(QFile &file, const QString &identity, const FileDigest::Seal &seal)
{
    FileDigest::Seal sealed;
    const Seals seals = seal.valid() ? Seals{{identity, seal}} : Seals();
    return !identity.isEmpty() && identityAmong(file, {identity}, seals, sealed) == identity;
}

QStringList identifyPieces(const QString &path)
{
    QList<SharedFolderFile::Identity> read;
    return identifyPieces(path, read);
}

QStringList identifyPieces(const QString &path, QList<SharedFolderFile::Identity> &read)
{
    const QFileInfo archive(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    return identifyPieces(SharedFolderFile::Folder(archive.path()), archive.fileName(), read);
}

QStringList identifyPieces(const SharedFolderFile::Folder &folder, const QString &name)
{
    QList<SharedFolderFile::Identity> read;
    return identifyPieces(folder, name, read);
}

QStringList identifyPieces(const SharedFolderFile::Folder &folder, const QString &name,
                           QList<SharedFolderFile::Identity> &read)
{
    read.clear();
    QFile archive;
    const int count = folder.openForReading(archive, name) ? ArchiveName::pieceCount(archive) : 0;
    QStringList pieces;
    for (int n = 1; n <= count; ++n) {
        // A link, a named pipe or a missing piece is none of the set's.
        QFile piece;
        const QString identity = folder.openForReading(piece, ZipSplitSink::splitPieceName(name, n))
            ? identityOfDigest(FileDigest::of(piece)) : QString();
        if (identity.isEmpty()) {
            read.clear();
            return {};
        }
        pieces << identity;
        read << SharedFolderFile::identity(piece);
    }
    return pieces;
}

Seals seals(const QString &configuration)
{
    return Internal::recordSeals(IniFile::load(configuration));
}

} // namespace ArchiveRecord
