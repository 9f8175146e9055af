// The run members of the main window: starting, cancelling and ending a run, and the
// engine's progress and per-file events.
#include "program/mainwindow/frmmain.h"

#include "platform/clock/clock.h"
#include "platform/controls/commandframe.h"
#include "platform/desktop/trayicon.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/profile/inifile.h"
#include "platform/system/shownname.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsplitsink.h"
#include "program/disc/rundiscstep.h"
#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/run/archivemarks.h"
#include "program/run/backup.h"
#include "program/run/destinationpaths.h"
#include "program/run/diskprompt.h"
#include "program/run/modverify.h"
#include "program/run/pendingarchive.h"
#include "program/run/runscope.h"
#include "program/run/timeremain.h"
#include "program/schedule/configurationlist.h"
#include "program/schedule/datetext.h"
#include "program/schedule/modschedule.h"
#include "program/settings/fileoptions.h"
#include "program/settings/generaloptions.h"
#include "program/settings/spanningoptions.h"
#include "program/settings/zipoptions.h"
#include "program/store/cstringbuilder.h"
#include "program/store/modfreespace.h"
#include "program/store/logviewerwindow.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/openbackup.h"
#include "program/store/optionpage.h"
#include "program/store/programkeys.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/store/systemhelpers.h"
#include "program/ui/animationcontrol.h"
#include "program/ui/animations.h"
#include "program/ui/listview.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/modclosebtn.h"
#include "program/ui/pb.h"
#include "program/ui/statusbar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <iostream>

namespace {

// Priority classes of the process.
constexpr int NormalPriority = 32;
constexpr int IdlePriority = 64;
constexpr int HighPriority = 128;

// The split size from the disc's free space leaves this much of it over (KB).
constexpr qint64 MediumReserveKb = 10240;

template<class Page>
Page *page(const QWidget *window, const char *name)
{
    return window->findChild<Page *>(QLatin1String(name));
}

// The options dialog's "Display Summary" box; off while the dialog is not loaded.
bool ShowSummary()
{
    const QWidget *dialog = ProgramWindows::find(QStringLiteral("frmAppOptions"));
    const QObject *options = dialog ? dialog->findChild<QObject *>(QStringLiteral("BackupOptions")) : nullptr;
    return options && options->property("ShowSummary").toInt() != 0;
}

// Whether the kept sets' files on the disk in the drive go to make room for part `part` of
// the new set: asked in a manual run, and in a scheduled run once the user has given it a
// disk it asked for (`answered`); a scheduled run that nobody may answer removes them only
// when the rest of the set (at most `bytesLeft` bytes) then fits on this disk, and else
// stops, those files as they were, and says why.
PendingArchive::RoomAnswer RoomForNewSet(QWidget *owner, qint32 part, const PendingArchive::RoomOfPrevious &room,
                                         qint64 bytesLeft, bool answered, QString &stopped)
{
    using PendingArchive::RoomAnswer;
    const bool fits = room.suffices(bytesLeft);
    if (RunState::InScheduled && !answered) {
        if (fits)
            return RoomAnswer::Remove;
        stopped = DiskPrompt::keptForRoom(part, room.files, bytesLeft, room.room());
        modCommon::Trace(stopped, true, true);
        return RoomAnswer::Stop;
    }
    const int answer = MManipulateMsgBox::MessageBox(
        owner, DiskPrompt::removeForRoom(part, room.files, fits, room.room()),
        MsgBoxStyle::YesNoCancel | MsgBoxStyle::Question | MsgBoxStyle::DefaultButton2);
    if (answer == MsgBoxStyle::Yes)
        return RoomAnswer::Remove;
    const QString kept = DiskPrompt::keptAsAnswered(room.files, answer != MsgBoxStyle::No);
    modCommon::Trace(kept, answer != MsgBoxStyle::No, true);
    if (answer == MsgBoxStyle::No)
        return RoomAnswer::Keep;
    stopped = kept;
    return RoomAnswer::Stop;
}

QString megabytes(double bytes)
{
    return QLocale().toString(bytes / 1024 / 1024, 'f', 2);
}

} // namespace

