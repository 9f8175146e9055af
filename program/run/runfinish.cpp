// The finish of a run on the main window: the engine's completion of a preview, zip or
// archive test, its notes on single files, the archive comment, and the prompts for the
// disks of a spanned archive.
#include "program/mainwindow/frmmain.h"

#include "platform/clock/clock.h"
#include "platform/controls/commandframe.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/driveinfo.h"
#include "platform/system/shownname.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsplitsink.h"
#include "program/disc/cdrwoptions.h"
#include "program/disc/rundiscstep.h"
#include "program/run/archivemarks.h"
#include "program/run/backup.h"
#include "program/run/destinationpaths.h"
#include "program/run/diskprompt.h"
#include "program/run/modfolderfunctions.h"
#include "program/run/pendingarchive.h"
#include "program/run/runresults.h"
#include "program/run/runtimer.h"
#include "program/run/timeremain.h"
#include "program/settings/generaloptions.h"
#include "program/settings/zipoptions.h"
#include "program/store/appsettings.h"
#include "program/store/logviewerwindow.h"
#include "program/store/modfreespace.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/ui/animationcontrol.h"
#include "program/ui/animations.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/sharedhelpers.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The log level that writes every line.
constexpr int FullLog = 2;

bool WritesNatively()
{
    const CDRWNativeWrite *cd = modFreeSpace::CDRWPage();
    return cd && cd->NativeWrite() != 0;
}

const GeneralOptions *General(const QWidget *window)
{
    return window->findChild<GeneralOptions *>(QStringLiteral("GeneralOptions"));
}

qint64 Joined(quint32 low, quint32 high)
{
    return qint64(modCommon::GetDoubleFromTwoLongs(qint32(high), qint32(low)));
}

// The engine's text for an operation's result, as an application line: an error line
// unless the operation succeeded outright.
void TraceResult(int xResult, const QString &LastErr)
{
    modCommon::Trace(LastErr, xResult != ZipResult::Success, true);
}

// A successful run's result as its completion notice says it: with why a refresh asked
// for was not done (the old archive is kept beside the new one as a copy), which the user
// is to see beside the result, not only in the log; and the notice's icon and seconds then.
struct ResultNotice
{
    QString text;
    int icon = MsgBoxStyle::Information;
    // How long a box stays: a note stays until it is read.
    int seconds = 5;
};

ResultNotice NoticeWithUnrefreshed(const QString &result, int icon = MsgBoxStyle::Information)
{
    const QString why = PendingArchive::unrefreshed();
    if (why.isEmpty())
        return {result, icon};
    return {result + QStringLiteral("\r\n") + why, MsgBoxStyle::Exclamation, 0};
}

} // namespace

