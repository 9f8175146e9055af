// The commit and the set-aside: the old set moved aside under a hidden name and the new one
// put in its place, each name taken only while free; the old archive kept as a numbered
// copy or put back; giving way to another's archive at the name; discarding a run's
// archive that did not succeed.

#include "program/run/pendingarchive.h"
#include "program/run/pendingarchiveinternal.h"

#include "platform/clock/clock.h"
#include "platform/zip/zipsplitsink.h"
#include "program/run/archivename.h"
#include "program/schedule/datetext.h"

#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace PendingArchive {

using namespace Internal;

namespace {

// Renames in the archive's folder, replacing what has the new name; false with errno set
// when it fails. Only for the archive of a journal of an earlier version (installSet).
bool replaceWith(const QString &from, const QString &to)
{
    return renameInFolder(from, to, SharedFolderFile::Replacing::Replace);
}

// Takes back to their pending names (those `pending` gives) the pieces an interrupted
// installSet gave the archive's names: of `pieces` (the new set's, each where it lies
// now), those no longer under their pending names. Whether all went back.
bool uninstallPieces(const QString &pending, const QMap<int, QString> &pieces)
{
    bool back = true;
    for (auto piece = pieces.cbegin(); piece != pieces.cend(); ++piece) {
        const QString name = ZipSplitSink::splitPieceName(pending, piece.key());
        if (piece.value() != name)
            back = renameIfFree(piece.value(), name) && back;
    }
    return back;
}

// A hidden name for the old set to go aside under, drawn now: one whose names (the
// archive's, and those of its `pieces` pieces) are all free.
QString freePreviousName(const QString &archive, int pieces)
{
    constexpr int Draws = 16;
    QString previous;
    for (int draw = 0; draw < Draws; ++draw) {
        previous = ArchiveName::previousName(archive, ArchiveName::newRunMark());
        bool free = !exists(previous);
        for (int n = 1; free && n <= pieces; ++n)
            free = !exists(ZipSplitSink::splitPieceName(previous, n));
        if (free)
            break;
    }
    return previous;
}

// The pieces under the archive's piece names when no file has the archive's own name: those
// of a set of the configuration's own (one the record holds, every piece found with the
// bytes noted for it) whose last piece is gone, by number; none when any is another's.
QMap<int, QString> orphanedPieces(const Plan &plan)
{
    const QMap<int, QString> found = existingPieces(plan.archive);
    if (found.isEmpty() || exists(plan.archive))
        return {};
    for (const QString &gone : plan.recordChange.forgotten) {
        const QMap<int, QString> noted = ArchiveRecord::setIdentities(plan.configuration, gone);
        const bool own = std::all_of(found.keyValueBegin(), found.keyValueEnd(), [&noted](const auto &piece) {
            return !noted.value(piece.first).isEmpty() && identifyInFolder(piece.second) == noted.value(piece.first);
        });
        if (own)
            return found;
    }
    return {};
}

// What is left of the configuration's own split set whose last piece is gone (the user
// deleted it) goes aside under the next free numbered copy's piece names, as a damaged set
// is kept, so that the new set can take the names; it is none of the configuration's copies
// and is never deleted. Pieces that are not the configuration's own stay where they are,
// and a taken name is named at the commit. The lines that say what became of them.
QStringList keepOrphanedPieces(const Plan &plan)
{
    const QMap<int, QString> pieces = orphanedPieces(plan);
    if (pieces.isEmpty())
        return {};
    const QString name = QFileInfo(plan.archive).fileName();
    int highest = 0;
    for (const QString &beside : namesBeside(plan.archive))
        highest = qMax(highest, ArchiveName::copyNumber(name, beside));
    QStringList names;
    for (const QString &piece : pieces)
        names << QFileInfo(piece).fileName();
    for (int n = highest + 1; n <= ArchiveName::HighestCopy; ++n) {
        const QString copy = copyPath(plan.archive, n);
        QList<QPair<QString, QString>> moved;
        for (auto piece = pieces.cbegin(); piece != pieces.cend(); ++piece) {
            const QString to = ZipSplitSink::splitPieceName(copy, piece.key());
            if (!renameIfFree(piece.value(), to))
                break;
            moved.append({piece.value(), to});
        }
        if (moved.size() == pieces.size())
            return {orphansKeptText(plan.archive, names, copy)};
        const int error = errno;
        for (const auto &[from, to] : std::as_const(moved))
            renameIfFree(to, from);
        if (error != EEXIST)
            break;
    }
    return {orphansKeptText(plan.archive, names, {})};
}

// Another program's (or another user's) archive took the name while the run wrote its
// own, or a file took the name of one of its pieces (`takenPiece`): the run's archive is
// kept under the next free numbered copy, which the run's end records as the
// configuration's own, and the run is committed so; "Keep last" then counts it as the
// archive (see settleBeside()). Not done when no copy's name could be taken: the run's
// archive then goes.
void giveWay(Outcome &outcome, bool filesLeftOut, const QString &takenPiece = {})
{
    Run &run = current();
    const QString archive = run.plan.archive;
    const QString copy = keepUnderFreeCopy(run.writePath, archive);
    outcome.done = !copy.isEmpty();
    if (!outcome.done) {
        outcome.lines << foreignArchiveText(archive);
        discard();
        return;
    }
    outcome.told << (!takenPiece.isEmpty()           ? pieceTakenText(takenPiece, copy)
                     : run.refusedAtStart.refused() ? takenNameText(archive, run.refusedAtStart, copy)
                                                    : foreignArchiveText(archive, copy));
    run.stage = Run::Committed;
    record({{"KeptAs", copy},
            {"KeptIdentity", run.identity},
            {"Owned", run.plan.recordChange.written.join(u',')},
            {"Gone", run.plan.recordChange.forgotten.join(u',')},
            {"Disk", run.plan.recordChange.disk},
            {"Drive", run.plan.recordChange.drive},
            {"Ended", DateText::runTime(Clock::now())},
            {"Committing", flag(false)}});
    run.settled = Settled();
    outcome.lines << settleBeside(run.plan, copy, filesLeftOut, outcome.told, run.settled);
}

// The update left the archive as it was: the working name the run gave it goes (what
// could not be removed is told), and the run is committed with the record as the run
// found it; the archive, untouched, keeps its identity and seal there.
void keepUnchanged(Outcome &outcome, bool filesLeftOut)
{
    Run &run = current();
    QStringList left;
    removeRunFiles(run.writePath, run.written, left);
    outcome.told << left;
    run.stage = Run::Committed;
    run.settled = Settled();
    run.settled.record = run.plan.recordChange;
    run.settled.incompleteKnown = true;
    run.settled.incomplete = filesLeftOut;
    run.settled.refresh = true;
    outcome.done = true;
}

} // namespace