void frmMain::ConnectRun()
{
    m_ArchiveMarks = std::make_unique<ArchiveMarks>();
    connect(XZip, &ZipEngine::FileStatus64, this, &frmMain::XZip_FileStatus64, Qt::DirectConnection);
    connect(XZip, &ZipEngine::GlobalStatus64, this, &frmMain::XZip_GlobalStatus64, Qt::DirectConnection);
    connect(XZip, &ZipEngine::ZipPreprocessingFile64, this, &frmMain::XZip_ZipPreprocessingFile64,
            Qt::DirectConnection);
    connect(
        XZip, &ZipEngine::SkippingFile64, this,
        [this](const QString &sFilename, const QString &sSourceFilename, quint32, quint32, int, int xReason) {
            XZip_SkippingFile64(sFilename, sSourceFilename, xReason);
        },
        Qt::DirectConnection);
    connect(XZip, &ZipEngine::Warning, this, &frmMain::xZip_Warning, Qt::DirectConnection);
    connect(
        XZip, &ZipEngine::TestingFile64, this, [this](const QString &sFilename) { XZip_TestingFile64(sFilename); },
        Qt::DirectConnection);
    connect(XZip, &ZipEngine::ZipComment, this, &frmMain::xZip_ZipComment, Qt::DirectConnection);
    connect(XZip, &ZipEngine::ProcessCompleted64, this, &frmMain::XZip_ProcessCompleted64, Qt::DirectConnection);
    connect(XZip, &ZipEngine::DiskNotEmpty, this, &frmMain::XZip_DiskNotEmpty, Qt::DirectConnection);
    connect(XZip, &ZipEngine::InsertDisk, this, &frmMain::xZip_InsertDisk, Qt::DirectConnection);
    // The previous set of this backup makes room for the set that replaces it, once the
    // user agreed (a scheduled run: when the rest of the set is known to fit there).
    connect(
        XZip, &ZipEngine::MakeRoom, this,
        [this](qint32 part, qint64 bytesLeft, bool &made) {
            QStringList lines;
            made = m_RunOpen && PendingArchive::makeRoom(lines, [&](const PendingArchive::RoomOfPrevious &room) {
                       return RoomForNewSet(this, part, room, bytesLeft, m_DiskGiven, m_StoppedAtDisk);
                   });
            for (const QString &line : std::as_const(lines))
                modCommon::Trace(line, false, true);
        },
        Qt::DirectConnection);
    // Each part of a spanned set is told apart from other files of its name by what it holds.
    connect(
        XZip, &ZipEngine::PartWritten, this,
        [this](qint32 number, qint64 size, const QByteArray &digest) {
            PendingArchive::partWritten(number, size, digest);
            CDStep().PartWritten(number, size, digest);
        },
        Qt::DirectConnection);
    // The record knows each file of the archive by its bytes as the engine wrote them, and
    // the archive by its seal.
    connect(
        XZip, &ZipEngine::FileWritten, this,
        [this](const QString &path, qint64 size, const QByteArray &digest, const QString &seal) {
            PendingArchive::fileWritten(path, size, digest, seal);
            CDStep().FileWritten(path, size, digest);
        },
        Qt::DirectConnection);
    connect(
        XZip, &ZipEngine::PreviewingFile64, this,
        [this](const QString &sFilename, const QString &sSourceFilename, quint32, quint32, int, const QDateTime &,
               const QDateTime &, const QDateTime &, bool bExcluded) {
            XZip_PreviewingFile64(sFilename, sSourceFilename, bExcluded);
        },
        Qt::DirectConnection);
    connect(
        XZipPreview, &ZipEngine::ProcessCompleted64, this,
        [this](qint32, qint32, qint32, quint32, quint32, quint32, quint32, quint32, quint32, quint32 lBytesOutputLow,
               quint32 lBytesOutputHigh) { XZipPreview_ProcessCompleted(lBytesOutputLow, lBytesOutputHigh); },
        Qt::DirectConnection);
    connect(tmrRemain, &QTimer::timeout, this, &frmMain::tmrRemain_Timer);
    connect(tmrVerify, &QTimer::timeout, this, &frmMain::tmrVerify_Timer);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMain::cmdCancel_Click);
    connect(cmdBakNow, &QPushButton::clicked, this, &frmMain::cmdBakNow_Click);
}

