// Writing in place on removable disks: the parts a run wrote, known by their size and bytes;
// room made on a full disk; what a run leaves on the disk in the drive when it is undone.

#include "program/run/pendingarchive.h"
#include "program/run/pendingarchiveinternal.h"

#include "platform/profile/filedigest.h"
#include "platform/system/destinationfilesystem.h"
#include "platform/zip/zipsplitsink.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cerrno>

namespace PendingArchive {

using namespace Internal;

namespace {

// The number of the part whose size and bytes the file at `path` has, a regular file; 0
// when it is none of them. Opened without waiting or following a link.
int writtenPartAt(const QString &path, const QMap<int, WrittenPart> &parts)
{
    return inFolder(path, [&parts](const SharedFolderFile::Folder &folder, const QString &name) {
        const SharedFolderFile::Identity file = folder.identity(name);
        if (!file.regular)
            return 0;
        QByteArray digest;
        for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
            if (part->size != file.size)
                continue;
            if (digest.isEmpty()) {
                QFile read;
                digest = folder.openForReading(read, name) ? FileDigest::of(read).sha256 : QByteArray();
                if (digest.isEmpty())
                    return 0;
            }
            if (digest == part->digest)
                return part.key();
        }
        return 0;
    });
}

// What was found under the archive's names on the disk in the drive.
struct Clearing
{
    // No part of the run is left under them.
    bool removed = true;
    // The files there that are none of the run's parts, left as they are.
    QStringList others;
    // The numbers of the run's parts found there (and removed, when removed is true).
    QList<int> found;
};

// The names the parts of a spanned set have on the disk in the drive: the archive's own, and
// those of a set spanned on a disk never exchanged that lie there.
QStringList partNamesOnDisk(const QString &archive)
{
    return QStringList{archive} + existingPieces(archive).values();
}

// Removes what of the run's parts has the archive's names on the disk in the drive
// (the archive, and the parts of a set spanned on a disk never exchanged); any other file
// under them stays.
Clearing removeWrittenParts(const QString &archive, const QMap<int, WrittenPart> &parts)
{
    const QStringList names = partNamesOnDisk(archive);
    Clearing clearing;
    for (const QString &name : names) {
        if (const int part = writtenPartAt(name, parts); part > 0) {
            const WrittenPart &written = parts[part];
            const Removal removal = removeRecorded({{name, ArchiveRecord::identity(written.size, written.digest)}});
            clearing.removed = removal.kept.isEmpty() && !removal.failed && clearing.removed;
            clearing.found << part;
        } else if (exists(name))
            clearing.others << name;
    }
    return clearing;
}

// The identity of the file at `path` when it is a regular file of one of `sizes`; empty
// otherwise (no other file is read).
QString unfinishedIdentityOfSize(const QString &path, const QSet<qint64> &sizes)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() && sizes.contains(info.size()) ? identifyInFolder(path) : QString();
}

} // namespace