void frmMain::XZip_ProcessCompleted64(qint32 lFilesTotal, qint32 lFilesProcessed, qint32 lFilesSkipped,
                                      quint32 lBytesTotalLow, quint32 lBytesTotalHigh, quint32 lBytesProcessedLow,
                                      quint32 lBytesProcessedHigh, quint32 lBytesSkippedLow, quint32 lBytesSkippedHigh,
                                      quint32 lBytesOutputLow,
                                      quint32 lBytesOutputHigh, short nCompressionRatio, int xResult)
{
    modCommon::UnLoadVideo(AVIPlayer);
    tmrRemain->stop();
    tmrRemain->setInterval(0);
    // Cancelled after the engine had done its work: the run ends as cancelled all the same.
    if (m_CancelRequested && m_RunOpen)
        xResult = ZipResult::Aborted;
    const QString LastErr = ZipEngine::CodeText(ZipResult::KindResult, xResult);
    const int operation = XZip->ActiveOperation();
    const bool noRoom = operation == ZipEngine::ZipOperation && xResult == ZipResult::CannotWriteArchive
                        && m_ArchiveWarning == ZipResult::WarnArchiveNoRoom;
    // Read before the new archive goes: the old one it was written beside.
    const std::optional<PendingArchive::OldArchive> oldBeside =
        noRoom ? PendingArchive::oldArchiveBeside() : std::nullopt;
    // The disk the archive was written on went away (taken out, unmounted): said in the
    // place of what room it had, which its folder's path no longer leads to.
    const QString goneLine = operation == ZipEngine::ZipOperation && !modCommon::SoundResult(xResult)
                                 ? PendingArchive::diskGoneText()
                                 : QString();
    // A zip that did not run to its end, or whose run has already ended, leaves no new
    // archive: the old one stays as it is.
    // What the disk in the drive holds, read by the discard, tells what each disk holds.
    PendingArchive::DiskFound found;
    if (operation == ZipEngine::ZipOperation && (!modCommon::SoundResult(xResult) || !m_RunOpen)) {
        // What has the archive's names and is not the run's stays, and is named.
        const QStringList left = PendingArchive::discard(&found);
        if (m_RunOpen) {
            for (const QString &line : left)
                modCommon::Trace(line, false, true);
        }
    }
    // A full disk: the room free once the unfinished archive is gone, beside what the archive
    // needs (what was written, scaled to all the run takes).
    QString roomLine;
    if (noRoom) {
        const qint64 taken = Joined(lBytesTotalLow, lBytesTotalHigh) - Joined(lBytesSkippedLow, lBytesSkippedHigh);
        const qint64 processed = Joined(lBytesProcessedLow, lBytesProcessedHigh);
        const qint64 output = Joined(lBytesOutputLow, lBytesOutputHigh);
        const qint64 needed = processed > 0 && output > 0 ? qint64(double(output) / double(processed) * double(taken))
                                                          : taken;
        roomLine = PendingArchive::noRoomText(XZip->ArchivePath(), std::max(needed, output), oldBeside);
    }
    // An archive refused before it was written, as too large for its destination's files:
    // what limits them, and the way out.
    if (operation == ZipEngine::ZipOperation && xResult == ZipResult::CannotWriteArchive
        && m_ArchiveWarning == ZipResult::WarnArchiveTooLarge) {
        const qint64 taken = Joined(lBytesTotalLow, lBytesTotalHigh) - Joined(lBytesSkippedLow, lBytesSkippedHigh);
        if (const QString line = PendingArchive::tooLargeText(XZip->ArchivePath(), taken); !line.isEmpty())
            roomLine += (roomLine.isEmpty() ? QString() : QStringLiteral(" ")) + line;
    }
    if (!goneLine.isEmpty())
        roomLine = goneLine;
    // A run already ended (inside a disk prompt or the disc step) is ended only once.
    if (!m_RunOpen)
        return;
    if (operation == ZipEngine::ZipOperation) {
        PendingArchive::written();
        if (const ZipUpdateCounts update = XZip->LastUpdate(); update.update && !update.written)
            PendingArchive::leftAsItWas();
    }
    switch (operation) {
    case ZipEngine::PreviewOperation:
        // The files a backup would take: the engine's total also counts those its masks,
        // filters and skip rules leave out.
        PreviewCompleted(lFilesTotal - lFilesSkipped, Joined(lBytesTotalLow, lBytesTotalHigh), Joined(lBytesOutputLow, lBytesOutputHigh),
                         xResult, LastErr);
        break;
    case ZipEngine::ZipOperation:
        ZipCompleted(lFilesTotal, lFilesProcessed, lFilesSkipped, Joined(lBytesProcessedLow, lBytesProcessedHigh),
                     Joined(lBytesOutputLow, lBytesOutputHigh), nCompressionRatio, xResult, LastErr, roomLine,
                     found);
        break;
    case ZipEngine::TestOperation:
        TestCompleted(xResult, LastErr);
        break;
    default:
        break;
    }
}