namespace Internal {

// Renames in the archive's folder only while no file has the new name; false with errno
// set (EEXIST when one has). Every piece and part of a set is moved so: none is ever put
// over a file (another set's piece, the user's file) that the move did not free itself.
bool renameIfFree(const QString &from, const QString &to)
{
    return renameInFolder(from, to, SharedFolderFile::Replacing::OnlyIfFree);
}

// Moves an archive and its pieces (a split set's, or the later parts of a set spanned on
// a disk that is never exchanged) to another archive name that is free; on a failure what
// was moved goes back (`restored` tells whether all of it did). 0 when moved; EEXIST when
// a file has a name the set would take; else the system's error. Each name is taken only
// while free: another program, or another user where others can write the folder, may take
// one meanwhile.
int moveSet(const QString &from, const QString &to, Order order, bool *restored)
{
    QList<QPair<QString, QString>> steps;
    const QMap<int, QString> pieces = setPieces(from);
    for (auto piece = pieces.cbegin(); piece != pieces.cend(); ++piece)
        steps.append({piece.value(), ArchiveName::pieceNameIn(to, from, piece.value(), piece.key())});
    if (exists(from)) {
        if (order == Order::ArchiveFirst)
            steps.prepend({from, to});
        else
            steps.append({from, to});
    }
    if (restored)
        *restored = true;
    for (const auto &step : std::as_const(steps)) {
        if (exists(step.second))
            return EEXIST;
    }
    for (qsizetype done = 0; done < steps.size(); ++done) {
        if (renameIfFree(steps[done].first, steps[done].second))
            continue;
        const int error = errno;
        // Back in the opposite order: the archive, moved first, goes back last.
        for (qsizetype back = done - 1; back >= 0; --back) {
            if (!renameIfFree(steps[back].second, steps[back].first) && restored)
                *restored = false;
        }
        return error;
    }
    return 0;
}

// Puts the set `from` in place of the set `to`, whose own pieces have gone aside: each
// of its `pieces` (by number, each where it lies now) over its namesake, the archive
// itself last. Only those pieces move: a file under a piece's pending name that is none of
// them (another put it there) stays, and so does a file under a piece's name that was no
// part of the old set (the user's Data.z42). Every step may be repeated, so that a later
// attempt can finish it. 0 when done, else the system's error. Nothing is replaced: a name
// another program took meanwhile fails the step (EEXIST, or EISDIR for a folder), and
// `inTheWay` names what has it; only a journal of an earlier version, which left a single
// old archive where it was, has it replaced (`replaceArchive`).
int installSet(const QString &from, const QString &to, const QMap<int, QString> &pieces, QString &inTheWay,
               bool replaceArchive)
{
    const auto moved = [&inTheWay](const QString &file, const QString &name) {
        if (renameIfFree(file, name))
            return 0;
        if (errno != EEXIST)
            return errno;
        inTheWay = name;
        return isFolder(name) ? EISDIR : EEXIST;
    };
    for (auto piece = pieces.cbegin(); piece != pieces.cend(); ++piece) {
        const QString name = ZipSplitSink::splitPieceName(to, piece.key());
        if (piece.value() == name)
            continue;
        if (const int error = moved(piece.value(), name))
            return error;
    }
    if (!exists(from))
        return exists(to) ? 0 : ENOENT;
    if (replaceArchive)
        return replaceWith(from, to) ? 0 : errno;
    return moved(from, to);
}

// Removes every file the run made under its hidden names (those of `pending`, the name it
// drew for its new archive, which nobody could foresee and its journal kept before any was
// made): the archive and the pieces the engine put in place, the working files it wrote
// them into, and an update's second names for the old set. A file whose identity the run
// recorded (`recorded`, as setIdentity() gave it) goes only while it still has it; once the
// archive has another, the pieces it counts are that file's and stay too. Every other file
// under those names goes by its name alone. `lines` name what is left: what another put
// there, and what could not be removed. False when a file of the run could not be removed,
// or its folder cannot be reached.
bool removeRunFiles(const QString &pending, const QString &recorded, QStringList &lines)
{
    const QStringList identities = recorded.split(u',', Qt::SkipEmptyParts);
    return inFolder(pending, [&](const SharedFolderFile::Folder &folder, const QString &name) {
        if (!folder.isOpen())
            return false;
        bool removed = true;
        const QString front = pending.left(pending.size() - name.size());
        const auto identityThere = [&folder](const QString &file) {
            const SharedFolderFile::Identity now = folder.identity(file);
            return identityText(FileIdentity{now.exists, now.device, now.inode});
        };
        const auto remove = [&](const QString &file) {
            if (folder.removeFile(file) || errno == ENOENT)
                return;
            const int error = errno;
            // A link or another user's file put there, where others can write: none of the run's.
            if (SharedFolderFile::refusal(front + file).refused()) {
                lines << notLeftByRunText(front + file);
                return;
            }
            lines << notRemovedText(front + file, error);
            removed = false;
        };
        // What has the archive's hidden name is another's file now: it stays, with the pieces it counts.
        const bool replaced = !identities.isEmpty() && folder.identity(name).exists && identityThere(name) != identities.first();
        if (replaced)
            lines << notLeftByRunText(pending);
        else if (folder.identity(name).exists)
            remove(name);
        const QMap<int, QString> pieces = ArchiveName::existingPieces(folder, name);
        for (auto piece = pieces.cbegin(); piece != pieces.cend(); ++piece) {
            const QString noted = identities.value(piece.key());
            if (replaced && !noted.isEmpty())
                continue;
            if (!noted.isEmpty() && identityThere(piece.value()) != noted)
                lines << notLeftByRunText(front + piece.value());
            else
                remove(piece.value());
        }
        for (const QString &working : folder.names(SharedFolderFile::workingNamePattern(name)))
            remove(working);
        return removed;
    });
}

// Keeps a set that cannot have the archive's name (another program's archive has it now)
// under the next free numbered copy, past every name there that looks like a copy, each
// name taken only while free. The copy; empty when none could be taken.
QString keepUnderFreeCopy(const QString &set, const QString &archive)
{
    const QString name = QFileInfo(archive).fileName();
    int highest = 0;
    for (const QString &beside : namesBeside(archive))
        highest = qMax(highest, ArchiveName::copyNumber(name, beside));
    for (int n = highest + 1; n <= ArchiveName::HighestCopy; ++n) {
        const QString copy = copyPath(archive, n);
        const int error = moveSet(set, copy, Order::PiecesFirst);
        if (error == 0)
            return copy;
        if (error != EEXIST)
            return {};
    }
    return {};
}

// The names the user knew the files of a set by, under the archive's name, that now lie
// at `from`: the archive and its pieces.
QStringList namesBefore(const QString &archive, const QString &from)
{
    QStringList names;
    if (exists(from))
        names << QFileInfo(archive).fileName();
    const QList<int> pieces = existingPieces(from).keys();
    for (const int n : pieces)
        names << QFileInfo(ZipSplitSink::splitPieceName(archive, n)).fileName();
    return names;
}

// Puts a set moved aside back under the archive's name; where another program's archive
// has taken that meanwhile, under the next free numbered copy, which `keptAs` then names.
// Whether it has either name.
bool putBack(const QString &aside, const QString &archive, QString &keptAs)
{
    const int error = moveSet(aside, archive, Order::PiecesFirst);
    if (error != EEXIST)
        return error == 0;
    keptAs = keepUnderFreeCopy(aside, archive);
    return !keptAs.isEmpty();
}

// Whether the old archive is kept as a numbered copy when the new one is committed.
bool keepsOld(const Plan &plan, bool filesLeftOut)
{
    if (plan.refresh)
        return false;
    if (plan.foreignOld)
        return true;
    // An archive that lacks files replaces the one an earlier such run left, rather than
    // keeping it as one more copy: the complete archive before them is kept once.
    const bool oldIncomplete =
        filesLeftOut && Profile::readString(plan.configuration, BackupSection, IncompleteKey) == plan.archive;
    return (plan.keepOld || filesLeftOut) && !oldIncomplete;
}

// The identity of the old archive a commit sets aside, which alone is put back should the
// run end before it settles it: the record's when the archive is the configuration's own.
QString asideIdentity(const Plan &plan)
{
    return plan.oldIdentity.isEmpty() ? identifyInFolder(plan.archive) : plan.oldIdentity;
}

// Written in place, the sets of the archive that go as their disks are given to the run, by
// identity: those already past "Keep last" (or replaced by an earlier Overwrite), and with
// Create New File those the new set puts past it. The newest set, the previous backup,
// is never among them.
QStringList setsGoneWhenFound(const Plan &plan)
{
    QStringList gone = plan.keepOld ? ArchiveRecord::setsPastKeep(plan.configuration, plan.archive, plan.keepLast)
                                    : QStringList();
    for (const ArchiveRecord::SpannedSet &set : ArchiveRecord::sets(plan.configuration, plan.archive)) {
        if (set.pastKeep && !set.identity.isEmpty() && !gone.contains(set.identity))
            gone << set.identity;
    }
    return gone;
}

} // namespace Internal