namespace Internal {

RecordedParts::RecordedParts(const QString &configuration, const QString &archive)
{
    add(configuration, archive, {}, {});
}

RecordedParts::RecordedParts(const Run &run)
{
    for (auto part = run.parts.cbegin(); part != run.parts.cend(); ++part) {
        ArchiveRecord::PartOf own(ArchiveRecord::identity(part->size, part->digest));
        own.number = part.key();
        m_entries.append({Kind::RunsOwn, own});
        m_sizes.insert(part->size);
    }
    add(run.plan.configuration, run.plan.archive, setsGoneWhenFound(run.plan),
        run.removedForRoom + run.removedPastKeep);
}

void RecordedParts::add(const QString &configuration, const QString &archive, const QStringList &gone,
                        const QList<ArchiveRecord::PartOf> &taken)
{
    using ArchiveRecord::PartOf;
    const QList<ArchiveRecord::SpannedSet> recorded = ArchiveRecord::entries(configuration, archive);
    // The newest set kept: the previous backup.
    for (auto set = recorded.crbegin(); set != recorded.crend() && m_previous.isEmpty(); ++set) {
        if (!set->unfinished && !set->identity.isEmpty() && !set->pastKeep && !gone.contains(set->identity))
            m_previous = set->identity;
    }
    // In the order the run deletes them: left by runs that did not finish, then sets that
    // go, then the older sets kept, oldest first; the previous backup last.
    QMap<Kind, QList<Entry>> byKind;
    for (const ArchiveRecord::SpannedSet &set : recorded) {
        const Kind kind = set.unfinished                                     ? Kind::Unfinished
                          : set.pastKeep || gone.contains(set.identity)      ? Kind::Gone
                          : !set.identity.isEmpty() && set.identity == m_previous ? Kind::Previous
                                                                              : Kind::Older;
        for (auto part = set.parts.cbegin(); part != set.parts.cend(); ++part) {
            const PartOf entry = set.unfinished ? PartOf::ofUnfinished(part.key(), part.value())
                                                : PartOf::ofSet(set.identity, part.key(), part.value());
            byKind[kind].append({kind, entry});
            m_sizes.insert(part.value().section(u':', 0, 0).toLongLong());
        }
    }
    for (const QList<Entry> &entries : std::as_const(byKind))
        m_entries << entries;
    // Each entry the run deleted a file for is taken: no other file counts as it.
    for (const PartOf &deleted : taken) {
        const auto at = std::find_if(m_entries.cbegin(), m_entries.cend(), [&deleted](const Entry &entry) {
            return entry.kind != Kind::RunsOwn &&
                   (deleted.holder == PartOf::Any ? entry.part.identity == deleted.identity : entry.part == deleted);
        });
        if (at != m_entries.cend())
            m_entries.erase(at);
    }
}

QList<RecordedParts::Found> RecordedParts::takeFiles(const QStringList &paths)
{
    QList<Found> found;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isFile() || info.isSymLink() || !sized(info.size()))
            continue;
        const QString identity = identifyInFolder(path);
        found.append({path, identity, take(identity)});
    }
    return found;
}

RecordedParts::Entry RecordedParts::take(const QString &identity, bool runsOwnToo)
{
    const auto at = std::find_if(m_entries.cbegin(), m_entries.cend(), [&](const Entry &entry) {
        return entry.part.identity == identity && (runsOwnToo || entry.kind != Kind::RunsOwn);
    });
    if (identity.isEmpty() || at == m_entries.cend())
        return {Kind::Other, ArchiveRecord::PartOf(identity)};
    const Entry entry = *at;
    m_entries.erase(at);
    return entry;
}

QString partCalled(const RecordedParts::Entry &entry)
{
    using Kind = RecordedParts::Kind;
    const QString part = entry.part.number > 0 ? QStringLiteral("part %1").arg(entry.part.number) : QStringLiteral("a part");
    switch (entry.kind) {
    case Kind::RunsOwn:
        return part + QStringLiteral(" of this run");
    case Kind::Unfinished:
        return part + QStringLiteral(" of a run of this backup that did not finish");
    case Kind::Gone:
        return part + QStringLiteral(" of an old set of this backup past Keep last");
    case Kind::Older:
        return part + QStringLiteral(" of an older set of this backup");
    case Kind::Previous:
        return part + QStringLiteral(" of this backup's previous set");
    case Kind::Other:
        break;
    }
    return QStringLiteral("a file this backup did not write");
}

// The record's change for what a run writing in place left when it did not finish, undone
// with undoInPlace(): the parts left on other disks (`left`), an entry of their own, with
// the previous archive it moved to its copy while that keeps the copy's name on its disk,
// and the previous set's parts it removed for room.
ArchiveRecord::PartsChange leftByUnfinishedRun(const QString &archive, const QMap<int, QString> &left,
                                               const QList<ArchiveRecord::PartOf> &removed, Aside aside,
                                               const QString &asideIdentity, const DiskFound &found)
{
    ArchiveRecord::PartsChange change{archive, left, removed};
    change.unfinished = true;
    if (aside == Aside::AtCopy && !found.previousInDrive)
        change.aside = asideIdentity;
    return change;
}