void frmMain::PreviewCompleted(qint64 lFilesTotal, qint64 lBytesTotal, qint64 lBytesOutput, int xResult,
                               const QString &LastErr)
{
    TraceResult(xResult, LastErr);
    if (!modCommon::SoundResult(xResult)) {
        DoCleanup(false);
        return;
    }
    RunResults::PreviewFigures figures;
    figures.filesTotal = lFilesTotal;
    figures.bytesTotal = lBytesTotal;
    figures.bytesOutput = lBytesOutput;
    figures.previewFileCount = PreviewFileCount;
    figures.previewByteCount = PreviewByteCount;
    figures.destination = NamedControls::text(NamedControls::require(this, QStringLiteral("txtFullPath")));
    if (const auto *zip = findChild<ZipOptions *>(QStringLiteral("ZipOptions"))) {
        figures.splitting = zip->Splitting() != 0;
        figures.splitSize = zip->SplitSize();
    }
    for (const RunResults::ResultLine &line : RunResults::PreviewSummary(figures))
        modCommon::Trace(line.text, line.error, true);
    DoCleanup(true);
}

void frmMain::ZipCompleted(qint32 lFilesTotal, qint32 lFilesProcessed, qint32 lFilesSkipped, qint64 lBytesProcessed,
                           qint64 lBytesOutput, short nCompressionRatio, int xResult, const QString &LastErr,
                           const QString &roomLine, const PendingArchive::DiskFound &found)
{
    const qint32 spanDisk = std::exchange(m_SpanDisk, 0);
    m_SpanDrive.clear();
    if (!modCommon::SoundResult(xResult)) {
        const bool discs = WritesNatively();
        // A stop where no disk was refused says why it stopped; a disc is asked for as one.
        const QString ended = xResult != ZipResult::DiskRefused ? LastErr
                              : !m_StoppedAtDisk.isEmpty()   ? m_StoppedAtDisk
                              : discs                        ? QStringLiteral("The disc asked for was not inserted.")
                                                             : LastErr;
        // Why the archive could not be written is said once: the room a full disk lacks, with
        // its figures; else the cause, in place of the bare result where it says that result
        // whole; else beside it (a failing disk, with its number).
        QStringList lines;
        if (!roomLine.isEmpty())
            lines << roomLine;
        else if (!m_ArchiveWriteFailure.isEmpty() && ZipResult::saysWhyArchiveUnwritten(m_ArchiveWarning)
                 && xResult == ZipResult::CannotWriteArchive)
            lines << m_ArchiveWriteFailure;
        else
            lines << ended << m_ArchiveWriteFailure;
        lines.removeAll(QString());
        // What each disk holds, as the disk in the drive was found: a part of the run not
        // on it lies on the disk it was written to.
        QList<int> partsOut;
        for (qint32 part = 1; part < spanDisk; ++part) {
            if (discs || found.partsElsewhere.contains(part))
                partsOut << part;
        }
        if (!discs && partsOut.contains(1)) {
            // Disk 1 left the drive with the first part of a set that has no end: the user
            // must not take it for a backup.
            partsOut.removeOne(1);
            lines << QStringLiteral("Disk 1 holds an incomplete set: its ") + modCommon::ReturnFileName(XZip->ArchivePath()) +
                         QStringLiteral(" is the first part of this failed backup and cannot be restored.");
        }
        // And where what the run set aside is (the previous backup, or an older set's part),
        // as it was found.
        if (!discs && spanDisk > 1) {
            const QString name = modCommon::ReturnFileName(XZip->ArchivePath());
            const QString aside = found.olderAside ? QStringLiteral("The file of an older set of this backup")
                                                   : QStringLiteral("The previous backup");
            if (!found.previousKeptAs.isEmpty())
                lines << aside + QStringLiteral(" is kept on disk 1 as ") + modCommon::ReturnFileName(found.previousKeptAs);
            else if (found.previousInDrive)
                lines << aside + QStringLiteral(" is whole on the disk in the drive, under its own name ") + name +
                             QStringLiteral(".");
            else if (found.previousOnItsDisk)
                lines << aside + QStringLiteral(" is whole under its own name ") + name +
                             QStringLiteral(" on the disk it was found on.");
        }
        // Every other disk (or disc) that took a part of the failed set is named, with what to do.
        lines << DiskPrompt::failedSetDisks(partsOut, discs);
        // And which of the backup's kept sets the run left not whole.
        if (!found.setsBroken.isEmpty())
            lines << found.setsBroken;
        for (const QString &line : lines)
            modCommon::Trace(line, true, true);
        CompletionNotice(lines.join(QStringLiteral("\r\n")), 0, true, MsgBoxStyle::Critical);
        DoCleanup(false);
        return;
    }
    // The archive is named as it will be once committed, not by its temporary name.
    modCommon::Trace(RunResults::ProcessedLine(modCommon::OUTFILE, lFilesProcessed, lFilesTotal, lFilesSkipped),
                     false, true);
    const QTime EndTime = Clock::now().time();
    const QTime started = RunState::TimeBak.time();
    modCommon::Trace(RunResults::CompressedLine(lBytesProcessed, lBytesOutput, nCompressionRatio, started, EndTime,
                                                RunState::DateBak),
                     false, true);
    // A refresh says what it made of the archive it updated.
    if (const ZipUpdateCounts update = XZip->LastUpdate(); update.update) {
        for (const QString &line : RunResults::RefreshLines(update))
            modCommon::Trace(line, false, true);
    }

    // The chart waits in the log viewer for the results window at the end of the run; the
    // statistics are printed there, once the run's duration is known (a disc write or the
    // archive test may follow the zip).
    if (LogViewerWindow *viewer = LogViewerWindow::load()) {
        viewer->DoChart(RunResults::WholeKilobytes(lBytesProcessed), RunResults::WholeKilobytes(lBytesOutput),
                        nCompressionRatio);
        viewer->setShowStats(1, true);
    }
    m_ZipCounts = RunResults::FileCounts{lFilesProcessed, lFilesSkipped, lFilesTotal};

    const GeneralOptions *general = General(this);
    const bool autoVerify = general && general->AutoVerify() != 0;
    const bool native = WritesNatively();
    const bool testFollows = !native && autoVerify && !RunState::InTestingFile;
    m_FilesLeftOut = modCommon::FilesLeftOut(xResult);
    const QString kept = m_FilesLeftOut ? PendingArchive::keptAs() : QString();
    // Without a test to pass first, the new archive takes its place before the notice
    // tells of the run.
    if (!native && !testFollows) {
        QString failure;
        if (!CommitArchive(failure)) {
            CompletionNotice(failure, 0, true, MsgBoxStyle::Critical);
            DoCleanup(false);
            return;
        }
    }
    if (m_FilesLeftOut) {
        // Files are missing from the new archive: the run fails, and says where the
        // archive it would have replaced is kept.
        TraceResult(xResult, LastErr);
        QString result = LastErr;
        if (!kept.isEmpty())
            result += QStringLiteral("\r\n") + PendingArchive::keptText(kept);
        if (autoVerify)
            RunState::BackupResult = result;
        else
            CompletionNotice(result, 0, true, MsgBoxStyle::Critical);
    } else if (xResult != ZipResult::Success) {
        const QString warned = QStringLiteral("Backup Completed - With Warnings");
        modCommon::Trace(warned, true, true);
        const ResultNotice notice = NoticeWithUnrefreshed(warned, MsgBoxStyle::Exclamation);
        if (autoVerify)
            RunState::BackupResult = warned;
        else
            CompletionNotice(notice.text, notice.seconds, true, notice.icon);
    } else {
        TraceResult(xResult, LastErr);
        const ResultNotice notice = NoticeWithUnrefreshed(LastErr);
        if (autoVerify)
            RunState::BackupResult = LastErr;
        else if (native)
            RunState::BackupResult += QStringLiteral("\r\n") + LastErr;
        else
            CompletionNotice(notice.text, notice.seconds, true, notice.icon);
    }

    if (!native) {
        if (testFollows)
            tmrVerify->start();
        else
            DoCleanup(true);
        return;
    }
    RunState::InSpanning = false;
    ++RunState::CurDisk;
    WriteDisc(true);
}

