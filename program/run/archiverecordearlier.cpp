// Records of earlier versions and adoption: the record an earlier version kept (the
// archive's copies by number, its last archive by identity) read in the present form, and
// what a configuration that kept no record but has run before takes for its own: the
// archive and its older copies that hold only its own files, never another
// configuration's.

#include "program/run/archiverecord.h"
#include "program/run/archiverecordinternal.h"

#include "platform/profile/inifile.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/zip/ziparchivereader.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsplitsink.h"
#include "program/run/archivename.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>

namespace ArchiveRecord {

namespace {

QString recordCopyPath(const QString &archive, int number)
{
    const QFileInfo info(archive);
    return info.absolutePath() + u'/' + ArchiveName::copyName(info.fileName(), number);
}

// The record as an earlier version kept it: the archive its last run put in place when
// it noted its identity (without one, none), and the copies it made, known then by
// number only, by what they hold now.
Internal::Entries earlierRecordEntries(const IniFile &file)
{
    const QString value = Internal::earlierCopies(file);
    const qsizetype bar = value.lastIndexOf(u'|');
    if (bar <= 0)
        return {};
    const QString archive = value.left(bar);
    QStringList identities;
    for (const QString &number : value.mid(bar + 1).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = number.toInt(&ok);
        const QString identity = ok && n >= 0 ? identify(recordCopyPath(archive, n)) : QString();
        if (!identity.isEmpty())
            identities << identity;
    }
    // The archive in place, a file beside its copies.
    const QString written = Internal::earlierWritten(file);
    if (!written.isEmpty())
        identities << written;
    return {{archive, identities}};
}

// Whether a regular file is at `path`, looked at without waiting: whatever else another
// user put at an archive's name (a named pipe) is never read.
bool archiveRecordIsRegular(const QString &path)
{
    QFile file;
    return SharedFolderFile::openForReading(file, path);
}

// Whether every entry of the archive lies below one of the folders' entry names, or is
// one of those folders (a folder's entry is named with or without its closing "/").
bool archiveRecordHoldsOnly(const QString &path, const QStringList &sourceEntries)
{
    if (!archiveRecordIsRegular(path))
        return false;
    ZipArchiveReader reader;
    if (reader.open(path, QString(), ZipArchiveReader::NoHeaderCheck) != ZipResult::Success)
        return false;
    const QSet<QString> names = reader.entryNames();
    if (names.isEmpty())
        return false;
    return std::all_of(names.cbegin(), names.cend(), [&sourceEntries](const QString &name) {
        return std::any_of(sourceEntries.cbegin(), sourceEntries.cend(), [&name](const QString &source) {
            const QString folder = source.endsWith(u'/') ? source.chopped(1) : source;
            return !folder.isEmpty() && (name == folder || name == folder + u'/' || name.startsWith(folder + u'/'));
        });
    });
}

// The pieces of a set a configuration without a record takes for its own with its last
// piece: each piece its end records count, none written after that last piece. Nothing
// when one is missing, newer or unreadable: the set is then none of its own.
std::optional<QStringList> adoptedPieces(const QString &path, QList<SharedFolderFile::Identity> &read)
{
    read.clear();
    const QDateTime last = QFileInfo(path).lastModified();
    const int count = ArchiveName::pieceCount(path);
    for (int n = 1; n <= count; ++n) {
        const QFileInfo piece(ZipSplitSink::splitPieceName(path, n));
        if (!piece.isFile() || piece.isSymLink() || piece.lastModified() > last)
            return std::nullopt;
    }
    const QStringList pieces = identifyPieces(path, read);
    if (pieces.size() != count) {
        read.clear();
        return std::nullopt;
    }
    return pieces;
}

// The identities that the records of the other configurations beside `configuration` (in
// its folder, of its kind) hold for files in `folder`: their archives, never adopted.
QSet<QString> othersRecorded(const QString &configuration, const QString &folder)
{
    QSet<QString> held;
    const QFileInfo own(configuration);
    const SharedFolderFile::Folder configurations(own.absolutePath());
    for (const QString &name : configurations.names(QStringLiteral("*.") + own.suffix())) {
        if (name == own.fileName())
            continue;
        const IniFile other = IniFile::load(own.absoluteDir().filePath(name));
        for (const auto &[path, written, disk] : Internal::recordedArchives(other)) {
            if (QFileInfo(path).absolutePath() == folder)
                held.unite(QSet<QString>(written.cbegin(), written.cend()));
        }
        for (const auto &[path, set] : Internal::recordSets(other)) {
            if (QFileInfo(path).absolutePath() == folder)
                held.unite(QSet<QString>(set.parts.cbegin(), set.parts.cend()));
        }
    }
    return held;
}

} // namespace

namespace Internal {

Entries recordedArchives(const IniFile &file)
{
    return keepsArchives(file) ? archivesKept(file) : earlierRecordEntries(file);
}

Holdings adoptedHoldings(const QString &configuration, const QString &archive, const QMap<int, QString> &copies,
                         const QStringList &sourceEntries)
{
    Holdings holdings;
    const QFileInfo current(archive);
    const QSet<QString> others = othersRecorded(configuration, current.absolutePath());
    // The identity of a set taken for its own, with its pieces; empty when it is not.
    const auto adopted = [&holdings, &sourceEntries, &others](const QString &path, SharedFolderFile::Identity &read,
                                                              QList<SharedFolderFile::Identity> &piecesRead) {
        read = {};
        piecesRead.clear();
        if (!archiveRecordHoldsOnly(path, sourceEntries))
            return QString();
        const std::optional<QStringList> pieces = adoptedPieces(path, piecesRead);
        const QString identity = pieces ? identify(path, read) : QString();
        if (others.contains(identity)) {
            read = {};
            piecesRead.clear();
            return QString();
        }
        if (!identity.isEmpty() && !pieces->isEmpty())
            holdings.pieces.insert(identity, *pieces);
        return identity;
    };
    if (current.exists())
        holdings.archive = adopted(archive, holdings.archiveFile, holdings.archivePieces);
    if (holdings.archive.isEmpty()) {
        holdings.archiveFile = {};
        holdings.archivePieces.clear();
    }
    if (current.exists() && holdings.archive.isEmpty())
        holdings.others << current.fileName();
    for (auto copy = copies.cbegin(); copy != copies.cend(); ++copy) {
        const QFileInfo info(copy.value());
        SharedFolderFile::Identity read;
        QList<SharedFolderFile::Identity> piecesRead;
        const QString identity =
            current.isFile() && info.isFile() && !info.isSymLink() && info.lastModified() <= current.lastModified()
                ? adopted(copy.value(), read, piecesRead)
                : QString();
        if (!identity.isEmpty())
            holdings.ownCopies.insert(copy.key(), identity);
        else
            holdings.others << info.fileName();
    }
    return holdings;
}

} // namespace Internal

} // namespace ArchiveRecord