// The parts' identities as the record keeps them, by number.
QMap<int, QString> partIdentities(const QMap<int, WrittenPart> &parts)
{
    QMap<int, QString> identities;
    for (auto part = parts.cbegin(); part != parts.cend(); ++part)
        identities.insert(part.key(), ArchiveRecord::identity(part->size, part->digest));
    return identities;
}

// The identity of a set written in place: its last part's; empty when it has none.
QString lastPartIdentity(const QMap<int, QString> &parts)
{
    return parts.isEmpty() ? QString() : parts.last();
}

// Written in place: the old archive the run set aside was removed to make room.
bool asideRemovedForRoom(const Run &run)
{
    return !run.asideIdentity.isEmpty() &&
           std::any_of(run.removedForRoom.cbegin(), run.removedForRoom.cend(),
                       [&run](const ArchiveRecord::PartOf &part) { return part.identity == run.asideIdentity; });
}

// Written in place: the old set the run moved to its copy, with the identities known for
// its files: its first part's as the run noted it when it moved it, and each later part's
// (of a set spanned on a disk never exchanged) as the record holds the previous set's.
QList<RecordedFile> asideSet(const Run &run)
{
    QList<RecordedFile> files{{run.plan.copy, run.asideIdentity}};
    const QList<ArchiveRecord::SpannedSet> recorded = ArchiveRecord::sets(run.plan.configuration, run.plan.archive);
    if (recorded.isEmpty())
        return files;
    // The set whose first part the run moved; else the newest the record holds.
    auto previous = std::find_if(recorded.cbegin(), recorded.cend(), [&](const ArchiveRecord::SpannedSet &set) {
        return set.parts.value(1) == run.asideIdentity;
    });
    const QMap<int, QString> parts = (previous != recorded.cend() ? *previous : recorded.last()).parts;
    for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
        if (part.key() > 1)
            files.append({ZipSplitSink::fixedPartName(run.plan.copy, part.key()), part.value()});
    }
    return files;
}

// The parts a run given up left on disks other than the one in the drive: its end records
// them as the configuration's own, as they are.
ArchiveRecord::PartsChange &leftParts()
{
    static ArchiveRecord::PartsChange left;
    return left;
}

