#include "program/run/archiverecord.h"

#include "platform/profile/filedigest.h"
#include "platform/profile/inifile.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/zip/ziparchivereader.h"
#include "platform/zip/zipresult.h"
#include "program/run/archivename.h"

#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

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

// The record's parts by the set they belong to, each set's by number.
using SetParts = QList<std::pair<QString, QMap<int, QString>>>;

SetParts recordPartsFrom(const QString &value)
{
    SetParts sets;
    for (const auto &[set, numbered] : recordEntriesFrom(value)) {
        QMap<int, QString> parts;
        for (const QString &part : numbered) {
            bool ok = false;
            const int number = part.section(u'=', 0, 0).toInt(&ok);
            const QString identity = part.section(u'=', 1);
            if (ok && number > 0 && !identity.isEmpty())
                parts.insert(number, identity);
        }
        sets.append({set, parts});
    }
    return sets;
}

QString recordPartsText(const SetParts &sets)
{
    Entries entries;
    for (const auto &[set, parts] : sets) {
        QStringList numbered;
        for (auto part = parts.cbegin(); part != parts.cend(); ++part)
            numbered << QString::number(part.key()) + u'=' + part.value();
        entries.append({set, numbered});
    }
    return recordEntriesText(entries);
}

SetParts recordParts(const IniFile &file)
{
    return recordPartsFrom(file.value(RecordSection, QLatin1String(VolumesKey)));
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
        if (!identity.isEmpty() && !identities.contains(identity))
            identities << identity;
    }
    const QString written = file.value(RecordSection, QLatin1String(WrittenKey));
    if (!written.isEmpty() && !identities.contains(written))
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

// The identity of the file at `path` when it is one of `identities`; a file of no size
// among theirs is not read.
QString recordedIdentityOf(const QString &path, const QSet<QString> &identities, const QSet<qint64> &sizes)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || !sizes.contains(info.size()))
        return {};
    const QString identity = identify(path);
    return identities.contains(identity) ? identity : QString();
}

// Of files with the same bytes (copy number to path, the archive as -1), the one written
// first: the oldest by its time of change, which a copy made of it does not keep. Where
// two are oldest alike, none (-2).
int archiveRecordFirstWritten(const QMap<int, QString> &files)
{
    int first = -2;
    QDateTime oldest;
    bool alike = false;
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const QDateTime modified = QFileInfo(file.value()).lastModified();
        if (first == -2 || modified < oldest) {
            first = file.key();
            oldest = modified;
            alike = false;
        } else if (modified == oldest) {
            alike = true;
        }
    }
    return alike ? -2 : first;
}

// Holdings of a configuration that kept no record but has run before: the archive and
// its older copies that hold only its own files.
Holdings adoptedHoldings(const QString &archive, const QMap<int, QString> &copies, const QStringList &sourceEntries)
{
    Holdings holdings;
    const QFileInfo current(archive);
    if (current.exists() && archiveRecordHoldsOnly(archive, sourceEntries))
        holdings.archive = identify(archive);
    if (current.exists() && holdings.archive.isEmpty())
        holdings.others << current.fileName();
    for (auto copy = copies.cbegin(); copy != copies.cend(); ++copy) {
        const QFileInfo info(copy.value());
        const QString identity =
            current.isFile() && info.isFile() && !info.isSymLink() && info.lastModified() <= current.lastModified() &&
                    archiveRecordHoldsOnly(copy.value(), sourceEntries)
                ? identify(copy.value())
                : QString();
        if (!identity.isEmpty())
            holdings.ownCopies.insert(copy.key(), identity);
        else
            holdings.others << info.fileName();
    }
    return holdings;
}
} // namespace

QString identify(const QString &path)
{
    const FileDigest::Digest digest = FileDigest::of(path);
    if (!digest.valid())
        return {};
    return identity(digest.size, digest.sha256);
}

QString identity(qint64 size, const QByteArray &sha256)
{
    return QString::number(size) + u':' + QString::fromLatin1(sha256.toHex());
}

QString onDisc(const QString &pathOnDisc)
{
    return QStringLiteral("disc:") + pathOnDisc;
}

QMap<int, QString> parts(const QString &configuration, const QString &set)
{
    const SetParts sets = recordParts(IniFile::load(configuration));
    const auto found = std::find_if(sets.cbegin(), sets.cend(), [&set](const auto &known) { return known.first == set; });
    return found == sets.cend() ? QMap<int, QString>() : found->second;
}

bool ownsOnMedium(const QString &configuration, const QString &identity)
{
    if (identity.isEmpty())
        return false;
    const SetParts sets = recordParts(IniFile::load(configuration));
    return std::any_of(sets.cbegin(), sets.cend(), [&identity](const auto &set) {
        return std::find(set.second.cbegin(), set.second.cend(), identity) != set.second.cend();
    });
}

