#include "program/store/programkeys.h"

#include "platform/profile/inifile.h"
#include "program/run/archiverecord.h"

namespace ProgramKeys {

const QList<Key> &all()
{
    static const QList<Key> keys{
        {QStringLiteral("Backup"), QStringLiteral("Status")},
        // The archive a run left incomplete.
        {QStringLiteral("Backup"), QStringLiteral("Incomplete")},
        {QStringLiteral("Backup"), Unfinished},
        // What the configuration's runs wrote and own, and the keys earlier versions kept for it.
        {QStringLiteral("Backup"), QLatin1String(ArchiveRecord::ArchivesKey)},
        {QStringLiteral("Backup"), QLatin1String(ArchiveRecord::VolumesKey)},
        {QStringLiteral("Backup"), QLatin1String(ArchiveRecord::SplitPiecesKey)},
        {QStringLiteral("Backup"), QLatin1String(ArchiveRecord::SealsKey)},
        {QStringLiteral("Backup"), QLatin1String(ArchiveRecord::CopiesKey)},
        {QStringLiteral("Backup"), QLatin1String(ArchiveRecord::WrittenKey)},
        // When the first interval of a schedule that never ran began.
        {QStringLiteral("When"), QStringLiteral("IntervalFrom")},
        // When the program found the last success ahead of its clock: the schedule goes on from then.
        {QStringLiteral("When"), QStringLiteral("ClockBehindSince")},
        {QStringLiteral("When"), QStringLiteral("LastSuccessful")},
        {QStringLiteral("When"), QStringLiteral("LastSuccessfulUTC")},
        // When that run started: the run time it served when the clock was set back as it ran.
        {QStringLiteral("When"), QStringLiteral("LastStartedUTC")},
    };
    return keys;
}

void carryOver(const IniFile &from, IniFile &to)
{
    for (const Key &kept : all()) {
        if (from.contains(kept.section, kept.key) && !to.contains(kept.section, kept.key))
            to.setValue(kept.section, kept.key, from.value(kept.section, kept.key));
    }
}

void drop(IniFile &file)
{
    for (const Key &kept : all())
        file.removeKey(kept.section, kept.key);
}

} // namespace ProgramKeys