void frmMain::OpenRun()
{
    // Whatever a former run left behind goes before this run takes its settings.
    m_Run.reset();
    m_Run = std::make_unique<RunScope>(*XZip, *XZipPreview, *m_DiscStep);
    m_RunOpen = true;
    // The elapsed time counts from here, the file list's time with it.
    TimeRemain::BeginRun();
    m_FilesLeftOut = false;
    m_ZipCounts.reset();
    m_NoticeMilliseconds = 0;
    m_CancelAsked = false;
    m_CancelRequested = false;
    m_ArchiveInPlace = false;
    m_SpanDisk = 0;
    m_DiskGiven = false;
    m_ArchiveWriteFailure.clear();
    m_StoppedAtDisk.clear();
    m_ArchiveWarning = 0;
    LastPercent = 0;
    m_RunFile = modProfile::ZVBFile;
    m_RunFileOptions = page<FileOptions>(this, "FileOptions");
    m_ArchiveMarks->clear();
    RunState::InSpanning = false;
    RunState::BackupResult.clear();
}

void frmMain::cmdBakNow_Click()
{
    DoBackup();
}

void frmMain::SetZipOptions()
{
    XZip->setIncludeFileMasks(QString());
    XZip->setExcludeFileMasks(QString());
    for (OptionPage *options : OptionPage::onHost(this))
        options->SetXZip(*XZip);
}

void frmMain::DoBackup()
{
    OpenRun();
    modMainDisplayFunctions::SetInBackup();

    const bool attended = !RunState::InScheduled;
    if (ConfigurationList::isDamaged(m_RunFile)) {
        const QString damaged = ConfigurationList::damagedText(m_RunFile);
        if (attended)
            MManipulateMsgBox::MessageBox(this, damaged, MsgBoxStyle::Exclamation);
        modCommon::Trace(damaged, true, true);
        DoCleanup(false);
        return;
    }
    if (modVerify::VerifyErrors(this, attended, attended)) {
        // What failed goes into the run's log and its results, whether a box told it or not.
        for (const QString &failure : modVerify::Failures())
            modCommon::Trace(failure, true, true);
        modCommon::Trace(m_RunFile + (attended ? QStringLiteral(" unable to run as a manual backup due to errors!")
                                               : QStringLiteral(" unable to run as scheduled due to errors!")),
                         true, true);
        DoCleanup(false);
        return;
    }

    const QString MsgText = modVerify::SanityCheck();
    if (!MsgText.isEmpty()) {
        if (!attended) {
            for (const QString &line : MsgText.split(QStringLiteral("\r\n")))
                modCommon::Trace(line, true, true);
        } else if (MManipulateMsgBox::MessageBox(
                       this,
                       QStringLiteral("Potential problems have been found with the backup\r\n\r\n") + ShownName::escapedLines(MsgText) +
                           QStringLiteral("\r\nDo you wish to continue?"),
                       MsgBoxStyle::YesNo, QStringLiteral("Continue with backup")) != MsgBoxStyle::Yes) {
            DoCleanup(false);
            return;
        }
    }

    modCommon::LogStart();
    CDRWNativeWrite *cd = modFreeSpace::CDRWPage();
    auto *spanning = page<SpanningOptions>(this, "SpanningOptions");
    auto *zip = page<ZipOptions>(this, "ZipOptions");
    const bool native = cd && cd->NativeWrite() != 0;
    if (native) {
        if (!cd->CheckCDRW()) {
            DoCleanup(false);
            return;
        }
        // A declined or failed erase has already ended the run.
        if (!cd->DoEraseCD(CDRWNativeWrite::Presence::AsTheRun))
            return;
    }
    if (native && spanning && zip && !spanning->SpanNever()) {
        spanning->setSpanAlways(true);
        spanning->setSpanRemovable(false);
        if (zip->Splitting() != 1) {
            qint64 splitKb = qint64(cd->DiscFreeBytes() / 1024);
            if (splitKb > MediumReserveKb)
                splitKb -= MediumReserveKb;
            // Each part lies on its disc inside an image of its own: no larger than the
            // room the image leaves it, also on a nearly full disc.
            if (const qint64 room = m_DiscStep->PartRoomBytes(); room >= 0)
                splitKb = qMin(splitKb, room / 1024);
            // Below the engine's smallest piece the disc cannot take the archive.
            if (splitKb * 1024 < ZipSplitSink::MinimumPieceSize) {
                modCommon::Trace(QStringLiteral("The disc has too little free space for the backup (%1 Kb).")
                                     .arg(qMax<qint64>(0, qint64(cd->DiscFreeBytes() / 1024))),
                                 true, true);
                DoCleanup(false);
                return;
            }
            zip->setSplitSize(QString::number(splitKb));
            zip->setSplitting(1);
            modCommon::Trace(QStringLiteral("Using media size ") + QString::number(splitKb) + QStringLiteral(" Kb"),
                             false, true);
        }
    }

    SetZipOptions();
    const auto *general = page<GeneralOptions>(this, "GeneralOptions");
    const int priority = general ? general->Priority() : 1;
    if (priority == 0)
        modProcessPriority::ChangePriority(IdlePriority);
    else if (priority == 2)
        modProcessPriority::ChangePriority(HighPriority);

    if (!modCommon::Backup())
        DoCleanup(false);
}

