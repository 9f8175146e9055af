/*
 * Shows what an engine reports of a disc and closes its open session or the whole disc.
 * ShowDiscInfo attaches the engine, checks for a disc, shows the window and lets SetStatus fill
 * it. A close command raises mblnClosing and asks the engine; the engine's events then report the
 * progress and the end. That flag ties the parts together: while it is set, a new ShowDiscInfo
 * only raises the window, Form_Unload refuses to let go, and the event handlers react. With the
 * flag clear the handlers ignore the engine's events.
 */
#include "program/disc/frmdiscinfo.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/disc/discengine.h"
#include "program/disc/writerlists.h"
#include "program/store/modfreespace.h"
#include "program/store/programwindows.h"
#include "program/ui/designplace.h"
#include "program/ui/screenfit.h"
#include "program/ui/twips.h"
#include "program/ui/weffects.h"

#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace {

// Serves both as the window's object name and as the key under which install registers its loader,
// so the two cannot drift apart.
const QString DiscInfoWindow = QStringLiteral("frmDiscInfo");
const QString NotAvailable = QStringLiteral("N/A");

using DesignPlace::placed;
using Texts = QHash<int, QString>;

// The table is built on the first call and then shared. Its keys are the codes DiscStatus returns,
// which showCode looks up.
const Texts &discStatusTexts()
{
    static const Texts texts{{0, QStringLiteral("Empty Disc")},
                             {1, QStringLiteral("Disc Open")},
                             {2, QStringLiteral("Disc is Closed")},
                             {3, QStringLiteral("Unknown")}};
    return texts;
}

const Texts &discTypeTexts()
{
    static const Texts texts{{0, QStringLiteral("CD-DA/CD-ROM")},
                             {16, QStringLiteral("CDI")},
                             {32, QStringLiteral("CD-ROM XA")},
                             {255, QStringLiteral("Unknown")}};
    return texts;
}

// Named because it is used twice: as a key of the table below and in SetStatus, where this state
// alone enables the close commands.
constexpr int IncompleteSession = 1;

const Texts &lastSessionTexts()
{
    static const Texts texts{{0, QStringLiteral("Empty Session")},
                             {IncompleteSession, QStringLiteral("Incomplete Session")},
                             {2, QStringLiteral("Unknown")},
                             {3, QStringLiteral("Closed Session")}};
    return texts;
}

// A code outside the table leaves the label as it was.
void showCode(QLabel *label, const Texts &texts, int code)
{
    const auto text = texts.constFind(code);
    if (text != texts.cend())
        label->setText(*text);
}

// Names the drive in the frame's title: whole where it fits, else shortened in its
// middle with the whole name as the tool tip. Both as plain text: a pseudo-drive's path
// may hold "&" or markup.
void DiscInfoFrameTitle(QGroupBox &frame, const QString &name)
{
    QStyleOptionGroupBox option;
    option.initFrom(&frame);
    // The option carries the full name, so the style lays the label out for that text and its
    // rectangle can be compared with the text's own width.
    option.text = name;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label = frame.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &frame);
    const QFontMetrics metrics = frame.fontMetrics();
    // The title keeps the style's indent at both ends, and its padding.
    const int padding = qMax(0, label.width() - metrics.horizontalAdvance(name));
    // With a frame 300 pixels wide, a label starting at 8 and a padding of 6, the name gets 300 -
    // 16 - 6 = 278 pixels. A narrow frame can make this negative, which the elision below raises
    // to 0.
    const int room = frame.width() - 2 * qMax(0, label.left()) - padding;
    const QString shown = metrics.elidedText(name, Qt::ElideMiddle, qMax(0, room));
    // The ampersands are doubled after shortening, so the name is measured as it will be seen and
    // no doubled pair is cut in half. A single one would turn into a shortcut mark.
    frame.setTitle(QString(shown).replace(u'&', QStringLiteral("&&")));
    // A name shown whole gets no tool tip. Otherwise the name is converted to escaped rich text,
    // so that markup characters in it appear as they are.
    frame.setToolTip(shown == name ? QString() : Qt::convertFromPlainText(name, Qt::WhiteSpaceNoWrap));
}

} // namespace