// Puts right on the disk in the drive what a run writing in place left there: of what
// has the archive's names, only the run's own parts go, and the old archive the run moved
// to its copy gets its name back where it lies, only while that name is free and only
// when the copy still holds it (`asideIdentity`: another disk in the drive may hold
// another backup's file of that name). `lines` say what was left as it is, and why: every
// part of the run not on this disk (it stays on the disk it was written to, which its
// record then holds as the configuration's own, in `left`), and the old archive left under
// the copy's name. Parts are named as they are on their disks (`removable`: each has the
// archive's name), and other files of the configuration's as `judge` tells them. `found`,
// when given, is what the disk in the drive was found to hold. Whether nothing is left to
// do on this disk.
bool undoInPlace(const QString &archive, const QString &copy, const QString &asideIdentity,
                 const QMap<int, WrittenPart> &parts, bool removable, RecordedParts judge, QStringList &lines,
                 QMap<int, QString> &left, Aside aside, DiskFound *found)
{
    DiskFound here;
    left.clear();
    // What the run set aside, as the record knows it: the previous backup, or a part of an
    // older set on the disk the run was given first.
    const RecordedParts::Entry asideEntry = judge.take(asideIdentity, false);
    here.olderAside = asideEntry.kind == RecordedParts::Kind::Older;
    const QString previous = here.olderAside ? QStringLiteral("The file of an older set of this backup")
                                             : QStringLiteral("The previous archive");
    const Clearing clearing = removeWrittenParts(archive, parts);
    for (const QString &other : clearing.others) {
        // The old archive under its own name, put back there before a disk request.
        if (other == archive && !asideIdentity.isEmpty() && identifyInFolder(other) == asideIdentity) {
            here.previousInDrive = true;
            continue;
        }
        const RecordedParts::Entry entry = judge.take(identifyInFolder(other));
        lines << (entry.kind == RecordedParts::Kind::Other
                      ? QStringLiteral("The file ") + other +
                            QStringLiteral(" is not one the run wrote (its size and bytes are those of no part it "
                                           "recorded): it is left as it is.")
                      : QStringLiteral("The file ") + other + QStringLiteral(" is ") + partCalled(entry) +
                            QStringLiteral(": it is left as it is."));
    }
    // A fixed disk is never exchanged: it holds every part of the run. A removable disk in
    // the drive that holds some of them may have been given at any request.
    const bool fixedDisk =
        DriveInfoProvider::instance().driveFor(QFileInfo(archive).absolutePath()).kind == DriveInfo::Fixed;
    for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
        // A part not found where another's file has its name is gone when this fixed disk
        // holds another part of the run; else it lies on another disk, whatever this one
        // holds under the same name.
        const QString name = ZipSplitSink::partName(archive, part.key(), removable);
        if (!clearing.found.contains(part.key()))
            here.partsElsewhere << part.key();
        if (clearing.found.contains(part.key()) ||
            (fixedDisk && !clearing.found.isEmpty() && clearing.others.contains(name)))
            continue;
        left.insert(part.key(), ArchiveRecord::identity(part->size, part->digest));
        lines << QStringLiteral("Part %1 of the run (%2 bytes) is not on the disk in the drive: it is left on the "
                                "disk it was written to, under the name %3.")
                     .arg(part.key())
                     .arg(part->size)
                     .arg(name);
    }
    const auto done = [&](bool cleared) {
        if (found)
            *found = here;
        return cleared;
    };
    // None was set aside, or it went to make room: whatever has its copy's name now is another's.
    if (aside == Aside::None || aside == Aside::Removed)
        return done(clearing.removed);
    if (!clearing.removed) {
        if (exists(copy)) {
            lines << keptText(copy);
            here.previousKeptAs = copy;
        }
        return done(false);
    }
    if (!exists(copy)) {
        if (here.previousInDrive || asideIdentity.isEmpty())
            return done(true);
        // Put back on its disk before the run asked for another.
        if (aside == Aside::Back) {
            here.previousOnItsDisk = true;
            lines << previous + QStringLiteral(" is not on the disk in the drive: it has its own name, ") + archive +
                         QStringLiteral(", on the disk it was found on.");
            return done(true);
        }
        here.previousKeptAs = copy;
        lines << previous + QStringLiteral(", which the run kept as ") + copy +
                     QStringLiteral(", is not on the disk in the drive: it keeps that name on its own disk.");
        return done(true);
    }
    // A journal of an earlier version did not note what it set aside.
    if (asideIdentity.isEmpty()) {
        lines << keptText(copy);
        return done(true);
    }
    if (identifyInFolder(copy) != asideIdentity) {
        here.previousKeptAs = aside == Aside::Back ? QString() : copy;
        here.previousOnItsDisk = aside == Aside::Back;
        lines << QStringLiteral("The file ") + copy +
                     QStringLiteral(" is not the previous archive the run kept under that name (its size and bytes "
                                    "differ): it is left as it is, and the previous archive keeps ") +
                     (aside == Aside::Back ? QStringLiteral("its own name") : QStringLiteral("that name")) +
                     QStringLiteral(" on its own disk.");
        return done(true);
    }
    const int error = moveSet(copy, archive, Order::PiecesFirst);
    const bool taken = error == EEXIST && !clearing.others.isEmpty();
    if (taken)
        lines << keptText(copy) + QStringLiteral(": its name is another file's.");
    else if (error != 0)
        lines << keptText(copy);
    if (error == 0)
        here.previousInDrive = true;
    else
        here.previousKeptAs = copy;
    return done(error == 0 || taken);
}

