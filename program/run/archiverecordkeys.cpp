// The record's keys as the configuration's file keeps them: the text of each key of its
// [Backup] section read into entries, sets, pieces and seals and written back, what of the
// Archives key cannot be read, and a record started empty. No other file names a key.

#include "program/run/archiverecord.h"
#include "program/run/archiverecordinternal.h"

#include "platform/profile/inifile.h"

#include <QRegularExpression>

namespace ArchiveRecord {

namespace {
// Each value of the record shares one grammar, "path|element,element;path|element", split by
// recordEntriesFrom and joined by recordEntriesText. The converters above that pair give the
// elements their meaning as set parts, pieces or seals, and the Internal functions tie each
// converter to its key in the document passed in. Reading is lenient: text that does not fit is
// dropped, and for the Archives key unreadableArchives reports what did not fit. Writing an empty
// value takes a key out, except for Archives, whose mere presence marks the record's form.
const QString RecordSection = QStringLiteral("Backup");

// A key of the record as it reads: for each path (an archive's, a set's, an identity's),
// the elements noted under it, in the order the record keeps them.
using KeyEntries = QList<std::pair<QString, QStringList>>;

// Escapes the three characters that would break the grammar or the escapes themselves. "%" has to
// go first: "a;b" becomes "a%3Bb", which a later "%" step would spoil into "a%253Bb". A comma may
// stay, since commas separate only what follows the bar.
QString recordPathText(const QString &path)
{
    QString text = path;
    return text.replace(u'%', QStringLiteral("%25")).replace(u';', QStringLiteral("%3B")).replace(u'|', QStringLiteral("%7C"));
}

// Undoes recordPathText in reverse, "%25" last: a path really named "%3B" is kept as "%253B" and
// comes back whole, where decoding "%25" first would turn it into ";". Escapes in lower case are
// read too.
QString recordPathFrom(const QString &text)
{
    return QString(text).replace(QStringLiteral("%7C"), QStringLiteral("|"), Qt::CaseInsensitive)
        .replace(QStringLiteral("%3B"), QStringLiteral(";"), Qt::CaseInsensitive)
        .replace(QStringLiteral("%25"), QStringLiteral("%"));
}

// Only the first bar of an entry divides it. "/b/a.zip|10:ab,12:cd;|x" gives one entry with two
// elements, as "|x" names no path. An entry with nothing after its bar is kept with an empty list,
// and a path listed twice stays two entries.
KeyEntries recordEntriesFrom(const QString &value)
{
    KeyEntries entries;
    for (const QString &entry : value.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype bar = entry.indexOf(u'|');
        if (bar <= 0)
            continue;
        entries.append({recordPathFrom(entry.left(bar)), entry.mid(bar + 1).split(u',', Qt::SkipEmptyParts)});
    }
    return entries;
}

// Entries without elements are left out. Only the path is escaped here; elements are joined as
// they stand, so they must come without ";" and ",".
QString recordEntriesText(const KeyEntries &entries)
{
    QStringList texts;
    for (const auto &[path, identities] : entries) {
        if (!identities.isEmpty())
            texts << recordPathText(path) + u'|' + identities.join(u',');
    }
    return texts.join(u';');
}

const QString PastKeepElement = QStringLiteral("pastKeep");
const QString AsideElement = QStringLiteral("aside=");

// Whether the record keeps an entry: a set with parts, or a run that did not finish whose
// previous archive still waits under its copy's name.
bool recordKeepsEntry(const SpannedSet &set)
{
    return !set.parts.isEmpty() || (set.unfinished && !set.aside.isEmpty());
}

Internal::RecordedSets recordSetsFrom(const QString &value)
{
    Internal::RecordedSets sets;
    for (const auto &[path, elements] : recordEntriesFrom(value)) {
        SpannedSet set;
        for (const QString &element : elements) {
            bool ok = false;
            // A part reads as "number=identity": "3=10:ab" gives 3 and "10:ab". For a named
            // element such as "set=10:ab" the conversion fails and ok stays false, so it cannot
            // pass for a part.
            const int number = element.section(u'=', 0, 0).toInt(&ok);
            const QString identity = element.section(u'=', 1);
            if (element.startsWith(Internal::SetElement))
                set.identity = element.mid(Internal::SetElement.size());
            else if (element == PastKeepElement)
                set.pastKeep = true;
            else if (element == Internal::UnfinishedElement)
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

// Elements that recordSetsFrom did not recognise are not in the set, so they vanish from the key
// at the next write.
QString recordSetsText(const Internal::RecordedSets &sets)
{
    KeyEntries entries;
    for (const auto &[path, set] : sets) {
        if (!recordKeepsEntry(set))
            continue;
        QStringList elements;
        if (!set.identity.isEmpty())
            elements << Internal::SetElement + set.identity;
        for (auto part = set.parts.cbegin(); part != set.parts.cend(); ++part)
            elements << QString::number(part.key()) + u'=' + part.value();
        if (set.pastKeep)
            elements << PastKeepElement;
        if (set.unfinished)
            elements << Internal::UnfinishedElement;
        // The aside name matters only while the run is unfinished; once that flag is cleared, the
        // name is no longer written.
        if (set.unfinished && !set.aside.isEmpty())
            elements << AsideElement + set.aside;
        entries.append({path, elements});
    }
    return recordEntriesText(entries);
}

// A piece's number is its place in the list, from 1, so the order must be kept. Where a set is
// listed twice, the later entry replaces the earlier.
Internal::SetPieces recordPiecesFrom(const QString &value)
{
    Internal::SetPieces sets;
    for (const auto &[set, pieces] : recordEntriesFrom(value)) {
        if (!pieces.isEmpty())
            sets.insert(set, pieces);
    }
    return sets;
}

QString recordPiecesText(const Internal::SetPieces &sets)
{
    KeyEntries entries;
    for (auto set = sets.cbegin(); set != sets.cend(); ++set)
        entries.append({set.key(), set.value()});
    return recordEntriesText(entries);
}

// Each seal is the single element under its identity, and recordSeals reads back only the first
// element.
QString recordSealsText(const Seals &seals)
{
    KeyEntries entries;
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

// Whether an identity in the record reads as one the program writes: the size in bytes,
// ":", and the 64 hexadecimal digits of a SHA-256.
bool archiveRecordIdentityReads(const QString &identity)
{
    // Lower case only, as identity() writes the digest with toHex; an upper-case digest counts as
    // unreadable.
    static const QRegularExpression form(QStringLiteral("^[0-9]+:[0-9a-f]{64}$"));
    return form.match(identity).hasMatch();
}

} // namespace

namespace Internal {

bool keepsArchives(const IniFile &file)
{
    return file.contains(RecordSection, QLatin1String(ArchivesKey));
}

bool keepsEarlierCopies(const IniFile &file)
{
    return file.contains(RecordSection, QLatin1String(CopiesKey));
}

// Identities are passed on unchecked; the loop takes copies because takenFrom removes the disk's
// elements from the list in place.
Entries archivesKept(const IniFile &file)
{
    Entries entries;
    for (auto [path, elements] : recordEntriesFrom(file.value(RecordSection, QLatin1String(ArchivesKey)))) {
        const Disk disk = Disk::takenFrom(elements);
        entries.append({path, elements, disk});
    }
    return entries;
}

// Splits the text itself because recordEntriesFrom drops the very entries to be reported.
// "junk;/b/a.zip|10:zz" gives "junk" under an empty path and "10:zz" under "/b/a.zip".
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
        // Called only to strip the disk's elements, which would otherwise be reported as
        // identities that do not read.
        Disk::takenFrom(identities);
        identities.removeIf(archiveRecordIdentityReads);
        if (!identities.isEmpty())
            unreadable.append({recordPathFrom(entry.left(bar)), identities});
    }
    return unreadable;
}

QString earlierCopies(const IniFile &file)
{
    return file.value(RecordSection, QLatin1String(CopiesKey));
}

QString earlierWritten(const IniFile &file)
{
    return file.value(RecordSection, QLatin1String(WrittenKey));
}

// Sets the key even when no entry is left: without it keepsArchives would turn false and the
// record would no longer count as kept in the present form.
bool writeArchives(IniFile &file, const Entries &entries)
{
    KeyEntries texts;
    for (const Entry &entry : entries) {
        // Checked here because the disk's elements would make the list non-empty and carry an
        // entry without identities past recordEntriesText.
        if (!entry.identities.isEmpty())
            texts.append({entry.path, entry.disk.elements() + entry.identities});
    }
    return file.setValue(RecordSection, QLatin1String(ArchivesKey), recordEntriesText(texts));
}

void forgetEarlierKeys(IniFile &file)
{
    file.removeKey(RecordSection, QLatin1String(CopiesKey));
    file.removeKey(RecordSection, QLatin1String(WrittenKey));
}

Disk driveKept(const IniFile &file)
{
    return Disk::fromText(file.value(RecordSection, QLatin1String(DriveKey)));
}

bool writeDrive(IniFile &file, const Disk &disk)
{
    return setRecordKey(file, DriveKey, disk.text());
}

QList<std::pair<QString, Disk>> leftKept(const IniFile &file)
{
    QList<std::pair<QString, Disk>> left;
    for (auto [path, elements] : recordEntriesFrom(file.value(RecordSection, QLatin1String(LeftKey)))) {
        // A left file is of use only with its disk, so an entry that names none is dropped;
        // writeLeft loses such entries too, as they have no elements.
        if (const Disk disk = Disk::takenFrom(elements); !disk.isNone())
            left.append({path, disk});
    }
    return left;
}

bool writeLeft(IniFile &file, const QList<std::pair<QString, Disk>> &left)
{
    KeyEntries entries;
    for (const auto &[path, disk] : left)
        entries.append({path, disk.elements()});
    return setRecordKey(file, LeftKey, recordEntriesText(entries));
}

RecordedSets recordSets(const IniFile &file)
{
    return recordSetsFrom(file.value(RecordSection, QLatin1String(VolumesKey)));
}

bool writeRecordSets(IniFile &file, const RecordedSets &sets)
{
    return setRecordKey(file, VolumesKey, recordSetsText(sets));
}

SetPieces recordPieces(const IniFile &file)
{
    return recordPiecesFrom(file.value(RecordSection, QLatin1String(SplitPiecesKey)));
}

bool writeRecordPieces(IniFile &file, const SetPieces &pieces)
{
    return setRecordKey(file, SplitPiecesKey, recordPiecesText(pieces));
}

Seals recordSeals(const IniFile &file)
{
    Seals seals;
    for (const auto &[identity, texts] : recordEntriesFrom(file.value(RecordSection, QLatin1String(SealsKey)))) {
        const FileDigest::Seal seal = FileDigest::Seal::fromText(texts.value(0));
        // The identity rebuilt from the seal's own size and digest must equal the key, so a seal
        // filed under another file's identity is ignored. The qualified name is needed because the
        // loop's variable hides the function.
        if (seal.valid() && ArchiveRecord::identity(seal.size, seal.sha256) == identity)
            seals.insert(identity, seal);
    }
    return seals;
}

bool writeRecordSeals(IniFile &file, const Seals &seals)
{
    return setRecordKey(file, SealsKey, recordSealsText(seals));
}

} // namespace Internal

// The empty Archives key is what tells a record started empty from none at all: keepsArchives is
// true while archivesKept gives no entries. The result speaks only for that last step; the other
// keys are taken out by then.
bool startEmpty(IniFile &configuration)
{
    Internal::forgetEarlierKeys(configuration);
    configuration.removeKey(RecordSection, QLatin1String(VolumesKey));
    configuration.removeKey(RecordSection, QLatin1String(SplitPiecesKey));
    configuration.removeKey(RecordSection, QLatin1String(SealsKey));
    configuration.removeKey(RecordSection, QLatin1String(DriveKey));
    configuration.removeKey(RecordSection, QLatin1String(LeftKey));
    return configuration.setValue(RecordSection, QLatin1String(ArchivesKey), QString());
}

} // namespace ArchiveRecord
