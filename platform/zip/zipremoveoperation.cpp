/*
 * Removes the chosen entries by writing a new archive without them and putting it in the old one's
 * place. run() first turns away archives that must not be rewritten, then sorts the directory's
 * entries into kept and removed, announces the removed ones, and has rewrite() copy the kept ones
 * through a ZipFileSink. The old archive stays under its name until the sink commits, so an abort
 * or a failed write before that leaves it as it was. The counts concern the removed entries, not
 * the whole archive.
 */
#include "platform/zip/zipremoveoperation.h"

#include "platform/profile/sharedfolderfile.h"

#include "platform/zip/zipengine.h"
#include "platform/zip/zipoutput.h"
#include "platform/zip/zipresult.h"

#include <QScopeGuard>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What an entry of the directory, listed as `name`, tells the events.
ZipEntryInfo describe(const ZipDirectory::Entry &entry, const QString &name)
{
    ZipEntryInfo info;
    info.name = name;
    info.comment = QString::fromUtf8(entry.record.comment);
    info.size = entry.record.size;
    info.compressedSize = entry.record.compressedSize;
    info.modified = entry.modified();
    // The high byte of "version made by" names the system whose attributes the entry holds: 0x031E
    // gives 3, Unix.
    info.attributes = ZipFormat::entryAttributes(quint8(entry.record.versionMadeBy >> 8), entry.record.externalAttributes,
                                                   info.size, info.unixMode);
    return info;
}

// The entries' names as the listing shows them (the reader decodes names that are not
// flagged as UTF-8 by their code page), in the order of the directory.
QStringList listedNames(const QString &archive, const ZipDirectory &directory)
{
    ZipArchiveReader reader;
    // Names are taken from the reader only when it sees as many entries as the directory;
    // otherwise its indexes could mean other entries, and the directory's own names are used.
    const bool read = reader.open(archive, {}, ZipArchiveReader::NoHeaderCheck) == ZipResult::Success
        && reader.entryCount() == quint64(directory.entries().size());
    QStringList names;
    for (qsizetype i = 0; i < directory.entries().size(); ++i)
        names.append(read ? reader.entryName(quint64(i)) : directory.entries()[i].name);
    return names;
}

} // namespace

ZipRemoveOperation::ZipRemoveOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort)
    : ZipArchiveOperation(engine, settings, abort)
{
}

int ZipRemoveOperation::run()
{
    if (m_settings.archivePath.isEmpty())
        return finish(ZipResult::NoArchivePath);
    if (!m_settings.choosesEntries())
        return finish(ZipResult::NothingChosen);
    if (const int refused = ZipResult::refusalResult(SharedFolderFile::refusal(m_settings.archivePath)); refused != ZipResult::Success)
        return finish(refused);
    // Done before anything is announced, so a refused archive raises no RemovingFile.
    if (const int refused = refusal(); refused != ZipResult::Success)
        return finish(refused);
    ZipDirectory existing;
    if (!existing.read(m_settings.archivePath))
        return finish(ZipResult::DamagedUnchangeable);

    // Runs parallel to existing.entries(): the same index means the same entry in both, which the
    // loop below relies on.
    const QStringList listed = listedNames(m_settings.archivePath, existing);
    QSet<QString> names;
    for (const QString &name : listed)
        names.insert(ZipEntrySelection::withoutFolderMark(name));
    const ZipEntrySelection chosen = selection(names);
    QVector<ZipDirectory::Entry> kept;
    QVector<ZipEntryInfo> removed;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const ZipDirectory::Entry &entry = existing.entries()[i];
        if (!chosen.matches(quint64(i), listed[i])) {
            kept.append(entry);
            continue;
        }
        removed.append(describe(entry, listed[i]));
        ++m_counts.filesTotal;
        m_counts.bytesTotal += entry.record.size;
    }
    // Without a match the archive is not rewritten at all.
    if (removed.isEmpty())
        return finish(ZipResult::NothingToDo);
    // These events come before the rewrite, so they announce a removal and do not confirm it; the
    // result given to finish() tells whether it took place. An abort between two of them still
    // leaves the archive untouched.
    for (const ZipEntryInfo &entry : removed) {
        if (m_abort)
            return finish(ZipResult::Aborted);
        if (!m_perFileEvents)
            continue;
        emit m_engine.RemovingFile(entry.name, entry.comment, qint64(entry.size), qint64(entry.compressedSize),
                                   entry.attributes, entry.modified);
        // Removing has no progress of its own, so the entry is reported once, as fully processed.
        ZipEvents::fileStatus(m_engine, entry.name, entry.size, entry.compressedSize, entry.size, true);
    }

    int result = ZipResult::Success;
    int writeError = 0;
    // result and writeError are filled through references and read right after, so the work has to
    // be over when run() returns.
    m_pump.run([&] { result = rewrite(existing, kept, writeError); });
    if (result == ZipResult::CannotWriteArchive)
        warn(m_settings.archivePath, ZipResult::cannotWriteArchive(writeError));
    if (result == ZipResult::Success) {
        // Set only after success: after a failure or an abort the processed counts do not claim
        // entries that are still in the archive.
        m_counts.filesProcessed = m_counts.filesTotal;
        m_counts.bytesProcessed = m_counts.bytesTotal;
        if (m_perFileEvents)
            ZipEvents::globalStatus(m_engine, m_counts);
    }
    return finish(result);
}

