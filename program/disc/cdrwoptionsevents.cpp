// The CD options page's handling of its disc engine's events during a write or an erase.

#include "program/disc/cdrwoptions.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/disc/discengine.h"
#include "platform/system/shownname.h"
#include "program/disc/cdrwglobals.h"
#include "program/disc/discstep.h"
#include "program/run/timeremain.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/pb.h"
#include "program/ui/statusbar.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>

#include <cmath>

namespace {

// What a write shows on the main window, found there by name; a part the window lacks
// (or no main window) is passed over.
struct MainDisplay
{
    // Each handler builds its own MainDisplay, so the lookups repeat for every event and no widget
    // pointer is kept between events. EnableControl runs pending window messages, so handlers
    // finish with a MainDisplay before that call or build it afterwards.
    MainDisplay()
    {
        if (QWidget *main = ProgramWindows::mainWindow()) {
            lblMinorStatus = main->findChild<QLabel *>(QStringLiteral("lblMinorStatus"));
            lblDriveBuffer = main->findChild<QLabel *>(QStringLiteral("lblDriveBuffer"));
            lblReadBuffer = main->findChild<QLabel *>(QStringLiteral("lblReadBuffer"));
            MinorStatus = main->findChild<PB *>(QStringLiteral("MinorStatus"));
            MajorStatus = main->findChild<PB *>(QStringLiteral("MajorStatus"));
            AltMinorStatus = main->findChild<QProgressBar *>(QStringLiteral("AltMinorStatus"));
            AltMajorStatus = main->findChild<QProgressBar *>(QStringLiteral("AltMajorStatus"));
            StatusBar1 = main->findChild<StatusBar *>(QStringLiteral("StatusBar1"));
        }
    }

    // The null test here is what lets handlers pass parts the window lacks. PB pointers also bind
    // to this overload, so PB has to remain a QProgressBar.
    static void set(QProgressBar *bar, int value)
    {
        if (bar)
            bar->setValue(value);
    }
    static void set(QLabel *label, const QString &text)
    {
        if (label)
            label->setText(text);
    }
    // The text is set before the label is shown, so a label hidden by hideBuffer does not reappear
    // empty or with an old figure.
    static void showBuffer(QLabel *label, const QString &text)
    {
        if (label) {
            label->setText(text);
            label->show();
        }
    }
    static void hideBuffer(QLabel *label)
    {
        if (label) {
            label->hide();
            label->clear();
        }
    }
    // The status bar's second panel.
    void setPanel2(const QString &text) const
    {
        if (StatusBar1)
            StatusBar1->setPanelText(2, text);
    }

