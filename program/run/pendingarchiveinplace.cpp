// Writing in place on removable disks: the parts a run wrote, known by their size and bytes;
// room made on a full disk; what a run leaves on the disk in the drive when it is undone.

#include "program/run/pendingarchive.h"
#include "program/run/pendingarchiveinternal.h"

#include "platform/profile/filedigest.h"
#include "platform/system/driveinfo.h"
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

// The number of the part of this identity in the sets the record holds; 0 when it holds
// none of that identity.
int recordedPartNumber(const QList<ArchiveRecord::SpannedSet> &sets, const QString &identity)
{
    for (const ArchiveRecord::SpannedSet &set : sets) {
        if (const int number = set.parts.key(identity, 0); number > 0)
            return number;
    }
    return 0;
}

// Whether the part of this identity belongs to one of the sets the record holds older than
// its newest set of known identity (the previous backup).
bool olderSetPart(const QList<ArchiveRecord::SpannedSet> &sets, const QString &identity)
{
    const auto newest = std::find_if(sets.crbegin(), sets.crend(),
                                     [](const ArchiveRecord::SpannedSet &set) { return !set.identity.isEmpty(); });
    return std::any_of(sets.cbegin(), newest.base() - (newest == sets.crend() ? 0 : 1),
                       [&](const ArchiveRecord::SpannedSet &set) {
                           return !set.identity.isEmpty() && set.parts.key(identity, 0) > 0;
                       });
}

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

