// The run's archive from its start to its end: the state of the run under way (begin(),
// written(), recordSettled(), end()), the names the user knows for its files, and an
// update's start from the old archive under the working name.

#include "program/run/pendingarchive.h"
#include "program/run/pendingarchiveinternal.h"

#include "platform/system/destinationfilesystem.h"
#include "platform/system/shownsize.h"
#include "platform/zip/zipsplitsink.h"
#include "program/run/archivename.h"
#include "program/run/systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include <sys/stat.h>

namespace PendingArchive {

using namespace Internal;

namespace {

// Removes what the run itself just made at `name` in `folder` (a second name or a copy of
// an update's starting point), known by `made`, the identity it had then: never a file
// another put at the name since.
bool removeMade(const SharedFolderFile::Folder &folder, const QString &name, const SharedFolderFile::Identity &made)
{
    const SharedFolderFile::Identity now = folder.identity(name);
    return now.exists && now.device == made.device && now.inode == made.inode && folder.removeFile(name);
}

// Why the copy an update starts from could not be written, by the system's error: a disk
// without room for it is said to be one, with the room there and the room the copy takes.
QString copyFailure(int error, qint64 size, const QString &folder)
{
    if (error != ENOSPC && error != EDQUOT)
        return systemError(error != 0 ? error : EIO);
    const QStringList figures = ShownSize::apart({DestinationFileSystem::of(folder).bytesFree(), size});
    return QStringLiteral("no room for the copy: the destination has %1 free, and the copy takes %2")
        .arg(figures[0], figures[1]);
}

// Gives the run's working file at `to` the old archive at `from` to start an update from:
// a second name for it, or where the disk has none, a copy. Only the regular file the run
// found there and read to know it as its own (`found`) is taken, never a link at the
// name, nor another file put in its place since. Empty when done, else why not.
QString startFrom(const QString &from, const QString &to, const SharedFolderFile::Identity &found)
{
    const QFileInfo target(QDir::cleanPath(QFileInfo(to).absoluteFilePath()));
    const QString why = inFolder(from, [&](const SharedFolderFile::Folder &folder, const QString &name) -> QString {
        const auto isFound = [&found](const SharedFolderFile::Identity &file) {
            return found.exists && file.exists && file.regular && file.device == found.device &&
                   file.inode == found.inode && file.size == found.size;
        };
        const QString replaced = QStringLiteral("it is no longer the file this backup found");
        if (target.path() != folder.path())
            return systemError(EXDEV);
        const QString working = target.fileName();
        const SharedFolderFile::Identity now = folder.identity(name);
        if (now.exists && !now.regular)
            return QStringLiteral("it is not a regular file");
        if (!isFound(now))
            return replaced;
        if (folder.linkFile(name, working)) {
            const SharedFolderFile::Identity made = folder.identity(working);
            if (isFound(made))
                return {};
            removeMade(folder, working, made);
            return replaced;
        }
        QFile original;
        if (!folder.openForReading(original, name))
            return systemError(errno);
        if (!isFound(SharedFolderFile::identity(original)))
            return replaced;
        QFile copy;
        if (!folder.createFile(copy, working))
            return systemError(errno);
        const SharedFolderFile::Identity made = SharedFolderFile::identity(copy);
        // The copy is the archive to be: it keeps who may read the original, where the disk
        // keeps modes at all (one without hard links often has none to set).
        copy.setPermissions(original.permissions());
        bool written = true;
        int writeError = 0;
        for (QByteArray block; written && !(block = original.read(1 << 20)).isEmpty();) {
            written = copy.write(block) == block.size();
            writeError = written ? 0 : errno;
        }
        if (written && original.error() == QFileDevice::NoError && !copy.flush()) {
            written = false;
            writeError = errno;
        }
        const bool copied = written && original.error() == QFileDevice::NoError;
        // It keeps the original's time of change, so that the seal of those bytes proves it too.
        struct stat state;
        if (copied && ::fstat(original.handle(), &state) == 0) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, state.st_mtim};
            ::futimens(copy.handle(), times);
        }
        const QString error = copied   ? QString()
                              : !written ? copyFailure(writeError, original.size(), folder.path())
                                         : original.errorString();
        copy.close();
        if (!copied)
            removeMade(folder, working, made);
        return error;
    });
    if (why.isEmpty())
        return {};
    return QStringLiteral("The archive ") + from + QStringLiteral(" could not be copied to be updated beside itself (") +
           why + u')';
}