void clearUnfinished(const QString &configuration, const QString &archive, const RecordedParts &judge,
                     QStringList &lines)
{
    const QList<ArchiveRecord::SpannedSet> runs = ArchiveRecord::unfinishedParts(configuration, archive);
    if (runs.isEmpty())
        return;
    QList<ArchiveRecord::PartsChange> changes;
    // Each file once, as the entry it counts as: never this run's own part, nor one whose
    // bytes another entry is deleted for first.
    RecordedParts counted = judge;
    ArchiveRecord::PartsChange cleared{archive};
    cleared.unfinished = true;
    for (const RecordedParts::Found &file : counted.takeFiles(partNamesOnDisk(archive))) {
        if (file.entry.kind != RecordedParts::Kind::Unfinished ||
            removeRecorded({{file.path, file.identity, file.entry.part}}).removed.isEmpty())
            continue;
        cleared.forgotten << file.entry.part;
        lines << QStringLiteral("Part %1 of a run of this backup that did not finish, %2 on this disk, was deleted.")
                     .arg(file.entry.part.number)
                     .arg(file.path);
    }
    if (!cleared.forgotten.isEmpty())
        changes << cleared;
    for (const ArchiveRecord::SpannedSet &left : runs) {
        if (left.aside.isEmpty())
            continue;
        // The previous archive that run moved to a numbered copy on this disk, by its bytes;
        // found under its own name, it is waited for no more.
        ArchiveRecord::PartsChange change{archive};
        change.unfinished = true;
        const QSet<qint64> asideSize{left.aside.section(u':', 0, 0).toLongLong()};
        if (unfinishedIdentityOfSize(archive, asideSize) == left.aside)
            change.asideBack = left.aside;
        if (!exists(archive)) {
            for (const QString &name : namesBeside(archive)) {
                const QString copy = besidePath(archive, name);
                if (copyNumberOf(archive, copy) <= 0 || unfinishedIdentityOfSize(copy, asideSize) != left.aside)
                    continue;
                if (moveSet(copy, archive, Order::PiecesFirst) == 0) {
                    change.asideBack = left.aside;
                    const bool older = counted.take(left.aside, false).kind == RecordedParts::Kind::Older;
                    lines << (older ? QStringLiteral("The file of an older set of this backup")
                                    : QStringLiteral("The previous archive")) +
                                 QStringLiteral(", which a run of this backup that did not finish kept as ") + copy +
                                 QStringLiteral(", has its own name again, ") + archive + u'.';
                }
                break;
            }
        }
        if (!change.isEmpty())
            changes << change;
    }
    // Forgotten at once: the disk may leave the drive at the next request.
    if (!changes.isEmpty() && QFileInfo::exists(configuration)) {
        Profile::rewrite(configuration, Profile::Missing::Leave, [&changes](IniFile &file) {
            return std::all_of(changes.cbegin(), changes.cend(),
                               [&file](const auto &change) { return applyLeft(file, change); });
        });
    }
}

} // namespace Internal

namespace Internal {

// Where a committed run that kept the configuration's old archive, set aside on disk 1
// where the new set's first part took its name, left it: under the copy's name there,
// where the viewer and Restore find it by its bytes. Empty for a set on one disk (the copy
// lies beside the archive as any), and for another's file (said as such).
QString keptBesideFirstPart(const Run &run)
{
    if (!run.plan.inPlace || !run.asideMoved || run.asideBack || run.plan.foreignOld || run.parts.size() < 2 ||
        asideRemovedForRoom(run))
        return {};
    const bool older = RecordedParts(run.plan.configuration, run.plan.archive).take(run.asideIdentity).kind ==
                       RecordedParts::Kind::Older;
    return (older ? QStringLiteral("A file of an older set of this backup keeps the name ")
                  : QStringLiteral("The previous backup's file keeps the name ")) +
           run.plan.copy + QStringLiteral(" on disk 1, beside part 1 of the new set under ") + run.plan.archive +
           QStringLiteral(": the viewer and Restore find it there by its bytes.");
}

} // namespace Internal

void partWritten(int number, qint64 size, const QByteArray &digest)
{
    Run &run = current();
    if (run.stage != Run::Writing || !run.plan.inPlace)
        return;
    run.parts.insert(number, {size, digest});
    // Kept in the journal too: the next start removes after a run cut short only what
    // the run wrote.
    record({{"WrittenPieces", partsText(run.parts)}});
}

