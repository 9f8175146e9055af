// The texts the run's archive code logs and shows: what became of an archive, a copy, a
// part or the journal, and why a step was not taken.

#include "program/run/pendingarchive.h"
#include "program/run/pendingarchiveinternal.h"

#include "platform/system/shownsize.h"
#include "platform/zip/zipresult.h"
#include "program/run/systemerror.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QSet>

#include <cerrno>

#include <sys/statvfs.h>
#include <unistd.h>

namespace PendingArchive {

using namespace Internal;

namespace {

QString runningElsewhere(const QString &configuration)
{
    return QStringLiteral("The backup ") + configuration + QStringLiteral(" is running in another instance of the program");
}

// The size of an archive with its pieces.
qint64 archiveSetSize(const QString &archive)
{
    qint64 size = QFileInfo(archive).size();
    for (const QString &piece : existingPieces(archive))
        size += QFileInfo(piece).size();
    return size;
}

} // namespace

namespace Internal {

// Why a hidden file a journal names was not acted on.
QString notLeftByRunText(const QString &path)
{
    return QStringLiteral("The hidden file ") + path +
           QStringLiteral(" is not the one the run left there (nothing shows it is): it was left as it is.");
}

// A file the run made that it could not remove.
QString notRemovedText(const QString &path, int error)
{
    return QStringLiteral("The run's hidden file ") + path + QStringLiteral(" could not be removed (") +
           systemError(error) + QStringLiteral("): it is left as it is.");
}

// The files under the names of the pieces of the pending archive `pending` that are none
// of the set the run wrote (`own`, by number): another put them there. Each is named, and
// left as it is.
QStringList strangersText(const QString &pending, const QMap<int, QString> &own)
{
    QStringList lines;
    const QMap<int, QString> found = existingPieces(pending);
    for (auto piece = found.cbegin(); piece != found.cend(); ++piece) {
        if (own.value(piece.key()) != piece.value())
            lines << notLeftByRunText(piece.value());
    }
    return lines;
}

QString journalFailure(const QString &configuration, int error)
{
    return QStringLiteral("The run's journal ") + journalPath(configuration) +
           QStringLiteral(" cannot be written (") + systemError(error) +
           QStringLiteral("): without it a run cut short could not be put right");
}

// Why the journal of a configuration could not be locked: another instance holds it, the
// configuration's folder cannot be written, or the journal cannot be made there.
QString lockFailure(const FileLock &lock, const QString &configuration)
{
    const int error = lock.error();
    if (error == EWOULDBLOCK)
        return runningElsewhere(configuration);
    if (error == EACCES || error == EPERM || error == EROFS)
        return QStringLiteral("The folder of the configuration ") + configuration + QStringLiteral(" cannot be written: ")
            + SharedFolderFile::folderProblem(QFileInfo(configuration).path(), error).chopped(1);
    return journalFailure(configuration, error);
}

// A link, a named pipe or another user's file at the archive's name in a folder others
// can write, or a link on its way, may have been put there by another user: the run
// neither opens it nor puts its archive in its place.
QString archiveRefusal(const QString &archive, const SharedFolderFile::Refusal &refused)
{
    if (refused.onTheWay)
        return SharedFolderFile::refusalText(QStringLiteral("The archive"), archive, refused);
    return QStringLiteral("Could not write the archive: ") + inTheWayText(archive, refused);
}

// Why a run's archive does not take its place, and where it is kept instead (`copy`;
// empty when nowhere).
QString foreignArchiveText(const QString &archive, const QString &copy)
{
    return QStringLiteral("Another program put an archive under the name ") + archive +
           QStringLiteral(" while this backup ran: that archive is kept as it is, and this backup's archive is ") +
           (copy.isEmpty() ? QStringLiteral("not put in its place") : QStringLiteral("kept as ") + copy);
}

// The run found at the archive's name a file it may neither open nor replace: where its
// own archive is kept instead.
QString takenNameText(const QString &archive, const SharedFolderFile::Refusal &refused, const QString &copy)
{
    return QStringLiteral("The archive's name was taken when this backup began: ") + inTheWayText(archive, refused) +
           QStringLiteral(" That file is left as it is, and this backup's archive is kept as ") + copy;
}

// A file another program or user put at the name of a piece of the run's set while it ran:
// where the run's archive is kept instead.
QString pieceTakenText(const QString &piece, const QString &copy)
{
    return QStringLiteral("Another program or user put a file under the name ") + piece +
           QStringLiteral(", which a piece of this backup's archive takes, while this backup ran: that file is kept "
                          "as it is, and this backup's archive is kept as ") +
           copy;
}

// The pieces of the configuration's own split set left without its last piece (the
// archive itself): where they are kept, if anywhere.
QString orphansKeptText(const QString &archive, const QStringList &pieces, const QString &copy)
{
    const QString front = QStringLiteral("The pieces ") + pieces.join(QStringLiteral(", ")) +
                          QStringLiteral(" of this backup's earlier archive ") + archive +
                          QStringLiteral(" are left without its last piece ") + QFileInfo(archive).fileName();
    if (copy.isEmpty())
        return front + QStringLiteral(": they could not be moved aside and are left as they are.");
    return front + QStringLiteral(": they are kept as the numbered copy ") + copy +
           QStringLiteral(" (none of this backup's copies), and the new archive takes the name.");
}

// What became of an archive found under the name that the configuration did not write.
QString foreignKeptText(const QString &archive, const QString &copy)
{
    return QStringLiteral("The archive found under the name ") + archive +
           QStringLiteral(" is not one this backup wrote: it is kept as ") + copy +
           QStringLiteral(", none of this backup's copies");
}

// Why the old archive could not be moved to its numbered copy.
QString keepFailure(const QString &copy, int error)
{
    return QStringLiteral("Could not keep the old archive as ") + copy + QStringLiteral(": ") +
           (error == EEXIST ? QStringLiteral("a file already has that name or the name of one of its pieces.")
                            : systemError(error));
}

// Why installSet() failed to put a set in place of `archive`, naming the file in its way
// when that was another than the archive itself.
QString installFailure(int error, const QString &inTheWay, const QString &archive)
{
    if (inTheWay.isEmpty() || inTheWay == archive)
        return systemError(error);
    return inTheWay + QStringLiteral(" has a name the new archive takes (") + systemError(error) + u')';
}

QString oldArchiveDeletedText(const QString &archive, const QStringList &files)
{
    return QStringLiteral("Deleted the old archive ") + archive + QStringLiteral(" (") +
           files.join(QStringLiteral(", ")) + QStringLiteral("), which the new archive replaces.");
}

// Files of the old archive that were not deleted with it: they no longer held the bytes
// this backup wrote.
QString keptChangedText(const QStringList &kept, const QString &archive)
{
    return QStringLiteral("Kept ") + kept.join(QStringLiteral(", ")) + QStringLiteral(" of the old archive ") + archive +
           QStringLiteral(": this backup did not write those bytes (changed or put there since).");
}

// A run writing in place that removed files of the sets it keeps to make room (`removed`,
// each as its entry; `previous` the identity of the previous backup) and did not finish its
// own set, or finished it without files it should hold (`newSetIsBackup`): which sets are
// no longer whole. An entry known by its identity alone counts as the previous backup's.
QString brokenForRoomText(const QList<ArchiveRecord::PartOf> &removed, const QString &previous, bool newSetIsBackup)
{
    QSet<QString> older;
    bool previousBroken = false;
    for (const ArchiveRecord::PartOf &part : removed) {
        if (part.holder == ArchiveRecord::PartOf::Any || (part.holder == ArchiveRecord::PartOf::Set && part.set == previous))
            previousBroken = true;
        else
            older.insert(part.set);
    }
    if (newSetIsBackup)
        return (previousBroken ? QStringLiteral("The previous set of this backup is")
                : older.size() > 1 ? QStringLiteral("Older sets of this backup are")
                                   : QStringLiteral("An older set of this backup is")) +
               QStringLiteral(" no longer whole: its files were removed to make room on the disks for the new set, "
                              "which lacks files. The new set is the backup now.");
    if (previousBroken)
        return QStringLiteral("Neither this backup's previous set nor the new one is whole: to make room on its disks "
                              "the run removed files of the previous set, and it did not finish the new one. Run the "
                              "backup again.");
    const bool many = older.size() > 1;
    return (many ? QStringLiteral("Older sets of this backup are") : QStringLiteral("An older set of this backup is")) +
           QStringLiteral(" no longer whole: to make room on its disks the run removed files of ") +
           (many ? QStringLiteral("them") : QStringLiteral("it")) +
           QStringLiteral(", and it did not finish the new set. It removed none of the previous backup's files. Run "
                          "the backup again.");
}

// What of an old copy past "Keep last", or of an old archive the new one replaced, is not
// under the archive's names on the disk in the drive (its parts' numbers with their
// sizes): its disk is out, or the part was renamed or changed there. Nothing tells which,
// the record knowing parts by their bytes alone.
QString pastKeepWaitingText(const QString &archive, const QStringList &waiting, bool replaced)
{
    const QString parts = waiting.size() == 1
        ? QStringLiteral("its part ") + waiting.first() +
              QStringLiteral(" is not under the archive's names on the disk in the drive: it will be deleted when it is "
                             "found there")
        : QStringLiteral("its parts ") + waiting.join(QStringLiteral(", ")) +
              QStringLiteral(" are not under the archive's names on the disk in the drive: each will be deleted when it "
                             "is found there");
    const QString set = replaced ? QStringLiteral("The old archive ") + archive + QStringLiteral(" was replaced, but ")
                                 : QStringLiteral("An old copy of ") + archive + QStringLiteral(" is past Keep last, but ");
    return set + parts + u'.';
}

// A part of an old copy past "Keep last", or of an old archive the new one replaced, deleted
// where it was found.
QString pastKeepDeletedText(int part, const QString &archive, const QString &file, bool replaced)
{
    return (replaced ? QStringLiteral("Deleted part %1 of the old archive %2, %3, which the new archive replaces.")
                     : QStringLiteral("Deleted part %1 of an old copy of %2, %3, to keep only the newest copies."))
        .arg(part)
        .arg(archive, file);
}

QString untrustedJournal(const QString &journal)
{
    return QStringLiteral("The run's journal ") + journal + QStringLiteral(" is not to be trusted and was left as it is");
}

} // namespace Internal

QString inTheWayText(const QString &path, const SharedFolderFile::Refusal &refused)
{
    if (!refused.refused())
        return ZipResult::text(ZipResult::KindWarning, ZipResult::WarnNameInTheWay);
    return SharedFolderFile::refusalText(QStringLiteral("the file"), path, refused);
}

QString keptText(const QString &copy)
{
    return QStringLiteral("The previous archive is kept as ") + copy;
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
    const QString folder = QFileInfo(archive).absolutePath();
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return {};
    const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    // Figures put side by side read apart (bytes where megabytes would read alike).
    const QStringList figures =
        ShownSize::apart({free, needed, std::max<qint64>(needed - free, 0), old ? old->size : 0});
    if (free >= needed)
        return QStringLiteral("The archive could not be written: the destination %1 has %2 free and this backup needs "
                              "about %3 there, so a disk quota or a limit on the size of files stopped it: ask the "
                              "system's administrator, or choose another destination.")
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

} // namespace PendingArchive