void frmMain::DoQuickBackup()
{
    if (QWidget *wizard = ProgramWindows::find(QStringLiteral("frmWizard")))
        ProgramWindows::unload(wizard);
    QApplication::processEvents();
    RunState::InQuickBackup = true;
    // A cancelled save question (or a failed save) of the configuration being edited
    // leaves it open with its edits, and nothing runs.
    if (!modFunctions::OpenBackup())
        return;
    DoBackup();
}

void frmMain::DoPreview()
{
    if (modVerify::VerifyErrors(this, true, true))
        return;
    PreviewFileCount = 0;
    PreviewByteCount = 0;
    const int answer = MManipulateMsgBox::MessageBox(
        this,
        QStringLiteral("Do you wish to calculate the size of the compressed archive?\r\n"
                       "(This is potentially a lengthy process)"),
        MsgBoxStyle::YesNoCancel);
    if (answer != MsgBoxStyle::Yes && answer != MsgBoxStyle::No)
        return;
    OpenRun();
    RunState::InPreview = true;
    modMainDisplayFunctions::SetInBackup();
    SetZipOptions();
    if (!modCommon::Preview(answer == MsgBoxStyle::Yes))
        DoCleanup(false);
}

void frmMain::XZip_PreviewingFile64(const QString &sFilename, const QString &sSourceFilename, bool bExcluded)
{
    if (AVIPlayer->property("Tag").toString() != u"102") {
        modCommon::LoadVideo(AVIPlayer, 102);
        setStatusPanel(2, QStringLiteral("Previewing Files..."));
        QApplication::processEvents();
    }
    if (bExcluded)
        return;
    modCommon::Trace(QStringLiteral("Previewing ") + sFilename);
    const auto *file = page<FileOptions>(this, "FileOptions");
    bool leftOut = file && file->IncludeList() != 0 && !file->IsIncluded(sFilename);
    if (file && file->ExcludeList() != 0 && !leftOut)
        leftOut = file->IsExcluded(sFilename);
    if (!leftOut)
        return;
    ++PreviewFileCount;
    // The sizing engine takes this one file, its name literally: no masks, one source.
    XZipPreview->setCompressionStrength(XZip->CompressionStrength());
    XZipPreview->setIncludeMasks(QString());
    XZipPreview->setIncludeFileMasks(QString());
    XZipPreview->setExcludeFileMasks(QString());
    XZipPreview->AddFileSpec(sSourceFilename);
    XZipPreview->setRunSwitch(false);
    XZipPreview->StartPreview(true);
}

void frmMain::XZipPreview_ProcessCompleted(quint32 lBytesOutputLow, quint32 lBytesOutputHigh)
{
    PreviewByteCount += qint64(modCommon::GetDoubleFromTwoLongs(qint32(lBytesOutputHigh), qint32(lBytesOutputLow)));
}