bool frmMain::WriteDisc(bool unattendedEnds)
{
    CDRWNativeWrite *cd = modFreeSpace::CDRWPage();
    while (cd && cd->DoWriteCD()) {
        if (unattendedEnds && RunState::InScheduled) {
            CompletionNotice(QStringLiteral("Backup aborted due to CD Writing error"), 0, false);
            DoCleanup(false);
            return false;
        }
        if (MManipulateMsgBox::MessageBox(this, QStringLiteral("The CD Writing Failed.  Retry?"), MsgBoxStyle::YesNo) !=
            MsgBoxStyle::Yes) {
            modCommon::Trace(QStringLiteral("CD Writing Failed"), true, true);
            DoCleanup(false);
            return false;
        }
        modCommon::Trace(QStringLiteral("Retry requested..."), false, true);
        // Whoever asked for the retry is there to answer for the erase, scheduled run or not.
        if (!cd->DoEraseCD(CDRWNativeWrite::Presence::Someone)) {
            modCommon::Trace(QStringLiteral("CD Erase Failed"), true, true);
            return false;
        }
    }
    return m_RunOpen;
}

void frmMain::TestCompleted(int xResult, const QString &LastErr)
{
    RunState::InTestingFile = false;
    const QString lineBreak = QStringLiteral("\r\n");
    // The archive takes its name only once it has passed its test.
    const bool passed = xResult == ZipResult::Success || xResult == ZipResult::CompletedWithWarnings;
    QString failure;
    const bool success = passed && CommitArchive(failure);
    if (passed && !success) {
        CompletionNotice(RunState::BackupResult + lineBreak + failure, 0, false, MsgBoxStyle::Critical);
    } else if (xResult == ZipResult::Success) {
        const QString tested = QStringLiteral("Testing Completed Successfully");
        modCommon::Trace(tested, false, true);
        // A sound test of an archive that left files out ends a failed run.
        if (m_FilesLeftOut) {
            CompletionNotice(RunState::BackupResult + lineBreak + tested, 0, false, MsgBoxStyle::Critical);
        } else {
            const ResultNotice notice = NoticeWithUnrefreshed(RunState::BackupResult + lineBreak + tested);
            CompletionNotice(notice.text, notice.seconds, false, notice.icon);
        }
    } else if (xResult == ZipResult::CompletedWithWarnings) {
        const QString warned = RunState::BackupResult + lineBreak + QStringLiteral("Testing Completed - With Warnings");
        modCommon::Trace(warned, true, true);
        const ResultNotice notice = NoticeWithUnrefreshed(warned, MsgBoxStyle::Exclamation);
        CompletionNotice(notice.text, notice.seconds, false, notice.icon);
    } else {
        TraceResult(xResult, LastErr);
        CompletionNotice(RunState::BackupResult + lineBreak + LastErr, 0, false, MsgBoxStyle::Critical);
    }
    // The tested archive stays whatever the CD page says now: only the disc step removes
    // the local archive, once it has written and verified the disc.
    DoCleanup(success);
}

