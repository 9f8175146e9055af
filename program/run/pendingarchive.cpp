#include "program/run/pendingarchive.h"

#include "platform/profile/inifile.h"
#include "platform/zip/zipsplitsink.h"
#include "program/run/archivename.h"
#include "program/store/runlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace PendingArchive {

namespace {

const QString JournalSection = QStringLiteral("Run");
const QString JournalSuffix = QStringLiteral(".run");

struct Run
{
    Plan plan;
    QString writePath;
    bool active = false;
    // Written in place: the old archive was moved to its copy before the zip.
    bool asideMoved = false;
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

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Renames, replacing what has the new name; false with errno set when it fails.
bool replaceWith(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

int pieceNumber(const QString &piece)
{
    return QStringView(piece).right(2).toInt();
}

// The name the new archive is written under until it is committed: hidden, beside the
// archive, with the archive's extension so that its pieces are named as the archive's.
QString temporaryName(const QString &archive)
{
    const QFileInfo info(archive);
    return info.absolutePath() + QStringLiteral("/.") + ArchiveName::baseName(info.fileName()) +
           QStringLiteral(".pending") + ArchiveName::extension(info.fileName());
}

// Deletes an archive with its pieces and the temporary files the engine writes pieces
// into ("name.XXXXXX"). True when none of them is left.
bool removeSet(const QString &path)
{
    const QFileInfo info(path);
    QStringList files = ArchiveName::existingPieces(path);
    const QString pattern = info.fileName() + QStringLiteral(".??????");
    for (const QString &name : QDir(info.absolutePath()).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
        files << info.absolutePath() + u'/' + name;
    files << path;
    bool removed = true;
    for (const QString &file : std::as_const(files)) {
        if (exists(file) && !QFile::remove(file))
            removed = false;
    }
    return removed;
}

// Moves an archive and its split pieces to another archive name that is free; on a
// failure what was moved goes back. False when the archive could not be moved.
bool moveSet(const QString &from, const QString &to)
{
    QList<QPair<QString, QString>> moved;
    const auto undo = [&moved] {
        for (const auto &[was, now] : std::as_const(moved))
            replaceWith(now, was);
    };
    for (const QString &piece : ArchiveName::existingPieces(from)) {
        const QString target = ZipSplitSink::splitPieceName(to, pieceNumber(piece));
        if (exists(target) || !replaceWith(piece, target)) {
            undo();
            return false;
        }
        moved.append({piece, target});
    }
    if (exists(to) || !replaceWith(from, to)) {
        undo();
        return false;
    }
    return true;
}

// Puts the set `from` (`pieces` pieces before the archive itself) in place of the set
// `to`: each piece over its namesake, pieces of the old set beyond the new one's deleted,
// the archive itself last. Every step may be repeated, so that a start after a crash can
// finish it.
bool installSet(const QString &from, const QString &to, int pieces)
{
    for (const QString &piece : ArchiveName::existingPieces(from)) {
        if (!replaceWith(piece, ZipSplitSink::splitPieceName(to, pieceNumber(piece))))
            return false;
    }
    for (const QString &piece : ArchiveName::existingPieces(to)) {
        if (pieceNumber(piece) > pieces)
            QFile::remove(piece);
    }
    return !exists(from) ? exists(to) : replaceWith(from, to);
}

void writeJournal(const QString &key, const QString &value)
{
    Profile::writeString(journalPath(current().plan.configuration), JournalSection, key, value);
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
        if (!removeSet(copy)) {
            lines << QStringLiteral("Could not delete the old copy ") + copy;
            break;
        }
        --lastct;
    }
    return lines;
}

void finish()
{
    Run &run = current();
    QFile::remove(journalPath(run.plan.configuration));
    run = Run();
}

void appendToApplicationLog(const QStringList &lines)
{
    QDir().mkpath(QFileInfo(RunLog::applicationLogPath()).absolutePath());
    QFile log(RunLog::applicationLogPath());
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    log.write(RunLog::formatLine(RunLog::separator(), false));
    for (const QString &line : lines)
        log.write(RunLog::formatLine(line, true));
}

// Puts right one run that never ended, from its journal. False when its archive's folder
// cannot be reached now: the journal stays for a later start.
bool recover(const QString &journal, const QString &configuration, QStringList &lines)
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
    lines << QStringLiteral("The backup ") + configuration +
                 QStringLiteral(" did not finish: the program ended during its run.");
    if (archive.isEmpty())
        return true;
    if (!QFileInfo(QFileInfo(archive).absolutePath()).isDir()) {
        lines << QStringLiteral("The folder of the archive ") + archive +
                     QStringLiteral(" cannot be reached; what the run left there is put right when it can.");
        return false;
    }
    if (committing && !temporary.isEmpty() && exists(temporary)) {
        // The new archive was complete (and tested when asked): its commit is finished.
        if (keepOld && exists(archive) && !exists(copy) && moveSet(archive, copy))
            lines << keptText(copy);
        if (installSet(temporary, archive, read("Pieces").toInt()))
            lines << QStringLiteral("The archive ") + archive + QStringLiteral(" was put in place from the finished run.");
        else
            lines << QStringLiteral("The finished archive ") + temporary + QStringLiteral(" could not be put in place of ") +
                         archive + QStringLiteral(": ") + systemError();
        return true;
    }
    if (committing)
        return true;
    if (!temporary.isEmpty())
        removeSet(temporary);
    if (aside && exists(copy)) {
        removeSet(archive);
        if (!moveSet(copy, archive))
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

QString begin(const Plan &plan)
{
    Run &run = current();
    run = Run();
    run.plan = plan;
    if (plan.inPlace) {
        run.writePath = plan.archive;
        if (!plan.refresh && exists(plan.archive)) {
            if (!moveSet(plan.archive, plan.copy))
                return {};
            run.asideMoved = true;
        }
    } else {
        run.writePath = temporaryName(plan.archive);
        // Left by a run that was never put right: it is no backup of anything.
        removeSet(run.writePath);
    }
    run.active = true;
    // A journal left by an earlier run whose destination could not be reached is
    // replaced: its temporary files were cleared above, and a copy it set aside keeps
    // its visible numbered name.
    QFile::remove(journalPath(plan.configuration));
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
        if (moved && !moveSet(plan.archive, plan.copy)) {
            outcome.lines << QStringLiteral("Could not keep the old archive as ") + plan.copy +
                                 QStringLiteral(": ") + systemError();
            writeJournal(QStringLiteral("Committing"), flag(false));
            discard();
            return outcome;
        }
        if (!installSet(run.writePath, plan.archive, pieces)) {
            outcome.lines << QStringLiteral("The new archive could not be put in place of ") + plan.archive +
                                 QStringLiteral(": ") + systemError();
            if (moved)
                moveSet(plan.copy, plan.archive);
            writeJournal(QStringLiteral("Committing"), flag(false));
            discard();
            return outcome;
        }
    } else if (run.asideMoved && !keep) {
        removeSet(plan.copy);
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
        cleared = removeSet(run.writePath);
    } else if (run.asideMoved) {
        removeSet(run.plan.archive);
        cleared = moveSet(run.plan.copy, run.plan.archive);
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
        for (const QString &name : dir.entryList({QStringLiteral("*") + JournalSuffix}, QDir::Files | QDir::Hidden)) {
            const QString journal = dir.filePath(name);
            const QString configuration = journal.chopped(JournalSuffix.size());
            if (current().active && current().plan.configuration == configuration)
                continue;
            QStringList found;
            const bool done = recover(journal, configuration, found);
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
        appendToApplicationLog(lines);
    return recovered;
}

} // namespace PendingArchive