// startFrom() for the old archive and, when it is a split set, each of its pieces under the
// working set's names, so that the update reads the whole set under them: each only the
// file found as that piece (`foundPieces`, by number from 1). Empty when done, else why
// not: what was given a working name is then taken back.
QString startFromSet(const QString &from, const QString &to, const SharedFolderFile::Identity &found,
                     const QList<SharedFolderFile::Identity> &foundPieces)
{
    if (const QString why = startFrom(from, to, found); !why.isEmpty())
        return why;
    // What was given a working name, and which file it was then.
    QList<std::pair<QString, SharedFolderFile::Identity>> given{{to, fileAt(to)}};
    const QMap<int, QString> pieces = setPieces(from);
    for (auto piece = pieces.cbegin(); piece != pieces.cend(); ++piece) {
        const QString name = ZipSplitSink::splitPieceName(to, piece.key());
        if (const QString why = startFrom(piece.value(), name, foundPieces.value(piece.key() - 1)); !why.isEmpty()) {
            for (const auto &[path, made] : std::as_const(given)) {
                inFolder(path, [&made](const SharedFolderFile::Folder &folder, const QString &working) {
                    return removeMade(folder, working, made);
                });
            }
            return why;
        }
        given.append({name, fileAt(name)});
    }
    return {};
}

// The path as the engine tells it of a file it wrote, whichever way it was written.
QString cleanedPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}


// Locks the configuration's journal for the run (`run`, new) for the whole run, so that no
// other instance of the program takes it for one that never ended. False with `failure`
// when the run may not go on; a folder that takes no journal leaves the run without one
// (unjournaled() says why).
bool lockJournal(Run &run, const QString &configuration, QString &failure)
{
    run.journalLock = std::make_unique<FileLock>();
    const QString journal = journalPath(configuration);
    const bool locked = run.journalLock->tryLock(journal, true);
    // What another user put at the journal's name since the earlier run was looked at (a
    // file of his, a pipe) is neither written nor removed.
    const bool opened = locked || run.journalLock->error() == EINVAL;
    if (opened && !trustedJournal(journal)) {
        failure = untrustedJournal(journal);
        run = Run();
        return false;
    }
    if (!locked) {
        if (!journalRefusedByFolder(run.journalLock->error())) {
            failure = lockFailure(*run.journalLock, configuration);
            run = Run();
            return false;
        }
        run.unjournaled = lockFailure(*run.journalLock, configuration);
        run.journalLock.reset();
    }
    return true;
}

// Writes the journal's first values, before the run changes anything: a run cut short
// without its journal could not be put right. False with `failure` when the run may not go
// on; a folder that takes no journal leaves the run without one.
bool startJournal(const QString &configuration, std::initializer_list<std::pair<const char *, QString>> values,
                  QString &failure)
{
    if (record(values))
        return true;
    const int error = errno;
    if (!journalRefusedByFolder(error)) {
        failure = journalFailure(configuration, error);
        finish();
        return false;
    }
    Run &run = current();
    run.journalLock->removeFile();
    run.journalLock.reset();
    run.unjournaled = journalFailure(configuration, error);
    return true;
}

} // namespace

namespace Internal {

Run &current()
{
    static Run run;
    return run;
}

} // namespace Internal