bool frmMain::CommitArchive(QString &failure)
{
    // The new archive takes its place: from here on the run cannot be cancelled.
    m_ArchiveInPlace = true;
    cmdCancel->setEnabled(false);
    if (QAction *stop = DSXP->Commands(QStringLiteral("miBStop")))
        stop->setEnabled(false);
    // Written into a folder that is no longer where the user looks for it: not put in place,
    // and gone from there.
    if (const QString moved = modCommon::DestinationMoved(); !moved.isEmpty()) {
        modCommon::Trace(moved, true, true);
        for (const QString &line : PendingArchive::discard())
            modCommon::Trace(line, false, true);
        failure = moved;
        return false;
    }
    const PendingArchive::Outcome outcome = PendingArchive::commit(m_FilesLeftOut);
    for (const QString &line : outcome.lines)
        modCommon::Trace(line, true, true);
    for (const QString &line : outcome.told)
        modCommon::Trace(line, false, true);
    if (!outcome.done)
        failure = outcome.lines.join(QStringLiteral("\r\n"));
    return outcome.done;
}

void frmMain::CompletionNotice(const QString &result, int seconds, bool subjectToOption, int icon)
{
    // A log the run could not open is part of its result, with why: where that log is the
    // application log, nothing else tells an unattended run's user. Such a note stays until
    // it is read.
    QString text = result;
    if (const QStringList unopened = RunLog::unopenedLogs(); !unopened.isEmpty()) {
        text += QStringLiteral("\r\n") + unopened.join(QStringLiteral("\r\n"));
        seconds = 0;
        if (icon == MsgBoxStyle::Information)
            icon = MsgBoxStyle::Exclamation;
    }
    if (RunState::InScheduled) {
        ShowAppTip(text, 5000, false, true, QStringLiteral("OK"), modFunctions::GetPicture(QStringLiteral("Tick")));
        return;
    }
    if (subjectToOption && (modFunctions::BackupOption(QStringLiteral("ShowMessage")).toInt() == 0 || WritesNatively()))
        return;
    // Beside the box the window no longer tells of work going on: its caption is the
    // window's own again, and the status bar keeps the run's whole time.
    tmrRemain->stop();
    SetCaption();
    setStatusPanel(2, TimeRemain::TimeRemaining(QString()));
    RunTimer shown;
    shown.start();
    MManipulateMsgBox::MessageBox(this, text, icon | MsgBoxStyle::SystemModal, QString(), true,
                                  QString(), nullptr, seconds);
    m_NoticeMilliseconds += shown.milliseconds();
}

