#include "program/run/pendingarchive.h"

#include "platform/profile/inifile.h"
#include "platform/system/filelock.h"
#include "platform/zip/zipsplitsink.h"
#include "program/run/archivename.h"
#include "program/run/systemerror.h"
#include "program/store/runlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace PendingArchive {

namespace {

const QString JournalSection = QStringLiteral("Run");
const QString JournalSuffix = QStringLiteral(".run");
// The journals of configuration files.
const QString JournalPattern = QStringLiteral("*.ZVB.run");

struct Run
{
    Plan plan;
    QString writePath;
    bool active = false;
    // Written in place: the old archive was moved to its copy before the zip.
    bool asideMoved = false;
    // The journal, held locked for the whole run so that no other instance of the
    // program takes the run for one that never ended.
    IniFile journal;
    std::unique_ptr<FileLock> journalLock;
};

Run &current()
{
    static Run run;
    return run;
}

QString journalPath(const QString &configuration)
{
    return configuration + JournalSuffix;
}

bool exists(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

QString runningElsewhere(const QString &configuration)
{
    return QStringLiteral("The backup ") + configuration + QStringLiteral(" is running in another instance of the program");
}

// Why the journal of a configuration could not be locked: another instance holds it, or
// the configuration's folder cannot be written.
QString lockFailure(const FileLock &lock, const QString &configuration)
{
    if (lock.failure() == 0)
        return runningElsewhere(configuration);
    return QStringLiteral("The folder of the configuration ") + configuration + QStringLiteral(" cannot be written (") +
           systemError(lock.failure()) + u')';
}

// Renames, replacing what has the new name; false with errno set when it fails.
bool replaceWith(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Moves an archive and its split pieces to another archive name that is free; on a
// failure what was moved goes back. 0 when moved; EEXIST when a file has a name the set
// would take; else the system's error.
int moveSet(const QString &from, const QString &to)
{
    QList<QPair<QString, QString>> moved;
    const auto fail = [&moved](int error) {
        for (const auto &[was, now] : std::as_const(moved))
            replaceWith(now, was);
        return error;
    };
    const QMap<int, QString> pieces = ArchiveName::existingPieces(from);
    for (auto piece = pieces.cbegin(); piece != pieces.cend(); ++piece) {
        const QString target = ZipSplitSink::splitPieceName(to, piece.key());
        if (exists(target))
            return fail(EEXIST);
        if (!replaceWith(piece.value(), target))
            return fail(errno);
        moved.append({piece.value(), target});
    }
    if (exists(to))
        return fail(EEXIST);
    return replaceWith(from, to) ? 0 : fail(errno);
}

// Why the old archive could not be moved to its numbered copy.
QString keepFailure(const QString &copy, int error)
{
    return QStringLiteral("Could not keep the old archive as ") + copy + QStringLiteral(": ") +
           (error == EEXIST ? QStringLiteral("a file already has that name or the name of one of its pieces.")
                            : systemError(error));
}

// Puts the set `from` (`pieces` pieces before the archive itself) in place of the set
// `to`: each piece over its namesake, pieces of the old set beyond the new one's deleted,
// the archive itself last. Every step may be repeated, so that a later attempt can finish
// it. 0 when done, else the system's error; `changed` tells whether the set `to` was
// already changed when it failed.
int installSet(const QString &from, const QString &to, int pieces, bool &changed)
{
    changed = false;
    const QMap<int, QString> newPieces = ArchiveName::existingPieces(from);
    for (auto piece = newPieces.cbegin(); piece != newPieces.cend(); ++piece) {
        if (!replaceWith(piece.value(), ZipSplitSink::splitPieceName(to, piece.key())))
            return errno;
        changed = true;
    }
    const QMap<int, QString> oldPieces = ArchiveName::existingPieces(to);
    for (auto piece = oldPieces.cbegin(); piece != oldPieces.cend(); ++piece) {
        if (piece.key() > pieces && QFile::remove(piece.value()))
            changed = true;
    }
    if (!exists(from))
        return exists(to) ? 0 : ENOENT;
    return replaceWith(from, to) ? 0 : errno;
}

// Records a value in the run's journal, through its lock.
void writeJournal(const QString &key, const QString &value)
{
    Run &run = current();
    run.journal.setValue(JournalSection, key, value);
    if (run.journalLock)
        run.journalLock->replaceContents(run.journal.toBytes());
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Deletes the oldest numbered copies beyond "Keep last", newest first from the highest
// number the run found, until a number is missing. The lines to log.
QStringList prune(const Plan &plan)
{
    QStringList lines;
    if (plan.keepLast <= 0 || plan.keepLast >= plan.totalFiles)
        return lines;
    const QFileInfo archive(plan.archive);
    int lastct = plan.lastCopy;
    for (int n = lastct - plan.keepLast + 1; n >= 0; n = lastct - plan.keepLast + 1) {
        const QString copy = archive.absolutePath() + u'/' + ArchiveName::copyName(archive.fileName(), n);
        if (!exists(copy))
            break;
        if (!ArchiveName::removeSet(copy)) {
            lines << QStringLiteral("Could not delete the old copy ") + copy;
            break;
        }
        --lastct;
    }
    return lines;
}

// Ends the run's record: the journal goes, with its lock.
void finish()
{
    Run &run = current();
    QFile::remove(journalPath(run.plan.configuration));
    run = Run();
}

// Puts right one run that never ended, from its journal. False when that cannot be done
// now (its archive's folder cannot be reached, or a commit under way cannot be finished):
// the journal stays for a later attempt.
bool recover(const QString &journal, QStringList &lines)
{
    const auto read = [&journal](const char *key) {
        return Profile::readString(journal, JournalSection, QLatin1String(key));
    };
    const QString archive = read("Archive");
    const QString temporary = read("Temporary");
    const QString copy = read("Copy");
    const bool committing = read("Committing") == u"1";
    const bool aside = read("Aside") == u"1";
    const bool keepOld = read("KeepOld") == u"1";
    if (archive.isEmpty())
        return true;
    if (!QFileInfo(QFileInfo(archive).absolutePath()).isDir()) {
        lines << QStringLiteral("The folder of the archive ") + archive +
                     QStringLiteral(" cannot be reached; what the run left there is put right when it can.");
        return false;
    }
    if (committing && !temporary.isEmpty() && exists(temporary)) {
        // The new archive was complete (and tested when asked): its commit is finished.
        if (keepOld && exists(archive) && !exists(copy) && moveSet(archive, copy) == 0)
            lines << keptText(copy);
        bool changed = false;
        if (const int error = installSet(temporary, archive, read("Pieces").toInt(), changed)) {
            lines << QStringLiteral("The finished archive ") + temporary + QStringLiteral(" could not be put in place of ") +
                         archive + QStringLiteral(": ") + systemError(error);
            return false;
        }
        lines << QStringLiteral("The archive ") + archive + QStringLiteral(" was put in place from the finished run.");
        return true;
    }
    if (committing)
        return true;
    if (!temporary.isEmpty())
        ArchiveName::removeSet(temporary);
    if (aside && exists(copy)) {
        ArchiveName::removeSet(archive);
        if (moveSet(copy, archive) != 0)
            lines << keptText(copy);
    }
    if (exists(archive))
        lines << QStringLiteral("The archive ") + archive + QStringLiteral(" is as it was before the run.");
    return true;
}

} // namespace

QString keptText(const QString &copy)
{
    return QStringLiteral("The previous archive is kept as ") + copy;
}

bool finishEarlierRun(const QString &configuration, QStringList &lines)
{
    const QString journal = journalPath(configuration);
    if (!exists(journal))
        return true;
    FileLock lock;
    if (!lock.tryLock(journal, false)) {
        lines << lockFailure(lock, configuration);
        return false;
    }
    QStringList found;
    if (recover(journal, found)) {
        lines << found;
        QFile::remove(journal);
        return true;
    }
    // A run whose folder cannot be reached is forgotten, as the journal is replaced: what
    // it left there is hidden temporary files, or a visible numbered copy. A new archive
    // half in place of the old one is not.
    if (Profile::readString(journal, JournalSection, QStringLiteral("Committing")) != u"1")
        return true;
    lines << found << QStringLiteral("The archive of the backup's previous run is not yet in place");
    return false;
}

QString begin(const Plan &plan, QString &failure)
{
    Run &run = current();
    run = Run();
    run.plan = plan;
    run.journalLock = std::make_unique<FileLock>();
    if (!run.journalLock->tryLock(journalPath(plan.configuration), true)) {
        failure = lockFailure(*run.journalLock, plan.configuration);
        run = Run();
        return {};
    }
    if (plan.inPlace) {
        run.writePath = plan.archive;
        if (!plan.refresh && exists(plan.archive)) {
            if (moveSet(plan.archive, plan.copy) != 0) {
                failure = QStringLiteral("Could not keep the old archive as ") + plan.copy;
                finish();
                return {};
            }
            run.asideMoved = true;
        }
    } else {
        run.writePath = ArchiveName::pendingName(plan.archive);
        // Left by a run that was never put right: it is no backup of anything.
        ArchiveName::removeSet(run.writePath);
    }
    run.active = true;
    // A journal of an earlier run that could not be put right is replaced: its temporary
    // files were cleared above, and a copy it set aside keeps its visible numbered name.
    writeJournal(QStringLiteral("Archive"), plan.archive);
    writeJournal(QStringLiteral("Temporary"), plan.inPlace ? QString() : run.writePath);
    writeJournal(QStringLiteral("Copy"), plan.copy);
    writeJournal(QStringLiteral("Aside"), flag(run.asideMoved));
    writeJournal(QStringLiteral("Committing"), flag(false));
    return run.writePath;
}

bool pending()
{
    return current().active;
}

QString keptAs()
{
    const Run &run = current();
    if (!run.active || run.plan.refresh)
        return {};
    return run.asideMoved || (!run.plan.inPlace && exists(run.plan.archive)) ? run.plan.copy : QString();
}

Outcome commit(bool filesLeftOut)
{
    Outcome outcome;
    Run &run = current();
    if (!run.active) {
        outcome.done = true;
        return outcome;
    }
    const Plan &plan = run.plan;
    const bool keep = plan.keepOld || filesLeftOut;
    const QString kept = keptAs();
    const int pieces = int(ArchiveName::existingPieces(run.writePath).size());
    writeJournal(QStringLiteral("KeepOld"), flag(keep));
    writeJournal(QStringLiteral("Pieces"), QString::number(pieces));
    writeJournal(QStringLiteral("Committing"), flag(true));
    if (!plan.inPlace) {
        const bool moved = keep && exists(plan.archive);
        if (moved) {
            if (const int error = moveSet(plan.archive, plan.copy)) {
                outcome.lines << keepFailure(plan.copy, error);
                writeJournal(QStringLiteral("Committing"), flag(false));
                discard();
                return outcome;
            }
        }
        bool changed = false;
        if (const int error = installSet(run.writePath, plan.archive, pieces, changed)) {
            outcome.lines << QStringLiteral("The new archive could not be put in place of ") + plan.archive +
                                 QStringLiteral(": ") + systemError(error);
            if (changed) {
                // Part of the new set already has the archive's name: there is no way
                // back, only forward. The journal stays, so that the commit is finished
                // when the program starts next or this backup runs again.
                if (moved)
                    outcome.lines << keptText(plan.copy);
                outcome.lines << QStringLiteral("The new archive is partly in place; the rest of it waits as ") +
                                     run.writePath +
                                     QStringLiteral(" and is put in place when the program starts next or this backup runs again.");
                run = Run();
                return outcome;
            }
            // Nothing of the old set was touched: it gets its name back.
            if (moved && moveSet(plan.copy, plan.archive) != 0)
                outcome.lines << keptText(plan.copy);
            writeJournal(QStringLiteral("Committing"), flag(false));
            discard();
            return outcome;
        }
    } else if (run.asideMoved && !keep) {
        ArchiveName::removeSet(plan.copy);
    }
    if (filesLeftOut && !kept.isEmpty())
        outcome.lines << keptText(kept);
    if (plan.keepOld && !filesLeftOut)
        outcome.lines << prune(plan);
    finish();
    outcome.done = true;
    return outcome;
}

void discard()
{
    Run &run = current();
    if (!run.active)
        return;
    bool cleared = true;
    if (!run.plan.inPlace) {
        cleared = ArchiveName::removeSet(run.writePath);
    } else if (run.asideMoved) {
        ArchiveName::removeSet(run.plan.archive);
        cleared = moveSet(run.plan.copy, run.plan.archive) == 0;
    }
    if (cleared) {
        finish();
    } else {
        // The folder has gone (a disk taken out): the next start puts it right.
        run = Run();
    }
}

QStringList recoverUnfinished(const QStringList &configurationFolders)
{
    QStringList recovered;
    QStringList lines;
    for (const QString &folder : configurationFolders) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({JournalPattern}, QDir::Files | QDir::Hidden)) {
            const QString journal = dir.filePath(name);
            const QString configuration = journal.chopped(JournalSuffix.size());
            // A journal locked belongs to a run under way, in this or another instance.
            FileLock lock;
            if (!lock.tryLock(journal, false))
                continue;
            QStringList found{QStringLiteral("The backup ") + configuration +
                              QStringLiteral(" did not finish: the program ended during its run.")};
            const bool done = recover(journal, found);
            const bool reported = Profile::readString(journal, JournalSection, QStringLiteral("Reported")) == u"1";
            if (!reported)
                lines << found;
            if (QFileInfo::exists(configuration))
                Profile::writeString(configuration, QStringLiteral("Backup"), QStringLiteral("Status"),
                                     QStringLiteral("Error"));
            if (done)
                QFile::remove(journal);
            else
                Profile::writeString(journal, JournalSection, QStringLiteral("Reported"), flag(true));
            recovered << configuration;
        }
    }
    if (!lines.isEmpty())
        RunLog::appendToApplicationLog(lines);
    return recovered;
}

} // namespace PendingArchive