void frmMain::cmdCancel_Click()
{
    m_CancelAsked = true;
    const int answer = MManipulateMsgBox::MessageBox(
        this, QStringLiteral("Do you wish to cancel this backup operation?"),
        MsgBoxStyle::YesNo | MsgBoxStyle::Question | MsgBoxStyle::DefaultButton2, QStringLiteral("Cancel Backup"));
    m_CancelAsked = false;
    if (answer != MsgBoxStyle::Yes)
        return;
    // While the question was open the run may have ended (a disc written meanwhile, or a
    // failure), or its new archive taken its place: nothing is left to cancel.
    if (!m_RunOpen && m_RunFailed) {
        MManipulateMsgBox::MessageBox(this, QStringLiteral("The backup has already failed: there is nothing left to cancel."),
                                      MsgBoxStyle::Information, QStringLiteral("Cancel Backup"));
        return;
    }
    if (!m_RunOpen || m_ArchiveInPlace) {
        MManipulateMsgBox::MessageBox(this, QStringLiteral("The backup is already complete: it can no longer be cancelled."),
                                      MsgBoxStyle::Information, QStringLiteral("Cancel Backup"));
        return;
    }
    m_CancelRequested = true;
    modCommon::ShowStatus(QStringLiteral("Cancelling Operation..."));
    XZip->setAbortRequested(true);
    XZipPreview->setAbortRequested(true);
    if (CDRWNativeWrite *cd = modFreeSpace::CDRWPage())
        cd->CancelWrite();
}

void frmMain::PrintStatistics()
{
    const std::optional<RunResults::FileCounts> counts = std::exchange(m_ZipCounts, std::nullopt);
    if (!counts)
        return;
    // The duration is the time that passed from the run's start to its end, past the disc
    // write and the archive test, whatever the wall clock did meanwhile, less the time its
    // completion notices waited for the user; the log says it in the words the results
    // window shows.
    const QStringList statistics = RunResults::Statistics(RunState::RunTime.seconds(m_NoticeMilliseconds), *counts);
    modCommon::Trace(statistics.first().trimmed(), false, true);
    if (LogViewerWindow *viewer = LogViewerWindow::load()) {
        for (const QString &line : statistics)
            viewer->PrintStats(line);
    }
}

