// The room a run's archive needs at its destination: judged before anything is written
// where the new archive is to be written beside the old one it replaces, and said after a
// disk filled up under it. The destination's free room is read through its file system's
// door (DestinationFileSystem).

#include "program/run/pendingarchive.h"
#include "program/run/pendingarchiveinternal.h"

#include "platform/system/destinationfilesystem.h"
#include "platform/system/shownname.h"
#include "platform/system/shownsize.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <unistd.h>

namespace PendingArchive {

using namespace Internal;

namespace {

QString folderOf(const QString &archive)
{
    return QFileInfo(archive).absolutePath();
}

// The size of an archive with its pieces.
qint64 archiveSetSize(const QString &archive)
{
    qint64 size = QFileInfo(archive).size();
    for (const QString &piece : existingPieces(archive))
        size += QFileInfo(piece).size();
    return size;
}

// "The destination F has X free: not room enough for the new backup (about Y) beside the
// previous one, A, which it replaces only once the new one is complete."
QString lackText(const QString &archive, const RoomBeside &room, bool escaped)
{
    const QStringList figures = ShownSize::apart({room.free, room.needed});
    const auto shown = [escaped](const QString &name) { return escaped ? ShownName::escaped(name) : name; };
    const QString what = room.needed > room.previous
        ? QStringLiteral("the new backup and the copy of the previous one it is updated from (about %1)")
        : QStringLiteral("the new backup (about %1)");
    return QStringLiteral("The destination %1 has %2 free: not room enough for %3 beside the previous one, %4, which it "
                          "replaces only once the new one is complete.")
        .arg(shown(folderOf(archive)), figures[0], what.arg(figures[1]), shown(archive));
}

} // namespace

RoomBeside roomBeside(const Plan &plan)
{
    RoomBeside room;
    // Only the configuration's own archive, which the new one replaces (Overwrite) or
    // updates, is written beside; a kept one stays as a copy, and a set written in place
    // makes its room disk by disk.
    if (plan.inPlace || plan.keepOld || plan.foreignOld || plan.oldIdentity.isEmpty() || !plan.oldFile.exists)
        return room;
    room.previous = plan.oldFile.size;
    for (const SharedFolderFile::Identity &piece : plan.oldPieces)
        room.previous += piece.size;
    const DestinationFileSystem disk = DestinationFileSystem::of(folderOf(plan.archive));
    // The new backup is taken to be as large as the previous one; an update reads the old
    // archive under a second name, a copy of it where the disk has no second names.
    room.needed = room.previous + (plan.refresh && !disk.takesSecondNames() ? room.previous : 0);
    room.free = disk.bytesFree();
    return room;
}

QString roomBesideQuestion(const Plan &plan, const RoomBeside &room)
{
    return lackText(plan.archive, room, true) +
           QStringLiteral("\r\n\r\nYes removes the previous backup first, and writes the new one in its room: until "
                          "the new backup is whole there is none.") +
           (plan.refresh ? QStringLiteral(" The new backup is then made from the sources, with nothing left to "
                                          "refresh.")
                         : QString()) +
           QStringLiteral("\r\n\r\nNo and Cancel keep the previous backup, and the run stops.");
}

QString roomBesideFailure(const Plan &plan, const RoomBeside &room)
{
    const QString lack = ShownSize::apart({room.needed - room.free}).constFirst();
    return lackText(plan.archive, room, false) +
           QStringLiteral(" Nothing was written. Make at least %1 more free there, run the backup by hand to have the "
                          "previous backup removed first, or give it another destination.")
               .arg(lack);
}

QString roomBesideKept(const QString &archive)
{
    return QStringLiteral("The previous backup ") + archive +
           QStringLiteral(" is kept as it was: the run stopped, as answered, for want of room beside it.");
}

QString previousRemovedText(const QString &archive)
{
    return QStringLiteral("The previous backup ") + archive +
           QStringLiteral(" was removed to make room for the new one: until the new backup is whole there is none.");
}

QString noBackupText(const QString &archive)
{
    return QStringLiteral("There is no backup under ") + archive +
           QStringLiteral(" now: the previous one was removed to make room for the new one, which was not finished. "
                          "Run the backup again.");
}

std::optional<OldArchive> oldArchiveBeside()
{
    const Run &run = current();
    if (run.stage != Run::Writing || run.plan.inPlace || !exists(run.plan.archive))
        return std::nullopt;
    return OldArchive{run.plan.archive, archiveSetSize(run.plan.archive)};
}

QString noRoomText(const QString &archive, qint64 needed, const std::optional<OldArchive> &old)
{
    const QString folder = folderOf(archive);
    if (!QFileInfo(folder).isDir())
        return {};
    const qint64 free = DestinationFileSystem::of(folder).bytesFree();
    // Figures put side by side read apart (bytes where megabytes would read alike).
    const QStringList figures =
        ShownSize::apart({free, needed, std::max<qint64>(needed - free, 0), old ? old->size : 0});
    if (free >= needed)
        return QStringLiteral("The archive could not be written: the destination %1 has %2 free and this backup needs "
                              "about %3 there, so a disk quota stopped it: ask the system's administrator, or choose "
                              "another destination.")
            .arg(folder, figures[0], figures[1]);
    const QString beside = !old ? QString()
                                : QStringLiteral(", beside the old archive (%1, %2), which it replaces only once it "
                                                 "is complete")
                                      .arg(old->path, figures[3]);
    return QStringLiteral("The archive could not be written: the disk is full. The destination %1 has %2 free; this "
                          "backup needs about %3 there%4: make at least %5 more room on that disk, or choose a "
                          "destination with more room.")
        .arg(folder, figures[0], figures[1], beside, figures[2]);
}

QString tooLargeText(const QString &archive, qint64 files)
{
    const DestinationFileSystem disk = DestinationFileSystem::of(folderOf(archive));
    const qint64 largest = disk.largestFile();
    if (largest < 0)
        return {};
    const QStringList figures = ShownSize::apart({files, largest});
    const bool fat = disk.family() == DestinationFileSystem::Family::Fat &&
                     largest == DestinationFileSystem::FatLargestFile;
    return QStringLiteral("This backup takes %1 of files, and its archive may grow larger than %2, the largest file %3 "
                          "takes: nothing was written. Split the archive into pieces of %4 MB or less (Zip Options), ")
               .arg(figures[0], figures[1], disk.largestFileSetBy(), QLocale().toString(largest >> 20)) +
           (fat ? QStringLiteral("or back up to a disk formatted exFAT or ext4.")
                : QStringLiteral("or raise that limit."));
}

} // namespace PendingArchive