// Removes what of the run's parts has the archive's names on the disk in the drive
// (the archive, and the parts of a set spanned on a disk never exchanged); any other file
// under them stays.
Clearing removeWrittenParts(const QString &archive, const QMap<int, WrittenPart> &parts)
{
    QStringList names{archive};
    names << existingPieces(archive).values();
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

// The record's change for what a run writing in place left when it did not finish, undone
// with undoInPlace(): the parts left on other disks (`left`), an entry of their own, with
// the previous archive it moved to its copy while that keeps the copy's name on its disk,
// and the previous set's parts it removed for room.
ArchiveRecord::PartsChange leftByUnfinishedRun(const QString &archive, const QMap<int, QString> &left,
                                               const QStringList &removedForRoom, Aside aside,
                                               const QString &asideIdentity, const DiskFound &found)
{
    ArchiveRecord::PartsChange change{archive, left, removedForRoom};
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
    return !run.asideIdentity.isEmpty() && run.removedForRoom.contains(run.asideIdentity);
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
// the copy's name. `found`, when given, is what the disk in the drive was found to hold.
// Whether nothing is left to do on this disk.
bool undoInPlace(const QString &archive, const QString &copy, const QString &asideIdentity,
                 const QMap<int, WrittenPart> &parts, QStringList &lines, QMap<int, QString> &left, Aside aside,
                 DiskFound *found)
{
    DiskFound here;
    left.clear();
    const Clearing clearing = removeWrittenParts(archive, parts);
    for (const QString &other : clearing.others) {
        // The old archive under its own name, put back there before a disk request.
        if (other == archive && !asideIdentity.isEmpty() && identifyInFolder(other) == asideIdentity) {
            here.previousInDrive = true;
            continue;
        }
        lines << QStringLiteral("The file ") + other +
                     QStringLiteral(" is not one the run wrote (its size and bytes are those of no part it recorded): "
                                    "it is left as it is.");
    }
    // A fixed disk is never exchanged: it holds every part of the run. A removable disk in
    // the drive that holds some of them may have been given at any request.
    const bool fixedDisk =
        DriveInfoProvider::instance().driveFor(QFileInfo(archive).absolutePath()).kind == DriveInfo::Fixed;
    for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
        // A part not found where another's file has its name is gone when this fixed disk
        // holds another part of the run; else it lies on another disk, whatever this one
        // holds under the same name.
        const QString name = ZipSplitSink::fixedPartName(archive, part.key());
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
                     .arg(ZipSplitSink::fixedPartName(archive, part.key()));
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
            lines << QStringLiteral("The previous archive is not on the disk in the drive: it has its own name, ") +
                         archive + QStringLiteral(", on the disk it was found on.");
            return done(true);
        }
        here.previousKeptAs = copy;
        lines << QStringLiteral("The previous archive, which the run kept as ") + copy +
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

QList<ArchiveRecord::PartsChange> clearUnfinished(const QString &configuration, const QString &archive,
                                                  QStringList &lines)
{
    QList<ArchiveRecord::PartsChange> changes;
    const QList<ArchiveRecord::SpannedSet> runs = ArchiveRecord::unfinishedParts(configuration, archive);
    if (runs.isEmpty())
        return changes;
    QStringList names{archive};
    names << existingPieces(archive).values();
    for (const ArchiveRecord::SpannedSet &left : runs) {
        ArchiveRecord::PartsChange change{archive};
        change.unfinished = true;
        QSet<qint64> sizes;
        for (const QString &identity : left.parts)
            sizes.insert(identity.section(u':', 0, 0).toLongLong());
        for (const QString &name : std::as_const(names)) {
            const QString identity = unfinishedIdentityOfSize(name, sizes);
            const int number = identity.isEmpty() ? 0 : left.parts.key(identity, 0);
            if (number == 0 || change.forgotten.contains(identity) || removeRecorded({{name, identity}}).removed.isEmpty())
                continue;
            change.forgotten << identity;
            lines << QStringLiteral("Part %1 of a run of this backup that did not finish, %2 on this disk, was deleted.")
                         .arg(number)
                         .arg(name);
        }
        // The previous archive that run moved to a numbered copy on this disk, by its bytes;
        // found under its own name, it is waited for no more.
        const QSet<qint64> asideSize{left.aside.section(u':', 0, 0).toLongLong()};
        if (!left.aside.isEmpty() && unfinishedIdentityOfSize(archive, asideSize) == left.aside)
            change.asideBack = left.aside;
        if (!left.aside.isEmpty() && !exists(archive)) {
            for (const QString &name : namesBeside(archive)) {
                const QString copy = besidePath(archive, name);
                if (copyNumberOf(archive, copy) <= 0 || unfinishedIdentityOfSize(copy, asideSize) != left.aside)
                    continue;
                if (moveSet(copy, archive, Order::PiecesFirst) == 0) {
                    change.asideBack = left.aside;
                    lines << QStringLiteral("The previous archive, which a run of this backup that did not finish "
                                            "kept as ") + copy + QStringLiteral(", has its own name again, ") +
                                 archive + u'.';
                }
                break;
            }
        }
        if (!change.isEmpty())
            changes << change;
    }
    return changes;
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
    const bool older = olderSetPart(ArchiveRecord::sets(run.plan.configuration, run.plan.archive), run.asideIdentity);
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
    if (moveSet(copy, archive, Order::PiecesFirst) != 0) {
        record({{"AsideBack", flag(false)}});
        return {QStringLiteral("The previous archive could not get its name back on the disk in the drive: it is "
                               "kept there as ") + copy};
    }
    run.asideBack = true;
    return {QStringLiteral("The previous archive has its name back on the disk in the drive, ") + archive +
            QStringLiteral(", before the run asks for a disk: it is set aside again only if this disk takes the new "
                           "set's first part.")};
}

qint64 RoomOfPrevious::room() const
{
    return free + bytes - ZipSplitSink::DiskReserve;
}

bool RoomOfPrevious::suffices(qint64 bytesLeft) const
{
    return bytesLeft >= 0 && room() >= ZipSplitSink::MinimumPieceSize && bytesLeft <= room();
}

bool makeRoom(QStringList &lines, const std::function<RoomAnswer(const RoomOfPrevious &)> &answer)
{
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
    // What of the previous set this disk holds, each with the line that says it went.
    struct Removable
    {
        QList<RecordedFile> files;
        // The part of the previous set under its part's name; 0 for the archive set aside.
        int part;
        QString line;
    };
    QList<Removable> removable;
    // The old archive the run set aside on this disk, when it is the configuration's own.
    const QString &copy = run.plan.copy;
    if (run.asideMoved && !run.plan.oldIdentity.isEmpty() && !run.asideIdentity.isEmpty() && exists(copy) &&
        identifyInFolder(copy) == run.asideIdentity) {
        QList<RecordedFile> aside = asideSet(run);
        aside.removeIf([](const RecordedFile &file) { return !exists(file.path); });
        removable.append({aside, 0, QStringLiteral("The previous archive of this backup, kept on this disk as ") + copy +
                                     QStringLiteral(", was removed to make room for the new set, which replaces it.")});
    }
    // The previous set's pieces under the part's names on this disk; none of this run's.
    const QList<ArchiveRecord::SpannedSet> recorded = ArchiveRecord::sets(run.plan.configuration, archive);
    const QList<QString> ownParts = partIdentities(run.parts).values();
    QStringList names{archive};
    names << existingPieces(archive).values();
    for (const QString &name : std::as_const(names)) {
        const QFileInfo info(name);
        if (!info.isFile() || info.isSymLink())
            continue;
        const QString identity = identifyInFolder(name);
        const int number = recordedPartNumber(recorded, identity);
        if (number == 0 || ownParts.contains(identity))
            continue;
        removable.append({{{name, identity}},
                          number,
                          QStringLiteral("Part %1 of this backup's previous set, %2 on this disk, was removed to make "
                                         "room for the new set, which replaces it.")
                              .arg(number)
                              .arg(name)});
    }
    if (removable.isEmpty())
        return made;
    // The first removal of the run is asked about: until then the previous set is whole.
    if (!run.roomAgreed) {
        RoomOfPrevious room;
        for (const Removable &each : std::as_const(removable)) {
            if (each.part == 0)
                room.setAside = copy;
            else
                room.parts.insert(each.part, each.files.first().path);
            for (const RecordedFile &file : each.files)
                room.bytes += file.identity.section(u':', 0, 0).toLongLong();
        }
        room.free = DriveInfoProvider::instance().driveFor(QFileInfo(archive).absolutePath()).bytesAvailable;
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
        run.removedForRoom << removedIdentities(each.files, removal);
        lines << each.line;
    }
    if (removedAny)
        record({{"RemovedForRoom", run.removedForRoom.join(u',')}});
    return made || removedAny;
}

bool stoppedForRoom()
{
    return current().stoppedForRoom;
}

DiskRoom diskRoom()
{
    DiskRoom room;
    const Run &run = current();
    if (run.stage != Run::Writing || !run.plan.inPlace)
        return room;
    room.keepsPrevious = keepsOld(run.plan, false);
    if (const QString kept = keptAs(); !kept.isEmpty() && exists(kept))
        room.setAside = kept;
    const QList<ArchiveRecord::SpannedSet> recorded = ArchiveRecord::sets(run.plan.configuration, run.plan.archive);
    room.olderAside = !run.asideIdentity.isEmpty() && olderSetPart(recorded, run.asideIdentity);
    QSet<qint64> sizes;
    for (const ArchiveRecord::SpannedSet &set : recorded) {
        for (const QString &identity : set.parts)
            sizes.insert(identity.section(u':', 0, 0).toLongLong());
    }
    inFolder(run.plan.archive, [&](const SharedFolderFile::Folder &folder, const QString &) {
        QStringList names = folder.names(QStringLiteral("*"), SharedFolderFile::Folder::Listing::WithFolders);
        names.sort(Qt::CaseInsensitive);
        for (const QString &name : std::as_const(names)) {
            const QString path = besidePath(run.plan.archive, name);
            if (path == room.setAside || name == QStringLiteral("lost+found"))
                continue;
            const SharedFolderFile::Identity file = folder.identity(name);
            const bool previous = run.asideBack && path == run.plan.archive;
            const QString identity = file.regular && (sizes.contains(file.size) || previous)
                ? ArchiveRecord::identify(folder, name) : QString();
            // The old archive, put back under its own name before this request.
            if (previous && identity == run.asideIdentity) {
                room.previous = path;
                continue;
            }
            const int number = identity.isEmpty() ? 0 : recordedPartNumber(recorded, identity);
            if (number > 0)
                (olderSetPart(recorded, identity) ? room.olderParts : room.previousParts).insert(number, path);
            else
                room.others << name;
        }
    });
    return room;
}

} // namespace PendingArchive