QString begin(const Plan &plan, QString &failure)
{
    // Another user's file (a pipe, a link) at the archive's name is never opened nor
    // replaced. Written beside it, the run's archive is kept under a free numbered copy at
    // its commit; written in place, with a link on the way, or in a folder another user
    // has where others can write, there is nowhere to write.
    SharedFolderFile::Refusal refused = SharedFolderFile::destinationRefusal(QFileInfo(plan.archive).path());
    if (!refused.refused())
        refused = SharedFolderFile::refusal(plan.archive);
    if (refused.refused() && (refused.onTheWay || plan.inPlace)) {
        failure = archiveRefusal(plan.archive, refused);
        return {};
    }
    Run &run = current();
    run = Run();
    // What an earlier run left for its own record is none of this one's.
    leftParts() = {};
    run.plan = plan;
    run.refusedAtStart = refused;
    if (!lockJournal(run, plan.configuration, failure))
        return {};
    // Written in place, the sets past "Keep last" on the disk in the drive go before
    // anything of it is set aside: they are no previous backup to keep.
    if (plan.inPlace && !plan.refresh)
        run.freedLines = removeFoundPastKeep(run);
    run.writePath = plan.inPlace ? plan.archive : ArchiveName::pendingName(plan.archive, ArchiveName::newRunMark());
    // An update knows the old archive as the file its plan read; any other file at the
    // name is none of its own.
    const bool update = plan.refresh && !plan.inPlace;
    run.found = update ? FileIdentity{plan.oldFile.exists, plan.oldFile.device, plan.oldFile.inode}
                       : identityOf(plan.archive);
    const bool moveAside = plan.inPlace && !plan.refresh && exists(plan.archive);
    // What is moved aside is known by its bytes: the disk in the drive may be another when
    // it is put back.
    run.asideIdentity = moveAside ? identifyInFolder(plan.archive) : QString();
    // Recorded before anything is changed: a run cut short without its journal could not
    // be put right. A journal of an earlier run that could not be put right is replaced:
    // its temporary files are cleared below, and a copy it set aside keeps its visible
    // numbered name.
    if (!startJournal(plan.configuration,
                      {{"Archive", plan.archive},
                       {"Temporary", plan.inPlace ? QString() : run.writePath},
                       {"Copy", plan.copy},
                       {"Refresh", flag(plan.refresh)},
                       {"Aside", flag(moveAside)},
                       {"RemovableDisks", flag(plan.removableDisks)},
                       {"CopyIdentity", run.asideIdentity},
                       {"Drive", plan.recordChange.drive},
                       {"PreviousRemoved", flag(plan.previousRemoved)},
                       {"Committing", flag(false)}},
                      failure))
        return {};
    if (moveAside) {
        if (moveSet(plan.archive, plan.copy, Order::PiecesFirst) != 0) {
            failure = QStringLiteral("Could not keep the old archive as ") + plan.copy;
            finish();
            return {};
        }
        run.asideMoved = true;
    } else if (!plan.inPlace) {
        // An update starts from the old archive, which keeps its name until the updated
        // one has taken its place. Another user's file at its name is none to start from.
        // Its pieces are given their working names in the one folder the archive is in.
        const HeldFolder destination(plan.archive);
        const QString why = !update || !run.found.exists ? QString()
            : refused.refused()                           ? archiveRefusal(plan.archive, refused)
                                                          : startFromSet(plan.archive, run.writePath, plan.oldFile, plan.oldPieces);
        if (!why.isEmpty()) {
            failure = why;
            finish();
            return {};
        }
    }
    run.stage = Run::Writing;
    // An update's starting point is the run's own from the start.
    if (plan.refresh)
        written();
    return run.writePath;
}

bool beginOnDiscs(const QString &configuration, QString &failure)
{
    Run &run = current();
    run = Run();
    leftParts() = {};
    if (!lockJournal(run, configuration, failure) ||
        !startJournal(configuration, {{"Archive", QString()}, {"OnDiscs", flag(true)}}, failure))
        return false;
    run.stage = Run::OnDiscs;
    return true;
}

void discPartsWritten(const QString &set, const QMap<int, QString> &parts)
{
    if (current().stage != Run::OnDiscs)
        return;
    QStringList texts;
    for (auto part = parts.cbegin(); part != parts.cend(); ++part)
        texts << QString::number(part.key()) + u'=' + part.value();
    record({{"DiscSet", set}, {"DiscParts", texts.join(u',')}});
}

QStringList freeDisk()
{
    Run &run = current();
    if (run.stage != Run::Writing || !run.plan.inPlace)
        return {};
    QStringList lines = std::exchange(run.freedLines, {});
    if (!run.plan.refresh)
        lines << removeFoundPastKeep(run);
    return lines;
}

