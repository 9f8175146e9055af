// The disc-writer window's recorder, ISO-file and help commands, and what it shows of a
// write while the engine works in the background.
#include "program/disc/frmwritedisc.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/disc/discengine.h"
#include "program/disc/cdrwglobals.h"
#include "program/disc/writerlists.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/cdlg.h"
#include "program/ui/statusbar.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTreeWidget>

#include <cmath>
#include <limits>

namespace {

// "0#": at least two digits.
QString twoDigits(qint64 value)
{
    // The width is only a minimum: 7 becomes "07", while 100 keeps its three digits.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// part / whole as a 16-bit percentage, a half going to the even neighbour; 0 when it
// cannot be computed.
qint16 percentage(double part, double whole)
{
    // With the default rounding mode 1 of 8 gives 12.5 and so 12, while 3 of 8 gives 37.5 and so
    // 38.
    const double value = std::nearbyint(part / whole * 100.0);
    // A whole of 0 makes the quotient infinite or NaN, which ends here. The range is tested before
    // the cast because converting a double that does not fit into qint16 is undefined.
    if (!std::isfinite(value) || value < std::numeric_limits<qint16>::min()
        || value > std::numeric_limits<qint16>::max())
        return 0;
    return qint16(value);
}

} // namespace

// Ties the engine's signals to the handlers below. Qt keeps duplicate connections, so a second
// call for the same window and engine would run the handlers twice for one signal, questions and
// message boxes included.
void frmWriteDisc::connectWriteReports()
{
    DiscEngine *engine = CDWriterXP1;
    connect(engine, &DiscEngine::PreparingToWrite, this, &frmWriteDisc::PreparingToWrite);
    connect(engine, &DiscEngine::CreatingDirectories, this, &frmWriteDisc::CreatingDirectories);
    connect(engine, &DiscEngine::CachingTrack, this, &frmWriteDisc::CachingTrack);
    connect(engine, &DiscEngine::CachingTrackStatus, this, &frmWriteDisc::CachingTrackStatus);
    connect(engine, &DiscEngine::ReadingFile, this, &frmWriteDisc::ReadingFile);
    connect(engine, &DiscEngine::ReadBufferStatus, this, &frmWriteDisc::ReadBufferStatus);
    connect(engine, &DiscEngine::TrackWriteStart, this, &frmWriteDisc::TrackWriteStart);
    connect(engine, &DiscEngine::TrackWriteStatus, this, &frmWriteDisc::TrackWriteStatus);
    connect(engine, &DiscEngine::ClosingTrack, this, &frmWriteDisc::ClosingTrack);
    connect(engine, &DiscEngine::ClosingSession, this, &frmWriteDisc::ClosingSession);
    connect(engine, &DiscEngine::ClosingDisc, this, &frmWriteDisc::ClosingDisc);
    connect(engine, &DiscEngine::TrackFileError, this, &frmWriteDisc::TrackFileError);
    connect(engine, &DiscEngine::WriteError, this, &frmWriteDisc::WriteError);
    connect(engine, &DiscEngine::WritingCancelled, this, &frmWriteDisc::WritingCancelled);
    connect(engine, &DiscEngine::WritingComplete, this, &frmWriteDisc::WritingComplete);
    // The engine waits for the answer: the handler runs in the raising call.
    connect(engine, &DiscEngine::ReplaceImportedISOFile, this,
            [this](const QString &destPath, const QString &newSourcePath, const QString &, bool &replaceFile) {
                // replaceFile is a reference into the raising call, so the answer must be stored
                // before this lambda returns. The third string is not used.
                ReplaceImportedISOFile(destPath, newSourcePath, replaceFile);
            },
            Qt::DirectConnection);
}

// The recorder and help commands ----------------------------------------------------

void frmWriteDisc::mnuCDRecorderEject_Click()
{
    CDWriterXP1->EjectTray();
}

void frmWriteDisc::mnuCDRecorderCloseTray_Click()
{
    CDWriterXP1->CloseTray();
}

void frmWriteDisc::mnuCDRecorderDiscInfo_Click()
{
    // The window is known only as a QWidget, so its method is called by name at run time. The name
    // and the Q_ARG types must match the declared method: a mismatch is no compile error, the call
    // just does not happen.
    if (QWidget *window = ProgramWindows::load(QStringLiteral("frmDiscInfo")))
        QMetaObject::invokeMethod(window, "ShowDiscInfo", Q_ARG(DiscEngine *, CDWriterXP1),
                                  Q_ARG(QWidget *, this));
}

// Also called by discMayBeWritten, which learns of a cancelled erase through
// RunState::EraseCancelled, since a click handler returns nothing.
void frmWriteDisc::mnuCDRecorderEraseDisc_Click()
{
    if (QWidget *window = ProgramWindows::load(QStringLiteral("frmErase")))
        QMetaObject::invokeMethod(window, "ShowErase", Q_ARG(DiscEngine *, CDWriterXP1), Q_ARG(bool, false));
}

// Reached from the menu and from discMayBeWritten. The drive is checked before the disc and the
// disc before the import, so the user is told the first thing that is missing. A refused import
// leaves the volume name and the multisession box untouched.
void frmWriteDisc::mnuCDRecorderImportPreviousSession_Click()
{
    if (mintCurrentDrive == -1) {
        message(QStringLiteral("A drive is not selected or does not exist."), MsgBoxStyle::Information);
        return;
    }
    if (!CDWriterXP1->MediaReady()) {
        message(QStringLiteral("Please Insert a disc before continuing!"), MsgBoxStyle::Information);
        return;
    }
    sbrStatus->setPanelText(1, QStringLiteral("Importing Previous Session..."));
    if (!CDWriterXP1->ImportPreviousSession()) {
        message(QStringLiteral("Previous Session could not be imported\nOnly ISO/Joliet tracks (Mode1) can be "
                               "imported."),
                MsgBoxStyle::Critical);
        return;
    }
    // The name of the disc's last session; the engine's own label stays the one the next
    // write is given.
    const QString discName = CDWriterXP1->DiscVolumeId();
    // A disc without a name shows the engine's label instead, so the box is blank only when both
    // are.
    txtVolIdentifier->setText(discName.isEmpty() ? CDWriterXP1->VolumeLabel() : discName);
    if (tvwDirectories->topLevelItemCount() > 0)
        tvwDirectories->topLevelItem(0)->setExpanded(true);
    UpdateImage();
    chkMultiSession->setChecked(true);
}

void frmWriteDisc::mnuHelpAbout_Click()
{
    CDWriterXP1->AboutBox();
}

// ISO files -------------------------------------------------------------------------

QString frmWriteDisc::chooseIsoFile(const QString &title, bool save)
{
    CDlg CommonDialog1;
    CommonDialog1.setFileName(QStringLiteral("Test.iso"));
    CommonDialog1.setFilter(QStringLiteral("ISO file (*.iso)|*.iso"));
    CommonDialog1.setDialogTitle(title);
    CommonDialog1.setPrintCancelled(false);
    if (save)
        CommonDialog1.ShowSave();
    else
        CommonDialog1.ShowOpen(this);
    // Both flags are tested whichever dialog was shown. A cancel becomes an empty name, which the
    // callers here test before they change anything.
    if (CommonDialog1.PrintCancelled() || CommonDialog1.OpenCancelled())
        return {};
    return CommonDialog1.FileName();
}

void frmWriteDisc::mnuFileSaveImageAsISO_Click()
{
    // The save dialog asks before it names a file that exists.
    const QString fileName = chooseIsoFile(QStringLiteral("Save as ISO File"), true);
    if (fileName.isEmpty())
        return;
    // The save runs to its end inside SaveImageAsISO, so the form is locked and unlocked within
    // this method. A disc write differs: there the reports unlock it.
    EnableForm(false);
    // Importing a session changes only the text box, so the engine is given the box's current text
    // just before it builds the file.
    CDWriterXP1->setVolumeLabel(txtVolIdentifier->text());
    const bool saved = CDWriterXP1->SaveImageAsISO(fileName);
    EnableForm(true);
    if (saved)
        message(QStringLiteral("ISO File Created successfully!"), MsgBoxStyle::Information);
    else
        message(QStringLiteral("Error creating ISO File."), MsgBoxStyle::Critical);
    RecalcImageSize();
}

// Decides whether a write may go ahead with the disc in the drive, and asks when the disc holds
// something. With appendable set the user can add a session, erase or stop; without it only erase
// or stop. True means go on, either at once or after the import or erase chosen here.
bool frmWriteDisc::discMayBeWritten(bool appendable)
{
    // A test write leaves the disc as it is.
    if (chkTestWrite->isChecked() || CDWriterXP1->DiscStatus() == 0 ||
        (appendable && CDWriterXP1->AppendsSession()))
        return true;
    const QString holds = QStringLiteral("The disc in ") + WriterLists::selectedRow(*CDWriterXP1) +
                          QStringLiteral(" is not blank: it holds ") + WriterLists::discContents(*CDWriterXP1) +
                          QStringLiteral(".\n\n");
    if (appendable) {
        const int answer =
            message(holds + QStringLiteral("Yes: import its files and add the new ones in a new session.\n"
                                           "No: erase the disc first.\nCancel: write nothing."),
                    MsgBoxStyle::YesNoCancel | MsgBoxStyle::Question);
        if (answer == MsgBoxStyle::Yes) {
            mnuCDRecorderImportPreviousSession_Click();
            // The import handler returns nothing, so the engine is asked whether it will now
            // append.
            return CDWriterXP1->AppendsSession();
        }
        // Only No goes on to the erase below. Cancel, or any other answer, writes nothing.
        if (answer != MsgBoxStyle::No)
            return false;
    } else if (message(holds + QStringLiteral("Writing the ISO file replaces what it holds. Do you wish to erase "
                                              "the disc first?"),
                       MsgBoxStyle::YesNo | MsgBoxStyle::Question) != MsgBoxStyle::Yes) {
        return false;
    }
    // Cleared first, so that a cancel left from an earlier erase is not taken for the answer to
    // this one.
    RunState::EraseCancelled = false;
    mnuCDRecorderEraseDisc_Click();
    return !RunState::EraseCancelled;
}

void frmWriteDisc::mnuFileWriteDiscFromISO_Click()
{
    const QString fileName = chooseIsoFile(QStringLiteral("Write ISO File"), false);
    if (fileName.isEmpty())
        return;
    // A file that is not there is refused by the write, before the disc is asked about.
    if (QFileInfo(fileName).isFile() && !discMayBeWritten(false)) {
        message(QStringLiteral("The write was cancelled: nothing was written to the disc."), MsgBoxStyle::Information);
        return;
    }
    // Locked before the write starts. When WriteDiscFromISO succeeds this method leaves the form
    // locked, and WriteError, WritingCancelled or WritingComplete unlocks it.
    EnableForm(false);
    CDWriterXP1->CloseDiscAfterWrite = chkFinalizeDisc->isChecked();
    CDWriterXP1->CheckFreeSpace = true;
    // WritingComplete reads this flag again to decide whether the disc is ejected.
    CDWriterXP1->SimulateWrite = chkTestWrite->isChecked();
    CDWriterXP1->UseBurnProof(chkUseBurnProof->isChecked());
    if (!CDWriterXP1->WriteDiscFromISO(fileName)) {
        // A write that was refused is unlocked here, before the message, and does not wait for a
        // report.
        EnableForm(true);
        message(withReason(QStringLiteral("Error Writing ISO File.")), MsgBoxStyle::Critical);
    }
}

// Reports of a write ----------------------------------------------------------------

void frmWriteDisc::PreparingToWrite()
{
    // The divisor of the total bar in TrackWriteStatus. With one track the total equals the
    // track's own percentage.
    mintTracksToWrite = 1;
    sbrStatus->setPanelText(1, QStringLiteral("Preparing to Write...."));
    prgTrackProgress->setValue(0);
    prgTotalProgress->setValue(0);
    EnableForm(false);
}

void frmWriteDisc::CreatingDirectories()
{
    sbrStatus->setPanelText(1, QStringLiteral("Creating Directories...."));
}

void frmWriteDisc::CachingTrack(int Track, qint64 BlocksToCache)
{
    // Kept as the divisor for the CachingTrackStatus reports that follow.
    mlngCurrentTrackBlocksToCache = BlocksToCache;
    mintCurrentTrackCaching = qint16(Track);
}

void frmWriteDisc::CachingTrackStatus(qint64 BlocksCached)
{
    // Without a block count for the track no figure is shown: panel 1 keeps its text.
    if (mlngCurrentTrackBlocksToCache > 0) {
        // 50 of 200 blocks gives 25 and the text "Caching Track - 25 %".
        const qint16 intPercentTrackCached = percentage(double(BlocksCached), double(mlngCurrentTrackBlocksToCache));
        sbrStatus->setPanelText(1, QStringLiteral("Caching Track - ") + twoDigits(intPercentTrackCached)
                                       + QStringLiteral(" %"));
    }
    // Lets the window repaint and take input while the engine is caching. Other handlers can
    // therefore run before this one returns.
    QCoreApplication::processEvents();
}

void frmWriteDisc::ReadingFile(qint64 FileIndex)
{
    sbrStatus->setPanelText(2, QStringLiteral("Reading File...") + QString::number(FileIndex));
}

void frmWriteDisc::ReadBufferStatus(int ReadBufferUsed)
{
    lblReadBuffer->setText(QStringLiteral("Read Buffer:  ") + twoDigits(ReadBufferUsed) + QStringLiteral(" %"));
    // Paints at once instead of waiting for the event loop, so the figure stays current while the
    // engine is busy.
    lblReadBuffer->repaint();
}

void frmWriteDisc::TrackWriteStart(int Track, qint64 BlocksToWrite)
{
    sbrStatus->setPanelText(1, QStringLiteral("Preparing to Write Track #") + twoDigits(Track));
    prgTrackProgress->setValue(0);
    // TrackWriteStatus divides by this count. Without it the percentages would be those of the
    // track before.
    mlngTrackBlocksToWrite = BlocksToWrite;
}

// A bar refuses a value outside its range and keeps the one it has.
void frmWriteDisc::TrackWriteStatus(int Track, qint64 BlocksWritten, int DeviceBufferUsed)
{
    lblDriveBuffer->setText(QStringLiteral("Drive Buffer: ") + twoDigits(DeviceBufferUsed) + QStringLiteral(" %"));
    const qint16 intPercentTrackWritten = percentage(double(BlocksWritten), double(mlngTrackBlocksToWrite));
    // The tracks before this one count as whole and this one by its fraction. Track 1 of 1 at 25
    // percent gives (0.25 + 0) / 1, so 25; track 2 of 2 at 50 percent would give (0.5 + 1) / 2, so
    // 75.
    const qint16 intPercentTotalTracksWritten =
        percentage(intPercentTrackWritten / 100.0 + (Track - 1), double(mintTracksToWrite));
    prgTrackProgress->setValue(intPercentTrackWritten);
    prgTotalProgress->setValue(intPercentTotalTracksWritten);
    sbrStatus->setPanelText(1, QStringLiteral("Writing Track #") + twoDigits(Track) + QStringLiteral("... "));
}

void frmWriteDisc::ClosingTrack()
{
    sbrStatus->setPanelText(1, QStringLiteral("Closing Track...."));
}

void frmWriteDisc::ClosingSession()
{
    sbrStatus->setPanelText(1, QStringLiteral("Closing Session...."));
}

void frmWriteDisc::ClosingDisc()
{
    sbrStatus->setPanelText(1, QStringLiteral("Closing Disc...."));
}

void frmWriteDisc::TrackFileError(int FileError, const QString &FileName)
{
    // Only shows the text. The form stays as it is, because a file error is not treated here as
    // the end of the write.
    sbrStatus->setPanelText(1, CDRWGlobals::GetFileErrorMessage(FileError, FileName));
}

void frmWriteDisc::WriteError(int WriteError, int DeviceError)
{
    // The box comes before EnableForm, so the form stays locked until the error is answered.
    // Inside this method the name WriteError means the code, not the method.
    message(CDRWGlobals::GetWriteErrorMessage(*CDWriterXP1, WriteError, DeviceError), MsgBoxStyle::Critical);
    EnableForm(true);
    sbrStatus->setPanelText(1, QStringLiteral("A write error occurred.."));
}

void frmWriteDisc::WritingCancelled()
{
    sbrStatus->setPanelText(1, QStringLiteral("Writing Cancelled......"));
    EnableForm(true);
    message(QStringLiteral("Writing Cancelled!"), MsgBoxStyle::Information);
}

void frmWriteDisc::WritingComplete()
{
    sbrStatus->setPanelText(1, QStringLiteral("Writing Complete!"));
    // Unlocked before the box is shown. The eject comes after the box is answered, and goes by the
    // engine's SimulateWrite, not by the check box.
    EnableForm(true);
    message(QStringLiteral("Writing is complete!"), MsgBoxStyle::Information);
    // After a test write the disc stays in.
    if (!CDWriterXP1->SimulateWrite)
        CDWriterXP1->EjectTray();
}

void frmWriteDisc::ReplaceImportedISOFile(const QString &DestPath, const QString &NewSourcePath, bool &ReplaceFile)
{
    // After one Cancel the files that follow keep their imported version without a question, for
    // as long as the flag stays set.
    if (OperationCancelled) {
        ReplaceFile = false;
        return;
    }
    const int answer = SystemMessageBox::show(
        this,
        QStringLiteral("Imported file from the last session on this disc: \n") + DestPath
            + QStringLiteral("\nWould you like to replace it with: \n") + NewSourcePath + QStringLiteral(" ?"),
        MsgBoxStyle::YesNoCancel | MsgBoxStyle::Question, QStringLiteral("Replace imported file..."));
    // No and Cancel both keep the imported file. They differ only in that Cancel, or another
    // answer that is neither Yes nor No, also sets the flag that silences later questions.
    ReplaceFile = answer == MsgBoxStyle::Yes;
    if (answer != MsgBoxStyle::Yes && answer != MsgBoxStyle::No)
        OperationCancelled = true;
}
