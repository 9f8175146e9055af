#include "program/run/archiverecord.h"

#include "platform/profile/filedigest.h"
#include "platform/profile/inifile.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/zip/ziparchivereader.h"
#include "platform/zip/zipresult.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace ArchiveRecord {

namespace {
const QString RecordSection = QStringLiteral("Backup");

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
// Whether the file at `path` has the size an identity ("size:hash") names; a cheap test
// before its bytes are hashed.
bool recordSizeMatches(const QString &path, const QString &identity)
{
    bool ok = false;
    const qint64 size = identity.section(u':', 0, 0).toLongLong(&ok);
    const QFileInfo info(path);
    return ok && info.isFile() && !info.isSymLink() && info.size() == size;
}
} // namespace

Copies read(const QString &configuration)
{
    Copies copies;
    const QString value = Profile::readString(configuration, RecordSection, QLatin1String(CopiesKey));
    const qsizetype bar = value.lastIndexOf(u'|');
    if (bar < 0)
        return copies;
    copies.recorded = true;
    copies.archive = value.left(bar);
    for (const QString &number : value.mid(bar + 1).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = number.toInt(&ok);
        if (ok && n >= 0 && !copies.numbers.contains(n))
            copies.numbers << n;
    }
    std::sort(copies.numbers.begin(), copies.numbers.end());
    copies.written = Profile::readString(configuration, RecordSection, QLatin1String(WrittenKey));
    return copies;
}

bool write(const QString &configuration, const QString &archive, const QList<int> &numbers, const QString &written)
{
    QList<int> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QStringList texts;
    for (const int n : std::as_const(sorted))
        texts << QString::number(n);
    // A configuration deleted while it ran stays deleted: the record makes no file.
    const QString value = archive + u'|' + texts.join(u',');
    return Profile::rewrite(configuration, Profile::Missing::Leave,
                            [&](IniFile &ini) {
                                return ini.setValue(RecordSection, QLatin1String(CopiesKey), value) &&
                                       (written.isEmpty() ||
                                        ini.setValue(RecordSection, QLatin1String(WrittenKey), written));
                            });
}

QString identify(const QString &path)
{
    const FileDigest::Digest digest = FileDigest::of(path);
    if (!digest.valid())
        return {};
    return QString::number(digest.size) + u':' + QString::fromLatin1(digest.sha256.toHex());
}

bool ownsArchive(const QString &configuration, const QString &archive, const QStringList &sourceEntries)
{
    const Copies record = read(configuration);
    if (!record.recorded)
        return archiveRecordHoldsOnly(archive, sourceEntries);
    if (record.archive != archive)
        return false;
    if (record.written.isEmpty())
        return true;
    return recordSizeMatches(archive, record.written) && identify(archive) == record.written;
}

QList<int> earlierCopies(const QString &archive, const QMap<int, QString> &candidates, const QStringList &sourceEntries)
{
    QList<int> numbers;
    const QFileInfo current(archive);
    if (!current.isFile())
        return numbers;
    for (auto copy = candidates.cbegin(); copy != candidates.cend(); ++copy) {
        const QFileInfo info(copy.value());
        if (info.isFile() && !info.isSymLink() && info.lastModified() <= current.lastModified() &&
            archiveRecordHoldsOnly(copy.value(), sourceEntries))
            numbers << copy.key();
    }
    return numbers;
}

} // namespace ArchiveRecord
