#pragma once

#include <QHash>
#include <QVector>

#include <atomic>
#include <functional>

class ZipArchiveReader;

// Where the entries of an archive would be restored, judged together before any is:
// one place holds one thing. Of entries that lead to the same file, only the last is
// restored; a file or link where the archive also holds a folder (a folder entry, or
// entries below it) gives way to the folder, as a link does to the folder a backup
// followed in its place. A name with a part longer than any file system allows is
// refused wherever it is restored to. Test and Restore judge by it alike.
class ZipEntryPlaces
{
public:
    // The entries at the places `taken` (a restore's slots, in the archive's order), as a
    // restore with or without the stored paths puts them; `judged` (by an entry's place in
    // the archive) leaves out those it refuses (a restore's filters), which then neither
    // give way nor make others give way. Stops early when `abort` is set.
    ZipEntryPlaces(const ZipArchiveReader &reader, const QVector<quint64> &taken, bool storedPaths,
                   const std::function<bool(quint64 index)> &judged, const std::atomic_bool &abort);

    // Why the entry of the slot is not restored (a ZipResult warning), or 0.
    int refusal(qsizetype slot) const { return m_refusals.value(slot, 0); }

private:
    QHash<qsizetype, int> m_refusals;
};