    QLabel *lblMinorStatus = nullptr;
    QLabel *lblDriveBuffer = nullptr;
    QLabel *lblReadBuffer = nullptr;
    PB *MinorStatus = nullptr;
    PB *MajorStatus = nullptr;
    QProgressBar *AltMinorStatus = nullptr;
    QProgressBar *AltMajorStatus = nullptr;
    StatusBar *StatusBar1 = nullptr;
};

// Line kinds: a status line only replaces the status label; a run line also enters the
// run trace and the application log; an error line does so in red.
void statusLine(const QString &text)
{
    modCommon::Trace(text);
}
void runLine(const QString &text)
{
    // Of Trace's two flags, the second enters the line in the run trace and log, and the first,
    // set only in errorLine, makes it red.
    modCommon::Trace(text, false, true);
}
void errorLine(const QString &text)
{
    modCommon::Trace(text, true, true);
}

// A percentage rounded half to even; 0 when there is nothing to divide by.
int percent(double part, double whole)
{
    // Halves go to the even neighbour: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38.
    // The result is not capped, so a part larger than the whole gives more than 100.
    return whole > 0 ? int(std::nearbyint(part / whole * 100.0)) : 0;
}

// At least two digits: 5 gives "05", 100 "100".
QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

// CDWriterXP1 must exist before this runs. Call it once per engine: the connections are not unique
// ones, so a second call would run every handler twice per event.
void CDRWOptions::connectEngine()
{
    DiscEngine *engine = CDWriterXP1;
    connect(engine, &DiscEngine::PreparingToWrite, this, &CDRWOptions::CDWriterXP1_PreparingToWrite);
    connect(engine, &DiscEngine::CreatingDirectories, this, &CDRWOptions::CDWriterXP1_CreatingDirectories);
    connect(engine, &DiscEngine::CachingTrack, this, &CDRWOptions::CDWriterXP1_CachingTrack);
    connect(engine, &DiscEngine::CachingTrackStatus, this, &CDRWOptions::CDWriterXP1_CachingTrackStatus);
    connect(engine, &DiscEngine::ReadingFile, this, &CDRWOptions::CDWriterXP1_ReadingFile);
    connect(engine, &DiscEngine::ReadBufferStatus, this, &CDRWOptions::CDWriterXP1_ReadBufferStatus);
    connect(engine, &DiscEngine::TrackWriteStart, this, &CDRWOptions::CDWriterXP1_TrackWriteStart);
    connect(engine, &DiscEngine::TrackWriteStatus, this, &CDRWOptions::CDWriterXP1_TrackWriteStatus);
    connect(engine, &DiscEngine::ClosingTrack, this, &CDRWOptions::CDWriterXP1_ClosingTrack);
    connect(engine, &DiscEngine::ClosingSession, this, &CDRWOptions::CDWriterXP1_ClosingSession);
    connect(engine, &DiscEngine::ClosingDisc, this, &CDRWOptions::CDWriterXP1_ClosingDisc);
    connect(engine, &DiscEngine::WritingComplete, this, &CDRWOptions::CDWriterXP1_WritingComplete);
    connect(engine, &DiscEngine::WritingCancelled, this, &CDRWOptions::CDWriterXP1_WritingCancelled);
    connect(engine, &DiscEngine::WriteError, this, &CDRWOptions::CDWriterXP1_WriteError);
    connect(engine, &DiscEngine::TrackFileError, this, &CDRWOptions::CDWriterXP1_TrackFileError);
    // The answer goes back by reference: the handler runs inside the engine's call.
    connect(engine, &DiscEngine::ReplaceImportedISOFile, this, &CDRWOptions::CDWriterXP1_ReplaceImportedISOFile,
            Qt::DirectConnection);
    connect(engine, &DiscEngine::ErasingDisc, this, &CDRWOptions::CDWriterXP1_ErasingDisc);
    connect(engine, &DiscEngine::EraseComplete, this, &CDRWOptions::CDWriterXP1_EraseComplete);
}

void CDRWOptions::CDWriterXP1_PreparingToWrite()
{
    // Clears the erase flag so that a later WriteError or endOperation treats the operation as a
    // write.
    m_erasing = false;
    // The divisor for the overall percentage in CDWriterXP1_TrackWriteStatus; with 1, the overall
    // figure for track 1 equals the track's own.
    mintTracksToWrite = 1;
    const MainDisplay main;
    if (RunState::IsCollapsed) {
        MainDisplay::set(main.AltMinorStatus, 0);
        MainDisplay::set(main.AltMajorStatus, 0);
    } else {
        MainDisplay::set(main.lblMinorStatus, QString());
        MainDisplay::set(main.MinorStatus, 0);
        MainDisplay::set(main.MajorStatus, 0);
    }
    // The caption is cleared whether or not the window is collapsed, so it stays outside the
    // branch above.
    if (main.MajorStatus)
        main.MajorStatus->setCaption(QString());
    // Each ending of a write (complete, cancelled, failed) has to call EnableControl(true) to undo
    // this, or the writing controls stay disabled.
    EnableControl(false);
    statusLine(QStringLiteral("Preparing to Write...."));
}

void CDRWOptions::CDWriterXP1_CreatingDirectories()
{
    statusLine(QStringLiteral("Creating Directories...."));
}

void CDRWOptions::CDWriterXP1_CachingTrack(int Track, qint64 BlocksToCache)
{
    mintCurrentTrackCaching = qint16(Track);
    // Must arrive before the caching status events, which give only a block count and need this
    // size to make a percentage of it.
    mlngCurrentTrackBlocksToCache = BlocksToCache;
}

void CDRWOptions::CDWriterXP1_CachingTrackStatus(qint64 BlocksCached)
{
    // Without the size of the track being cached there is nothing to show.
    if (mlngCurrentTrackBlocksToCache <= 0)
        return;
    // For example, 100 of 2000 blocks cached shows "Caching Track - 05 %".
    statusLine(QStringLiteral("Caching Track - ")
               + twoDigits(percent(double(BlocksCached), double(mlngCurrentTrackBlocksToCache))) + QStringLiteral(" %"));
}

void CDRWOptions::CDWriterXP1_ReadingFile(qint64 FileIndex)
{
    statusLine(QStringLiteral("Reading File...") + QString::number(FileIndex));
}

void CDRWOptions::CDWriterXP1_ReadBufferStatus(int ReadBufferUsed)
{
    // The engine's figure is shown as a percentage as it stands, without scaling.
    MainDisplay::showBuffer(MainDisplay().lblReadBuffer,
                            QStringLiteral("Read Buffer:  ") + twoDigits(ReadBufferUsed) + QStringLiteral(" %"));
}

void CDRWOptions::CDWriterXP1_TrackWriteStart(int, qint64 BlocksToWrite)
{
    // Starts the timing before the first status event of the track asks TimeRemaining for an
    // estimate.
    TimeRemain::BeginProgress();
    const MainDisplay main;
    if (RunState::IsCollapsed) {
        MainDisplay::set(main.AltMinorStatus, 0);
    } else {
        MainDisplay::set(main.lblMinorStatus, QStringLiteral("Preparing to Write Track"));
        // Only the track's bar goes back to 0; the major bar is left alone because it shows
        // progress over the whole write.
        MainDisplay::set(main.MinorStatus, 0);
    }
    // The divisor for the track's percentage in CDWriterXP1_TrackWriteStatus; while it is 0, that
    // percentage stays 0.
    mlngTrackBlocksToWrite = BlocksToWrite;
    statusLine(QStringLiteral("Preparing to Write Track"));
}

void CDRWOptions::CDWriterXP1_TrackWriteStatus(int Track, qint64 BlocksWritten, int DeviceBufferUsed)
{
    const MainDisplay main;
    MainDisplay::showBuffer(main.lblDriveBuffer,
                            QStringLiteral("Drive Buffer: ") + twoDigits(DeviceBufferUsed) + QStringLiteral(" %"));
    const int track = percent(double(BlocksWritten), double(mlngTrackBlocksToWrite));
    // Tracks count from 1, so Track - 1 whole tracks are done, plus the current track's share.
    // With one track, 500 of 1000 blocks gives 0.5 of 1, or 50. If the count were 2, half of track
    // 2 would give 1.5 of 2, or 75.
    const int total = mintTracksToWrite > 0 ? percent(track / 100.0 + Track - 1, mintTracksToWrite) : 0;
    if (RunState::IsCollapsed) {
        MainDisplay::set(main.AltMinorStatus, track);
        MainDisplay::set(main.AltMajorStatus, total);
    } else {
        // The disc number appears from the second disc on: CurDisk 2 gives "Creating Data CD (2)",
        // while 0 and 1 give the plain text.
        MainDisplay::set(main.lblMinorStatus,
                         RunState::CurDisk < 2
                             ? QStringLiteral("Creating Data CD")
                             : QStringLiteral("Creating Data CD (") + QString::number(RunState::CurDisk) + u')');
        MainDisplay::set(main.MinorStatus, track);
        MainDisplay::set(main.MajorStatus, total);
        // The estimate is based on the overall percentage, not the track's, and is passed as text.
        // It is not updated while the window is collapsed.
        main.setPanel2(TimeRemain::TimeRemaining(QString::number(total)));
    }
}

void CDRWOptions::CDWriterXP1_ClosingTrack(int)
{
    statusLine(QStringLiteral("Closing Track...."));
    // Replaces the remaining time that the last write status left in this panel.
    MainDisplay().setPanel2(QStringLiteral("Closing Track...."));
}

void CDRWOptions::CDWriterXP1_ClosingSession()
{
    statusLine(QStringLiteral("Closing Session...."));
    MainDisplay().setPanel2(QStringLiteral("Closing Session..."));
}

void CDRWOptions::CDWriterXP1_ClosingDisc()
{
    statusLine(QStringLiteral("Closing Disc...."));
}

void CDRWOptions::CDWriterXP1_WritingComplete()
{
    EnableControl(true);
    const MainDisplay main;
    MainDisplay::hideBuffer(main.lblDriveBuffer);
    MainDisplay::hideBuffer(main.lblReadBuffer);
    // Comes last because directly connected slots run inside the emit: by then the controls are
    // enabled again and the buffer labels are hidden.
    endOperation(false);
}

void CDRWOptions::CDWriterXP1_WritingCancelled()
{
    errorLine(QStringLiteral("Writing Cancelled......"));
    EnableControl(true);
    // A cancelled write is reported to listeners as a failed one, so they cannot tell the two
    // apart by the Error value.
    endOperation(true);
}

void CDRWOptions::CDWriterXP1_WriteError(int WriteError, int DeviceError)
{
    const QString text = CDRWGlobals::GetWriteErrorMessage(*CDWriterXP1, WriteError, DeviceError);
    // A failed erase is reported by whoever shows the erase, and no write disabled the
    // writing controls; a failed write is reported here.
    const bool write = !m_erasing;
    // A scheduled run has nobody to close a box, which would hold it up; there the message goes
    // only to the log line below.
    if (write && !RunState::InScheduled)
        MManipulateMsgBox::MessageBox(window(), text, MsgBoxStyle::OKOnly | MsgBoxStyle::Critical);
    errorLine(text);
    if (write)
        EnableControl(true);
    // endOperation picks the signal by m_erasing, so the flag must not be cleared earlier in this
    // handler.
    endOperation(true);
}

void CDRWOptions::CDWriterXP1_TrackFileError(int FileError, const QString &FileName)
{
    // Only logs the file. The operation is not ended here and the controls stay as they are.
    errorLine(CDRWGlobals::GetFileErrorMessage(FileError, FileName));
}

void CDRWOptions::CDWriterXP1_ReplaceImportedISOFile(const QString &DestPath, const QString &NewSourcePath,
                                                     const QString &FileName, bool &ReplaceFile)
{
    // The values are row numbers of cboReplace, so the order in which that list is filled must
    // match them.
    enum Policy { Prompt = 0, Overwrite = 1, Keep = 2 };
    // With nobody there to ask, a run replaces only its own previous archive, told by its
    // record: any other file the disc holds there is kept (and the run writes nothing).
    const DiscStep *step = DiscStep::installed();
    // Without an installed step nothing counts as the run's own, so a scheduled run then keeps
    // every imported file.
    const bool own = step && step->OwnsImported(DestPath);
    bool replace = false;
    switch (cboReplace->currentIndex()) {
    case Prompt:
        replace = RunState::InScheduled
            ? own
            : MManipulateMsgBox::MessageBox(window(),
                                             QStringLiteral("Imported file from the last session on this disc: \r\n")
                                                 + ShownName::escaped(DestPath) + QStringLiteral("\r\nWould you like to replace it with: \r\n")
                                                 + ShownName::escaped(NewSourcePath) + QStringLiteral(" ?"),
                                             MsgBoxStyle::YesNo | MsgBoxStyle::Question,
                                             QStringLiteral("Replace imported file..."))
                   == MsgBoxStyle::Yes;
        break;
    case Overwrite:
        // Even when set to overwrite, a scheduled run replaces only its own archive; with a user
        // present any imported file is replaced.
        replace = !RunState::InScheduled || own;
        break;
    // Covers Keep and also an index of -1, when no row is selected: the file is kept.
    default:
        break;
    }
    ReplaceFile = replace;
    if (replace)
        runLine(QStringLiteral("Imported file ") + FileName + QStringLiteral(" will be replaced"));
    else
        errorLine(QStringLiteral("Imported file ") + FileName + QStringLiteral(" not written"));
}

void CDRWOptions::CDWriterXP1_ErasingDisc()
{
    // Stays set until the erase completes or fails, and turns WriteError and endOperation to the
    // erase's side.
    m_erasing = true;
    statusLine(QStringLiteral("Erasing Disc"));
}

void CDRWOptions::CDWriterXP1_EraseComplete()
{
    m_erasing = false;
    bool error = false;
    // Emitted directly rather than through endOperation, which would report a finished write now
    // that the flag is clear.
    emit ErasingComplete(error);
}

void CDRWOptions::endOperation(bool failed)
{
    // The signals take a non-const reference and so need a variable. A value a listener writes
    // into it is not read here.
    bool error = failed;
    if (m_erasing) {
        // Cleared before the emit, because a listener may start the next operation at once;
        // clearing it afterwards could wipe the flag of a new erase.
        m_erasing = false;
        emit ErasingComplete(error);
    } else {
        emit WritingComplete(error);
    }
}