void frmMain::XZip_SkippingFile64(const QString &sFilename, const QString &sSourceFilename, int xReason)
{
    // A skipped file keeps its archive mark.
    m_ArchiveMarks->drop(sSourceFilename);
    const GeneralOptions *general = General(this);
    if (general && general->LogLevel() == FullLog)
        modCommon::Trace(QStringLiteral("Skipping ") + sFilename + QStringLiteral(": ") + ZipEngine::CodeText(ZipResult::KindSkipReason, xReason),
                         true, false);
}

void frmMain::XZip_TestingFile64(const QString &sFilename)
{
    modCommon::Trace(QStringLiteral("Testing ") + sFilename);
}

void frmMain::xZip_Warning(const QString &sFilename, int xWarning)
{
    // A file warned about keeps its archive mark.
    m_ArchiveMarks->drop(sFilename);
    // The archive an update started from was not as its seal says: the seal proves it no more.
    if (xWarning == ZipResult::WarnSealBroken)
        PendingArchive::sealBroken();
    // A file in the way is named as it is, hidden or not, with what it is and whose.
    const bool inTheWay = xWarning == ZipResult::WarnNameInTheWay;
    const QString shown = inTheWay ? sFilename : PendingArchive::shownName(sFilename);
    QString text = inTheWay ? PendingArchive::inTheWayText(sFilename, SharedFolderFile::refusal(sFilename))
                            : ZipEngine::CodeText(ZipResult::KindWarning, xWarning);
    const bool zip = XZip->ActiveOperation() == ZipEngine::ZipOperation;
    // Why the archive could not be written: the zip's failure, which says it (with the
    // archive's name) when the zip completes, and not here as well.
    const bool failureSaysIt = zip && ZipResult::saysWhyArchiveUnwritten(xWarning);
    if (failureSaysIt)
        m_ArchiveWarning = xWarning;
    // A set spanned over disks fails on the disk last asked for (the first is never asked
    // for): that disk is named.
    if (xWarning == ZipResult::WarnDiskFailed && zip && ZipSplitSink::spannedLayout(XZip->SpanningMode(), XZip->ArchivePath()))
        text = ZipResult::diskFailedText(std::max(m_SpanDisk, 1));
    const QString line = QStringLiteral("(") + shown + QStringLiteral(") ") + text;
    // Why the archive could not be written: its failure says it too.
    if (failureSaysIt)
        m_ArchiveWriteFailure = line;
    else if (zip && m_ArchiveWriteFailure.isEmpty() && (ZipResult::archiveNotWritten(xWarning) || inTheWay))
        m_ArchiveWriteFailure = text;
    if (!failureSaysIt)
        modCommon::Trace(QStringLiteral("Warning: ") + line, true, true);
}