Outcome commit(bool filesLeftOut)
{
    Outcome outcome;
    Run &run = current();
    if (run.stage != Run::Writing) {
        outcome.done = true;
        return outcome;
    }
    const Plan &plan = run.plan;
    std::optional<HeldFolder> destination;
    if (!plan.inPlace)
        destination.emplace(plan.archive);
    if (run.unchanged) {
        keepUnchanged(outcome, filesLeftOut);
        return outcome;
    }
    const SharedFolderFile::Refusal refused = plan.inPlace ? SharedFolderFile::Refusal() : SharedFolderFile::refusal(plan.archive);
    if (refused.refused() && refused.onTheWay) {
        outcome.lines << archiveRefusal(plan.archive, refused);
        discard();
        return outcome;
    }
    // The finished archive under its working name may have been moved away and something
    // else put there, where others can write the folder: that is never put in place.
    if (const SharedFolderFile::Refusal taken = plan.inPlace ? SharedFolderFile::Refusal() : SharedFolderFile::refusal(run.writePath);
        taken.refused()) {
        outcome.lines << SharedFolderFile::refusalText(QStringLiteral("The archive's working file"), run.writePath, taken);
        discard();
        return outcome;
    }
    if (!plan.inPlace) {
        if (run.written.isEmpty())
            written();
        // Only the archive the engine wrote is put in place: where others can write the
        // folder, it may have been moved away and another file of the user's put there.
        if (setIdentity(run.writePath) != run.written) {
            outcome.lines << notLeftByRunText(run.writePath);
            discard();
            return outcome;
        }
        // What another put under the names of pieces the set does not have stays there.
        outcome.told << strangersText(run.writePath, writtenPieces(run.writePath, plan.archive, run.written));
    }
    // Another user's file took the name meanwhile (in a folder others can write): it is
    // neither opened nor moved, and this run's archive is kept beside it.
    if (refused.refused()) {
        giveWay(outcome, filesLeftOut);
        return outcome;
    }
    const bool keep = keepsOld(plan, filesLeftOut);
    const QString kept = keptAs();
    Settling settling;
    settling.configuration = plan.configuration;
    settling.archive = plan.archive;
    settling.copy = plan.copy;
    settling.keep = keep;
    settling.sound = !filesLeftOut;
    settling.refresh = plan.refresh;
    settling.record = plan.recordChange;
    settling.oldIdentity = plan.oldIdentity;
    settling.keptInPlace = plan.inPlace && run.asideMoved && !run.asideBack && keep;
    settling.foreign = plan.foreignOld;
    settling.identity = run.identity;
    settling.pieces = run.pieces;
    settling.seal = run.seal;
    settling.pieceSeals = run.pieceSeals;
    // A spanned archive counts its sets on every disk, a copy of it on the disk in the
    // drive among them; any other archive its copies in its folder.
    // A spanned archive replaced (Overwrite) leaves no set of its own on any disk but the new one.
    settling.replacedSets = !plan.keepOld && !plan.refresh && !filesLeftOut && plan.inPlace;
    if (plan.keepOld && !filesLeftOut && plan.inPlace) {
        settling.pruneSets = ArchiveRecord::setsPastKeep(plan.configuration, plan.archive, plan.keepLast);
        settling.prune = copiesBesideSetsToPrune(plan);
    } else if (settling.replacedSets)
        settling.pruneSets = ArchiveRecord::setsReplaced(plan.configuration, plan.archive);
    else if (!filesLeftOut)
        settling.prune = copiesToPrune(plan);
    settling.replacing = !plan.keepOld && !plan.refresh;
    settling.newParts = partIdentities(run.parts).values();
    const QString &previous = run.previous;
    // The pieces the run wrote, told by their identities: only those take the archive's names.
    const QMap<int, QString> newPieces =
        plan.inPlace ? QMap<int, QString>() : writtenPieces(run.writePath, plan.archive, run.written);
    // Only the pieces the old archive counts are its own.
    const QMap<int, QString> oldSet = plan.inPlace ? QMap<int, QString>() : setPieces(plan.archive);
    const int oldPieces = oldSet.isEmpty() ? 0 : oldSet.lastKey();
    // An archive another program put under the archive's name while this run wrote its
    // own is kept as it is, and this run's archive does not take its place.
    if (!plan.inPlace && !plan.refresh && exists(plan.archive) && identityOf(plan.archive) != run.found) {
        giveWay(outcome, filesLeftOut);
        return outcome;
    }
    // The old set moves aside under a hidden name before the new one takes its names, so
    // that no mixture of the two is ever found under them, and the new one never
    // replaces a file.
    settling.setAside = !plan.inPlace && exists(plan.archive) && !isFolder(plan.archive);
    if (settling.setAside) {
        if (keep) {
            // The copy's names must be free before anything moves.
            QStringList names{plan.copy};
            for (int n = 1; n <= oldPieces; ++n)
                names << ZipSplitSink::splitPieceName(plan.copy, n);
            if (std::any_of(names.cbegin(), names.cend(), exists)) {
                outcome.lines << keepFailure(plan.copy, EEXIST);
                discard();
                return outcome;
            }
        }
    }
    // The name the old set goes aside under is drawn now, and taken only while free.
    run.previous = settling.setAside ? freePreviousName(plan.archive, oldPieces) : QString();
    settling.previous = run.previous;
    if (!record({{"KeepOld", flag(keep)},
                 {"SetAside", flag(settling.setAside)},
                 {"Previous", run.previous},
                 {"TemporaryIdentity", run.written},
                 {"Pieces", QString::number(newPieces.size())},
                 {"OldPieces", QString::number(oldPieces)},
                 {"Prune", settling.prune.join(u',')},
                 {"PruneSets", settling.pruneSets.join(u',')},
                 {"Owned", plan.recordChange.written.join(u',')},
                 {"Gone", plan.recordChange.forgotten.join(u',')},
                 {"Disk", plan.recordChange.disk},
                 {"Drive", plan.recordChange.drive},
                 {"OldIdentity", plan.oldIdentity},
                 {"AsideIdentity", settling.setAside ? asideIdentity(plan) : QString()},
                 {"Foreign", flag(settling.foreign)},
                 {"Sound", flag(settling.sound)},
                 {"Ended", DateText::runTime(Clock::now())},
                 {"Committing", flag(true)}})) {
        outcome.lines << journalFailure(plan.configuration, errno);
        discard();
        return outcome;
    }
    if (!plan.inPlace) {
        bool restored = true;
        int error = settling.setAside ? moveSet(plan.archive, previous, Order::ArchiveFirst, &restored) : 0;
        if (error == 0 && settling.setAside && identityOf(previous) != run.found) {
            // Put there just before it was moved: it goes back, and this run gives way.
            QString keptAs;
            if (!putBack(previous, plan.archive, keptAs))
                outcome.lines << QStringLiteral("It waits as ") + previous;
            if (!keptAs.isEmpty())
                outcome.told << QStringLiteral("That archive is kept as ") + keptAs;
            // What waits aside is no archive of this configuration's: its next run puts it
            // back or keeps it as a copy.
            record({{"Committing", flag(false)}});
            giveWay(outcome, filesLeftOut);
            return outcome;
        }
        // Another program's archive took the name after the old one went aside, or where
        // there was none.
        bool taken = false;
        QString keptAs;
        QString inTheWay;
        // What is left of the configuration's own set whose last piece is gone goes aside first.
        if (error == 0 && !settling.setAside)
            outcome.told << keepOrphanedPieces(plan);
        // A piece's name taken meanwhile by a file that is no piece of the old set (another
        // program's or user's): as the archive's name taken. A folder there fails the run.
        QString takenPiece;
        if (error == 0) {
            error = installSet(run.writePath, plan.archive, newPieces, inTheWay);
            if (error != 0) {
                if (error == EEXIST && !inTheWay.isEmpty() && inTheWay != plan.archive)
                    takenPiece = inTheWay;
                taken = !takenPiece.isEmpty() ||
                        (error == EEXIST && exists(plan.archive) && identityOf(plan.archive) != run.found);
                // Back as it was: the new pieces to their hidden names, the old set to its
                // own, or where another archive has that, to the next free copy.
                restored = uninstallPieces(run.writePath, writtenPieces(run.writePath, plan.archive, run.written));
                restored = restored && (!settling.setAside || putBack(previous, plan.archive, keptAs));
            }
        }
        if (error != 0 && taken && restored) {
            // The old archive, its name taken, waits under a free copy: still this
            // configuration's own when it was.
            if (!keptAs.isEmpty())
                outcome.told << keptText(keptAs);
            record({{"Committing", flag(false)}});
            giveWay(outcome, filesLeftOut, takenPiece);
            return outcome;
        }
        if (error != 0) {
            outcome.lines << (taken ? foreignArchiveText(plan.archive)
                                    : QStringLiteral("The new archive could not be put in place of ") + plan.archive +
                                          QStringLiteral(": ") + installFailure(error, inTheWay, plan.archive));
            if (restored) {
                if (!keptAs.isEmpty())
                    outcome.lines << keptText(keptAs);
                else if (!taken && exists(plan.archive))
                    outcome.lines << QStringLiteral("The archive ") + plan.archive +
                                         QStringLiteral(" is as it was before the run.");
                record({{"Committing", flag(false)}});
                discard();
                return outcome;
            }
            // Neither way could be finished: the journal stays, and the commit is finished
            // when the program starts next or this backup runs again. No archive has the
            // archive's name meanwhile.
            outcome.lines << QStringLiteral("Neither the new archive nor the old one could take the name ") +
                                 plan.archive +
                                 QStringLiteral(": both wait beside it under hidden names, and the new one is put in "
                                                "place when the program starts next or this backup runs again.");
            run = Run();
            return outcome;
        }
    }
    run.stage = Run::Committed;
    record({{"Committed", flag(true)}});
    QList<ArchiveRecord::PartOf> forgottenParts = run.removedForRoom + run.removedPastKeep;
    // Replaced (Overwrite), the old archive the run set aside goes; a part of an older set
    // the configuration keeps beside the previous backup (found on the disk the run was
    // given first) stays under the copy's name, as Create New File keeps it.
    bool olderKept = false;
    if (plan.inPlace && run.asideMoved && !run.asideBack && !keep) {
        const QStringList files = namesBefore(plan.archive, plan.copy);
        QList<RecordedFile> aside = asideSet(run);
        RecordedParts judge(run);
        for (qsizetype n = 0; n < aside.size(); ++n) {
            const RecordedParts::Entry entry = judge.take(aside[n].identity, false);
            aside[n].entry = entry.part;
            olderKept = olderKept || (n == 0 && entry.kind == RecordedParts::Kind::Older);
        }
        const Removal removal = olderKept ? Removal() : removeRecorded(aside);
        if (!removal.kept.isEmpty()) {
            outcome.told << keptChangedText(removal.kept, plan.archive);
        } else if (!olderKept && !removal.failed && !files.isEmpty()) {
            outcome.told << oldArchiveDeletedText(plan.archive, files);
        }
        forgottenParts << removedEntries(aside, removal);
    }
    settling.removedParts = forgottenParts;
    outcome.lines << settle(settling, outcome.told, run.settled);
    if (plan.inPlace) {
        const QMap<int, QString> written = partIdentities(run.parts);
        run.settled.parts.prepend({plan.archive, written, forgottenParts, lastPartIdentity(written)});
    }
    if (settling.keptInPlace || olderKept) {
        if (const QString beside = keptBesideFirstPart(run); !beside.isEmpty())
            outcome.told << beside;
    }
    if (filesLeftOut && !kept.isEmpty())
        outcome.lines << keptText(kept);
    if (filesLeftOut && !run.removedForRoom.isEmpty())
        outcome.lines << brokenForRoomText(run.removedForRoom, RecordedParts(run).previous(), true);
    outcome.done = true;
    return outcome;
}