Holdings holdings(const QString &configuration, const QString &archive, const QMap<int, QString> &copies,
                  const QStringList &sourceEntries)
{
    const IniFile file = IniFile::load(configuration);
    const bool current = file.contains(RecordSection, QLatin1String(ArchivesKey));
    const bool earlier = !current && file.contains(RecordSection, QLatin1String(CopiesKey));
    if (!current && !earlier) {
        // Run before by a version that kept no record: its archives are known by what they hold.
        if (!file.value(QStringLiteral("When"), QStringLiteral("LastSuccessful")).isEmpty())
            return adoptedHoldings(archive, copies, sourceEntries);
    }
    const Entries entries = current ? recordEntriesFrom(file.value(RecordSection, QLatin1String(ArchivesKey)))
                                    : earlierRecordEntries(file);
    // Only what was written into this folder can be found in it.
    const QString folder = QFileInfo(archive).absolutePath();
    QSet<QString> identities;
    QSet<qint64> sizes;
    for (const auto &[path, written] : entries) {
        if (QFileInfo(path).absolutePath() != folder)
            continue;
        for (const QString &identity : written) {
            identities.insert(identity);
            sizes.insert(identity.section(u':', 0, 0).toLongLong());
        }
    }
    // A part of a set it spanned over disks under this name, on whichever disk is in the drive.
    for (const auto &[set, parts] : recordParts(file)) {
        if (set != archive)
            continue;
        for (const QString &identity : parts) {
            identities.insert(identity);
            sizes.insert(identity.section(u':', 0, 0).toLongLong());
        }
    }
    // The files that match an identity of the record, by identity; the archive as copy -1.
    QMap<QString, QMap<int, QString>> matches;
    QMap<int, QString> candidates = copies;
    candidates.insert(-1, archive);
    for (auto file = candidates.cbegin(); file != candidates.cend(); ++file) {
        const QString identity = recordedIdentityOf(file.value(), identities, sizes);
        if (!identity.isEmpty())
            matches[identity].insert(file.key(), file.value());
    }
    // Each identity owns one file: where another has the same bytes (the user's copy of
    // the archive), the one written first; where that cannot be told, neither.
    Holdings holdings;
    QSet<QString> found;
    for (auto match = matches.cbegin(); match != matches.cend(); ++match) {
        found.insert(match.key());
        const int owner = archiveRecordFirstWritten(match.value());
        if (owner == -1)
            holdings.archive = match.key();
        else if (owner >= 0)
            holdings.ownCopies.insert(owner, match.key());
    }
    for (auto file = candidates.cbegin(); file != candidates.cend(); ++file) {
        const bool own = file.key() == -1 ? !holdings.archive.isEmpty() : holdings.ownCopies.contains(file.key());
        const QFileInfo info(file.value());
        if (!own && (info.exists() || info.isSymLink()))
            holdings.others << info.fileName();
    }
    // A folder that cannot be read (a disk taken out) says nothing of what is gone.
    if (QFileInfo(folder).isDir() && QFileInfo(folder).isReadable()) {
        for (const auto &[path, written] : entries) {
            if (path != archive)
                continue;
            for (const QString &identity : written) {
                if (!found.contains(identity))
                    holdings.gone << identity;
            }
        }
    }
    return holdings;
}

QStringList Holdings::owned() const
{
    QStringList identities;
    for (const QString &identity : ownCopies) {
        if (!identities.contains(identity))
            identities << identity;
    }
    if (!archive.isEmpty() && !identities.contains(archive))
        identities << archive;
    return identities;
}

bool startEmpty(IniFile &configuration)
{
    configuration.removeKey(RecordSection, QLatin1String(CopiesKey));
    configuration.removeKey(RecordSection, QLatin1String(WrittenKey));
    configuration.removeKey(RecordSection, QLatin1String(VolumesKey));
    return configuration.setValue(RecordSection, QLatin1String(ArchivesKey), QString());
}

bool apply(IniFile &configuration, const Change &change)
{
    const bool current = configuration.contains(RecordSection, QLatin1String(ArchivesKey));
    if (!current && !configuration.contains(RecordSection, QLatin1String(CopiesKey)) && change.isEmpty())
        return true;
    Entries entries = current ? recordEntriesFrom(configuration.value(RecordSection, QLatin1String(ArchivesKey)))
                              : earlierRecordEntries(configuration);
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [&change](const auto &known) { return known.first == change.archive; });
    if (entry == entries.end()) {
        entries.append({change.archive, {}});
        entry = entries.end() - 1;
    }
    QStringList &identities = entry->second;
    for (const QString &identity : change.forgotten)
        identities.removeAll(identity);
    for (const QString &identity : change.written) {
        if (!identity.isEmpty() && !identities.contains(identity))
            identities << identity;
    }
    configuration.removeKey(RecordSection, QLatin1String(CopiesKey));
    configuration.removeKey(RecordSection, QLatin1String(WrittenKey));
    return configuration.setValue(RecordSection, QLatin1String(ArchivesKey), recordEntriesText(entries));
}

bool applyParts(IniFile &configuration, const PartsChange &change)
{
    if (change.isEmpty())
        return true;
    SetParts sets = recordParts(configuration);
    auto set = std::find_if(sets.begin(), sets.end(), [&change](const auto &known) { return known.first == change.set; });
    if (set == sets.end()) {
        sets.append({change.set, {}});
        set = sets.end() - 1;
    }
    QMap<int, QString> &parts = set->second;
    parts.removeIf([&change](const auto &part) { return change.forgotten.contains(part.value()); });
    parts.insert(change.written);
    const QString text = recordPartsText(sets);
    if (text.isEmpty()) {
        configuration.removeKey(RecordSection, QLatin1String(VolumesKey));
        return true;
    }
    return configuration.setValue(RecordSection, QLatin1String(VolumesKey), text);
}

} // namespace ArchiveRecord