void frmMain::xZip_ZipComment(QString &sComment)
{
    const GeneralOptions *general = General(this);
    if (general && general->CommentCK() != 0)
        sComment = general->CommentText();
}

void frmMain::XZip_DiskNotEmpty(int &xAction)
{
    enum : int { Emptied = 0, Append = 1, Exchange = 2, CancelZip = 3 };
    // Once the run has ended, the engine is told to stop.
    if (!m_RunOpen) {
        xAction = CancelZip;
        return;
    }
    const GeneralOptions *general = General(this);
    if (WritesNatively() || !general || general->chkWipeTarget() == 0) {
        xAction = Append;
        return;
    }
    const int answer = MManipulateMsgBox::MessageBox(
        this,
        QStringLiteral("The disk you have inserted is not empty.  Do you wish to erase?\r\n\r\n"
                       "(A response of No will allow an append/change of disk)"),
        MsgBoxStyle::YesNoCancel | MsgBoxStyle::DefaultButton2, QStringLiteral("Insert Disk"));
    if (answer == MsgBoxStyle::Yes) {
        // The drive to wipe is the mount that holds the archive.
        const QString target = DriveInfoProvider::instance().driveFor(XZip->ArchivePath()).rootPath;
        if (MManipulateMsgBox::MessageBox(this,
                                          QStringLiteral("This action will remove ALL FILES on drive ") + ShownName::escaped(target) +
                                              QStringLiteral("\r\nAre you sure you wish to continue?"),
                                          MsgBoxStyle::YesNo | MsgBoxStyle::DefaultButton2,
                                          QStringLiteral("ERASE MEDIA")) != MsgBoxStyle::Yes) {
            xAction = Exchange;
            return;
        }
        modCommon::Trace(QStringLiteral("Wiping Target"));
        modCommon::LoadVideo(AVIPlayer, 103);
        QApplication::processEvents();
        if (!target.isEmpty() && modFolderFunctions::ClearDownFolderStructure(target)) {
            modCommon::Trace(QStringLiteral("Target Wiped"));
            xAction = Emptied;
            return;
        }
        modCommon::Trace(QStringLiteral("Cannot Wipe Target!"));
        xAction = MManipulateMsgBox::MessageBox(this, QStringLiteral("Cannot wipe target.  Continue?"),
                                                MsgBoxStyle::YesNo) == MsgBoxStyle::Yes
                      ? Append
                      : CancelZip;
    } else if (answer == MsgBoxStyle::No) {
        xAction = MManipulateMsgBox::MessageBox(this, QStringLiteral("Do you wish to append to this disc?"),
                                                MsgBoxStyle::YesNo, QStringLiteral("APPEND TO MEDIA"), false) ==
                          MsgBoxStyle::Yes
                      ? Append
                      : Exchange;
    } else {
        xAction = CancelZip;
    }
}