QStringList beforeDiskRequest()
{
    Run &run = current();
    if (run.stage != Run::Writing || !run.plan.inPlace || !run.asideMoved || run.asideBack ||
        asideRemovedForRoom(run))
        return {};
    const QString &archive = run.plan.archive;
    const QString &copy = run.plan.copy;
    // Only the old archive itself, on the disk it was set aside on, where no part of the
    // run has taken its name.
    if (exists(archive) || !exists(copy) || identifyInFolder(copy) != run.asideIdentity)
        return {};
    // Noted first: a run cut short between the two finds the copy and puts it back itself.
    record({{"AsideBack", flag(true)}});
    // Named as what it is: the previous backup, or a part of an older set found on this disk.
    const bool older = RecordedParts(run).take(run.asideIdentity, false).kind == RecordedParts::Kind::Older;
    const QString aside = older ? QStringLiteral("The file of an older set of this backup") : QStringLiteral("The previous archive");
    if (moveSet(copy, archive, Order::PiecesFirst) != 0) {
        record({{"AsideBack", flag(false)}});
        return {aside + QStringLiteral(" could not get its name back on the disk in the drive: it is kept there as ") +
                copy};
    }
    run.asideBack = true;
    return {aside + QStringLiteral(" has its name back on the disk in the drive, ") + archive +
            QStringLiteral(", before the run asks for a disk: it is set aside again only if this disk takes the new "
                           "set's first part.")};
}

qint64 RoomOfPrevious::room() const
{
    const qint64 left = free + bytes - ZipSplitSink::DiskReserve;
    return largestFile < 0 ? left : std::min(left, largestFile);
}

bool RoomOfPrevious::suffices(qint64 bytesLeft) const
{
    return bytesLeft >= 0 && room() >= ZipSplitSink::MinimumPieceSize && bytesLeft <= room();
}

bool makeRoom(QStringList &lines, const std::function<RoomAnswer(const RoomOfPrevious &)> &answer)
{
    using Kind = RecordedParts::Kind;
    Run &run = current();
    if (run.stage != Run::Writing || !run.plan.inPlace)
        return false;
    const QString &archive = run.plan.archive;
    bool made = false;
    // The disk the old archive was put back on, given again for the set's first part: it
    // goes aside again, as when the run began.
    if (run.asideBack && run.parts.isEmpty() && !exists(run.plan.copy) && exists(archive) &&
        identifyInFolder(archive) == run.asideIdentity && moveSet(archive, run.plan.copy, Order::PiecesFirst) == 0) {
        run.asideBack = false;
        record({{"AsideBack", flag(false)}});
        made = true;
    }
    if (keepsOld(run.plan, false))
        return made;
    // What of the sets the configuration keeps this disk holds, each named as the record
    // knows it, with the line that says it went.
    struct Removable
    {
        QList<RecordedFile> files;
        KeptFile kept;
        QString line;
    };
    QList<Removable> removable;
    RecordedParts judge(run);
    const auto capitalized = [](const QString &called) { return called.left(1).toUpper() + called.mid(1); };
    // The old archive the run set aside on this disk, when it is the configuration's own.
    const QString &copy = run.plan.copy;
    if (run.asideMoved && !run.plan.oldIdentity.isEmpty() && !run.asideIdentity.isEmpty() && exists(copy) &&
        identifyInFolder(copy) == run.asideIdentity) {
        QList<RecordedFile> aside = asideSet(run);
        aside.removeIf([](const RecordedFile &file) { return !exists(file.path); });
        // Known as the part it is: a part of an older set on the disk the run was given
        // first, or the previous backup.
        RecordedParts::Entry first;
        for (qsizetype n = 0; n < aside.size(); ++n) {
            const RecordedParts::Entry entry = judge.take(aside[n].identity, false);
            aside[n].entry = entry.part;
            if (n == 0)
                first = entry;
        }
        const bool older = first.kind == Kind::Older;
        const QString called = older ? partCalled(first) : QStringLiteral("the previous backup");
        removable.append({aside,
                          {copy, called, !older, true},
                          (older ? capitalized(called) : QStringLiteral("The previous archive of this backup")) +
                              QStringLiteral(", kept on this disk as ") + copy +
                              QStringLiteral(", was removed to make room for the new set") +
                              (older ? QStringLiteral(".") : QStringLiteral(", which replaces it."))});
    }
    // The kept sets' parts under the part's names on this disk; none of this run's.
    for (const RecordedParts::Found &file : judge.takeFiles(partNamesOnDisk(archive))) {
        const RecordedParts::Entry &entry = file.entry;
        if (entry.kind != Kind::Previous && entry.kind != Kind::Older)
            continue;
        const QString called = partCalled(entry);
        removable.append({{{file.path, file.identity, entry.part}},
                          {file.path, called, entry.kind == Kind::Previous, false},
                          capitalized(called) + QStringLiteral(", ") + file.path +
                              QStringLiteral(" on this disk, was removed to make room for the new set") +
                              (entry.kind == Kind::Previous ? QStringLiteral(", which replaces it.") : QStringLiteral("."))});
    }
    if (removable.isEmpty())
        return made;
    // The first removal of the run is asked about: until then the sets kept are whole.
    if (!run.roomAgreed) {
        RoomOfPrevious room;
        for (const Removable &each : std::as_const(removable)) {
            room.files << each.kept;
            for (const RecordedFile &file : each.files)
                room.bytes += file.identity.section(u':', 0, 0).toLongLong();
        }
        const DestinationFileSystem disk = DestinationFileSystem::of(QFileInfo(archive).absolutePath());
        room.free = disk.bytesFree();
        room.largestFile = disk.largestFile();
        const RoomAnswer given = answer(room);
        run.stoppedForRoom = given == RoomAnswer::Stop;
        if (given != RoomAnswer::Remove)
            return made;
        run.roomAgreed = true;
    }
    bool removedAny = false;
    for (const Removable &each : std::as_const(removable)) {
        const Removal removal = removeRecorded(each.files);
        if (removal.removed.isEmpty())
            continue;
        removedAny = true;
        run.removedForRoom << removedEntries(each.files, removal);
        lines << each.line;
    }
    if (removedAny)
        record({{"RemovedForRoom", partsOfText(run.removedForRoom)}});
    return made || removedAny;
}

