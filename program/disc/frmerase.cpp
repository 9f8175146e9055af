/*
 * Erases a re-writable disc through an engine handed in by the caller. ShowErase attaches the
 * engine, resets the dialog and either shows it or, for a silent call, goes straight to
 * cmdErase_Click. That method checks the drive, then the disc, and then starts the erase, whose
 * end comes back as an engine event. Two flags steer the closing: mblnErasing blocks an unload
 * while the engine works, and mErased tells Form_Unload whether to record the erase as cancelled.
 */
#include "program/disc/frmerase.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/disc/discengine.h"
#include "program/disc/cdrwglobals.h"
#include "program/disc/writerlists.h"
#include "program/mainwindow/mainwindowpictures.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/designplace.h"
#include "program/ui/screenfit.h"
#include "program/ui/twips.h"
#include "program/ui/weffects.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

const QString EraseWindow = QStringLiteral("frmErase");
// Re-writable discs, as the engine's capability codes name them.
constexpr int RewritableDiscs = 7;
// The height the lines naming the writer and its disc take above the dialog's controls.
constexpr int DriveLinesHeight = 660;

using DesignPlace::placed;

} // namespace

frmErase::frmErase(QWidget *parent)
    : DiscDialog(parent)
{
    setObjectName(EraseWindow);
    setWindowTitle(QStringLiteral("Erase Re-Writable CD"));
    // The design height of 1875 grows by the drive lines to 2535 twips. The controls below those
    // lines are shifted by the same constant, so changing it moves them all together.
    ScreenFit::setFixedSize(*this, QSize(Twips::toPixels(5115), Twips::toPixels(1875 + DriveLinesHeight)));

    // The writer and the disc that an erase would act on.
    lblDrive = placed(new QLabel(this), QStringLiteral("lblDrive"), QRect(285, 105, 3525, DriveLinesHeight));
    lblDrive->setWordWrap(true);
    lblDrive->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDrive->setTextFormat(Qt::PlainText);
    chkQuikErase = placed(new QCheckBox(QStringLiteral("Perform Quick Erase"), this), QStringLiteral("chkQuikErase"),
                          QRect(300, 180 + DriveLinesHeight, 2160, 225));
    // This default also decides the silent erase: no one sees the box then, and cmdErase_Click
    // reads it as it stands.
    chkQuikErase->setChecked(true);
    lblEraseMsg = placed(new QLabel(QStringLiteral("NOTE: If not performing a quick erase, it could take several "
                                                   "minutes to completely erase the disc. This operation cannot be "
                                                   "cancelled. A quick erase will erase the table of contents, but not "
                                                   "the actual data."),
                                    this),
                         QStringLiteral("lblEraseMsg"), QRect(285, 495 + DriveLinesHeight, 3525, 1035));
    lblEraseMsg->setWordWrap(true);
    lblEraseMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblStatus = placed(new QLabel(this), QStringLiteral("lblStatus"), QRect(960, 1560 + DriveLinesHeight, 3210, 240));
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setFont(DesignPlace::font(QStringLiteral("MS Sans Serif"), 8.25, true));
    cmdErase = placed(new QPushButton(QStringLiteral("&Erase  "), this), QStringLiteral("cmdErase"),
                      QRect(3870, 105, 1185, 375));
    cmdErase->setIcon(MainWindowPictures::menuPicture(QStringLiteral("CDRW"), 16));
    cmdCancel = placed(new QPushButton(QStringLiteral("Cance&l"), this), QStringLiteral("cmdCancel"),
                       QRect(3870, 540, 1185, 375));
    ScreenFit::keepInView(*this, {cmdErase, cmdCancel});

    connect(cmdErase, &QPushButton::clicked, this, &frmErase::cmdErase_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmErase::cmdCancel_Click);
}

void frmErase::install()
{
    ProgramWindows::setLoader(EraseWindow, [] { return new frmErase; });
}