void frmMain::xZip_InsertDisk(qint32 lDiskNumber, bool &bDiskInserted)
{
    // Once the run has ended, no disk is asked for and the engine stops.
    bDiskInserted = false;
    if (!m_RunOpen)
        return;
    // A set on a disk that is never exchanged (its test): its missing parts by their names,
    // looked for again at OK.
    if (const QStringList missing = XZip->MissingParts(); !missing.isEmpty()) {
        QString prompt = DiskPrompt::missingParts(missing, XZip->ArchivePath());
        if (const QString refusal = XZip->DiskRefusal(); !refusal.isEmpty())
            prompt = refusal + QStringLiteral("\r\n\r\n") + prompt;
        bDiskInserted = DiskPrompt::ask(this, *XZip, prompt);
        return;
    }
    const bool native = WritesNatively();
    if (XZip->ActiveOperation() == ZipEngine::ZipOperation) {
        // The drive the set's disks go into: the one that took disk 1, read at the first
        // request, while disk 1 is still in it.
        if (m_SpanDisk == 0) {
            const CDRWOptions *page = RunDiscStep::Page();
            m_SpanDrive = !native ? DriveInfoProvider::instance().driveFor(QFileInfo(XZip->ArchivePath()).absolutePath()).rootPath
                          : page  ? page->WriterName()
                                  : QString();
        }
        m_SpanDisk = std::max(m_SpanDisk, lDiskNumber);
    }
    // The disk in the drive may leave it at the request: it holds the previous backup as
    // it was found.
    // The run stopped rather than remove the previous set's files for room: its end puts
    // the disk in the drive back as it was found.
    if (PendingArchive::stoppedForRoom())
        return;
    if (!native) {
        for (const QString &line : PendingArchive::beforeDiskRequest())
            modCommon::Trace(line, false, true);
    }
    // A disk refused for the part asks again: the finished part is on its disc already.
    QString refusal = XZip->DiskRefusal();
    // A full disk says what takes its room: the previous backup, or files the run keeps.
    if (!native && refusal == ZipSplitSink::diskFullText()) {
        const PendingArchive::DiskRoom room = PendingArchive::diskRoom();
        refusal += DiskPrompt::roomTaken(room.setAside, room.previous, room.previousParts, room.keepsPrevious,
                                         room.others, room.olderParts, room.olderAside, room.unfinishedParts);
    }
    // A part's name taken by a part of the backup's own, which the run keeps: said so.
    const QString part = ZipSplitSink::fixedPartName(XZip->ArchivePath(), lDiskNumber);
    if (!native && (refusal == ZipSplitSink::diskTakenText() || refusal == ZipSplitSink::partNameTakenText(part))) {
        const PendingArchive::DiskRoom room = PendingArchive::diskRoom();
        const QString taken = QFileInfo(refusal == ZipSplitSink::diskTakenText() ? XZip->ArchivePath() : part).fileName();
        for (const auto *parts : {&room.previousParts, &room.olderParts}) {
            for (auto own = parts->cbegin(); own != parts->cend(); ++own) {
                if (QFileInfo(own.value()).fileName() == taken)
                    refusal = DiskPrompt::partKept(own.key(), own.value(), parts == &room.olderParts);
            }
        }
    }
    if (native && refusal.isEmpty()) {
        RunState::CurDisk = lDiskNumber - 1;
        RunState::InSpanning = true;
        if (!WriteDisc(false))
            return;
    }
    const QString backup = QFileInfo(modProfile::ZVBFile).completeBaseName();
    for (;;) {
        QString prompt = DiskPrompt::insertDisk(lDiskNumber, native, m_SpanDrive, backup, DiskPrompt::Asker::Run);
        if (!refusal.isEmpty())
            prompt = refusal + QStringLiteral("\r\n\r\n") + prompt;
        const bool inserted = DiskPrompt::ask(this, *XZip, prompt);
        m_DiskGiven = m_DiskGiven || inserted;
        // The disk given for the set's part: what of the sets past Keep last it holds goes.
        if (inserted && !native && XZip->ActiveOperation() == ZipEngine::ZipOperation) {
            for (const QString &line : PendingArchive::freeDisk())
                modCommon::Trace(line, false, true);
        }
        if (!inserted || !native) {
            bDiskInserted = inserted;
            return;
        }
        const CDRWNativeWrite::NextDisc next = modFreeSpace::CDRWPage()->TakeNextDisc();
        if (next.runEnded)
            return;
        if (!next.refusal.isEmpty()) {
            refusal = next.refusal;
            modCommon::Trace(refusal, false, true);
            continue;
        }
        // An erase that ended the run stops the engine too.
        bDiskInserted = m_RunOpen;
        return;
    }
}