QStringList discard(DiskFound *found)
{
    Run &run = current();
    QStringList lines;
    if (run.stage != Run::Writing)
        return lines;
    bool cleared = true;
    leftParts() = {run.plan.archive, {}, run.removedForRoom + run.removedPastKeep};
    const QString broken = run.removedForRoom.isEmpty()
        ? QString()
        : brokenForRoomText(run.removedForRoom, RecordedParts(run).previous(), false);
    std::optional<HeldFolder> destination;
    if (!run.plan.inPlace)
        destination.emplace(run.plan.archive);
    if (!run.plan.inPlace) {
        // Only the set the run wrote goes, told by its files' identities: another file put at its
        // hidden names since the engine finished it stays. (Before, the name is the engine's alone:
        // drawn for this run, it is given to the finished archive as the engine ends.)
        // A removable disk that went away is not written (its folder's path leads elsewhere
        // now): the journal stays, and what the run left there goes when that disk is back.
        cleared = !ArchiveRecord::wentAway(run.plan.recordChange.drive) &&
                  removeRunFiles(run.writePath, run.written, lines);
        if (run.plan.previousRemoved)
            lines << noBackupText(run.plan.archive);
    } else {
        // The disk in the drive may be another than the one the old archive was set aside
        // on: what has the archive's name there goes only when this run wrote it, and the
        // old archive gets its name back only where it lies, and only while that is free.
        QMap<int, QString> left;
        const Aside aside = !run.asideMoved          ? Aside::None
                            : asideRemovedForRoom(run) ? Aside::Removed
                            : run.asideBack            ? Aside::Back
                                                       : Aside::AtCopy;
        DiskFound here;
        cleared = undoInPlace(run.plan.archive, run.plan.copy, run.asideIdentity, run.parts, run.plan.removableDisks,
                              RecordedParts(run), lines, left, aside, &here);
        if (found)
            *found = here;
        leftParts() = leftByUnfinishedRun(run.plan.archive, left, run.removedForRoom + run.removedPastKeep, aside,
                                          run.asideIdentity, here);
    }
    if (found)
        found->setsBroken = broken;
    else if (!broken.isEmpty())
        lines << broken;
    if (cleared) {
        finish();
    } else {
        // The folder has gone (a disk taken out): the next start puts it right.
        run = Run();
    }
    return lines;
}

} // namespace PendingArchive
