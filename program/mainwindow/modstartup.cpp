#include "program/mainwindow/modstartup.h"

#include "platform/desktop/keyring.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/instancechannel.h"
#include "program/disc/frmdiscinfo.h"
#include "program/disc/frmerase.h"
#include "program/disc/frmwritedisc.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/frmsplash.h"
#include "program/store/commandline.h"
#include "program/store/refusalnotice.h"
#include "program/store/runlog.h"
#include "program/store/singleinstance.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/wizard/frmabout.h"
#include "program/wizard/frmappoptions.h"
#include "program/wizard/frmtemplate.h"
#include "program/wizard/frmtemplatelist.h"
#include "program/wizard/frmtip.h"
#include "program/wizard/frmtipofday.h"
#include "program/viewers/frmlist.h"
#include "program/wizard/frmwizard.h"
#include "program/viewers/frmlogviewer.h"

#include <QApplication>

namespace modStartup {

bool Main(const QStringList &arguments)
{
    const QString commandLine = modCommon::CommandLine(arguments);
    const bool autoStarted = modCommon::AutoStarted(commandLine);
    // A second start hands its command line to the running instance and ends; one that
    // finds the instance still starting, or not answering, waits for it a while, then says
    // so and ends.
    // The wait covers the whole hand-over: an instance that takes the connection but
    // never answers (stopped, hung) is unreachable too.
    bool unreachable = false;
    if (modCommon::HandOverOrClaim(commandLine, unreachable))
        return false;
    if (unreachable) {
        if (autoStarted)
            RunLog::appendToApplicationLog({modCommon::UnreachableInstanceText()});
        else
            MManipulateMsgBox::MessageBox(nullptr, modCommon::UnreachableInstanceText(),
                                          MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation);
        return false;
    }

    // The window may live hidden in the notification area: closing another window must
    // not end the program, the main window's unloading does.
    QApplication::setQuitOnLastWindowClosed(false);
    // Started with the session, its runs are unattended: a locked keyring is not asked
    // to unlock (nobody may be there to answer), its password is unread at once.
    SystemKeyring::allowPrompts(!autoStarted);
    // What it leaves out is said in a box only to a user who is there; started with the
    // session, on the standard error. Its very folder is looked at first.
    RefusalNotice::setAttended(!autoStarted);
    RefusalNotice::checkProgramFolder();

    if (!autoStarted) {
        (new frmSplash)->show();
        QApplication::processEvents();
    }

    frmTemplateList::install();
    frmTemplate::install();
    frmAbout::install();
    frmAppOptions::install();
    frmTipofDay::install();
    frmTip::install();
    frmLogViewer::install();
    frmDiscInfo::install();
    frmErase::install();
    frmWriteDisc::install();
    frmList::install();
    frmWizard::install();
    auto *window = new frmMain;
    QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    window->Form_Load(commandLine);
    return true;
}

} // namespace modStartup