void frmMain::DoCleanup(bool bSuccess)
{
    if (!m_RunOpen)
        return;
    m_RunOpen = false;
    // A run whose archive lacks files it should hold is recorded as failed.
    bSuccess = bSuccess && !m_FilesLeftOut;
    m_RunFailed = !bSuccess;

    // The run's progress text goes, also when the list has no row selected to name.
    SetCaption();
    Tray1->setIconFrame(0);
    if (isMinimized() || RunState::InScheduled)
        Tray1->setMinimized(true);
    tmrRemain->stop();
    tmrRemain->setInterval(0);
    TimeRemain::EndRun();
    cmdCancel->setEnabled(false);
    cmdDiscard->setEnabled(true);

    for (QAction *tool : DSXP->Tools(QStringLiteral("bandMenu1")))
        tool->setEnabled(true);
    const auto enable = [this](const char *key, bool enabled) {
        if (QAction *command = DSXP->Commands(QLatin1String(key)))
            command->setEnabled(enabled);
    };
    enable("mnuCDRecordable", DiscWriterCount() > 0);
    enable("miBRun", true);
    enable("miBStop", false);
    enable("miBResetStatus", true);
    enable("miBDefer", true);
    for (QAction *tool : DSXP->Tools(QStringLiteral("bandMainTB")))
        tool->setEnabled(tool->objectName() != u"miBStop");
    const auto text = [this](const char *name) { return NamedControls::text(NamedControls::require(this, QLatin1String(name))); };
    const auto ticked = [this](const char *name) {
        return NamedControls::checkValue(NamedControls::require(this, QLatin1String(name))) != 0;
    };
    enable("miRShowFiles", (ticked("chkCustom") && ticked("chkDated")) ||
                               QFileInfo(text("txtFullPath") + u'/' + text("txtFileName")).isFile());
    for (int tab = 0; tab < SSTab1->count(); ++tab)
        SSTab1->setTabEnabled(tab, true);
    modMainDisplayFunctions::ClearProgress();
    MinorStatus->setCaption(QString());

    // A new archive not committed by now is given up: the old one stays. A zip still
    // running gives its archive up when it completes.
    if (!RunState::InPreview && XZip->ActiveOperation() != ZipEngine::ZipOperation)
        PendingArchive::discard();
    PrintStatistics();
    if (!bSuccess)
        modCommon::Trace(QStringLiteral("Backup Process Failed!"), true, true);
    else if (!RunState::InPreview)
        m_ArchiveMarks->commit();
    RecordRunEnd(bSuccess);
    // With its end recorded, the run needs no putting right at the next start.
    PendingArchive::end();
    m_ArchiveMarks->clear();
    m_Run.reset();
    lblMinorStatus->clear();

    // Every row is read again: the run's row loses its running mark also when another row
    // became current meanwhile (a scheduled run leaves the selection to the user).
    ZVBFileList(false);
    modCommon::ShowStatus(QStringLiteral("Ready..."));
    setStatusPanel(1, QString());
    setStatusPanel(2, QString());
    RunLog::close();

    if (!RunState::InScheduled && (ShowSummary() || RunState::InPreview)) {
        if (LogViewerWindow *results = LogViewerWindow::load()) {
            for (int row = 0; row < NamedControls::itemCount(*txTrace); ++row) {
                const QColor colour = txTrace->model()->index(row, 0).data(Qt::ForegroundRole).value<QColor>();
                results->addRow(NamedControls::itemText(*txTrace, row), colour, colour == QColor(Qt::red));
            }
            results->setWindowTitle(QStringLiteral("Backup Results"));
            results->setClearVisible(false);
            results->setAutoShutdown(5);
            results->showModal(this, true);
        }
    }
    // The viewer goes, shown or not: the next run starts from a fresh one.
    LogViewerWindow::release();

    modMainDisplayFunctions::DoResize();
    modFunctions::CloseBackup();
    const bool wasPreview = RunState::InPreview;
    RunState::bBakNow = false;
    RunState::InScheduled = false;
    RunState::InQuickBackup = false;
    RunState::InPreview = false;
    RunState::InTestingFile = false;
    modCloseBtn::EnableCloseButton(this, true);
    modProcessPriority::ChangePriority(NormalPriority);
    setAcceptDrops(true);
    SSTab1->setAcceptDrops(true);
    FollowSelectedRow();

    // A preview is a dry run: it never shuts the machine down.
    if (bSuccess && !wasPreview) {
        const QString postRun = cmbPostRun->currentText();
        if (postRun == u"Shutdown")
            modShutdown::ShutDown();
        else if (postRun == u"Force Shutdown")
            modShutdown::ReStart();
    }
}

void frmMain::RecordRunEnd(bool bSuccess)
{
    // A run of a configuration never saved to a file has said so already: nothing to record.
    if ((bSuccess && RunState::InPreview) || m_RunFile.isEmpty())
        return;
    const QString status = bSuccess ? ConfigurationList::OK : ConfigurationList::Error;
    // Started and finished by the wall clock: a clock set back while the run went on has it
    // finish before it started, and the run time it started at stays served.
    const clsScheduleInfo::SuccessfulRun run{RunState::TimeBak, Clock::now()};
    if (auto *lastSuccessful = findChild<QLineEdit *>(QStringLiteral("LastSuccessful")); lastSuccessful && bSuccess)
        lastSuccessful->setText(DateText::runTime(run.finished));
    ConfigurationList::noteRunEnd(m_RunFile, !bSuccess);
    // Deleted during the run, the configuration stays deleted.
    if (!QFileInfo::exists(m_RunFile)) {
        ConfigurationList::setUnsavedResult(m_RunFile, {});
        modCommon::Trace(QStringLiteral("The configuration ") + m_RunFile +
                             QStringLiteral(" was deleted during its run: its result (") + status +
                             QStringLiteral(") is not recorded."),
                         !bSuccess, true);
        return;
    }
    // A damaged file is left as it is, and listed as damaged. A file deleted meanwhile is
    // not made again.
    bool recorded = true;
    if (!ConfigurationList::isDamaged(m_RunFile)) {
        // One save: the result, the last success and what the run wrote are recorded
        // together or not at all.
        recorded = Profile::rewrite(m_RunFile, Profile::Missing::Leave, [&](IniFile &configuration) {
            // The run the program did not finish, if this was its catch-up, is over.
            configuration.removeKey(QStringLiteral("Backup"), ProgramKeys::Unfinished);
            return configuration.setValue(QStringLiteral("Backup"), QStringLiteral("Status"), status) &&
                   (!bSuccess || modSchedule::RecordLastSuccessful(configuration, run)) &&
                   PendingArchive::recordSettled(configuration) && CDStep().RecordWritten(configuration);
        });
    }
    // A file that cannot take the result must not go on showing the one before, nor have
    // the schedule start the backup again before its time.
    ConfigurationList::setUnsavedResult(m_RunFile, recorded ? QString() : status,
                                        bSuccess ? run : clsScheduleInfo::SuccessfulRun{});
    if (!recorded)
        SayUnrecorded(QStringLiteral("The status of the backup could not be written to ") + m_RunFile +
                      QStringLiteral(": its result was not recorded, and is kept only while the program runs."));
}

