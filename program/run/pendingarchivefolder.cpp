// The destination folder of a run's archive: which file a name leads to, the identity of a
// set as the journal keeps it and of the pieces a run wrote, and every rename, removal and
// reading of a set's file, each done in its folder opened.

#include "program/run/pendingarchive.h"
#include "program/run/pendingarchiveinternal.h"

#include "platform/zip/zipsplitsink.h"
#include "program/run/archivename.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <cerrno>
#include <functional>

namespace PendingArchive {

using namespace Internal;

namespace Internal {

// Which file has the name `path`, in its folder (see inFolder()).
SharedFolderFile::Identity fileAt(const QString &path)
{
    return inFolder(path, [](const SharedFolderFile::Folder &folder, const QString &name) {
        return folder.identity(name);
    });
}

FileIdentity identityOf(const QString &path)
{
    const SharedFolderFile::Identity file = fileAt(path);
    return FileIdentity{file.exists, file.device, file.inode};
}

// Whether a file (a link among them) has the name.
bool exists(const QString &path)
{
    return identityOf(path).exists;
}

// The names in the folder of the file at `path`, read in the folder (see inFolder()):
// of anything but a folder, a link not followed, in no set order.
QStringList namesBeside(const QString &path)
{
    return inFolder(path, [](const SharedFolderFile::Folder &folder, const QString &) {
        return folder.names(QStringLiteral("*"));
    });
}

// The path of the file named `name` beside the file at `path`, written as `path` is.
QString besidePath(const QString &path, const QString &name)
{
    return path.left(path.size() - QFileInfo(path).fileName().size()) + name;
}

// The pieces of the set at `path` found under their names alone, as ArchiveName finds them.
QMap<int, QString> existingPieces(const QString &path)
{
    return filesOfSet(path, ArchiveName::existingPieces);
}

// The pieces the set at `path` counts, as ArchiveName finds them.
QMap<int, QString> setPieces(const QString &path)
{
    return filesOfSet(path, ArchiveName::setPieces);
}

// Gives the file at `from` the name `to` in the same folder; false with errno set (EXDEV
// for another folder).
bool renameInFolder(const QString &from, const QString &to, SharedFolderFile::Replacing replacing)
{
    const QFileInfo target(QDir::cleanPath(QFileInfo(to).absoluteFilePath()));
    return inFolder(from, [&](const SharedFolderFile::Folder &folder, const QString &name) {
        if (target.path() != folder.path()) {
            errno = EXDEV;
            return false;
        }
        return folder.renameFile(name, target.fileName(), replacing);
    });
}

// The identity the record keeps of the file of a set at `path` (its size and the hash of
// its bytes), read in its folder.
QString identifyInFolder(const QString &path)
{
    return inFolder(path, [](const SharedFolderFile::Folder &folder, const QString &name) {
        return ArchiveRecord::identify(folder, name);
    });
}

// Whether the file of a set at the recorded file's path holds the bytes noted for it, read
// in its folder (see ArchiveRecord::holds()).
bool holdsInFolder(const RecordedFile &file)
{
    return inFolder(file.path, [&file](const SharedFolderFile::Folder &folder, const QString &name) {
        QFile read;
        return folder.openForReading(read, name) && ArchiveRecord::holds(read, file.identity, file.seal);
    });
}

// The identities the record keeps of the pieces of the split set whose last piece is at
// `path`, each read in its folder.
QStringList identifyPiecesInFolder(const QString &path)
{
    return inFolder(path, [](const SharedFolderFile::Folder &folder, const QString &name) {
        return ArchiveRecord::identifyPieces(folder, name);
    });
}

// Removes the set at `path`, a run's own, with the temporary files the engine writes its
// pieces into, the archive first, in its folder. Whether none of them is left.
bool removeSetInFolder(const QString &path)
{
    return inFolder(path, [](const SharedFolderFile::Folder &folder, const QString &name) {
        return ArchiveName::removeSet(folder, name);
    });
}

// The files of the set at `path` as the journal keeps them: the device and number of the
// archive, then of each piece its end records count, in the order of their numbers
// ("2049:1234,2049:1240"); empty when the archive is not there. A file another put at one
// of the names meanwhile has other numbers.
QString identityText(const FileIdentity &file)
{
    return file.exists ? QString::number(file.device) + u':' + QString::number(file.inode) : QString();
}

QString setIdentity(const QString &path)
{
    const FileIdentity archive = identityOf(path);
    if (!archive.exists)
        return {};
    QStringList files{identityText(archive)};
    for (const QString &piece : setPieces(path))
        files << identityText(identityOf(piece));
    return files.join(u',');
}

// The pieces of the set a run wrote under the pending name `pending`, by number, each
// where it lies now: under its pending name or, once a commit gave it the archive's name,
// under that; each told by the identity the run recorded of it (`recorded`, as
// setIdentity() gave it). A piece found under neither is left out, and no other file under
// those names is taken for one: another may have put one at a name the set does not use.
QMap<int, QString> writtenPieces(const QString &pending, const QString &archive, const QString &recorded)
{
    const QStringList identities = recorded.split(u',', Qt::SkipEmptyParts).mid(1);
    // Where the piece of number n and this identity lies; empty when at neither name.
    const auto found = [&](int n, const QString &identity) {
        for (const QString &name : {ZipSplitSink::splitPieceName(pending, n), ZipSplitSink::splitPieceName(archive, n)}) {
            if (identityText(identityOf(name)) == identity)
                return name;
        }
        return QString();
    };
    QMap<int, QString> pieces;
    if (identities.isEmpty())
        return pieces;
    // A set spanned on a fixed disk numbers its pieces from 2.
    const int first = found(1, identities.first()).isEmpty() && !found(2, identities.first()).isEmpty() ? 2 : 1;
    for (qsizetype i = 0; i < identities.size(); ++i) {
        if (const QString name = found(first + int(i), identities[i]); !name.isEmpty())
            pieces.insert(first + int(i), name);
    }
    return pieces;
}

// The identity of a set whose commit was under way, given as setIdentity() gave it before
// (`recorded`): its pieces each where writtenPieces() finds it.
QString committingSetIdentity(const QString &pending, const QString &archive, const QString &recorded)
{
    const FileIdentity set = identityOf(pending);
    if (!set.exists)
        return {};
    QStringList files{identityText(set)};
    for (const QString &piece : writtenPieces(pending, archive, recorded))
        files << identityText(identityOf(piece));
    return files.join(u',');
}

// Whether the hidden file at `path`, which a run's journal names, is the one the run left
// there: the identity the journal recorded of it matches (`identity` is that of the file
// as setIdentity() or identifyInFolder() give it). A journal of an earlier version
// recorded none (`recorded` is false): its names are then believed only in a folder
// nobody else can write, where nobody else can have put a file at them.
bool leftByRun(const QString &path, bool recorded, const QString &recordedIdentity,
               const std::function<QString(const QString &)> &identity)
{
    if (!recorded)
        return !SharedFolderFile::othersCanWrite(QFileInfo(path).absolutePath()) &&
               !SharedFolderFile::refusal(path).refused();
    return !recordedIdentity.isEmpty() && identity(path) == recordedIdentity;
}

bool isFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

QString copyPath(const QString &archive, int number)
{
    const QFileInfo info(archive);
    return info.absolutePath() + u'/' + ArchiveName::copyName(info.fileName(), number);
}

int copyNumberOf(const QString &archive, const QString &copy)
{
    return ArchiveName::copyNumber(QFileInfo(archive).fileName(), QFileInfo(copy).fileName());
}

} // namespace Internal

} // namespace PendingArchive
