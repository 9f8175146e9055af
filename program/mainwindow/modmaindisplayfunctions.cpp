#include "program/mainwindow/modmaindisplayfunctions.h"

#include "program/mainwindow/frmmain.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"
#include "program/ui/twips.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace modMainDisplayFunctions {

void SetNoIni() {}
void SetWithIni() {}
void ShowJustSummary() {}
void HideTabs() {}
void SetInBackup() {}
void ClearProgress() {}
void DoPicToResize() {}
void DoPicWhenResize() {}
void DoCollapse() {}

void DoResize()
{
    auto *form = qobject_cast<frmMain *>(ProgramWindows::mainWindow());
    if (!form || RunState::InCollapse || InResize || form->isMinimized())
        return;
    InResize = true;

    // The menu bar, toolbar and status bar stand around picMain; its panes are placed in
    // twips.
    const int height = Twips::fromPixels(form->frameGeometry().height());
    const int width = Twips::fromPixels(form->picMain->width());
    const int paneHeight = Twips::fromPixels(form->picMain->height());
    const int collapseHeight = Twips::fromPixels(form->cmdCollapse->height());
    const int discardHeight = Twips::fromPixels(form->cmdDiscard->height());
    const int reserve = RunState::EditingBackup ? discardHeight : form->cmdCollapse->isVisible() ? collapseHeight : 0;
    const auto place = [](QWidget *control, int left, int top, int w, int h) {
        control->setGeometry(Twips::toPixels(left), Twips::toPixels(top), Twips::toPixels(w), Twips::toPixels(h));
    };

    ListView *list = form->lvConfig;
    if (RunState::IsCollapsed) {
        place(list, 0, 30, width, paneHeight - reserve - 30);
        m_CollSize = height;
        m_ListSize = Twips::fromPixels(list->height());
    } else {
        place(list, 0, 30, width, m_ListSize - 30);
        const int listHeight = Twips::fromPixels(list->height());
        place(form->SSTab1, 0, listHeight + collapseHeight + 30, width, paneHeight - listHeight - reserve - 30);
        m_ExpSize = height;
    }
    const int listBottom = Twips::fromPixels(list->y() + list->height());
    form->cmdCollapse->move(Twips::toPixels((width - Twips::fromPixels(form->cmdCollapse->width())) / 2),
                            Twips::toPixels(listBottom));
    form->cmdDiscard->move(Twips::toPixels(width - Twips::fromPixels(form->cmdDiscard->width()) - 120),
                           Twips::toPixels(paneHeight - discardHeight));

    InResize = false;
}

} // namespace modMainDisplayFunctions