frmDiscInfo::frmDiscInfo(QWidget *parent)
    : DiscDialog(parent)
{
    setObjectName(DiscInfoWindow);
    setWindowTitle(QStringLiteral("Disc Info"));
    ScreenFit::setFixedSize(*this, QSize(Twips::toPixels(4305), Twips::toPixels(2895)));

    fraInfo = placed(new QGroupBox(this), QStringLiteral("fraInfo"), QRect(60, 90, 4170, 2010));
    // Each row ties a caption to the object name and the member that receives its value label, so
    // a further value needs one line here and a member to hold it.
    const struct
    {
        const char *caption;
        const char *name;
        QLabel *frmDiscInfo::*value;
    } rows[] = {
        {"Number of Sessions:", "lblValueSessions", &frmDiscInfo::lblValueSessions},
        {"Last Session Status:", "lblValueLastSessionStatus", &frmDiscInfo::lblValueLastSessionStatus},
        {"Disc Type:", "lblValueDiscType", &frmDiscInfo::lblValueDiscType},
        {"Disc Status:", "lblValueDiscStatus", &frmDiscInfo::lblValueDiscStatus},
        {"Free Space:", "lblValueFreeSpaceBlocks", &frmDiscInfo::lblValueFreeSpaceBlocks},
    };
    // Tops run in twips: 345, 660, 975, 1290 and 1605. The last row ends at 1845, inside the
    // frame's height of 2010, so one more row would not fit without a taller frame.
    int top = 345;
    for (const auto &row : rows) {
        auto *caption = new QLabel(QLatin1String(row.caption), fraInfo);
        caption->setGeometry(DesignPlace::toPixels(QRect(330, top, 1470, 240)));
        // Wide enough for its caption in this desktop's font; the value stands further right.
        caption->resize(qMax(caption->width(), caption->sizeHint().width()), caption->height());
        this->*row.value = placed(new QLabel(NotAvailable, fraInfo), QLatin1String(row.name), QRect(1980, top, 2010, 240));
        top += 315;
    }
    lblStatus = placed(new QLabel(this), QStringLiteral("lblStatus"), QRect(525, 2160, 3165, 225));
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setFont(DesignPlace::font(QStringLiteral("MS Sans Serif"), 8.25, true));
    cmdCloseSession = placed(new QPushButton(QStringLiteral("Close &Session"), this), QStringLiteral("cmdCloseSession"),
                             QRect(60, 2460, 1125, 375));
    cmdCloseDisc = placed(new QPushButton(QStringLiteral("Close &Disc"), this), QStringLiteral("cmdCloseDisc"),
                          QRect(1230, 2460, 1125, 375));
    cmdOK = placed(new QPushButton(QStringLiteral("&Close"), this), QStringLiteral("cmdOK"), QRect(3135, 2460, 1125, 375));
    ScreenFit::keepInView(*this, {cmdCloseSession, cmdCloseDisc, cmdOK});

    connect(cmdCloseSession, &QPushButton::clicked, this, &frmDiscInfo::cmdCloseSession_Click);
    connect(cmdCloseDisc, &QPushButton::clicked, this, &frmDiscInfo::cmdCloseDisc_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmDiscInfo::cmdOK_Click);
}

void frmDiscInfo::install()
{
    // The window is created without a parent; ShowDiscInfo is later told which window to show it
    // over.
    ProgramWindows::setLoader(DiscInfoWindow, [] { return new frmDiscInfo; });
}

void frmDiscInfo::ShowDiscInfo(DiscEngine *objCDR, QWidget *frmParent)
{
    // While a close runs the dialog stays on its engine, which alone can end the close.
    if (mblnClosing) {
        raise();
        activateWindow();
        return;
    }
    // Both closing events lead to the same handler, as the status line uses one text for a session
    // and a disc. The returned connections let attach know what belongs to this engine.
    attach(objCDR, [this](DiscEngine *engine) {
        return QList<QMetaObject::Connection>{
            connect(engine, &DiscEngine::ClosingSession, this, &frmDiscInfo::mobjCDR_ClosingSession),
            connect(engine, &DiscEngine::ClosingDisc, this, &frmDiscInfo::mobjCDR_ClosingSession),
            connect(engine, &DiscEngine::WritingComplete, this, &frmDiscInfo::mobjCDR_WritingComplete),
            connect(engine, &DiscEngine::WriteError, this, &frmDiscInfo::mobjCDR_WriteError)};
    });
    m_parent = frmParent;
    // A null engine and an engine without a ready disc end the same way: a message, then the
    // unload, with no value read.
    if (!objCDR || !objCDR->MediaReady()) {
        message(QStringLiteral("No Media Loaded...Cannot Get Disc Info!"), MsgBoxStyle::Information, frmParent);
        unload();
        return;
    }
    // The frame names the drive whose disc it describes.
    DiscInfoFrameTitle(*fraInfo, WriterLists::selectedRow(*objCDR));
    wEffects::ShowWindow(frmParent, this, 0, frmParent, true);
    // The values are filled in after the window is up; until then a new dialog shows N/A in each
    // row.
    SetStatus();
}