void frmErase::ShowErase(DiscEngine *objCDR, bool bSilent)
{
    Silent = bSilent;
    attach(objCDR, [this](DiscEngine *engine) {
        return QList<QMetaObject::Connection>{
            connect(engine, &DiscEngine::ErasingDisc, this, &frmErase::mobjCDR_ErasingDisc),
            connect(engine, &DiscEngine::EraseComplete, this, &frmErase::mobjCDR_EraseComplete),
            connect(engine, &DiscEngine::WriteError, this, &frmErase::mobjCDR_WriteError)};
    });
    // Restores the idle state, in case the same dialog is opened a second time.
    cmdCancel->setEnabled(true);
    cmdErase->setEnabled(true);
    mblnErasing = false;
    if (objCDR)
        lblDrive->setText(QStringLiteral("Drive: ") + WriterLists::selectedRow(*objCDR) + u'\n' +
                          QStringLiteral("Disc: ") + WriterLists::discContents(*objCDR));
    // A silent call takes the same route as a click on the button, so it meets the same checks and
    // the same messages.
    if (Silent) {
        cmdErase_Click();
        return;
    }
    // Nothing of the dialog is touched after it has been run: it may be gone.
    QWidget *main = ProgramWindows::mainWindow();
    wEffects::ShowWindow(main, this, 1, main, true);
}

void frmErase::cmdErase_Click()
{
    DiscEngine *writer = engine();
    // A missing engine is answered like a drive that cannot handle re-writable discs. The drive is
    // tested before the disc, so the message names the first obstacle.
    if (!writer || !writer->SupportsCapability(RewritableDiscs)) {
        giveUp(QStringLiteral("Selected drive does not support Re-Writable discs."), MsgBoxStyle::Information);
        return;
    }
    if (!writer->DiscIsRewritable()) {
        giveUp(QStringLiteral("Disc is not a Re-Writable disc."), MsgBoxStyle::Information);
        return;
    }
    // The tick is read at this moment; true asks for the quick erase. A refusal by the engine
    // closes the dialog, as the two failed checks do.
    if (!writer->EraseDisc(chkQuikErase->isChecked())) {
        giveUp(QStringLiteral("Error Erasing Disc!!!"), MsgBoxStyle::Critical);
        return;
    }
    // The erase cannot be stopped once the engine has it, though no event has come yet.
    setErasing(true);
}

void frmErase::cmdCancel_Click()
{
    // The request is recorded before the dialog closes, so a caller that looks after the close
    // finds it set.
    RunState::EraseCancelled = true;
    unload();
}

bool frmErase::Form_Unload()
{
    // Refuses while the engine erases and leaves it attached, so that the event reporting the end
    // still finds the dialog.
    if (mblnErasing)
        return true;
    detach();
    // Any close without a completed erase counts as cancelled, including those that giveUp brings
    // about after a refusal.
    if (!mErased)
        RunState::EraseCancelled = true;
    return false;
}

void frmErase::mobjCDR_ErasingDisc()
{
    // Repeats what cmdErase_Click sets once EraseDisc returns, which covers an event that arrives
    // before that return.
    setErasing(true);
    lblStatus->setText(QStringLiteral("Erasing Disc...Please Wait!!"));
}

void frmErase::mobjCDR_EraseComplete()
{
    lblStatus->setText(QStringLiteral("Erase operation complete!!!"));
    // Both flags have to be settled before unload: with mblnErasing set Form_Unload would refuse,
    // and without mErased it would record a cancelled erase.
    setErasing(false);
    mErased = true;
    unload();
}

void frmErase::mobjCDR_WriteError(int WriteError, int DeviceError)
{
    // Only the erase's own end: a write of the same engine is its owner's business.
    if (!mblnErasing || !engine())
        return;
    message(CDRWGlobals::GetWriteErrorMessage(*engine(), WriteError, DeviceError), MsgBoxStyle::Critical,
            ProgramWindows::mainWindow());
    // Comes after the message, so the dialog cannot unload while the box is open. It does not
    // close here: with its buttons enabled again, a shown dialog offers another try or Cancel.
    setErasing(false);
}

void frmErase::setErasing(bool erasing)
{
    // The flag and both buttons change together, so neither button can be clicked while an unload
    // would be refused.
    mblnErasing = erasing;
    cmdCancel->setEnabled(!erasing);
    cmdErase->setEnabled(!erasing);
}

void frmErase::giveUp(const QString &text, int style)
{
    message(text, style, ProgramWindows::mainWindow());
    unload();
}

// Closes without animation.
void frmErase::unload()
{
    close();
}