void frmMain::SayUnrecorded(const QString &line)
{
    modCommon::Trace(line, true, true);
    // Titled with the program's name: the window's title (a configuration's name, a run's
    // progress) may be wider than the screen, and a balloon is as wide as its title.
    Tray1->showMessage(QCoreApplication::applicationName(), ShownName::escaped(line));
    if (m_AutoStarted)
        std::cerr << line.toLocal8Bit().constData() << std::endl;
}

void frmMain::tmrVerify_Timer()
{
    tmrVerify->stop();
    // The test waits while the Cancel question is open.
    if (m_CancelAsked) {
        tmrVerify->start();
        return;
    }
    const auto *general = page<GeneralOptions>(this, "GeneralOptions");
    if (!m_RunOpen || !general || general->AutoVerify() == 0 || RunState::InTestingFile)
        return;
    // Cancelled before its test: the run ends as a cancelled test does, its archive not in place.
    if (m_CancelRequested) {
        TestCompleted(ZipResult::Aborted, ZipEngine::CodeText(ZipResult::KindResult, ZipResult::Aborted));
        return;
    }
    RunState::InTestingFile = true;
    modCommon::Trace(QStringLiteral("Testing Zip File"), false, true);
    modCommon::LoadVideo(AVIPlayer, 105);
    // The zip's "Finishing the archive..." is over; the test's time text follows at the
    // timer's first tick, which a short test never reaches.
    setStatusPanel(2, QStringLiteral("Testing the backup..."));
    RunState::FirstStatus = false;
    XZip->StartTest();
}

void frmMain::XZip_FileStatus64(const QString &sFilename, quint32, quint32, quint32, quint32, quint32, quint32,
                                short nBytesPercent, short nCompressionRatio, bool bFileCompleted)
{
    if (!RunState::FirstStatus) {
        RunState::FirstStatus = true;
        tmrRemain->setInterval(1000);
        tmrRemain->start();
        TimeRemain::BeginProgress();
    }
    const int operation = XZip->ActiveOperation();
    if (operation != ZipEngine::ZipOperation && operation != ZipEngine::TestOperation)
        return;
    if (operation == ZipEngine::TestOperation)
        modCommon::Trace(QStringLiteral("Testing ") + sFilename);
    if (RunState::IsCollapsed) {
        AltMinorStatus->setValue(nBytesPercent);
    } else {
        lblMinorStatus->setText(ShownName::escaped(sFilename));
        MinorStatus->setValue(nBytesPercent);
    }
    // Window messages are handled between the engine's batches of events, not here: a
    // run of many small files would repaint the window once a file.
    if (operation == ZipEngine::ZipOperation && bFileCompleted)
        modCommon::Trace(sFilename + QStringLiteral(" Compressed (") + QString::number(nCompressionRatio) +
                         QStringLiteral("%)"));
}

