// What the main window takes from the desktop beside its own events: its smallest size,
// the command lines a second start hands over, and files dropped on it or its tabs.
#include "program/mainwindow/filedrop.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/handoverreceiver.h"
#include "program/store/commandline.h"
#include "program/store/runstate.h"
#include "program/ui/screenfit.h"
#include "program/ui/twips.h"

#include <QTabWidget>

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
    ScreenFit::setMinimumSize(*this,
                              QSize(Twips::toPixels(9000), Twips::toPixels(RunState::IsCollapsed ? 3500 : 9000)));
}

void frmMain::HandOver(const QString &text)
{
    RestoreWindow();
    if (text.isEmpty())
        return;
    m_HandedOver << text;
    ProcessHandOvers();
}

void frmMain::ProcessHandOvers()
{
    // What a text opens may be the modal window open now.
    if (WaitForModalWindow(tmrHandOver))
        return;
    while (!m_HandedOver.isEmpty())
        modFunctions::ProcessCommandString(this, m_HandedOver.takeFirst());
}
