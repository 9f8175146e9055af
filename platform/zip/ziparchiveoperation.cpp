/*
 * Carries an archive operation from opening to its final result code, relaying disk requests to
 * the engine and turning the outcome of each entry into counts and events. takeChosenPlaces()
 * fills the totals, entryDone() and skip() then sort entries into processed and skipped, and
 * finish() draws the result from what has gathered. Warnings pass through warn(), whose flags and
 * tallies finish() reads, so finish() has to come last. Without the run switch the per-file events
 * stay silent, but counts and flags are kept all the same.
 */
#include "platform/zip/ziparchiveoperation.h"

#include "platform/zip/zipengine.h"
#include "platform/zip/zipextractpath.h"
#include "platform/zip/zipresult.h"

#include <algorithm>

namespace {

// Room made at once for the chosen entries (the directory may claim more than it holds).
constexpr quint64 MaxReserved = 1 << 20;

} // namespace

// Engine, settings and abort flag are held by reference and must outlive the operation. Whether a
// handler listens to entries is asked once, here, so one connected later goes unnoticed.
ZipArchiveOperation::ZipArchiveOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort)
    : m_engine(engine)
    , m_settings(settings)
    , m_abort(abort)
    , m_perFileEvents(settings.runSwitch)
    , m_entryEvents(settings.runSwitch && engine.listensToEntries())
{
}

int ZipArchiveOperation::open(ZipArchiveReader &reader, ZipArchiveReader::HeaderCheck check)
{
    using DiskAnswer = ZipArchiveReader::DiskAnswer;
    // Has to come before open(), which looks at the offered set to avoid asking for disks already
    // copied.
    reader.offerReadSet(m_engine.readSet());
    const int result =
        reader.open(m_settings.archivePath, m_settings.password, check,
                    [this](qint32 disk, const QString &refusal, const QStringList &missing, bool skippable) {
                        // Once stopped, no other disk is asked for.
                        if (m_abort)
                            return DiskAnswer::Stopped;
                        // Skipped rather than Stopped: the reader may then still read a later part
                        // as an archive cut short, where Stopped would end the opening.
                        if (!m_engine.listensToDiskRequests())
                            return DiskAnswer::Skipped;
                        // The handler answers by setting this through the signal's reference; left
                        // alone, it counts as not inserted.
                        bool inserted = false;
                        m_engine.setDiskRefusal(refusal);
                        m_engine.setMissingParts(missing);
                        m_engine.setDiskSkippable(skippable);
                        emit m_engine.InsertDisk(disk, inserted);
                        // Read before the details of this request are cleared from the engine,
                        // where they stood only for the handler to query.
                        const bool skipped = !inserted && m_engine.DiskSkipped();
                        m_engine.setDiskRefusal({});
                        m_engine.setMissingParts({});
                        m_engine.setDiskSkippable(false);
                        // The operation may have been stopped while the handler ran; that
                        // outweighs even an inserted disk.
                        if (m_abort)
                            return DiskAnswer::Stopped;
                        return inserted ? DiskAnswer::Inserted : skipped ? DiskAnswer::Skipped : DiskAnswer::Stopped;
                    });
    // Damage is reported whether or not the opening succeeded, so a failed one still names the
    // files at fault.
    for (const ZipSplitSet::Damage &damage : reader.damages())
        warn(damage.file, damage.warning);
    // What was read whole is kept in place of what was kept.
    if (result == ZipResult::Success)
        m_engine.keepReadSet(reader.setReadWhole());
    return result;
}

ZipEntrySelection ZipArchiveOperation::selection(const QSet<QString> &entryNames) const
{
    return ZipEntrySelection(m_settings.fileSpecs, m_settings.recurseSubfolders, entryNames, m_settings.entryIndexes);
}

ZipEntrySelection ZipArchiveOperation::selection(const ZipArchiveReader &reader) const
{
    // Gathering the names walks the whole directory, so it is done only where patterns are given
    // and no entries are chosen by index.
    return selection(m_settings.fileSpecs.isEmpty() || !m_settings.entryIndexes.isEmpty() ? QSet<QString>()
                                                                                          : reader.entryNames());
}

// An error sets both flags, and finish() looks at errors first. Tallies are appended in the order
// first seen, which commonestError() relies on to settle ties.
void ZipArchiveOperation::warn(const QString &name, int warning)
{
    m_warnings = true;
    m_errors = m_errors || ZipResult::isError(warning);
    if (ZipResult::isError(warning)) {
        const auto counted = std::find_if(m_errorCounts.begin(), m_errorCounts.end(),
                                          [warning](const auto &count) { return count.first == warning; });
        if (counted == m_errorCounts.end())
            m_errorCounts.emplace_back(warning, 1);
        else
            ++counted->second;
    }
    if (m_perFileEvents)
        emit m_engine.Warning(name, warning);
}