void frmMain::XZip_GlobalStatus64(qint32, qint32, qint32, short nFilesPercent, quint32 lBytesTotalLow,
                                  quint32 lBytesTotalHigh, quint32 lBytesProcessedLow, quint32 lBytesProcessedHigh,
                                  quint32, quint32, short nBytesPercent, quint32, quint32, short nCompressionRatio)
{
    const int operation = XZip->ActiveOperation();
    if (operation == ZipEngine::ZipOperation) {
        if (AVIPlayer->property("Tag").toString() != u"101")
            modCommon::LoadVideo(AVIPlayer, 101);
        if (RunState::IsCollapsed) {
            AltMajorStatus->setValue(nBytesPercent);
        } else {
            const double total = modCommon::GetDoubleFromTwoLongs(qint32(lBytesTotalHigh), qint32(lBytesTotalLow));
            const double done =
                modCommon::GetDoubleFromTwoLongs(qint32(lBytesProcessedHigh), qint32(lBytesProcessedLow));
            CStringBuilder caption;
            caption.Append(megabytes(done)).Append(QStringLiteral(" Mb of ")).Append(megabytes(total)).Append(
                QStringLiteral(" Mb"));
            MajorStatus->setCaption(caption.ToString());
            MajorStatus->setValue(nBytesPercent);
        }
        if (nBytesPercent >= 100) {
            // Every file is in: the engine ends the archive (its directory, a temporary
            // file copied beside the old archive) and the run puts it in place.
            setWindowTitle(QStringLiteral("Finishing the archive..."));
            setStatusPanel(2, QStringLiteral("Finishing the archive..."));
            tmrRemain->stop();
            QApplication::processEvents();
        } else if (nBytesPercent != LastPercent) {
            LastPercent = nBytesPercent;
            setWindowTitle(QStringLiteral("Doing the backup...(") + QString::number(nBytesPercent) + QStringLiteral("%)"));
        }
        setStatusPanel(1, QStringLiteral("Compression ") + QString::number(nCompressionRatio) + u'%');
    } else if (operation == ZipEngine::TestOperation) {
        if (RunState::IsCollapsed) {
            AltMajorStatus->setValue(nFilesPercent);
        } else {
            MajorStatus->setCaption(QString());
            MajorStatus->setValue(nFilesPercent);
        }
        setWindowTitle(QStringLiteral("Testing the backup...(") + QString::number(nFilesPercent) + QStringLiteral("%)"));
    }
}

void frmMain::tmrRemain_Timer()
{
    Tray1->setToolTip(windowTitle());
    const QString percent = RunState::IsCollapsed ? QString::number(AltMajorStatus->value())
                                                  : QString::number(MajorStatus->value());
    setStatusPanel(2, TimeRemain::TimeRemaining(percent));
}

void frmMain::XZip_ZipPreprocessingFile64(QString &sFilename, QString &, const QString &sSourceFilename,
                                          quint32 lSizeLow, quint32 lSizeHigh, int xAttributes,
                                          const QDateTime &dtLastModified, const QDateTime &, const QDateTime &,
                                          bool &bExcluded, int)
{
    if (AVIPlayer->property("Tag").toString() != u"102") {
        modCommon::LoadVideo(AVIPlayer, 102);
        setStatusPanel(2, QStringLiteral("Processing Files..."));
        QApplication::processEvents();
    }
    const FileOptions *file = m_RunFileOptions;
    if (file && file->IncludeList() != 0 && !bExcluded)
        bExcluded = !file->IsIncluded(sFilename);
    if (file && file->ExcludeList() != 0 && !bExcluded)
        bExcluded = file->IsExcluded(sFilename);
    // "Reset archived" clears the mark only once the run has succeeded, and only for the
    // files it kept that nothing skipped or changed since.
    if (file && file->ResetArchived() != 0 && !bExcluded && !(xAttributes & 16))
        m_ArchiveMarks->note(sSourceFilename, dtLastModified);
    if (!RunState::IsCollapsed) {
        const double size = modCommon::GetDoubleFromTwoLongs(qint32(lSizeHigh), qint32(lSizeLow));
        lblMinorStatus->setText(QStringLiteral("Adding ") + ShownName::escaped(sFilename) + QStringLiteral(", ") +
                                QLocale().toString(size / 1024, 'f', 2) + QStringLiteral(" kb..."));
    }
    if (file && file->IncludeVolumeName() != 0)
        sFilename = sSourceFilename;
}
