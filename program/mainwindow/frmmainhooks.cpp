// What the main window takes from the desktop beside its own events: its smallest size,
// the command lines a second start hands over, and files dropped on it or its tabs.
#include "program/mainwindow/filedrop.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/handoverreceiver.h"
#include "program/store/commandline.h"
#include "program/store/runstate.h"
#include "program/ui/screenfit.h"
#include "program/ui/statusbar.h"
#include "program/ui/twips.h"

#include <QTabWidget>
#include <QTimer>

void frmMain::HookMessages()
{
    UpdateMinimumSize();
    if (!m_FileDrop) {
        m_FileDrop = new FileDrop(this);
        connect(m_FileDrop, &FileDrop::dropped, this, &frmMain::DropFiles);
    }
    m_FileDrop->watch(this);
    m_FileDrop->watch(SSTab1);
    if (m_HandOver)
        connect(m_HandOver, &HandOverReceiver::commandReceived, this, &frmMain::HandOver);
}

void frmMain::UnHookMessages()
{
    ScreenFit::setMinimumSize(*this, {0, 0});
    if (m_FileDrop) {
        m_FileDrop->unwatch(this);
        m_FileDrop->unwatch(SSTab1);
    }
    if (m_HandOver)
        disconnect(m_HandOver, &HandOverReceiver::commandReceived, this, &frmMain::HandOver);
}

void frmMain::UpdateMinimumSize()
{
    if (RunState::InCollapse) {
        ScreenFit::setMinimumSize(*this, {0, 0});
        return;
    }
    // Never narrower than the status bar's texts need.
    ScreenFit::setMinimumSize(*this, DesignMinimumSize().expandedTo({StatusBar1->neededWidth(), 0}));
}

QSize frmMain::DesignMinimumSize() const
{
    return {Twips::toPixels(9000), Twips::toPixels(RunState::IsCollapsed ? 3500 : 9000)};
}

void frmMain::HandOver(const QString &text)
{
    // A start with the desktop session while the program runs already: the program is
    // where the user left it, and nothing comes up.
    if (modCommon::AutoStarted(text))
        return;
    RestoreWindow();
    if (text.isEmpty())
        return;
    // Acted on once the second start has its answer: what a text opens (a message, a
    // modal window) never keeps that start waiting.
    m_HandedOver << text;
    tmrHandOver->start();
}

void frmMain::ProcessHandOvers()
{
    // What a text opens may be the modal window open now. One text a turn, in the order
    // they came.
    if (m_HandedOver.isEmpty() || WaitForTurn(tmrHandOver))
        return;
    modFunctions::ProcessCommandString(this, m_HandedOver.takeFirst());
    // A configuration selected after the window came up opens as its activation would
    // have opened it.
    if (modFunctions::LoadConfig && isActiveWindow())
        Form_Activate();
    if (!m_HandedOver.isEmpty())
        tmrHandOver->start();
}
