// The main window's tab switch and the choice of the option page on the Options tab.

#include "program/mainwindow/frmmain.h"

#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/mainwindow/modsummary.h"
#include "program/settings/sourcepanel.h"
#include "listbox/mllistbox.h"
#include "program/ui/listview.h"
#include "program/store/namedcontrols.h"
#include "program/store/optionpage.h"
#include "program/store/runstate.h"
#include "program/ui/fixedplacement.h"
#include "program/ui/optionbar.h"
#include "program/ui/twips.h"
#include "shortcutbar/control/cbutton.h"
#include "shortcutbar/control/ctxbrenlow.h"

#include <QTabWidget>

namespace {

// A name with no control on the form is skipped, so a missing control does not stop the rest of
// the list.
void showNamed(const frmMain &form, std::initializer_list<const char *> names, bool visible)
{
    for (const char *name : names)
        if (QWidget *control = NamedControls::find(&form, QLatin1String(name)))
            control->setVisible(visible);
}

} // namespace

// Matches the selected button's tag against each page's "Tag" property. With nothing selected the
// tag is empty, every page is hidden and CurOption becomes 0.
void frmMain::ListBar_SelItemChange()
{
    const cButtonPtr selected = ListBar->SelectedItem();
    const QString tag = selected ? selected->Tag().toString() : QString();
    const QRect bar(Twips::fromPixels(ListBar->x()), Twips::fromPixels(ListBar->y()),
                    Twips::fromPixels(ListBar->width()), Twips::fromPixels(ListBar->height()));
    // In twips, a bar at left 60 and 1500 wide on a 9000 wide tab page leaves 9000 - 1500 - 60 =
    // 7440 for the option page, which starts at 1560.
    const int width = Twips::fromPixels(TabPage(TabOptions)->width()) - bar.width() - bar.left();
    const QRect place(Twips::toPixels(bar.left() + bar.width()), Twips::toPixels(bar.top()), Twips::toPixels(width),
                      Twips::toPixels(bar.height()));
    for (OptionPage *page : OptionPage::onHost(this)) {
        page->setVisible(!tag.isEmpty() && page->property("Tag").toString() == tag);
        page->setGeometry(place);
    }
    CurOption = short(tag.toInt());
}

// Index counts from 0 while the bar's items count from 1: ShowOptions(0) selects the same button
// as SetGeneralOptions.
void frmMain::ShowOptions(int Index)
{
    if (const cButtonPtr button = OptionBar::item(*ListBar, Index + 1))
        button->setSelected(true);
    // Called whether or not the button was found, so the pages always agree with the bar's current
    // selection.
    ListBar_SelItemChange();
}

void frmMain::SetGeneralOptions()
{
    if (const cButtonPtr first = OptionBar::item(*ListBar, 1))
        first->setSelected(true);
    ListBar_SelItemChange();
}

// Hides the controls of the tabs first, then lets the current tab bring back its own; a control
// added to one case must also join the hidden ones above, or it stays visible after a switch.
void frmMain::SSTab1_Click(int PreviousTab)
{
    Q_UNUSED(PreviousTab);
    showNamed(*this, {"SplitMain", "cmdExclude", "cmdclrSource", "cmdRefresh", "picTo", "picWhen"}, false);
    txTrace->hide();
    picStatus->hide();
    for (OptionPage *page : OptionPage::onHost(this))
        page->hide();

    switch (SSTab1->currentIndex()) {
    case TabSummary:
        // The summary is built anew on each visit, and only while a configuration is being edited.
        if (RunState::EditingBackup) {
            SplitForm_Resize();
            dunmarSummary->show();
            modSummary::BuildSummary(this, QString());
        }
        break;
    case TabFrom:
        // The folder tree fills itself when it is shown; nothing to ask of it here.
        SplitForm_Resize();
        showNamed(*this, {"SplitMain", "cmdExclude", "cmdclrSource", "cmdRefresh"}, true);
        break;
    case TabTo:
        showNamed(*this, {"picTo"}, true);
        break;
    case TabOptions:
        ListBar_SelItemChange();
        break;
    case TabWhen:
        showNamed(*this, {"picWhen"}, true);
        break;
    case TabProgress:
        SplitForm_Resize();
        txTrace->show();
        // The status panel shows only during a run; the trace shows at any time.
        picStatus->setVisible(RunState::bBakNow);
        break;
    default:
        break;
    }
    modMainDisplayFunctions::DoResize();
}

// Does nothing while InResize is set, so a resize that arrives during a layout does not start
// another inside it.
void frmMain::SplitForm_Resize()
{
    if (!modMainDisplayFunctions::InResize)
        modMainDisplayFunctions::DoResize();
}

void frmMain::frButtons_Resize()
{
    QWidget *frame = NamedControls::find(this, QStringLiteral("frButtons"));
    QWidget *clear = NamedControls::find(this, QStringLiteral("cmdclrSource"));
    QWidget *exclude = NamedControls::find(this, QStringLiteral("cmdExclude"));
    QWidget *refresh = NamedControls::find(this, QStringLiteral("cmdRefresh"));
    if (!frame || !clear || !exclude || !refresh)
        return;
    const auto twips = [](int pixels) { return Twips::fromPixels(pixels); };
    // Placed from the right, each button 60 twips from its neighbour, so this one must move before
    // cmdExclude reads its x. With a 6000 wide frame and 1185 wide buttons, they land at 4755 and
    // 3510, give or take pixel rounding.
    clear->move(Twips::toPixels(twips(frame->width()) - twips(clear->width()) - 60), clear->y());
    exclude->move(Twips::toPixels(twips(clear->x()) - twips(exclude->width()) - 60), exclude->y());
    refresh->move(Twips::toPixels(60), refresh->y());
}

// Sets the buttons' height, width and top but keeps their x, which frButtons_Resize works out. The
// panel must already hold frButtons and its three buttons.
void frmMain::placeSourceButtons()
{
    FixedPlacement::freeze(m_SourcePanel);
    QWidget *frame = NamedControls::find(m_SourcePanel, QStringLiteral("frButtons"));
    FixedPlacement::freeze(frame);
    frame->resize(frame->width(), Twips::toPixels(420));
    for (const char *name : {"cmdRefresh", "cmdExclude", "cmdclrSource"}) {
        QWidget *button = NamedControls::find(frame, QLatin1String(name));
        button->setGeometry(button->x(), Twips::toPixels(30), Twips::toPixels(1185), Twips::toPixels(375));
    }
}

void frmMain::fixPanel(QWidget *panel, const char *innerFrame)
{
    // The size hint becomes the panel's size here, and the minimum below is read from it, so this
    // order matters.
    panel->setGeometry(QRect(QPoint(Twips::toPixels(60), Twips::toPixels(60)), panel->sizeHint()));
    // Never smaller than its controls need in this font: where the tab has less room, the
    // tab's page scrolls.
    panel->setMinimumSize(panel->size());
    FixedPlacement::freeze(panel);
    FixedPlacement::freeze(NamedControls::find(panel, QLatin1String(innerFrame)));
}