bool stoppedForRoom()
{
    return current().stoppedForRoom;
}

DiskRoom diskRoom()
{
    using Kind = RecordedParts::Kind;
    DiskRoom room;
    const Run &run = current();
    if (run.stage != Run::Writing || !run.plan.inPlace)
        return room;
    room.keepsPrevious = keepsOld(run.plan, false);
    if (const QString kept = keptAs(); !kept.isEmpty() && exists(kept))
        room.setAside = kept;
    RecordedParts judge(run);
    room.olderAside = judge.take(run.asideIdentity, false).kind == Kind::Older;
    inFolder(run.plan.archive, [&](const SharedFolderFile::Folder &folder, const QString &) {
        QStringList names = folder.names(QStringLiteral("*"), SharedFolderFile::Folder::Listing::WithFolders);
        names.sort(Qt::CaseInsensitive);
        for (const QString &name : std::as_const(names)) {
            const QString path = besidePath(run.plan.archive, name);
            if (path == room.setAside || name == QStringLiteral("lost+found"))
                continue;
            const SharedFolderFile::Identity file = folder.identity(name);
            const bool previous = run.asideBack && path == run.plan.archive;
            const QString identity = file.regular && (judge.sized(file.size) || previous)
                ? ArchiveRecord::identify(folder, name) : QString();
            // The old archive, put back under its own name before this request.
            if (previous && identity == run.asideIdentity) {
                room.previous = path;
                continue;
            }
            const RecordedParts::Entry entry = judge.take(identity);
            const int number = entry.part.number;
            switch (entry.kind) {
            case Kind::Previous:
                room.previousParts.insert(number, path);
                break;
            case Kind::Older:
            case Kind::Gone:
                room.olderParts.insert(number, path);
                break;
            case Kind::Unfinished:
                room.unfinishedParts.insert(number, path);
                break;
            case Kind::RunsOwn:
            case Kind::Other:
                room.others << name;
                break;
            }
        }
    });
    return room;
}

} // namespace PendingArchive
