// Putting right a run that never ended, from its journal: its commit finished or its files
// removed, an old archive set aside given its name back, and the run's end recorded.

#include "program/run/pendingarchive.h"
#include "program/run/pendingarchiveinternal.h"

#include "platform/clock/clock.h"
#include "platform/zip/zipsplitsink.h"
#include "program/run/archivename.h"
#include "program/store/programkeys.h"
#include "program/store/runlog.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cerrno>

namespace PendingArchive {

using namespace Internal;

namespace {

// The journals of configuration files, whatever the case of their extension.
const QString JournalPattern = QStringLiteral("*.[Zz][Vv][Bb].run");

// An old archive a run of this configuration set aside and never settled (it kept no
// journal, or could not move it on) gets its name back, or where another archive has that
// now, the next free numbered copy. It is never deleted: whether that run put its own
// archive in place is not known. Only that archive is put back, told by its bytes: the
// identity the run's journal kept of it (`asideIdentity`), or one the configuration's
// record holds for the folder; whatever else has the hidden name is left as it is. The
// name is the one the journal kept (`previous`); without it (the run kept no journal, or
// an earlier version's journal did not name it) each file found under such a name is
// looked at, and one that is not proven to be that archive is named only the first time
// the program finds it there: every configuration on the folder finds it at each run, and
// none of them knows whose it is. The lines that say what was done.
QStringList rescueSetAside(const QString &configuration, const QString &archive, const QString &previous = {},
                           const QString &asideIdentity = {})
{
    QStringList found;
    if (!previous.isEmpty())
        found << previous;
    else
        found << filesOfSet(archive, ArchiveName::previousNamesFound);
    // The files found by their names alone that were named already, each by its name and identity.
    static QSet<QString> named;
    QStringList lines;
    const auto unproven = [&](const QString &name, const QString &line) {
        const QString file = name + u'\n' + identityText(identityOf(name));
        if (previous.isEmpty() && named.contains(file))
            return;
        named.insert(file);
        lines << line;
    };
    for (const QString &name : std::as_const(found)) {
        if (!exists(name))
            continue;
        // A link or another user's file there, where others can write, is none of the run's.
        if (const SharedFolderFile::Refusal refused = SharedFolderFile::refusal(name); refused.refused()) {
            unproven(name, SharedFolderFile::refusalText(QStringLiteral("The hidden file"), name, refused));
            continue;
        }
        const QString identity = identifyInFolder(name);
        const bool setAside = !identity.isEmpty() &&
            (identity == asideIdentity || ArchiveRecord::holdings(configuration, name, {}, {}).archive == identity);
        if (!setAside) {
            unproven(name, QStringLiteral("The hidden file ") + name +
                               QStringLiteral(" is no archive this backup set aside; it was left as it is."));
            continue;
        }
        QString keptAs;
        if (!putBack(name, archive, keptAs))
            lines << QStringLiteral("The previous archive waits as ") + name;
        else if (!keptAs.isEmpty())
            lines << keptText(keptAs);
        else
            lines << QStringLiteral("The archive ") + archive +
                         QStringLiteral(", set aside by a run that did not finish, has its name again.");
    }
    return lines;
}

// How a run that never ended is to be recorded.
struct RunEnd
{
    bool committed = false;
    bool sound = false;
    QString ended;
    // What its end records besides its result.
    Settled settled;
};

// Finishes a commit a run began: what is left of the old set goes aside (the archive
// first), then the new set (`pieces`, each where it lies now) takes the archive's names.
// 0 when done, else the system's error, with what was in the way (`inTheWay`). An old
// archive already aside stays there: what has the archive's name then is no part of the
// old set, and is never moved nor replaced.
int finishCommit(const QString &archive, const QString &temporary, const QMap<int, QString> &pieces,
                 const QString &previous, bool setAside, int oldPieces, QString &inTheWay)
{
    if (setAside) {
        if (!exists(previous) && exists(archive) && !renameIfFree(archive, previous))
            return errno;
        // Pieces under the archive's names, but the new set's own, are the old set's until
        // all of it is aside.
        for (int n = 1; n <= oldPieces; ++n) {
            const QString piece = ZipSplitSink::splitPieceName(archive, n);
            const QString aside = ZipSplitSink::splitPieceName(previous, n);
            if (pieces.value(n) != piece && exists(piece) && !exists(aside) && !renameIfFree(piece, aside))
                return errno;
        }
    }
    return installSet(temporary, archive, pieces, inTheWay, !setAside);
}

// Whether a journal names only files of its configuration's archive: the archive under
// the configuration's file name (its extension may differ), its hidden names beside it,
// and a numbered copy of it beside it.
bool namesOwned(const QString &configuration, const QString &archive, const QStringList &hidden, const QString &copy)
{
    const QFileInfo info(archive);
    const QString fileName = Profile::readString(configuration, QStringLiteral("Destination"), QStringLiteral("FileName"));
    if (ArchiveName::baseName(info.fileName()) != ArchiveName::baseName(QFileInfo(fileName).fileName()))
        return false;
    const QString front = info.absolutePath() + QStringLiteral("/.") + ArchiveName::baseName(info.fileName()) + u'.';
    for (const QString &name : hidden) {
        if (!name.isEmpty() && !QDir::cleanPath(name).startsWith(front) && name != ArchiveName::earlierPreviousName(archive))
            return false;
    }
    return copy.isEmpty() || (QFileInfo(copy).absolutePath() == info.absolutePath() && copyNumberOf(archive, copy) > 0);
}

// A run writing to discs that never ended: each part it wrote lies on its own disc, which
// the record keeps as the unfinished run's (`set`, ArchiveRecord::onDisc(); `parts`, as
// discPartsWritten() keeps them). `lines` name each.
ArchiveRecord::PartsChange discPartsLeft(const QString &set, const QString &parts, QStringList &lines)
{
    ArchiveRecord::PartsChange change{set};
    change.unfinished = true;
    const QString name = set.section(u':', 1);
    for (const QString &part : parts.split(u',', Qt::SkipEmptyParts)) {
        const int number = part.section(u'=', 0, 0).toInt();
        const QString identity = part.section(u'=', 1);
        if (number <= 0 || identity.isEmpty())
            continue;
        change.written.insert(number, identity);
        lines << QStringLiteral("Part %1 of the run (%2 bytes) is on the disc it was written to, as %3; the set it "
                                "begins is not whole.")
                     .arg(number)
                     .arg(identity.section(u':', 0, 0))
                     .arg(ZipSplitSink::fixedPartName(name, number));
    }
    return change;
}

// Puts right one run that never ended, from its journal. False when that cannot be done
// now (its archive's folder cannot be reached, or a commit under way cannot be finished):
// the journal stays for a later attempt. `end` tells whether the run's new archive is in
// place. `values` are the journal's, read through its lock.
bool recover(const QString &configuration, const IniFile &values, QStringList &lines, RunEnd &end)
{
    const QString journal = journalPath(configuration);
    const auto read = [&values](const char *key) { return values.value(JournalSection, QLatin1String(key)); };
    const QString archive = read("Archive");
    const QString temporary = read("Temporary");
    const QString copy = read("Copy");
    const bool committing = read("Committing") == u"1";
    const bool committed = read("Committed") == u"1";
    const bool aside = read("Aside") == u"1";
    if (read("OnDiscs") == u"1") {
        end.settled.parts = {discPartsLeft(read("DiscSet"), read("DiscParts"), lines)};
        return true;
    }
    if (archive.isEmpty())
        return true;
    if (!namesOwned(configuration, archive, {read("Temporary"), read("Previous")}, copy)) {
        lines << QStringLiteral("The run's journal ") + journal +
                     QStringLiteral(" names files that are none of its configuration's archive; it was not acted on.");
        return false;
    }
    // The run gave way to another's archive under the name: its own waits under a copy.
    if (const QString keptAs = read("KeptAs"); !keptAs.isEmpty()) {
        lines << QStringLiteral("The archive of the run is kept as ") + keptAs +
                     QStringLiteral(": another program's archive has the name ") + archive;
        end.committed = true;
        end.sound = true;
        end.ended = read("Ended");
        end.settled.record = journalRecordChange(values, archive);
        end.settled.record.written << read("KeptIdentity");
        if (identifyInFolder(keptAs) == read("KeptIdentity"))
            end.settled.record.pieces.insert(read("KeptIdentity"), identifyPiecesInFolder(keptAs));
        return true;
    }
    // A removable disk that went away while the run wrote on it holds what it left under its
    // working names: the record keeps them, to be removed when that disk is in the drive
    // again, never from whatever the path leads to meanwhile.
    if (!committing && !committed && !temporary.isEmpty()) {
        if (const std::optional<ArchiveRecord::AbsentDisk> gone = ArchiveRecord::wentAway(read("Drive"))) {
            lines << leftOnDiskText(temporary, *gone);
            end.settled.left.append({temporary, read("Drive")});
            return true;
        }
    }
    if (!QFileInfo(QFileInfo(archive).absolutePath()).isDir()) {
        lines << QStringLiteral("The folder of the archive ") + archive +
                     QStringLiteral(" cannot be reached; what the run left there is put right when it can.");
        return false;
    }
    // Held while the journal is acted on, which asks for no disk: none is exchanged meanwhile.
    const HeldFolder destination(archive);
    if (committing || committed) {
        Settling settling;
        settling.configuration = configuration;
        settling.archive = archive;
        settling.copy = copy;
        // Earlier versions set every run's old archive aside under one name.
        settling.previous = values.contains(JournalSection, QStringLiteral("Previous"))
                                ? read("Previous")
                                : ArchiveName::earlierPreviousName(archive);
        settling.keep = read("KeepOld") == u"1";
        // A journal without these values was written by a version that moved a kept
        // archive to its copy first and kept no record of the old pieces.
        const bool asideKnown = values.contains(JournalSection, QStringLiteral("SetAside"));
        settling.setAside = asideKnown ? read("SetAside") == u"1"
                                       : settling.keep && exists(archive) && !exists(copy) && exists(temporary);
        const int oldPieces = asideKnown ? read("OldPieces").toInt()
                                         : int(existingPieces(archive).size());
        settling.prune = read("Prune").split(u',', Qt::SkipEmptyParts);
        if (values.contains(JournalSection, QStringLiteral("Owned")))
            settling.record = journalRecordChange(values, archive);
        settling.oldIdentity = read("OldIdentity");
        settling.keptInPlace = aside && settling.keep;
        settling.sound = read("Sound") == u"1";
        settling.soundKnown = values.contains(JournalSection, QStringLiteral("Sound"));
        settling.refresh = read("Refresh") == u"1";
        settling.foreign = read("Foreign") == u"1";
        settling.identity = read("ArchiveIdentity");
        settling.pieces = read("PieceIdentities").split(u',', Qt::SkipEmptyParts);
        const QMap<int, QString> written = partIdentities(partsFrom(read("WrittenPieces")));
        settling.pruneSets = read("PruneSets").split(u',', Qt::SkipEmptyParts);
        settling.newParts = written.values();
        // Pieces the commit had moved are under the archive's names.
        const bool identified = values.contains(JournalSection, QStringLiteral("TemporaryIdentity"));
        const auto committingWrittenByRun = [&] {
            return leftByRun(temporary, identified, read("TemporaryIdentity"), [&](const QString &pending) {
                return committingSetIdentity(pending, archive, read("TemporaryIdentity"));
            });
        };
        if (!committed && !temporary.isEmpty() && exists(temporary) && !committingWrittenByRun()) {
            // What has the run's hidden name is not its archive: there is none to put in
            // place, and the old archive it set aside gets its name back.
            lines << notLeftByRunText(temporary)
                  << rescueSetAside(configuration, archive, settling.previous, read("AsideIdentity"));
            return true;
        }
        if (!committed && !temporary.isEmpty() && exists(temporary)) {
            // The new archive was complete (and tested when asked): its commit is finished,
            // with the pieces the run wrote, wherever the commit left each (a journal of an
            // earlier version, believed by its names, counts them from the archive).
            const QMap<int, QString> pieces = identified ? writtenPieces(temporary, archive, read("TemporaryIdentity"))
                                                         : setPieces(temporary);
            QString inTheWay;
            if (const int error = finishCommit(archive, temporary, pieces, settling.previous, settling.setAside,
                                               oldPieces, inTheWay)) {
                lines << QStringLiteral("The finished archive ") + temporary +
                             QStringLiteral(" could not be put in place of ") + archive + QStringLiteral(": ") +
                             installFailure(error, inTheWay, archive);
                return false;
            }
            lines << QStringLiteral("The archive ") + archive + QStringLiteral(" was put in place from the finished run.");
        } else {
            lines << QStringLiteral("The archive ") + archive +
                         QStringLiteral(" is the new one: the run had put it in place before the program ended.");
        }
        settling.asideProven = !settling.setAside || !exists(settling.previous) ||
            leftByRun(settling.previous, values.contains(JournalSection, QStringLiteral("AsideIdentity")),
                      read("AsideIdentity"), identifyInFolder);
        lines << settle(settling, lines, end.settled);
        end.settled.parts.prepend({archive, written,
                                   partsOfFrom(read("RemovedForRoom")) + partsOfFrom(read("RemovedPastKeep")),
                                   lastPartIdentity(written)});
        end.committed = true;
        end.sound = settling.sound;
        end.ended = read("Ended");
        return true;
    }
    // Every file the run made under its hidden names goes: those it knew by their identity
    // only while they have it.
    if (!temporary.isEmpty())
        removeRunFiles(temporary, read("TemporaryIdentity"), lines);
    if (read("PreviousRemoved") == u"1") {
        lines << noBackupText(archive);
        return true;
    }
    // Written in place: what has the archive's names may be another's since the run ended,
    // and the disk in the drive another than the ones the run wrote to.
    const QList<ArchiveRecord::PartOf> removedForRoom = partsOfFrom(read("RemovedForRoom"));
    const QList<ArchiveRecord::PartOf> removed = removedForRoom + partsOfFrom(read("RemovedPastKeep"));
    const QMap<int, WrittenPart> written = partsFrom(read("WrittenPieces"));
    const RecordedParts judge(configuration, archive);
    // Every part the run wrote is named, on the disk it lies on, and recorded as the
    // unfinished run's until it is found and removed.
    const bool undo = aside || !written.isEmpty();
    if (undo) {
        QMap<int, QString> left;
        const QString asideIdentity = read("CopyIdentity");
        const bool asideRemoved = std::any_of(removedForRoom.cbegin(), removedForRoom.cend(),
                                              [&asideIdentity](const auto &part) { return part.identity == asideIdentity; });
        const Aside where = !aside                                      ? Aside::None
                            : !asideIdentity.isEmpty() && asideRemoved ? Aside::Removed
                            : read("AsideBack") == u"1"               ? Aside::Back
                                                                      : Aside::AtCopy;
        DiskFound found;
        const bool back = undoInPlace(archive, copy, asideIdentity, written, read("RemovableDisks") == u"1", judge,
                                      lines, left, where, &found);
        end.settled.parts = {leftByUnfinishedRun(archive, left, removed, where, asideIdentity, found)};
        if (removedForRoom.isEmpty() && (!back || !left.isEmpty() || !exists(archive) || exists(copy)))
            return true;
    }
    if (!removed.isEmpty() && !undo)
        end.settled.parts = {{archive, {}, removed}};
    if (!removedForRoom.isEmpty()) {
        lines << brokenForRoomText(removedForRoom, judge.previous(), false);
        return true;
    }
    if (exists(archive))
        lines << QStringLiteral("The archive ") + archive + QStringLiteral(" is as it was before the run.");
    return true;
}

// Records the end of a run put right: a run whose new archive is in place and complete
// ended as a success at the time it put it there, one whose archive is in place but
// incomplete failed; one that never put its archive in place is no failure of the
// configuration: it is recorded as unfinished (its status stays), to be caught up.
void recordEnd(const QString &configuration, const RunEnd &end)
{
    if (!QFileInfo::exists(configuration))
        return;
    if (!end.committed) {
        // The pieces it left on disks not in the drive stay its own.
        Profile::rewrite(configuration, Profile::Missing::Leave, [&end](IniFile &file) {
            return file.setValue(BackupSection, ProgramKeys::Unfinished,
                                 Clock::now().toUTC().toString(Qt::ISODate)) &&
                   std::all_of(end.settled.parts.cbegin(), end.settled.parts.cend(),
                               [&file](const auto &parts) { return applyLeft(file, parts); }) &&
                   std::all_of(end.settled.left.cbegin(), end.settled.left.cend(), [&file](const auto &left) {
                       return ArchiveRecord::keepLeft(file, left.first, left.second);
                   });
        });
        return;
    }
    // One save: no end of the program leaves a result without the record, or the other way.
    Profile::rewrite(configuration, Profile::Missing::Leave, [&end](IniFile &file) {
        const bool succeeded = end.sound;
        return file.setValue(BackupSection, QStringLiteral("Status"),
                             succeeded ? QStringLiteral("OK") : QStringLiteral("Error")) &&
               (!succeeded || end.ended.isEmpty() ||
                file.setValue(QStringLiteral("When"), QStringLiteral("LastSuccessful"), end.ended)) &&
               end.settled.apply(file);
    });
}

} // namespace

namespace {

// Puts right the configuration's run that never ended, from its journal, and what it set
// aside; finishEarlierRun() below.
// What runs left under their working names on removable disks that went away while they
// wrote goes once such a disk is in the drive again: only the files of those names there,
// never another's; the record forgets each once it is gone.
void clearLeftOnDisks(const QString &configuration, QStringList &lines)
{
    // Whether anything of the run's hidden archive is there: its file, or one written under
    // a working name of its.
    const auto leftThere = [](const QString &pending) {
        return inFolder(pending, [](const SharedFolderFile::Folder &folder, const QString &name) {
            return folder.identity(name).exists || !folder.names(SharedFolderFile::workingNamePattern(name)).isEmpty();
        });
    };
    for (const QString &path : ArchiveRecord::leftInDrive(configuration)) {
        const bool there = leftThere(path);
        if (there && !removeRunFiles(path, {}, lines))
            continue;
        if (there && !leftThere(path))
            lines << QStringLiteral("The unfinished archive ") + path +
                         QStringLiteral(" a run left when its disk went away was removed, the disk being in the drive "
                                        "again.");
        Profile::rewrite(configuration, Profile::Missing::Leave,
                         [&path](IniFile &file) { return ArchiveRecord::forgetLeft(file, path); });
    }
}

bool finishEarlierJournal(const QString &configuration, const QString &archive, QStringList &lines)
{
    const QString journal = journalPath(configuration);
    // A folder under the journal's name is none: the run's own journal cannot be written.
    if (!exists(journal) || isFolder(journal)) {
        lines << rescueSetAside(configuration, archive);
        return true;
    }
    if (!trustedJournal(journal, configuration)) {
        lines << untrustedJournal(journal);
        return false;
    }
    FileLock lock;
    if (!lock.tryLock(journal, false)) {
        lines << lockFailure(lock, configuration);
        return false;
    }
    const IniFile values = lockedJournal(lock);
    const QString asideIdentity = values.value(JournalSection, QStringLiteral("AsideIdentity"));
    const QString previous = values.value(JournalSection, QStringLiteral("Previous"));
    if (journalOfEndedRun(values)) {
        lock.removeFile();
        lines << rescueSetAside(configuration, archive, previous, asideIdentity);
        return true;
    }
    QStringList found;
    RunEnd end;
    if (recover(configuration, values, found, end)) {
        lines << found;
        recordEnd(configuration, end);
        lock.removeFile();
        lines << rescueSetAside(configuration, archive, previous, asideIdentity);
        return true;
    }
    // A run whose folder cannot be reached is forgotten, as the journal is replaced: what
    // it left there is hidden temporary files, or a visible numbered copy. A new archive
    // half in place of the old one is not.
    if (values.value(JournalSection, QStringLiteral("Committing")) != u"1")
        return true;
    lines << found << QStringLiteral("The archive of the backup's previous run is not yet in place");
    return false;
}

} // namespace

bool finishEarlierRun(const QString &configuration, const QString &archive, QStringList &lines)
{
    if (!finishEarlierJournal(configuration, archive, lines))
        return false;
    // What runs that did not finish left on the disk in the drive goes before the run looks
    // at what the disk holds.
    clearUnfinished(configuration, archive, RecordedParts(configuration, archive), lines);
    clearLeftOnDisks(configuration, lines);
    return true;
}

QStringList recoverUnfinished(const QStringList &configurationFolders)
{
    QStringList recovered;
    QStringList lines;
    for (const QString &folder : configurationFolders) {
        const QDir dir(folder);
        QStringList journals = SharedFolderFile::Folder(QDir::cleanPath(dir.absolutePath())).names(JournalPattern);
        journals.sort(Qt::CaseInsensitive);
        for (const QString &name : std::as_const(journals)) {
            const QString journal = dir.filePath(name);
            const QString configuration = journal.chopped(JournalSuffix.size());
            if (!trustedJournal(journal, configuration))
                continue;
            // A journal locked belongs to a run under way, in this or another instance.
            FileLock lock;
            if (!lock.tryLock(journal, false))
                continue;
            IniFile values = lockedJournal(lock);
            if (journalOfEndedRun(values)) {
                lock.removeFile();
                continue;
            }
            QStringList found;
            RunEnd end;
            const bool done = recover(configuration, values, found, end);
            found.prepend(QStringLiteral("The backup ") + configuration +
                          (end.committed ? QStringLiteral(" was cut short after its new archive took its place.")
                                         : QStringLiteral(" did not finish: the program ended during its run.")));
            const bool reported = values.value(JournalSection, QStringLiteral("Reported")) == u"1";
            if (!reported)
                lines << found;
            recordEnd(configuration, end);
            if (done)
                lock.removeFile();
            else if (values.setValue(JournalSection, QStringLiteral("Reported"), flag(true)))
                lock.replaceContents(values.toBytes());
            recovered << configuration;
        }
    }
    if (!lines.isEmpty())
        RunLog::appendToApplicationLog(lines);
    return recovered;
}

} // namespace PendingArchive