void frmDiscInfo::SetStatus()
{
    // Both commands go off first, so they stay off if there is no engine to ask.
    cmdCloseDisc->setEnabled(false);
    cmdCloseSession->setEnabled(false);
    mblnClosing = false;
    DiscEngine *writer = engine();
    if (!writer)
        return;
    lblValueSessions->setText(QString::number(writer->SessionCount()));
    // FreeBlocks and BlocksToBytes are given the same argument, so the count and its conversion to
    // bytes refer to the same kind of block. Change them together.
    lblValueFreeSpaceBlocks->setText(
        modFreeSpace::FormatSpace(double(DiscEngine::BlocksToBytes(writer->FreeBlocks(1), 1))));
    showCode(lblValueDiscStatus, discStatusTexts(), writer->DiscStatus());
    showCode(lblValueDiscType, discTypeTexts(), writer->DiscType());
    const int lastSession = writer->LastSessionState();
    showCode(lblValueLastSessionStatus, lastSessionTexts(), lastSession);
    cmdCloseSession->setEnabled(lastSession == IncompleteSession);
    cmdCloseDisc->setEnabled(lastSession == IncompleteSession);
}

void frmDiscInfo::cmdCloseSession_Click()
{
    closeCommand(false);
}

void frmDiscInfo::cmdCloseDisc_Click()
{
    closeCommand(true);
}

void frmDiscInfo::closeCommand(bool wholeDisc)
{
    // The flag goes up before the engine is asked, so an event that arrives during the call
    // already counts as this dialog's own.
    mblnClosing = true;
    for (QPushButton *button : {cmdOK, cmdCloseDisc, cmdCloseSession})
        button->setEnabled(false);
    // On success the buttons stay disabled and the flag stays set; the completion or error event
    // ends the close.
    if (engine() && engine()->CloseSessionOrDisc(wholeDisc))
        return;
    message(wholeDisc ? QStringLiteral("Error attempting to Close Disc!") : QStringLiteral("Error attempting to Close Session!"),
            MsgBoxStyle::Critical, m_parent);
    mblnClosing = false;
    // SetStatus enables the two close commands together, so when one of them could be clicked the
    // other was available too, and all three buttons return.
    for (QPushButton *button : {cmdOK, cmdCloseDisc, cmdCloseSession})
        button->setEnabled(true);
}

void frmDiscInfo::cmdOK_Click()
{
    unload();
}

// Returns true while a close runs and keeps the engine attached, so its final event still arrives.
// Otherwise it detaches and returns false.
bool frmDiscInfo::Form_Unload()
{
    if (mblnClosing)
        return true;
    detach();
    return false;
}

// The events of the dialog's own close only: a write of the same engine is its owner's.
void frmDiscInfo::mobjCDR_ClosingSession()
{
    if (mblnClosing)
        lblStatus->setText(QStringLiteral("...Closing Session/Disc..."));
}

void frmDiscInfo::mobjCDR_WritingComplete()
{
    if (!mblnClosing)
        return;
    lblStatus->setText(QStringLiteral("Closing Successful!!"));
    // Reads the disc again, since the close has changed its session state, and sets the close
    // commands to match.
    SetStatus();
    message(QStringLiteral("Session/Disc Closed Successful!"), MsgBoxStyle::Information, m_parent);
    mblnClosing = false;
    // SetStatus does not touch this button, which closeCommand disabled, so it has to be enabled
    // here.
    cmdOK->setEnabled(true);
}

void frmDiscInfo::mobjCDR_WriteError(int, int DeviceError)
{
    if (!mblnClosing)
        return;
    // The flag is still set while the message is open, so Form_Unload refuses to unload the dialog
    // beneath it.
    message(QStringLiteral("Error closing Session/Disc #") + QString::number(DeviceError), MsgBoxStyle::Critical,
            m_parent);
    // Must come before unload, because Form_Unload refuses as long as the flag is set.
    mblnClosing = false;
    unload();
}

void frmDiscInfo::unload()
{
    // A dialog that was never shown, as when there is no disc, has nothing to animate and is
    // closed directly.
    if (!isVisible()) {
        close();
        return;
    }
    QWidget *window = this;
    wEffects::UnloadWindow(window, ProgramWindows::mainWindow());
}
