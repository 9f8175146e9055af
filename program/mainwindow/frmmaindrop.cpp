// Files handed to the main window: dropped on it, or named on a command line whose
// timers open the log viewer, the archive viewer or the wizard.
#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/shownname.h"
#include "program/mainwindow/frmmain.h"
#include "program/store/archiveviewerlink.h"
#include "program/store/commandline.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/store/wizardlink.h"
#include "program/ui/changemarking.h"
#include "program/ui/listview.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/setnodes.h"
#include "program/ui/animatedrects.h"
#include "program/ui/weffects.h"

#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

namespace {

// The system-modal Yes/No question.
constexpr int AddQuestion = MsgBoxStyle::SystemModal | MsgBoxStyle::Question | MsgBoxStyle::YesNo;

} // namespace

void frmMain::ConnectCommandTimers()
{
    connect(tmrViewLog, &QTimer::timeout, this, &frmMain::tmrViewLog_Timer);
    connect(tmrZipViewer, &QTimer::timeout, this, &frmMain::tmrZipViewer_Timer);
    connect(tmrWizard, &QTimer::timeout, this, &frmMain::tmrWizard_Timer);
    connect(tmrHandOver, &QTimer::timeout, this, &frmMain::ProcessHandOvers);
}

bool frmMain::WaitForTurn(QTimer *timer)
{
    // The window a timer opens may be the modal one, or stand behind it; no window opens
    // from inside another's opening or closing animation; commands are acted on in the
    // order they came.
    if (!QApplication::activeModalWidget() && !AnimatedRects::running() &&
        modFunctions::CommandTimers::hasTurn(timer))
        return false;
    timer->start();
    return true;
}

void frmMain::tmrViewLog_Timer()
{
    if (WaitForTurn(tmrViewLog))
        return;
    tmrViewLog->stop();
    if (const QStringList names = modFunctions::CommandTimers::take(tmrViewLog); !names.isEmpty())
        ShowLog(names.first());
}

void frmMain::tmrZipViewer_Timer()
{
    if (WaitForTurn(tmrZipViewer))
        return;
    tmrZipViewer->stop();
    if (const QStringList names = modFunctions::CommandTimers::take(tmrZipViewer); !names.isEmpty())
        ArchiveViewerLink::Open(this, names.first(), true);
}

void frmMain::tmrWizard_Timer()
{
    // The wizard waits for the window to come up, and for a run to end: its quick backup
    // would start a run inside the running one.
    if (!isVisible() || RunState::bBakNow) {
        tmrWizard->start();
        return;
    }
    if (WaitForTurn(tmrWizard))
        return;
    tmrWizard->stop();
    const QStringList names = modFunctions::CommandTimers::take(tmrWizard);
    bool isNew = false;
    QWidget *wizard = WizardForFiles(isNew);
    if (!wizard)
        return;
    // The splash stays in front of the wizard until it closes itself.
    if (QWidget *splash = ProgramWindows::find(QStringLiteral("frmSplash")); splash && splash->windowHandle()) {
        wizard->winId();
        splash->windowHandle()->setTransientParent(wizard->windowHandle());
    }
    modCommon::AddSources(wizard, names);
    modCommon::SetNodes(wizard);
    if (isNew)
        ShowWizard(wizard);
}

QWidget *frmMain::WizardForFiles(bool &isNew)
{
    QWidget *open = ProgramWindows::find(WizardLink::WindowName);
    isNew = !open;
    return open ? open : WizardLink::load();
}

void frmMain::ShowWizard(QWidget *wizard)
{
    // A new wizard may be on screen already (a question it asked while it loaded showed
    // it): its show is run all the same, and it is unloaded once it has ended.
    QPointer<QWidget> shown = wizard;
    wEffects::ShowWindow(this, wizard, 1, this, false);
    if (!shown)
        return;
    const auto *link = dynamic_cast<const WizardLink *>(wizard);
    if (link && link->m_DoBackup)
        DoQuickBackup();
    else
        ProgramWindows::unload(wizard);
}

void frmMain::DropFiles(const QStringList &files)
{
    if (files.isEmpty())
        return;
    if (ArchiveViewerLink::IsArchiveName(files.first(), false)) {
        ArchiveViewerLink::Open(this, files.first(), true);
        return;
    }
    if (RunState::EditingBackup) {
        const QList<QTreeWidgetItem *> selected = lvConfig->selectedItems();
        const QString name = selected.isEmpty() ? QString() : selected.first()->text(0);
        if (MManipulateMsgBox::MessageBox(this, QStringLiteral("Add file(s) to ") + ShownName::escaped(name) + u'?', AddQuestion) ==
            MsgBoxStyle::Yes) {
            modCommon::AddSources(this, files);
            modCommon::SetNodes(this);
            // The added sources are an edit: closing the configuration asks to save them.
            modCommon::DoChanged(this);
            SSTab1->setCurrentIndex(TabFrom);
            return;
        }
    }
    bool isNew = false;
    QWidget *wizard = WizardForFiles(isNew);
    if (!wizard)
        return;
    modCommon::AddSources(wizard, files);
    if (isNew)
        ShowWizard(wizard);
}
