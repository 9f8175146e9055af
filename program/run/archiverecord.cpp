#include "program/run/archiverecord.h"

#include "platform/profile/filedigest.h"
#include "platform/profile/inifile.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/driveinfo.h"
#include "platform/zip/ziparchivereader.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsplitsink.h"
#include "program/run/archivename.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

#include <sys/stat.h>

namespace ArchiveRecord {

namespace {
const QString RecordSection = QStringLiteral("Backup");

// A key of the record as it reads: for each path (an archive's, or a set's), what is noted
// under it, in the order the record keeps them. Of the Archives key, the identities written
// under each archive path.
using Entries = QList<std::pair<QString, QStringList>>;

QString recordPathText(const QString &path)
{
    QString text = path;
    return text.replace(u'%', QStringLiteral("%25")).replace(u';', QStringLiteral("%3B")).replace(u'|', QStringLiteral("%7C"));
}

QString recordPathFrom(const QString &text)
{
    return QString(text).replace(QStringLiteral("%7C"), QStringLiteral("|"), Qt::CaseInsensitive)
        .replace(QStringLiteral("%3B"), QStringLiteral(";"), Qt::CaseInsensitive)
        .replace(QStringLiteral("%25"), QStringLiteral("%"));
}

Entries recordEntriesFrom(const QString &value)
{
    Entries entries;
    for (const QString &entry : value.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype bar = entry.indexOf(u'|');
        if (bar <= 0)
            continue;
        entries.append({recordPathFrom(entry.left(bar)), entry.mid(bar + 1).split(u',', Qt::SkipEmptyParts)});
    }
    return entries;
}

QString recordEntriesText(const Entries &entries)
{
    QStringList texts;
    for (const auto &[path, identities] : entries) {
        if (!identities.isEmpty())
            texts << recordPathText(path) + u'|' + identities.join(u',');
    }
    return texts.join(u';');
}

// The record's sets written over removable media, each with the path it was written under.
using RecordedSets = QList<std::pair<QString, SpannedSet>>;

const QString SetElement = QStringLiteral("set=");
const QString PastKeepElement = QStringLiteral("pastKeep");
const QString UnfinishedElement = QStringLiteral("unfinished");
const QString AsideElement = QStringLiteral("aside=");

// Whether the record keeps an entry: a set with parts, or a run that did not finish whose
// previous archive still waits under its copy's name.
bool recordKeepsEntry(const SpannedSet &set)
{
    return !set.parts.isEmpty() || (set.unfinished && !set.aside.isEmpty());
}

RecordedSets recordSetsFrom(const QString &value)
{
    RecordedSets sets;
    for (const auto &[path, elements] : recordEntriesFrom(value)) {
        SpannedSet set;
        for (const QString &element : elements) {
            bool ok = false;
            const int number = element.section(u'=', 0, 0).toInt(&ok);
            const QString identity = element.section(u'=', 1);
            if (element.startsWith(SetElement))
                set.identity = element.mid(SetElement.size());
            else if (element == PastKeepElement)
                set.pastKeep = true;
            else if (element == UnfinishedElement)
                set.unfinished = true;
            else if (element.startsWith(AsideElement))
                set.aside = element.mid(AsideElement.size());
            else if (ok && number > 0 && !identity.isEmpty())
                set.parts.insert(number, identity);
        }
        if (recordKeepsEntry(set))
            sets.append({path, set});
    }
    return sets;
}

QString recordSetsText(const RecordedSets &sets)
{
    Entries entries;
    for (const auto &[path, set] : sets) {
        if (!recordKeepsEntry(set))
            continue;
        QStringList elements;
        if (!set.identity.isEmpty())
            elements << SetElement + set.identity;
        for (auto part = set.parts.cbegin(); part != set.parts.cend(); ++part)
            elements << QString::number(part.key()) + u'=' + part.value();
        if (set.pastKeep)
            elements << PastKeepElement;
        if (set.unfinished)
            elements << UnfinishedElement;
        if (set.unfinished && !set.aside.isEmpty())
            elements << AsideElement + set.aside;
        entries.append({path, elements});
    }
    return recordEntriesText(entries);
}

RecordedSets recordSets(const IniFile &file)
{
    return recordSetsFrom(file.value(RecordSection, QLatin1String(VolumesKey)));
}

// The record's pieces of split sets, by the identity of each set's last piece.
using SetPieces = QMap<QString, QStringList>;

SetPieces recordPiecesFrom(const QString &value)
{
    SetPieces sets;
    for (const auto &[set, pieces] : recordEntriesFrom(value)) {
        if (!pieces.isEmpty())
            sets.insert(set, pieces);
    }
    return sets;
}

QString recordPiecesText(const SetPieces &sets)
{
    Entries entries;
    for (auto set = sets.cbegin(); set != sets.cend(); ++set)
        entries.append({set.key(), set.value()});
    return recordEntriesText(entries);
}

SetPieces recordPieces(const IniFile &file)
{
    return recordPiecesFrom(file.value(RecordSection, QLatin1String(SplitPiecesKey)));
}

// The record's seals; one that is not of its identity's bytes proves nothing and is none.
Seals recordSeals(const IniFile &file)
{
    Seals seals;
    for (const auto &[identity, texts] : recordEntriesFrom(file.value(RecordSection, QLatin1String(SealsKey)))) {
        const FileDigest::Seal seal = FileDigest::Seal::fromText(texts.value(0));
        if (seal.valid() && ArchiveRecord::identity(seal.size, seal.sha256) == identity)
            seals.insert(identity, seal);
    }
    return seals;
}

QString recordSealsText(const Seals &seals)
{
    Entries entries;
    for (auto seal = seals.cbegin(); seal != seals.cend(); ++seal)
        entries.append({seal.key(), {seal.value().text()}});
    return recordEntriesText(entries);
}

// Sets a key of the record, or takes it out where its text is empty; false when the
// document does not take it.
bool setRecordKey(IniFile &configuration, const char *key, const QString &text)
{
    if (!text.isEmpty())
        return configuration.setValue(RecordSection, QLatin1String(key), text);
    configuration.removeKey(RecordSection, QLatin1String(key));
    return true;
}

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

// The identity of the regular file at `path` when it is one of `identities` (see
// identityAmong()); empty otherwise. A file of none of their sizes is not read. `read` is
// which file was read.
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

// The identity of the regular file at `path` when it is `identity`; empty otherwise. A
// file of another size is not read.
QString recordedIdentityIs(const QString &path, const QString &identity, SharedFolderFile::Identity &read,
                           const Seals &seals = {})
{
    FileDigest::Seal sealed;
    if (identity.isEmpty())
        return {};
    return recordedIdentityOf(path, {identity}, {identity.section(u':', 0, 0).toLongLong()}, seals, read, sealed);
}

QString recordedIdentityIs(const QString &path, const QString &identity, const Seals &seals = {})
{
    SharedFolderFile::Identity read;
    return recordedIdentityIs(path, identity, read, seals);
}

// Whether the pieces of the set whose last piece is at `path` are exactly `pieces` (by
// number from 1), as many as its end records count, each with those bytes. An archive of
// one file has none. `read` holds which file was read as each piece, by number from 1.
bool archiveRecordPiecesAre(const QString &path, const QStringList &pieces, QList<SharedFolderFile::Identity> &read,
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

QString recordCopyPath(const QString &archive, int number)
{
    const QFileInfo info(archive);
    return info.absolutePath() + u'/' + ArchiveName::copyName(info.fileName(), number);
}

// The record as an earlier version kept it: the archive its last run put in place when
// it noted its identity (without one, none), and the copies it made, known then by
// number only, by what they hold now.
Entries earlierRecordEntries(const IniFile &file)
{
    const QString value = file.value(RecordSection, QLatin1String(CopiesKey));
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
    const QString written = file.value(RecordSection, QLatin1String(WrittenKey));
    if (!written.isEmpty())
        identities << written;
    return {{archive, identities}};
}

// The record's archives as its file keeps them: the Archives key, or where that is missing
// the keys an earlier version kept.
Entries recordedArchives(const IniFile &file)
{
    return file.contains(RecordSection, QLatin1String(ArchivesKey))
        ? recordEntriesFrom(file.value(RecordSection, QLatin1String(ArchivesKey)))
        : earlierRecordEntries(file);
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

// Of files with the same bytes (copy number to path, the archive as -1), the `count` the
// record holds: all of them when it holds as many, else those written first, the oldest by
// their time of change, which a copy made of one does not keep. Where the oldest that
// would be taken and one left are alike, none of the alike are.
QList<int> archiveRecordFirstWritten(const QMap<int, QString> &files, qsizetype count)
{
    if (files.size() <= count)
        return files.keys();
    QList<std::pair<QDateTime, int>> byAge;
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        byAge.append({QFileInfo(file.value()).lastModified(), file.key()});
    std::stable_sort(byAge.begin(), byAge.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    const QDateTime boundary = byAge[count].first;
    QList<int> first;
    for (qsizetype i = 0; i < count; ++i) {
        if (byAge[i].first != boundary)
            first << byAge[i].second;
    }
    std::sort(first.begin(), first.end());
    return first;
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

// The identity of the archive the configuration's last run wrote under `archive`: the
// newest entry the record holds for that path; empty when none.
QString newestWritten(const Entries &entries, const QString &archive)
{
    const auto entry = std::find_if(entries.crbegin(), entries.crend(),
                                    [&archive](const auto &known) { return known.first == archive; });
    return entry == entries.crend() || entry->second.isEmpty() ? QString() : entry->second.last();
}

// Whether the part of a recorded set of this identity is a piece of a set spanned over
// several disks: a part after the first, or the first of a set whose last part is another.
bool recordedPieceOfSet(const SpannedSet &set, const QString &identity)
{
    const int number = set.parts.key(identity);
    return number > 1 || (number == 1 && !set.identity.isEmpty() && set.identity != identity);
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
        for (const auto &[path, written] : recordedArchives(other)) {
            if (QFileInfo(path).absolutePath() == folder)
                held.unite(QSet<QString>(written.cbegin(), written.cend()));
        }
        for (const auto &[path, set] : recordSets(other)) {
            if (QFileInfo(path).absolutePath() == folder)
                held.unite(QSet<QString>(set.parts.cbegin(), set.parts.cend()));
        }
    }
    return held;
}

// Holdings of a configuration that kept no record but has run before: the archive and
// its older copies that hold only its own files, each whole with its pieces; none that
// another configuration's record holds.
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
} // namespace

namespace {

// The identity of bytes read whole; empty when they could not be.
QString identityOfDigest(const FileDigest::Digest &digest)
{
    return digest.valid() ? identity(digest.size, digest.sha256) : QString();
}

} // namespace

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

QMap<int, QString> setIdentities(const QString &configuration, const QString &identity,
                                 const QMap<QString, QStringList> &known)
{
    QMap<int, QString> noted;
    if (identity.isEmpty())
        return noted;
    noted.insert(0, identity);
    const QStringList pieces =
        known.contains(identity) ? known.value(identity) : recordPieces(IniFile::load(configuration)).value(identity);
    for (qsizetype n = 1; n <= pieces.size(); ++n)
        noted.insert(int(n), pieces[n - 1]);
    return noted;
}

QMap<int, QString> ownSet(const QString &configuration, const QString &path, const QString &identity,
                          const QMap<QString, QStringList> &known)
{
    QMap<int, QString> own;
    const QMap<int, QString> noted = setIdentities(configuration, identity, known);
    const Seals sealed = noted.size() == 1 ? seals(configuration) : Seals();
    for (auto file = noted.cbegin(); file != noted.cend(); ++file) {
        const QString name = file.key() == 0 ? path : ZipSplitSink::splitPieceName(path, file.key());
        if (!recordedIdentityIs(name, file.value(), sealed).isEmpty())
            own.insert(file.key(), name);
    }
    return own;
}

Seals seals(const QString &configuration)
{
    return recordSeals(IniFile::load(configuration));
}

QString onDisc(const QString &pathOnDisc)
{
    return QStringLiteral("disc:") + pathOnDisc;
}

QList<SpannedSet> sets(const QString &configuration, const QString &set)
{
    QList<SpannedSet> found;
    for (const auto &[path, recorded] : recordSets(IniFile::load(configuration))) {
        if (path == set && !recorded.unfinished)
            found << recorded;
    }
    return found;
}

QList<SpannedSet> unfinishedParts(const QString &configuration, const QString &set)
{
    QList<SpannedSet> found;
    for (const auto &[path, recorded] : recordSets(IniFile::load(configuration))) {
        if (path == set && recorded.unfinished)
            found << recorded;
    }
    return found;
}

QStringList setsPastKeep(const QString &configuration, const QString &set, int keepLast)
{
    QStringList past;
    if (keepLast <= 0)
        return past;
    QStringList counted;
    for (const SpannedSet &recorded : sets(configuration, set)) {
        if (recorded.identity.isEmpty() || past.contains(recorded.identity) || counted.contains(recorded.identity))
            continue;
        if (recorded.pastKeep)
            past << recorded.identity;
        else
            counted << recorded.identity;
    }
    return past + counted.first(std::max(qsizetype(0), counted.size() - keepLast));
}

QStringList setsReplaced(const QString &configuration, const QString &set)
{
    QStringList replaced;
    QString newest;
    for (const SpannedSet &recorded : sets(configuration, set)) {
        if (recorded.identity.isEmpty() || replaced.contains(recorded.identity))
            continue;
        if (recorded.pastKeep)
            replaced << recorded.identity;
        else
            newest = recorded.identity;
    }
    if (!newest.isEmpty() && !replaced.contains(newest))
        replaced << newest;
    return replaced;
}

bool ownsOnMedium(const QString &configuration, const QString &identity)
{
    if (identity.isEmpty())
        return false;
    const RecordedSets sets = recordSets(IniFile::load(configuration));
    return std::any_of(sets.cbegin(), sets.cend(), [&identity](const auto &recorded) {
        return std::find(recorded.second.parts.cbegin(), recorded.second.parts.cend(), identity) !=
               recorded.second.parts.cend();
    });
}

namespace {

// Whether an identity in the record reads as one the program writes: the size in bytes,
// ":", and the 64 hexadecimal digits of a SHA-256.
bool archiveRecordIdentityReads(const QString &identity)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]+:[0-9a-f]{64}$"));
    return form.match(identity).hasMatch();
}

// What of the Archives key cannot be read, by the path it stands under (none for text
// that names no path): text that is no entry ("path|identities"), and identities that do
// not read as one.
Entries unreadableArchives(const IniFile &file)
{
    Entries unreadable;
    for (const QString &entry : file.value(RecordSection, QLatin1String(ArchivesKey)).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype bar = entry.indexOf(u'|');
        if (bar <= 0) {
            unreadable.append({QString(), {entry}});
            continue;
        }
        QStringList identities = entry.mid(bar + 1).split(u',', Qt::SkipEmptyParts);
        identities.removeIf(archiveRecordIdentityReads);
        if (!identities.isEmpty())
            unreadable.append({recordPathFrom(entry.left(bar)), identities});
    }
    return unreadable;
}

// Whether the configuration's last successful run is on record.
bool archiveRecordRanBefore(const IniFile &file)
{
    const QString last = file.value(QStringLiteral("When"), QStringLiteral("LastSuccessful")).trimmed();
    return !last.isEmpty() && last != QStringLiteral("Never Run");
}

// The numbers of the own copies (number: identity), the oldest written first, as the
// record lists the archive's path, oldest first: a copy renamed to a higher number keeps
// its age. Of copies with the same bytes, the lower number counts as the older; a copy
// whose bytes the record lists only under another name of the folder, as older than all.
QList<int> archiveRecordOldestFirst(const QMap<int, QString> &own, const Entries &entries, const QString &archive)
{
    QStringList written;
    for (const auto &[path, identities] : entries) {
        if (path == archive)
            written << identities;
    }
    QMap<QString, qsizetype> taken;
    QList<std::pair<qsizetype, int>> aged;
    for (auto copy = own.cbegin(); copy != own.cend(); ++copy) {
        // The copy is the n-th of its bytes: it stands at the n-th entry of them.
        const qsizetype nth = taken[copy.value()]++;
        qsizetype at = -1;
        for (qsizetype n = 0; n <= nth; ++n) {
            at = written.indexOf(copy.value(), at + 1);
            if (at < 0)
                break;
        }
        aged.append({at, copy.key()});
    }
    std::stable_sort(aged.begin(), aged.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<int> numbers;
    for (const auto &[at, number] : std::as_const(aged))
        numbers << number;
    return numbers;
}

// The device of the file system at `path` (not through a link); none when it cannot be read.
std::optional<quint64> archiveRecordDevice(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return quint64(st.st_dev);
}

// Whether the run sees the folder `folder` below the folder `within` whole: each level
// down from `within` looked up in the one above it, opened there, on the one file system
// (no other disk mounted between), never through a link. `present` says whether it is
// there; a level that cannot be opened or looked up says nothing.
bool archiveRecordSeenBelow(const QString &within, quint64 device, const QString &folder, bool &present)
{
    const QString relative = QDir(within).relativeFilePath(folder);
    if (relative == QStringLiteral("..") || relative.startsWith(QStringLiteral("../")) || QDir::isAbsolutePath(relative))
        return false;
    QString level = within;
    for (const QString &name : relative.split(u'/', Qt::SkipEmptyParts)) {
        if (name == QStringLiteral("."))
            continue;
        const SharedFolderFile::Folder opened(level);
        if (!opened.isOpen())
            return false;
        errno = 0;
        const SharedFolderFile::Identity found = opened.identity(name);
        if (!found.exists) {
            present = false;
            return errno == ENOENT;
        }
        level = QDir(level).filePath(name);
        if (found.regular || found.device != device || QFileInfo(level).isSymLink())
            return false;
    }
    present = true;
    return SharedFolderFile::Folder(level).isOpen();
}

// The identities of one path of the record (`written`) whose files are not in the
// folder, opened there: the archive's name and its numbered copies there are looked at by
// size, and read only where fewer files than entries have a size. An entry goes only when
// no file of those names holds its bytes.
QStringList archiveRecordNotIn(const SharedFolderFile::Folder &folder, const QString &fileName,
                               const QStringList &written)
{
    QMap<qint64, QStringList> files; // size: names
    for (const QString &name : folder.names(QStringLiteral("*"))) {
        if (name != fileName && ArchiveName::copyNumber(fileName, name) < 0)
            continue;
        const SharedFolderFile::Identity found = folder.identity(name);
        if (found.regular)
            files[found.size] << name;
    }
    QMap<qint64, QStringList> listed; // size: identities
    for (const QString &identity : written)
        listed[identity.section(u':', 0, 0).toLongLong()] << identity;
    QStringList gone;
    for (auto size = listed.cbegin(); size != listed.cend(); ++size) {
        const QStringList here = files.value(size.key());
        if (here.size() >= size.value().size())
            continue;
        QStringList held;
        for (const QString &name : here)
            held << identify(folder, name);
        for (const QString &identity : size.value()) {
            if (!held.removeOne(identity))
                gone << identity;
        }
    }
    return gone;
}

// The record's entries of archive paths other than `archive`, in folders below `within`
// (the folder the run writes under, on a fixed or RAM disk), whose files are gone: the
// folder gone, or there without them. Entries of other folders, of other disks (removable,
// network or optical, or mounted below `within`) and of folders that cannot be looked at
// stay: a disk taken out says nothing of what is gone.
QMap<QString, QStringList> goneBelow(const Entries &entries, const QString &archive, const QString &within)
{
    QMap<QString, QStringList> gone;
    if (within.isEmpty())
        return gone;
    const QString base = QDir::cleanPath(QFileInfo(within).absoluteFilePath());
    const DriveInfo drive = DriveInfoProvider::instance().driveFor(base);
    const std::optional<quint64> device = archiveRecordDevice(base);
    if (drive.removable || (drive.kind != DriveInfo::Fixed && drive.kind != DriveInfo::RamDisk) || !device)
        return gone;
    for (const auto &[path, written] : entries) {
        const QFileInfo entry(QDir::cleanPath(path));
        bool present = false;
        if (path == archive || written.isEmpty() || !archiveRecordSeenBelow(base, *device, entry.absolutePath(), present))
            continue;
        const QStringList missing = present
            ? archiveRecordNotIn(SharedFolderFile::Folder(entry.absolutePath()), entry.fileName(), written)
            : written;
        if (!missing.isEmpty())
            gone[path] << missing;
    }
    return gone;
}

// Which files under the archive's names (the archive as copy -1, and `copies`) the
// record's `entries` hold, a split set only whole with its pieces; and what of the
// archive's path is gone.
Holdings matchedHoldings(const IniFile &file, bool current, const Entries &entries, const QString &archive,
                         const QMap<int, QString> &copies)
{
    // Only what was written into this folder can be found in it. Each entry is one file:
    // an identity listed twice is two files with those bytes.
    const QString folder = QFileInfo(archive).absolutePath();
    QMap<QString, qsizetype> listed;
    QMap<QString, qsizetype> listedHere;
    QSet<qint64> sizes;
    for (const auto &[path, written] : entries) {
        if (QFileInfo(path).absolutePath() != folder)
            continue;
        for (const QString &identity : written) {
            ++listed[identity];
            if (path == archive)
                ++listedHere[identity];
            sizes.insert(identity.section(u':', 0, 0).toLongLong());
        }
    }
    // A part of a set it spanned over disks under this name, on whichever disk is in the
    // drive; those of sets over several disks are pieces too. A set's last part may be
    // listed among the archives as well: it is one file all the same.
    QSet<QString> parts;
    QSet<QString> pieceParts;
    QMap<QString, qsizetype> listedParts;
    for (const auto &[path, set] : recordSets(file)) {
        if (path != archive)
            continue;
        for (const QString &identity : set.parts) {
            parts.insert(identity);
            ++listedParts[identity];
            if (recordedPieceOfSet(set, identity))
                pieceParts.insert(identity);
            sizes.insert(identity.section(u':', 0, 0).toLongLong());
        }
    }
    for (auto part = listedParts.cbegin(); part != listedParts.cend(); ++part)
        listed[part.key()] = std::max(listed.value(part.key()), part.value());
    const QSet<QString> identities(listed.keyBegin(), listed.keyEnd());
    // The files that match an identity of the record, each a whole set with the pieces the
    // record holds for it, by identity; the archive as copy -1.
    const SetPieces pieces = current ? recordPieces(file) : SetPieces();
    const Seals seals = recordSeals(file);
    Holdings holdings;
    // The seal that proves each file matched now, by copy number.
    QMap<int, FileDigest::Seal> sealedNow;
    QMap<QString, QMap<int, QString>> matches;
    // The files that are a spanned part the record holds but no whole set (a last part,
    // whose end records count the disks before it): its own, though no archive of its own.
    QSet<int> ownParts;
    QMap<int, QString> candidates = copies;
    candidates.insert(-1, archive);
    // Which file was read under the archive's own name.
    SharedFolderFile::Identity archiveRead;
    QList<SharedFolderFile::Identity> archivePiecesRead;
    for (auto file = candidates.cbegin(); file != candidates.cend(); ++file) {
        SharedFolderFile::Identity read;
        QList<SharedFolderFile::Identity> piecesRead;
        FileDigest::Seal sealed;
        Seals piecesSealed;
        const QString identity = recordedIdentityOf(file.value(), identities, sizes, seals, read, sealed);
        if (file.key() == -1)
            archiveRead = read;
        if (!identity.isEmpty()
            && archiveRecordPiecesAre(file.value(), pieces.value(identity), piecesRead, seals, piecesSealed)) {
            matches[identity].insert(file.key(), file.value());
            // A set's last piece's seal proves it alone: the other pieces are proven by their own.
            if (sealed.valid())
                sealedNow.insert(file.key(), sealed);
            if (piecesSealed.size() == pieces.value(identity).size())
                holdings.seals.insert(piecesSealed);
            if (file.key() == -1)
                archivePiecesRead = piecesRead;
        } else if (parts.contains(identity)) {
            ownParts.insert(file.key());
        }
    }
    // The files with one identity are as many of its own as the record lists: where more
    // have those bytes (the user's copy of an archive), those written first.
    QMap<QString, qsizetype> found;
    for (auto match = matches.cbegin(); match != matches.cend(); ++match) {
        if (pieces.contains(match.key()))
            holdings.pieces.insert(match.key(), pieces.value(match.key()));
        const QList<int> owners = archiveRecordFirstWritten(match.value(), listed.value(match.key()));
        // Files with its bytes that cannot be told apart keep their entries: none is gone.
        found.insert(match.key(), std::min(match.value().size(), listed.value(match.key())));
        for (const int owner : owners) {
            if (sealedNow.contains(owner))
                holdings.seals.insert(match.key(), sealedNow.value(owner));
            if (owner == -1) {
                holdings.archive = match.key();
                holdings.archiveFile = archiveRead;
                holdings.archivePieces = archivePiecesRead;
            } else {
                holdings.ownCopies.insert(owner, match.key());
            }
        }
    }
    holdings.archiveIsPart = ownParts.contains(-1) || pieceParts.contains(holdings.archive);
    holdings.copiesWritten = archiveRecordOldestFirst(holdings.ownCopies, entries, archive);
    // The archive the last run wrote, the newest entry of the path, wherever it lies now.
    if (const QString last = newestWritten(entries, archive); !last.isEmpty() && holdings.archive != last) {
        const QList<int> holding = holdings.ownCopies.keys(last);
        if (!holding.isEmpty())
            holdings.lastCopy = holding.last();
    }
    for (auto file = candidates.cbegin(); file != candidates.cend(); ++file) {
        const bool own = ownParts.contains(file.key()) ||
            (file.key() == -1 ? !holdings.archive.isEmpty() : holdings.ownCopies.contains(file.key()));
        const QFileInfo info(file.value());
        if (!own && (info.exists() || info.isSymLink()))
            holdings.others << info.fileName();
    }
    // A folder that cannot be read (a disk taken out) says nothing of what is gone.
    if (QFileInfo(folder).isDir() && QFileInfo(folder).isReadable()) {
        for (auto here = listedHere.cbegin(); here != listedHere.cend(); ++here) {
            for (qsizetype n = found.value(here.key()); n < here.value(); ++n)
                holdings.gone << here.key();
        }
    }
    return holdings;
}

} // namespace

Holdings holdings(const QString &configuration, const QString &archive, const QMap<int, QString> &copies,
                  const QStringList &sourceEntries, const QString &within)
{
    const IniFile file = IniFile::load(configuration);
    const bool current = file.contains(RecordSection, QLatin1String(ArchivesKey));
    const bool earlier = !current && file.contains(RecordSection, QLatin1String(CopiesKey));
    if (!current && !earlier) {
        // Run before by a version that kept no record: its archives are known by what they hold.
        if (!file.value(QStringLiteral("When"), QStringLiteral("LastSuccessful")).isEmpty())
            return adoptedHoldings(configuration, archive, copies, sourceEntries);
    }
    const Entries entries = recordedArchives(file);
    const Entries unreadable = current ? unreadableArchives(file) : Entries();
    qsizetype unreadableCount = 0;
    for (const auto &[path, elements] : unreadable)
        unreadableCount += elements.size();
    const bool holdsNone =
        std::all_of(entries.cbegin(), entries.cend(), [](const auto &entry) { return entry.second.isEmpty(); });
    const bool emptied = current && holdsNone && unreadable.isEmpty() && recordSets(file).isEmpty() &&
                         archiveRecordRanBefore(file);
    Holdings holdings;
    if (emptied) {
        holdings.unreadable = QStringLiteral("is empty, though this backup has run before");
    } else if (unreadableCount > 0) {
        holdings.unreadable = unreadableCount == 1
            ? QStringLiteral("holds 1 entry that cannot be read, which is left out of it from now on")
            : QStringLiteral("holds %1 entries that cannot be read, which are left out of it from now on")
                  .arg(unreadableCount);
    }
    if (holdings.unreadable.isEmpty()) {
        holdings = matchedHoldings(file, current, entries, archive, copies);
    } else {
        // What the record says cannot be trusted whole: nothing is taken for its own.
        QMap<int, QString> candidates = copies;
        candidates.insert(-1, archive);
        for (const QString &path : std::as_const(candidates)) {
            const QFileInfo info(path);
            if (info.exists() || info.isSymLink())
                holdings.others << info.fileName();
        }
    }
    // What cannot be read goes from the record at the run's end, as what is gone goes.
    for (const auto &[path, elements] : unreadable) {
        if (path == archive)
            holdings.gone << elements;
        else if (!path.isEmpty())
            holdings.goneElsewhere[path] << elements;
    }
    const QMap<QString, QStringList> gone = goneBelow(entries, archive, within);
    for (auto place = gone.cbegin(); place != gone.cend(); ++place)
        holdings.goneElsewhere[place.key()] << place.value();
    return holdings;
}

QString lastWritten(const QString &configuration, const QString &archive, Match match)
{
    const IniFile file = IniFile::load(configuration);
    const Entries entries = recordedArchives(file);
    QString last;
    for (const auto &[path, written] : entries) {
        if (QDir::cleanPath(path) == QDir::cleanPath(archive) && !written.isEmpty())
            last = written.last();
    }
    const Seals seals = recordSeals(file);
    const auto holds = [&last, &seals, match](const QString &path) {
        if (match == Match::Bytes)
            return !recordedIdentityIs(path, last, seals).isEmpty();
        const QFileInfo info(path);
        return info.isFile() && !info.isSymLink() && info.size() == last.section(u':', 0, 0).toLongLong();
    };
    if (last.isEmpty() || holds(archive))
        return archive;
    const QFileInfo info(archive);
    QMap<int, QString> copies;
    for (const QString &name : SharedFolderFile::Folder(info.absolutePath()).names(QStringLiteral("*"))) {
        if (const int number = ArchiveName::copyNumber(info.fileName(), name); number >= 0)
            copies.insert(number, info.absoluteDir().filePath(name));
    }
    const QList<int> numbers = copies.keys();
    for (auto number = numbers.crbegin(); number != numbers.crend(); ++number) {
        if (holds(copies.value(*number)))
            return copies.value(*number);
    }
    return archive;
}

QStringList Holdings::owned() const
{
    QStringList identities = ownCopies.values();
    if (!archive.isEmpty())
        identities << archive;
    return identities;
}

namespace {

// Rewrites, in each configuration of the folder `configurations`, the record's entry that
// lists `identity` for a path whose names (the archive's own, a numbered copy's) `path`
// has: `change` gets that entry's identities and the place of `identity` among them, and
// says whether it changed them. False when a record that lists it could not be saved.
bool changeEntryListing(const QString &configurations, const QString &path, const QString &identity,
                        const std::function<bool(QStringList &identities, qsizetype at, IniFile &file)> &change)
{
    const QFileInfo changed(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const auto names = [&changed](const QString &archive) {
        const QFileInfo info(QDir::cleanPath(archive));
        return info.absolutePath() == changed.absolutePath() &&
               (info.fileName() == changed.fileName() || ArchiveName::copyNumber(info.fileName(), changed.fileName()) >= 0);
    };
    bool saved = true;
    const SharedFolderFile::Folder folder(configurations);
    for (const QString &name : folder.names(QStringLiteral("*.ZVB"))) {
        bool lists = false;
        const bool rewritten = Profile::rewrite(QDir(configurations).filePath(name), Profile::Missing::Leave, [&](IniFile &file) {
            if (!file.contains(RecordSection, QLatin1String(ArchivesKey)))
                return false;
            Entries entries = recordEntriesFrom(file.value(RecordSection, QLatin1String(ArchivesKey)));
            for (auto &[archive, identities] : entries) {
                if (const qsizetype at = identities.indexOf(identity); at >= 0 && names(archive)) {
                    lists = true;
                    return change(identities, at, file)
                        && file.setValue(RecordSection, QLatin1String(ArchivesKey), recordEntriesText(entries));
                }
            }
            return false;
        });
        saved = saved && (rewritten || !lists);
    }
    return saved;
}

} // namespace

bool changingByProgram(const QString &configurations, const QString &path, const QString &before, const QString &after)
{
    if (before.isEmpty() || after.isEmpty() || before == after)
        return true;
    // Beside the file's present bytes, so that the new ones take their place in the order
    // the files were written.
    return changeEntryListing(configurations, path, before, [&after](QStringList &identities, qsizetype at, IniFile &) {
        identities.insert(at + 1, after);
        return true;
    });
}

bool changedByProgram(const QString &configurations, const QString &path, const QString &before, const QString &after)
{
    if (before.isEmpty() || after.isEmpty() || before == after)
        return true;
    const QString now = identify(path);
    return changeEntryListing(configurations, path, before, [&](QStringList &identities, qsizetype at, IniFile &file) {
        if (now == before) {
            // The change did not take the archive's place: its bytes are no file's.
            return identities.removeOne(after);
        }
        if (now != after)
            return false;
        if (identities.contains(after))
            identities.removeAt(at);
        else
            identities[at] = after;
        // The pieces it had are no longer its set's.
        SetPieces pieces = recordPieces(file);
        if (!identities.contains(before) && pieces.remove(before) > 0)
            return setRecordKey(file, SplitPiecesKey, recordPiecesText(pieces));
        return true;
    });
}

bool startEmpty(IniFile &configuration)
{
    configuration.removeKey(RecordSection, QLatin1String(CopiesKey));
    configuration.removeKey(RecordSection, QLatin1String(WrittenKey));
    configuration.removeKey(RecordSection, QLatin1String(VolumesKey));
    configuration.removeKey(RecordSection, QLatin1String(SplitPiecesKey));
    configuration.removeKey(RecordSection, QLatin1String(SealsKey));
    return configuration.setValue(RecordSection, QLatin1String(ArchivesKey), QString());
}

bool apply(IniFile &configuration, const Change &change)
{
    const bool current = configuration.contains(RecordSection, QLatin1String(ArchivesKey));
    if (!current && !configuration.contains(RecordSection, QLatin1String(CopiesKey)) && change.isEmpty())
        return true;
    Entries entries = recordedArchives(configuration);
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [&change](const auto &known) { return known.first == change.archive; });
    if (entry == entries.end()) {
        entries.append({change.archive, {}});
        entry = entries.end() - 1;
    }
    // One entry a file: each forgotten file takes one entry with it, and the path then
    // lists each identity at least as often as the files written with it.
    QStringList &identities = entry->second;
    for (const QString &identity : change.forgotten)
        identities.removeOne(identity);
    for (auto &[path, written] : entries) {
        if (path != change.archive) {
            for (const QString &identity : change.forgottenElsewhere.value(path))
                written.removeOne(identity);
        }
    }
    QMap<QString, qsizetype> toList;
    for (const QString &identity : change.written) {
        if (!identity.isEmpty() && ++toList[identity] > identities.count(identity))
            identities << identity;
    }
    // The pieces of the sets it holds, and of no other.
    SetPieces pieces = recordPieces(configuration);
    for (auto set = change.pieces.cbegin(); set != change.pieces.cend(); ++set) {
        if (identities.contains(set.key()) && !set.value().isEmpty())
            pieces.insert(set.key(), set.value());
    }
    QSet<QString> held;
    for (const auto &[path, written] : std::as_const(entries))
        held.unite(QSet<QString>(written.cbegin(), written.cend()));
    pieces.removeIf([&held](const auto &set) { return !held.contains(set.key()); });
    if (!setRecordKey(configuration, SplitPiecesKey, recordPiecesText(pieces)))
        return false;
    // The seals of the identities it holds (its sets' pieces among them), and of no other.
    for (const QStringList &set : std::as_const(pieces))
        held.unite(QSet<QString>(set.cbegin(), set.cend()));
    Seals seals = recordSeals(configuration);
    for (auto seal = change.seals.cbegin(); seal != change.seals.cend(); ++seal) {
        if (seal.value().valid())
            seals.insert(seal.key(), seal.value());
        else
            seals.remove(seal.key());
    }
    seals.removeIf([&held](const auto &seal) { return !held.contains(seal.key()); });
    if (!setRecordKey(configuration, SealsKey, recordSealsText(seals)))
        return false;
    configuration.removeKey(RecordSection, QLatin1String(CopiesKey));
    configuration.removeKey(RecordSection, QLatin1String(WrittenKey));
    return configuration.setValue(RecordSection, QLatin1String(ArchivesKey), recordEntriesText(entries));
}

PartOf PartOf::ofSet(const QString &set, int number, const QString &identity)
{
    PartOf part(identity);
    part.holder = set.isEmpty() ? NoKnownSet : Set;
    part.set = set;
    part.number = number;
    return part;
}

PartOf PartOf::ofNoKnownSet(int number, const QString &identity)
{
    return ofSet({}, number, identity);
}

PartOf PartOf::ofUnfinished(int number, const QString &identity)
{
    PartOf part(identity);
    part.holder = Unfinished;
    part.number = number;
    return part;
}

QString PartOf::text() const
{
    if (holder == Any)
        return identity;
    const QString entry = holder == Set ? SetElement + set : holder == Unfinished ? UnfinishedElement : QStringLiteral("none");
    return identity + u'/' + QString::number(number) + u'/' + entry;
}

PartOf PartOf::fromText(const QString &text)
{
    const QString identity = text.section(u'/', 0, 0);
    const int number = text.section(u'/', 1, 1).toInt();
    const QString entry = text.section(u'/', 2);
    if (entry.startsWith(SetElement))
        return ofSet(entry.mid(SetElement.size()), number, identity);
    if (entry == UnfinishedElement)
        return ofUnfinished(number, identity);
    if (entry == QStringLiteral("none"))
        return ofNoKnownSet(number, identity);
    return PartOf(identity);
}

namespace {

// Whether the recorded entry `set` is the one that held `part`, which has that identity in it.
bool archiveRecordHeldBy(const SpannedSet &set, const PartOf &part)
{
    const bool has = part.number > 0 ? set.parts.value(part.number) == part.identity : set.parts.key(part.identity, 0) > 0;
    if (!has)
        return false;
    switch (part.holder) {
    case PartOf::Set:
        return !set.unfinished && set.identity == part.set;
    case PartOf::NoKnownSet:
        return !set.unfinished && set.identity.isEmpty();
    case PartOf::Unfinished:
        return set.unfinished;
    case PartOf::Any:
        break;
    }
    return true;
}

// Forgets the one part of the entries under `path` that `part` is (see PartOf).
void archiveRecordForget(RecordedSets &sets, const QString &path, const PartOf &part)
{
    // The order in which an entry is taken for a part known by its identity alone.
    const auto rank = [](const SpannedSet &set) { return set.unfinished ? 0 : set.pastKeep ? 1 : 2; };
    SpannedSet *holder = nullptr;
    for (auto &[at, set] : sets) {
        if (at == path && archiveRecordHeldBy(set, part) && (!holder || rank(set) < rank(*holder)))
            holder = &set;
    }
    if (!holder)
        return;
    const int number = part.number > 0 ? part.number : holder->parts.key(part.identity);
    holder->parts.remove(number);
}

} // namespace

QList<SpannedSet> entries(const QString &configuration, const QString &set)
{
    QList<SpannedSet> found;
    for (const auto &[path, recorded] : recordSets(IniFile::load(configuration))) {
        if (path == set)
            found << recorded;
    }
    return found;
}

bool applyParts(IniFile &configuration, const PartsChange &change)
{
    if (change.isEmpty())
        return true;
    RecordedSets sets = recordSets(configuration);
    // One entry a file: each part forgotten from the entry that held it, none other.
    for (const PartOf &part : change.forgotten)
        archiveRecordForget(sets, change.set, part);
    for (auto &[path, set] : sets) {
        if (path == change.set && set.unfinished && set.aside == change.asideBack)
            set.aside.clear();
    }
    const bool asideAlone = change.unfinished && !change.aside.isEmpty();
    if (!change.written.isEmpty() || change.pastKeep || asideAlone) {
        // The parts of a run that did not finish are an entry of their own (the same run's
        // recorded again are the same entry).
        auto found = std::find_if(sets.begin(), sets.end(), [&change](const auto &known) {
            return known.first == change.set && known.second.identity == change.identity &&
                   known.second.unfinished == change.unfinished &&
                   (!change.unfinished ||
                    (known.second.parts == change.written && known.second.aside == change.aside));
        });
        if (found == sets.end() && (!change.written.isEmpty() || asideAlone)) {
            sets.append({change.set, SpannedSet{change.identity, {}, false, change.unfinished, change.aside}});
            found = sets.end() - 1;
        }
        if (found != sets.end()) {
            found->second.parts.insert(change.written);
            found->second.pastKeep = found->second.pastKeep || change.pastKeep;
        }
    }
    const QString text = recordSetsText(sets);
    if (text.isEmpty()) {
        configuration.removeKey(RecordSection, QLatin1String(VolumesKey));
        return true;
    }
    return configuration.setValue(RecordSection, QLatin1String(VolumesKey), text);
}

} // namespace ArchiveRecord