// Tells whether the archive may be rewritten; Success means that nothing speaks against it.
int ZipRemoveOperation::refusal() const
{
    // 7-Zip's volumes are one archive cut in pieces: a split set.
    if (ZipSplitSet::isVolumeName(m_settings.archivePath))
        return ZipResult::SplitSetUnchangeable;
    // The archive is read as a test reads it: what a test calls damaged is not rewritten,
    // which would keep the damage under a new directory (or lose what it holds).
    ZipArchiveReader reader;
    // Any request for another disk is answered with Skipped, so a spanned set is refused here
    // without asking the user for its parts.
    const int opened = reader.open(m_settings.archivePath, {}, ZipArchiveReader::HeaderCheckAll,
                                   [](qint32, const QString &, const QStringList &, bool) {
                                       return ZipArchiveReader::DiskAnswer::Skipped;
                                   });
    if (opened == ZipResult::DiskRefused || reader.diskCount() > 1)
        return ZipResult::SplitSetUnchangeable;
    // An archive that cannot be read and shows no damage keeps its own result; any other failure
    // to open counts as damage.
    if (opened != ZipResult::Success)
        return reader.damages().isEmpty() && opened == ZipResult::ArchiveUnreadable ? opened : ZipResult::DamagedUnchangeable;
    if (!reader.damages().isEmpty())
        return ZipResult::DamagedUnchangeable;
    // An archive may open well and still hold an entry with a warning about its place; one such
    // entry is enough to refuse.
    for (quint64 i = 0, count = reader.entryCount(); i < count; ++i) {
        if (reader.placeWarning(i) != 0)
            return ZipResult::DamagedUnchangeable;
    }
    return ZipResult::Success;
}

int ZipRemoveOperation::rewrite(const ZipDirectory &existing, const QVector<ZipDirectory::Entry> &kept,
                                int &writeError)
{
    // Kept open to the end: the kept entries are copied from it, and its owner and mode are read
    // from it.
    QFile old;
    if (!SharedFolderFile::openForReading(old, m_settings.archivePath))
        return ZipResult::ArchiveUnreadable;
    // Declared before the guard below, which reads its error number on the way out and so needs it
    // alive.
    ZipFileSink sink(m_settings.archivePath, m_settings.tempFolder());
    // Whatever failed, its error number is kept.
    const auto keepError = qScopeGuard([&] { writeError = sink.writeError(); });
    if (!sink.open())
        return ZipResult::CannotWriteArchive;
    ZipArchiveWriter writer(sink, m_settings, *this);
    // The part ahead of the entries is carried over first, so the new archive begins with the same
    // bytes.
    bool ok = writer.copyBytes(old, 0, existing.frontSize());
    for (const ZipDirectory::Entry &entry : kept) {
        if (!ok || m_abort)
            break;
        ok = writer.copyEntry(old, entry);
    }
    if (ok && !m_abort)
        ok = writer.finish(existing.comment());
    // An abort is reported as such even when a write failed as well.
    if (m_abort || !ok) {
        sink.discard();
        return m_abort ? ZipResult::Aborted : ZipResult::CannotWriteArchive;
    }
    // The new file takes the old one's place with its owner and mode, given to it before
    // it takes the name; what it holds is told before it does.
    struct stat before {};
    // Asked of the open file and not of the path, so the answer belongs to the archive that was
    // read even if another file has taken its name since.
    const bool known = ::fstat(old.handle(), &before) == 0;
    sink.setBeforeCommit([&](int descriptor, const FileDigest::Digest &written) {
        if (known) {
            // The owner comes before the mode, because a change of owner can clear the set-user-ID
            // and set-group-ID bits. An owner that cannot be set does not stop the commit. The
            // mask drops the file type: 0100644 becomes 0644.
            [[maybe_unused]] const int owned = ::fchown(descriptor, before.st_uid, before.st_gid);
            ::fchmod(descriptor, before.st_mode & 07777);
        }
        m_pump.call([&] { emit m_engine.ArchiveReplacing(m_settings.archivePath, written.size, written.sha256); });
    });
    // The callback above runs inside this call, while the locals it refers to still exist.
    if (!sink.commit())
        return ZipResult::CannotWriteArchive;
    return ZipResult::Success;
}