QString unjournaled()
{
    return current().unjournaled;
}

bool pending()
{
    return current().stage == Run::Writing;
}

void fileWritten(const QString &path, qint64 size, const QByteArray &digest, const QString &seal)
{
    Run &run = current();
    if (run.stage != Run::Writing || digest.isEmpty())
        return;
    run.writtenFiles.insert(cleanedPath(path), ArchiveRecord::identity(size, digest));
    // A seal proves the identity only of the bytes it was taken of.
    if (const FileDigest::Seal sealed = FileDigest::Seal::fromText(seal);
        sealed.valid() && sealed.size == size && sealed.sha256 == digest)
        run.writtenSeals.insert(cleanedPath(path), sealed);
}

void sealBroken()
{
    Run &run = current();
    if (run.stage != Run::Writing || run.plan.oldIdentity.isEmpty())
        return;
    run.plan.recordChange.seals.insert(run.plan.oldIdentity, FileDigest::Seal());
    for (const QString &piece : run.plan.recordChange.pieces.value(run.plan.oldIdentity))
        run.plan.recordChange.seals.insert(piece, FileDigest::Seal());
}

void leftAsItWas()
{
    Run &run = current();
    if (run.stage == Run::Writing && run.plan.refresh && !run.plan.inPlace)
        run.unchanged = true;
}

void written()
{
    Run &run = current();
    if (run.stage != Run::Writing)
        return;
    // Written in place, the last part told under the archive's name is the one the disk in
    // the drive holds under it.
    const QString archive = cleanedPath(run.writePath);
    run.identity = run.writtenFiles.value(archive);
    run.seal = run.writtenSeals.value(archive);
    run.pieces.clear();
    run.pieceSeals.clear();
    for (int n = 1; run.writtenFiles.contains(ZipSplitSink::splitPieceName(archive, n)); ++n) {
        const QString piece = ZipSplitSink::splitPieceName(archive, n);
        run.pieces << run.writtenFiles.value(piece);
        if (run.writtenSeals.contains(piece))
            run.pieceSeals.insert(run.pieces.last(), run.writtenSeals.value(piece));
    }
    if (run.plan.inPlace) {
        record({{"ArchiveIdentity", run.identity}});
        return;
    }
    run.written = setIdentity(run.writePath);
    record({{"TemporaryIdentity", run.written},
            {"ArchiveIdentity", run.identity},
            {"PieceIdentities", run.pieces.join(u',')}});
}

QString keptAs()
{
    const Run &run = current();
    if (run.stage != Run::Writing || !keepsOld(run.plan, true) || asideRemovedForRoom(run))
        return {};
    return (run.asideMoved && !run.asideBack) || (!run.plan.inPlace && exists(run.plan.archive)) ? run.plan.copy : QString();
}

QString unrefreshed()
{
    return current().plan.unrefreshed;
}

bool recordSettled(IniFile &configuration)
{
    const Run &run = current();
    ArchiveRecord::PartsChange left;
    std::swap(left, leftParts());
    return applyLeft(configuration, left) && (run.stage != Run::Committed || run.settled.apply(configuration));
}

void end()
{
    if (current().stage == Run::Committed || current().stage == Run::OnDiscs)
        finish();
}

QString shownName(const QString &path)
{
    const Run &run = current();
    if (run.stage == Run::Idle || run.stage == Run::OnDiscs || run.plan.inPlace)
        return path;
    const QString pendingFront = ArchiveName::baseName(run.writePath);
    if (!path.startsWith(pendingFront))
        return path;
    const QString rest = path.mid(pendingFront.size());
    // A piece keeps its number; the archive and its temporary files are the archive.
    const bool piece = rest.size() > 2 && rest.startsWith(QStringLiteral(".z")) &&
                       std::all_of(rest.cbegin() + 2, rest.cend(), [](QChar c) { return c.isDigit(); });
    return piece ? ArchiveName::baseName(run.plan.archive) + rest : run.plan.archive;
}

} // namespace PendingArchive
