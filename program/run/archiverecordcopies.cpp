// Copies by age: of files with the same bytes, which the record holds (those written
// first); the own copies ranked as the record lists them, oldest written first, whatever
// their numbers ("Keep last" goes by this); and the archive the last run wrote, wherever
// it lies now among the archive's names.

#include "program/run/archiverecord.h"
#include "program/run/archiverecordinternal.h"

#include "platform/profile/inifile.h"
#include "platform/profile/sharedfolderfile.h"
#include "program/run/archivename.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace ArchiveRecord {

namespace Internal {

// Of files with the same bytes, the oldest by their time of change, which a copy made of
// one does not keep. Where the oldest that would be taken and one left are alike, none of
// the alike are.
QList<int> firstWritten(const QMap<int, QString> &files, qsizetype count)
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

// A copy renamed to a higher number keeps its age. Of copies with the same bytes, the
// lower number counts as the older; a copy whose bytes the record lists only under another
// name of the folder, as older than all.
QList<int> oldestFirst(const QMap<int, QString> &own, const Entries &entries, const QString &archive)
{
    QStringList written;
    for (const auto &[path, identities, disk] : entries) {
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

QString newestWritten(const Entries &entries, const QString &archive)
{
    const auto entry = std::find_if(entries.crbegin(), entries.crend(),
                                    [&archive](const Entry &known) { return known.path == archive; });
    return entry == entries.crend() || entry->identities.isEmpty() ? QString() : entry->identities.last();
}

} // namespace Internal

QString lastWritten(const QString &configuration, const QString &archive, Match match)
{
    const IniFile file = IniFile::load(configuration);
    // What the disk in the drive holds, as its entries say: the last run there may not be the last one.
    const Internal::Entries entries =
        Internal::entriesOn(Internal::recordedArchives(file), Internal::diskHolding(QFileInfo(archive).absolutePath()));
    QString last;
    for (const auto &[path, written, disk] : entries) {
        if (QDir::cleanPath(path) == QDir::cleanPath(archive) && !written.isEmpty())
            last = written.last();
    }
    const Seals seals = Internal::recordSeals(file);
    const auto holds = [&last, &seals, match](const QString &path) {
        if (match == Match::Bytes)
            return !Internal::recordedIdentityIs(path, last, seals).isEmpty();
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

} // namespace ArchiveRecord
