// Pruning by the record: the one door that deletes a file the record knows as the
// configuration's own, the copies and spanned sets past "Keep last", and the settling of the
// old archive once the new one has its name, with what the run's end records.

#include "program/run/pendingarchive.h"
#include "program/run/pendingarchiveinternal.h"

#include "platform/zip/zipsplitsink.h"
#include "program/run/archivename.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cerrno>

namespace PendingArchive {

using namespace Internal;

namespace {

// The files of the configuration's set of the identity `identity` at `path`, with the
// identities noted for them (see ArchiveRecord::setIdentities), its own file first, each
// with the seal that proves it (an archive's, or a split set's piece's), from `sealed` or
// else the record.
QList<RecordedFile> recordedSet(const QString &configuration, const QString &path, const QString &identity,
                                const QMap<QString, QStringList> &known = {}, const ArchiveRecord::Seals &sealed = {})
{
    QList<RecordedFile> files;
    const QMap<int, QString> noted = ArchiveRecord::setIdentities(configuration, identity, known);
    const ArchiveRecord::Seals recorded = ArchiveRecord::seals(configuration);
    for (auto file = noted.cbegin(); file != noted.cend(); ++file) {
        const QString &held = file.value();
        files.append({file.key() == 0 ? path : ZipSplitSink::splitPieceName(path, file.key()), held, std::nullopt,
                      sealed.contains(held) ? sealed.value(held) : recorded.value(held)});
    }
    return files;
}

// An own copy to delete as its number, the count of its pieces and its identity
// ("3:2:20480:9f86…").
QString pruneEntry(const Plan &plan, int number)
{
    const int pieces = inFolder(copyPath(plan.archive, number), [](const SharedFolderFile::Folder &folder, const QString &name) {
        return ArchiveName::pieceCount(folder, name);
    });
    return QString::number(number) + u':' + QString::number(pieces) + u':' + plan.ownCopies.value(number);
}

// The numbers of the configuration's own copies, the oldest written first (see
// Plan::copiesWritten); a copy the plan does not order counts as the newest.
QList<int> copiesOldestFirst(const Plan &plan)
{
    QList<int> own;
    for (const int number : plan.copiesWritten) {
        if (plan.ownCopies.contains(number) && !own.contains(number))
            own << number;
    }
    for (const int number : plan.ownCopies.keys()) {
        if (!own.contains(number))
            own << number;
    }
    return own;
}

// The files of a set noted as the configuration's own (`noted`) that no longer hold the
// bytes noted for them, and the pieces the set counts (`pieces`, by number) noted for none:
// the set is not as this backup wrote it. Empty when it is.
QStringList changedSince(const QList<RecordedFile> &noted, const QMap<int, QString> &pieces)
{
    QStringList changed;
    QSet<QString> names;
    for (const RecordedFile &file : noted) {
        names.insert(file.path);
        if (exists(file.path) && !holdsInFolder(file))
            changed << file.path;
    }
    for (const QString &piece : pieces) {
        if (!names.contains(piece))
            changed << piece;
    }
    return changed;
}

// The files under the archive's names in its folder: the archive, its numbered copies,
// and the pieces and parts of each.
QStringList archiveFamily(const QString &archive)
{
    const QFileInfo info(archive);
    QStringList sets{archive};
    QStringList names = namesBeside(archive);
    names.sort();
    for (const QString &name : std::as_const(names)) {
        if (ArchiveName::copyNumber(info.fileName(), name) >= 0)
            sets << info.dir().filePath(name);
    }
    QStringList files;
    for (const QString &set : std::as_const(sets)) {
        if (exists(set))
            files << set;
        files << existingPieces(set).values() << filesOfSet(set, ArchiveName::existingParts).values();
    }
    files.removeDuplicates();
    return files;
}

// The sets of a spanned archive past "Keep last", or replaced by the new set, go part by
// part: each part on the disk in the drive, found under any of the archive's names by its
// size and bytes, is deleted; a part not found there (on another disk, renamed or changed)
// waits, its set marked past "Keep last" in the record, which `told` says once. A part with
// the bytes of one of the new set's never goes, nor is one the run already removed waited
// for. What the record forgets joins `changes` (its parts, each from its own set) and
// `forgotten` (the identities of the files deleted, and of each set with no part left).
void pruneSpannedSets(const Settling &s, QStringList &lines, QStringList &told, QStringList &forgotten,
                      QList<ArchiveRecord::PartsChange> &changes)
{
    if (s.pruneSets.isEmpty())
        return;
    const QList<ArchiveRecord::SpannedSet> recorded = ArchiveRecord::sets(s.configuration, s.archive);
    const QStringList files = archiveFamily(s.archive);
    QMap<QString, QString> identities; // path: identity, read once and only for a part's size
    const auto identityAt = [&identities](const QString &file, const QString &wanted) {
        const QFileInfo info(file);
        if (!info.isFile() || info.isSymLink() || info.size() != wanted.section(u':', 0, 0).toLongLong())
            return QString();
        if (!identities.contains(file))
            identities.insert(file, identifyInFolder(file));
        return identities.value(file);
    };
    for (const QString &identity : s.pruneSets) {
        const auto set = std::find_if(recorded.cbegin(), recorded.cend(),
                                      [&identity](const auto &known) { return known.identity == identity; });
        if (set == recorded.cend())
            continue;
        ArchiveRecord::PartsChange change{s.archive, {}, {}, identity, true};
        QStringList waiting;
        qsizetype removedByRun = 0;
        for (auto part = set->parts.cbegin(); part != set->parts.cend(); ++part) {
            const ArchiveRecord::PartOf entry = ArchiveRecord::PartOf::ofSet(identity, part.key(), part.value());
            const bool removed = std::any_of(s.removedParts.cbegin(), s.removedParts.cend(), [&entry](const auto &gone) {
                return gone == entry || (gone.holder == ArchiveRecord::PartOf::Any && gone.identity == entry.identity);
            });
            if (removed)
                ++removedByRun;
            if (s.newParts.contains(part.value()) || removed)
                continue;
            const auto file = std::find_if(files.cbegin(), files.cend(), [&](const QString &candidate) {
                return identityAt(candidate, part.value()) == part.value();
            });
            if (file == files.cend()) {
                waiting << QStringLiteral("%1 (%2 bytes)").arg(part.key()).arg(part.value().section(u':', 0, 0));
                continue;
            }
            const Removal removal = removeRecorded({{*file, part.value(), entry}});
            if (removal.removed.isEmpty()) {
                if (removal.failed)
                    lines << QStringLiteral("Could not delete part %1 of an old copy of %2, %3").arg(part.key()).arg(s.archive, *file);
                continue;
            }
            identities.remove(*file);
            change.forgotten << entry;
            forgotten << part.value();
            told << pastKeepDeletedText(part.key(), s.archive, *file, s.replacedSets);
        }
        if (change.forgotten.size() + removedByRun == set->parts.size() && !forgotten.contains(identity))
            forgotten << identity;
        if (!waiting.isEmpty() && !set->pastKeep)
            told << pastKeepWaitingText(s.archive, waiting, s.replacedSets);
        changes << change;
    }
}

} // namespace

namespace Internal {

// The one way a run deletes files it knows as the configuration's own: each, in the order
// given, only while it still holds the bytes noted for it, read again right before it goes
// (the user or another program may have changed it since the run began). A file already
// gone is passed over. While a run writes in place, before its new set is whole, the
// previous archive it set aside and the sets the record holds as backups (not past Keep
// last, nor put past it by the new set) are kept, unless their removal for room was
// agreed to (see makeRoom()).
Removal removeRecorded(const QList<RecordedFile> &files)
{
    Removal removal;
    const Run &run = current();
    // The identities held, and each held entry (a file the run deletes as an entry it knows
    // is held only as that entry: its bytes may be another set's part's too).
    QSet<QString> held;
    QList<ArchiveRecord::PartOf> heldEntries;
    if (run.stage == Run::Writing && run.plan.inPlace && !run.roomAgreed) {
        if (!run.asideIdentity.isEmpty())
            held.insert(run.asideIdentity);
        const QStringList gone = setsGoneWhenFound(run.plan);
        for (const ArchiveRecord::SpannedSet &set : ArchiveRecord::sets(run.plan.configuration, run.plan.archive)) {
            if (set.pastKeep || gone.contains(set.identity))
                continue;
            held.unite(QSet<QString>(set.parts.cbegin(), set.parts.cend()));
            for (auto part = set.parts.cbegin(); part != set.parts.cend(); ++part)
                heldEntries << ArchiveRecord::PartOf::ofSet(set.identity, part.key(), part.value());
        }
        for (const QString &own : partIdentities(run.parts))
            held.remove(own);
    }
    const auto isHeld = [&](const RecordedFile &file) {
        if (!file.entry || file.entry->holder == ArchiveRecord::PartOf::Any)
            return held.contains(file.identity);
        return heldEntries.contains(*file.entry) || (file.identity == run.asideIdentity && held.contains(file.identity));
    };
    for (const RecordedFile &file : files) {
        if (isHeld(file)) {
            removal.kept << file.path;
            continue;
        }
        inFolder(file.path, [&](const SharedFolderFile::Folder &folder, const QString &name) {
            const SharedFolderFile::Identity found = folder.identity(name);
            if (!found.exists)
                return;
            QFile read;
            const bool holding = found.regular && folder.openForReading(read, name) && ArchiveRecord::holds(read, file.identity, file.seal);
            read.close();
            // The file read is still the one at the name.
            const SharedFolderFile::Identity now = folder.identity(name);
            if (!holding || now.device != found.device || now.inode != found.inode) {
                removal.kept << file.path;
                return;
            }
            if (folder.removeFile(name))
                removal.removed << name;
            else
                removal.failed = true;
        });
    }
    return removal;
}

// The record's entries of those of `files` that `removal` deleted.
QList<ArchiveRecord::PartOf> removedEntries(const QList<RecordedFile> &files, const Removal &removal)
{
    QList<ArchiveRecord::PartOf> entries;
    for (const RecordedFile &file : files) {
        if (removal.removed.contains(QFileInfo(file.path).fileName()))
            entries << file.entry.value_or(ArchiveRecord::PartOf(file.identity));
    }
    return entries;
}

// The configuration's own copies beyond "Keep last", oldest first (see pruneEntry()): the
// oldest written as many as its own files exceed it. With Overwrite, the copy that holds
// the archive the new one replaces.
QStringList copiesToPrune(const Plan &plan)
{
    QStringList prune;
    if (!plan.keepOld && !plan.refresh && plan.replacedCopy >= 0 && plan.ownCopies.contains(plan.replacedCopy))
        prune << pruneEntry(plan, plan.replacedCopy);
    if (!plan.keepOld || plan.keepLast <= 0 || plan.keepLast >= plan.totalFiles)
        return prune;
    const QList<int> own = copiesOldestFirst(plan);
    for (qsizetype i = 0; i < std::min(own.size(), qsizetype(plan.totalFiles - plan.keepLast)); ++i)
        prune << pruneEntry(plan, own[i]);
    return prune;
}

// Written in place, "Keep last" counts the sets the record holds by identity on every
// disk. The configuration's own copies of one file under the archive's names that are no
// part of those sets (written before it spanned, or before its sets were known by
// identity) are older than any of them: they take what the newest sets leave of "Keep
// last", the old archive set aside by this run the newest of them, and the oldest beyond
// it go. Only those still on the disk in the drive now, with their bytes, are listed: a
// copy on a disk taken out meanwhile is neither deleted nor forgotten.
QStringList copiesBesideSetsToPrune(const Plan &plan)
{
    QStringList prune;
    if (plan.keepLast <= 0)
        return prune;
    QSet<QString> setParts;
    QStringList past;
    QStringList counted;
    for (const ArchiveRecord::SpannedSet &set : ArchiveRecord::sets(plan.configuration, plan.archive)) {
        if (set.identity.isEmpty())
            continue;
        setParts.unite(QSet<QString>(set.parts.cbegin(), set.parts.cend()));
        if (past.contains(set.identity) || counted.contains(set.identity))
            continue;
        (set.pastKeep ? past : counted) << set.identity;
    }
    QList<int> copies;
    for (const int number : copiesOldestFirst(plan)) {
        if (!setParts.contains(plan.ownCopies.value(number)))
            copies << number;
    }
    const bool oldCopy = !plan.oldIdentity.isEmpty() && !setParts.contains(plan.oldIdentity);
    const qsizetype room = std::max(qsizetype(0), plan.keepLast - counted.size());
    const qsizetype beyond = std::min(copies.size(), copies.size() + (oldCopy ? 1 : 0) - room);
    for (qsizetype i = 0; i < beyond; ++i) {
        if (identifyInFolder(copyPath(plan.archive, copies[i])) == plan.ownCopies.value(copies[i]))
            prune << pruneEntry(plan, copies[i]);
    }
    return prune;
}

// The parts of the sets that go once found (setsGoneWhenFound()) that the disk in the
// drive holds under the archive's names go, each found by its size and bytes: one file for
// each part the record holds, never one with the bytes of a part of the run, and the parts
// runs left when they did not finish (see clearUnfinished()). The lines that say what went.
QStringList removeFoundPastKeep(Run &run)
{
    QStringList lines;
    RecordedParts judge(run);
    clearUnfinished(run.plan.configuration, run.plan.archive, judge, lines);
    for (const RecordedParts::Found &file : judge.takeFiles(archiveFamily(run.plan.archive))) {
        if (file.entry.kind != RecordedParts::Kind::Gone ||
            removeRecorded({{file.path, file.identity, file.entry.part}}).removed.isEmpty())
            continue;
        run.removedPastKeep << file.entry.part;
        lines << pastKeepDeletedText(file.entry.part.number, run.plan.archive, file.path, !run.plan.keepOld);
    }
    if (!run.removedPastKeep.isEmpty())
        record({{"RemovedPastKeep", partsOfText(run.removedPastKeep)}});
    return lines;
}

// The old archive set aside becomes the copy or goes, and the copies beyond "Keep last"
// go; `settled` tells what the run's end records: the archive in place among the
// configuration's own, and whether it is incomplete. The lines to log (failures); `told`
// names each copy deleted, and where an archive another put under the name is kept.
QStringList settle(const Settling &s, QStringList &told, Settled &settled)
{
    QStringList lines;
    const QString &previous = s.previous;
    QString kept = s.copy;
    bool keptNow = false;
    // What of the record goes with the files deleted.
    QStringList forgotten;
    // A set being removed loses its archive file first: what is left of it goes too.
    if (s.setAside && !s.asideProven && exists(previous)) {
        lines << notLeftByRunText(previous);
    } else if (s.setAside && !s.keep && s.oldIdentity.isEmpty()) {
        // The archive an update started from, which the updated one holds.
        const QStringList files = namesBefore(s.archive, previous);
        if (removeSetInFolder(previous) && !files.isEmpty())
            told << oldArchiveDeletedText(s.archive, files);
    } else if (s.setAside && !s.keep) {
        const QMap<QString, QStringList> known = s.record ? s.record->pieces : QMap<QString, QStringList>();
        const ArchiveRecord::Seals sealed = s.record ? s.record->seals : ArchiveRecord::Seals();
        const QStringList changed = changedSince(recordedSet(s.configuration, previous, s.oldIdentity, known, sealed),
                                                 setPieces(previous));
        if (!changed.isEmpty()) {
            // Changed since the run began: no longer this backup's, and kept whole.
            forgotten << s.oldIdentity;
            // Named as the user knew them, under the archive's name.
            QStringList names;
            if (changed.contains(previous))
                names << QFileInfo(s.archive).fileName();
            const QMap<int, QString> pieces = existingPieces(previous);
            for (auto piece = pieces.cbegin(); piece != pieces.cend(); ++piece) {
                if (changed.contains(piece.value()))
                    names << QFileInfo(ZipSplitSink::splitPieceName(s.archive, piece.key())).fileName();
            }
            const QString free = keepUnderFreeCopy(previous, s.archive);
            told << QStringLiteral("The old archive ") + s.archive + QStringLiteral(" was not deleted: ") +
                        names.join(QStringLiteral(", ")) +
                        QStringLiteral(" no longer held the bytes this backup wrote (changed since the run began). "
                                       "It is kept ") +
                        (free.isEmpty() ? QStringLiteral("as ") + previous : QStringLiteral("as ") + free) +
                        QStringLiteral(", none of this backup's copies.");
        } else {
            const QStringList files = namesBefore(s.archive, previous);
            const Removal removal = removeRecorded(recordedSet(s.configuration, previous, s.oldIdentity, known, sealed));
            if (removal.kept.isEmpty() && !removal.failed) {
                forgotten << s.oldIdentity;
                if (!files.isEmpty())
                    told << oldArchiveDeletedText(s.archive, files);
            } else if (!removal.kept.isEmpty()) {
                forgotten << s.oldIdentity;
                told << keptChangedText(removal.kept, s.archive);
            }
        }
    } else if (s.setAside && exists(previous)) {
        int error = moveSet(previous, s.copy, Order::PiecesFirst);
        if (error == EEXIST) {
            // Another program took the copy's name meanwhile: the next free number.
            const QString free = keepUnderFreeCopy(previous, s.archive);
            error = free.isEmpty() ? EEXIST : 0;
            if (!free.isEmpty()) {
                kept = free;
                lines << keptText(free);
            }
        }
        keptNow = error == 0;
        if (error != 0)
            lines << keepFailure(s.copy, error) << QStringLiteral("The previous archive waits as ") + previous;
    }
    const int keptNumber = copyNumberOf(s.archive, kept);
    if (keptNumber >= 0 && s.foreign &&
        (keptNow || (s.setAside && s.keep && exists(s.copy) && !exists(previous)) || s.keptInPlace))
        told << foreignKeptText(s.archive, kept);
    // A copy deleted that the record also holds as a part written over disks (an entry of no
    // known set) is forgotten there too.
    QList<ArchiveRecord::PartOf> prunedParts;
    for (const QString &entry : s.prune) {
        const int number = entry.section(u':', 0, 0).toInt();
        const int pieces = entry.section(u':', 1, 1).toInt();
        const QString identity = entry.section(u':', 2);
        const QString copy = copyPath(s.archive, number);
        // Only the files whose bytes the record holds for that copy go, its own file first:
        // what is left of a copy an earlier attempt began to delete too, never a piece
        // changed or put there since.
        const QList<RecordedFile> noted =
            recordedSet(s.configuration, copy, identity, s.record ? s.record->pieces : QMap<QString, QStringList>(),
                        s.record ? s.record->seals : ArchiveRecord::Seals());
        const Removal removal = removeRecorded(noted);
        if (removal.failed) {
            lines << QStringLiteral("Could not delete the old copy ") + copy;
            continue;
        }
        forgotten << identity;
        if (!removal.removed.isEmpty()) {
            prunedParts << ArchiveRecord::PartOf(identity);
            told << (s.replacing ? QStringLiteral("Deleted the old archive ") + copy + QStringLiteral(" (") +
                                       removal.removed.join(QStringLiteral(", ")) +
                                       QStringLiteral("), which the new archive replaces.")
                                 : QStringLiteral("Deleted the old copy ") + copy + QStringLiteral(" (") +
                                       removal.removed.join(QStringLiteral(", ")) +
                                       QStringLiteral(") to keep only the newest copies."));
        }
        QStringList kept;
        for (int n = 0; n <= std::max(pieces, int(noted.size()) - 1); ++n) {
            const QString file = n == 0 ? copy : ZipSplitSink::splitPieceName(copy, n);
            if (exists(file))
                kept << QFileInfo(file).fileName();
        }
        if (!kept.isEmpty())
            told << QStringLiteral("Kept ") + kept.join(QStringLiteral(", ")) + QStringLiteral(" of the old copy ") +
                        copy + QStringLiteral(": this backup did not write those bytes (changed or put there since).");
    }
    if (!prunedParts.isEmpty())
        settled.parts << ArchiveRecord::PartsChange{s.archive, {}, prunedParts};
    // The parts the run itself deleted are none of the archives it owns any more.
    for (const ArchiveRecord::PartOf &part : s.removedParts)
        forgotten << part.identity;
    pruneSpannedSets(s, lines, told, forgotten, settled.parts);
    if (s.record) {
        settled.record = *s.record;
        for (const QString &identity : std::as_const(forgotten)) {
            settled.record.written.removeOne(identity);
            settled.record.forgotten << identity;
        }
        settled.record.forgotten.removeAll(QString());
        // The archive in place after what went: an old archive of the same bytes that went
        // does not take the new one's entry with it. Known by its bytes as the engine wrote
        // them; only a journal of an earlier version, which noted none, has it read.
        const QString current = s.current.isEmpty() ? s.archive : s.current;
        const QString written = s.identity.isEmpty() ? identifyInFolder(current) : s.identity;
        settled.record.written << written;
        settled.record.pieces.insert(written, s.identity.isEmpty() ? identifyPiecesInFolder(current) : s.pieces);
        if (s.seal.valid() && !s.identity.isEmpty())
            settled.record.seals.insert(written, s.seal);
        if (!s.identity.isEmpty())
            settled.record.seals.insert(s.pieceSeals);
    }
    settled.record.archive = s.archive;
    settled.incompleteKnown = s.soundKnown;
    settled.incomplete = !s.sound;
    settled.refresh = s.refresh;
    return lines;
}

// The run's archive, kept under `copy` beside another's file at the archive's name, is the
// configuration's archive now: its own copies beyond "Keep last" go as settle() deletes
// them (the new archive is none of them), and with Overwrite the archive it replaces;
// nothing goes when the new archive left files out. The lines to log (failures); `told`
// and `settled` as settle() gives them.
QStringList settleBeside(const Plan &plan, const QString &copy, bool filesLeftOut, QStringList &told, Settled &settled)
{
    Plan counted = plan;
    counted.ownCopies.remove(copyNumberOf(plan.archive, copy));
    counted.totalFiles = int(counted.ownCopies.size());
    Settling s;
    s.configuration = plan.configuration;
    s.archive = plan.archive;
    s.current = copy;
    s.identity = current().identity;
    s.pieces = current().pieces;
    s.seal = current().seal;
    s.record = plan.recordChange;
    s.prune = filesLeftOut ? QStringList() : copiesToPrune(counted);
    s.replacing = !plan.keepOld && !plan.refresh;
    s.soundKnown = false;
    return settle(s, told, settled);
}

} // namespace Internal

bool removePrevious(Plan &plan, QStringList &lines)
{
    const Removal removal = removeRecorded(recordedSet(plan.configuration, plan.archive, plan.oldIdentity,
                                                       plan.recordChange.pieces, plan.recordChange.seals));
    if (!removal.kept.isEmpty()) {
        lines << keptChangedText(removal.kept, plan.archive);
        return false;
    }
    if (removal.failed || exists(plan.archive)) {
        lines << QStringLiteral("The previous backup ") + plan.archive +
                     QStringLiteral(" could not be removed to make room for the new one: it is kept as it was.");
        return false;
    }
    plan.recordChange.written.removeAll(plan.oldIdentity);
    plan.recordChange.forgotten << plan.oldIdentity;
    plan.oldIdentity.clear();
    plan.oldFile = {};
    plan.oldPieces.clear();
    plan.refresh = false;
    plan.previousRemoved = true;
    lines << previousRemovedText(plan.archive);
    return true;
}

} // namespace PendingArchive
