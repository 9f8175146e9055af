// The run's journal beside the configuration: its values written through its lock, read
// back, trusted or not, and its end; the parts written in place as it keeps them.

#include "program/run/pendingarchive.h"
#include "program/run/pendingarchiveinternal.h"

#include "program/store/trustedfiles.h"

#include <QMap>

#include <cerrno>

namespace PendingArchive {

using namespace Internal;

namespace Internal {

// The parts as the journal keeps them: each part's size, ":" and the hexadecimal SHA-256
// of its bytes, in the order of their numbers, joined by ",".
QString partsText(const QMap<int, WrittenPart> &parts)
{
    QStringList texts;
    for (const WrittenPart &part : parts)
        texts << QString::number(part.size) + u':' + QString::fromLatin1(part.digest.toHex());
    return texts.join(u',');
}

QMap<int, WrittenPart> partsFrom(const QString &text)
{
    QMap<int, WrittenPart> parts;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        bool sized = false;
        const qint64 size = part.section(u':', 0, 0).toLongLong(&sized);
        const QByteArray digest = QByteArray::fromHex(part.section(u':', 1, 1).toLatin1());
        if (sized && digest.size() == 32)
            parts.insert(int(parts.size()) + 1, {size, digest});
    }
    return parts;
}

// The record's entries of parts a run deleted, as the journal keeps them (see
// ArchiveRecord::PartOf::text()), joined by ",".
QString partsOfText(const QList<ArchiveRecord::PartOf> &parts)
{
    QStringList texts;
    for (const ArchiveRecord::PartOf &part : parts)
        texts << part.text();
    return texts.join(u',');
}

QList<ArchiveRecord::PartOf> partsOfFrom(const QString &text)
{
    QList<ArchiveRecord::PartOf> parts;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts))
        parts << ArchiveRecord::PartOf::fromText(part);
    return parts;
}

QString journalPath(const QString &configuration)
{
    return configuration + JournalSuffix;
}

// A journal the configuration's folder does not take (it cannot be written, its disk is
// full): the run goes on without one, as the folder cannot take the run's result either.
bool journalRefusedByFolder(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT;
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Records values in the run's journal, through its lock; false (errno set) when they
// could not be written.
bool record(std::initializer_list<std::pair<const char *, QString>> values)
{
    Run &run = current();
    if (!run.unjournaled.isEmpty())
        return true;
    for (const auto &[key, value] : values)
        run.journal.setValue(JournalSection, QLatin1String(key), value);
    return run.journalLock && run.journalLock->replaceContents(run.journal.toBytes());
}

// Ends the run's record: the journal goes, with its lock. A journal that cannot go (the
// configuration's folder has become read-only) says itself that its run ended.
void finish()
{
    Run &run = current();
    // Only the journal the run locked goes, never a file put at its name since.
    if (run.unjournaled.isEmpty() && !(run.journalLock && run.journalLock->removeFile()))
        record({{"Over", flag(true)}});
    run = Run();
}

// Whether the journal is the user's own where nobody else can have put it (a file that
// is not is named once).
bool trustedJournal(const QString &journal)
{
    return TrustedFiles::trusted(journal, QStringLiteral("The run's journal"));
}

// Whether the journal, and the configuration it is kept for, are the user's own where
// nobody else can have put them: else neither is acted on (each is named once).
bool trustedJournal(const QString &journal, const QString &configuration)
{
    return trustedJournal(journal) && TrustedFiles::trusted(configuration, QStringLiteral("The configuration"));
}

// The journal locked by `lock`, read through the lock: the file locked, whatever has its
// name by now.
IniFile lockedJournal(const FileLock &lock)
{
    return IniFile::fromBytes(lock.contents());
}

// Whether a journal is that of a run that ended, which is left to put right.
bool journalOfEndedRun(const IniFile &journal)
{
    return journal.value(JournalSection, QStringLiteral("Over")) == u"1";
}

// The change of the record a journal keeps for its run.
ArchiveRecord::Change journalRecordChange(const IniFile &journal, const QString &archive)
{
    const auto identities = [&journal](const char *key) {
        return journal.value(JournalSection, QLatin1String(key)).split(u',', Qt::SkipEmptyParts);
    };
    ArchiveRecord::Change change{archive, identities("Owned"), identities("Gone"), {}};
    change.disk = journal.value(JournalSection, QStringLiteral("Disk"));
    change.drive = journal.value(JournalSection, QStringLiteral("Drive"));
    return change;
}

} // namespace Internal

} // namespace PendingArchive