int ZipArchiveOperation::nameRefusal(const ZipEntryInfo &entry)
{
    // Any absolute folder judges the same: only where the name leads from it counts, not
    // how long a path it makes there.
    const QByteArray name = entry.nameBytes();
    QByteArray cleaned;
    const ZipExtractPath::Place place = ZipExtractPath::place(name, true, 1, cleaned);
    // A folder entry that stands for the target folder itself leads nowhere outside it, so it is
    // let through although place() refuses it.
    if (place.refusal == ZipResult::WarnUnsafeName && entry.isDirectory() && ZipExtractPath::namesTheFolder(entry.name))
        return 0;
    return place.refusal == ZipResult::WarnNameTooLong ? 0 : place.refusal;
}

void ZipArchiveOperation::skip(const ZipEntryInfo &entry, int reason)
{
    if (m_perFileEvents)
        ZipEvents::skipping(m_engine, entry.name, entry.name, entry.size, entry.attributes, reason);
    countSkipped(entry);
}

void ZipArchiveOperation::countSkipped(const ZipEntryInfo &entry)
{
    ++m_counts.filesSkipped;
    m_counts.bytesSkipped += entry.size;
}

// Adds to the running totals, so a second call on the same operation would count its entries
// twice. `keep` is asked only about entries the selection has already matched.
QVector<quint64> ZipArchiveOperation::takeChosenPlaces(const ZipArchiveReader &reader,
                                                       const std::function<bool(quint64 index)> &keep)
{
    const ZipEntrySelection chosen = selection(reader);
    QVector<quint64> taken;
    taken.reserve(qsizetype(std::min<quint64>(reader.entryCount(), MaxReserved)));
    for (quint64 i = 0, count = reader.entryCount(); i < count; ++i) {
        // With a selection by index the name plays no part, so an empty one is passed and the cost
        // of reading it saved.
        if ((!chosen.takesEverything() && !chosen.matches(i, chosen.byIndex() ? QString() : reader.entryName(i)))
            || (keep && !keep(i)))
            continue;
        m_counts.bytesTotal += reader.entrySizes(i).size;
        taken.append(i);
        ++m_counts.filesTotal;
    }
    return taken;
}

void ZipArchiveOperation::entryProgress(const ZipEntryInfo &entry, quint64 done)
{
    if (!m_entryEvents)
        return;
    ZipEvents::fileStatus(m_engine, entry.name, entry.size, entry.compressedSize, done, false);
    // The partial bytes go into a copy because entryDone() adds the entry's full size later. With
    // 300 bytes processed and 40 of a 100-byte entry done, 340 is shown; m_counts stays at 300 and
    // then becomes 400.
    ZipCounts counts = m_counts;
    counts.bytesProcessed += done;
    ZipEvents::globalStatus(m_engine, counts);
}

// An entry lands in either the processed or the skipped counts, never both. Its recorded size is
// what moves the progress, while `bytesOutput` is summed separately.
void ZipArchiveOperation::entryDone(const ZipEntryInfo &entry, int warning, quint64 bytesOutput)
{
    // A warning that is no error comes with the file done all the same.
    const bool done = !ZipResult::isError(warning);
    if (warning)
        warn(entry.name, warning);
    if (done) {
        ++m_counts.filesProcessed;
        m_counts.bytesProcessed += entry.size;
        m_counts.bytesOutput += bytesOutput;
    } else {
        countSkipped(entry);
    }
    if (!m_entryEvents)
        return;
    // A failed entry is reported as finished with 0 bytes done, in line with its size having gone
    // to the skipped bytes.
    ZipEvents::fileStatus(m_engine, entry.name, entry.size, entry.compressedSize, done ? entry.size : 0, true);
    ZipEvents::globalStatus(m_engine, m_counts);
}

int ZipArchiveOperation::commonestError() const
{
    // The comparison is strict, so the first of equals wins: tallies of 2, 3 and 3 give the second
    // error.
    const auto commonest = std::max_element(m_errorCounts.begin(), m_errorCounts.end(),
                                            [](const auto &a, const auto &b) { return a.second < b.second; });
    return commonest == m_errorCounts.end() ? 0 : commonest->first;
}

int ZipArchiveOperation::finish(int result)
{
    // Records found at odds and read past, where every file chosen came back whole: the
    // warning names the repair, and nothing was lost.
    const bool onlyRecordsRepaired = m_errorCounts.size() == 1 && m_errorCounts.front().first == ZipResult::WarnArchiveDamaged
        && m_counts.filesProcessed == m_counts.filesTotal;
    // Only a success is altered; a failure or a stop passes through unchanged and is still
    // announced as completed.
    if (result == ZipResult::Success)
        result = m_errors && !onlyRecordsRepaired ? ZipResult::CompletedWithErrors
            : m_warnings                          ? ZipResult::CompletedWithWarnings
                                                  : ZipResult::Success;
    ZipEvents::completed(m_engine, m_counts, result);
    return result;
}
