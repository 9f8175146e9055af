// Tab through every window of the program, from its first control, with real key events:
// each enabled control is reached, and no control keeps the focus (a multi-line box that
// types the Tab as a character). Forwards with Tab, backwards with Shift+Tab, on every
// page of a tab control and every step of the wizard. The windows are found in the
// program's headers, so that a window added later is walked too.
#include "platform/zip/zipengine.h"
#include "program/disc/frmdiscinfo.h"
#include "program/disc/frmerase.h"
#include "program/disc/frmwritedisc.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/frmsplash.h"
#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/settings/frmsfx.h"
#include "program/store/folderbrowse.h"
#include "program/store/runstate.h"
#include "program/ui/captionpage.h"
#include "program/viewers/frmfileinfo.h"
#include "program/viewers/frmfilters.h"
#include "program/viewers/frmlist.h"
#include "program/viewers/frmlogviewer.h"
#include "program/viewers/frmresults.h"
#include "program/viewers/frmunzip.h"
#include "program/wizard/frmabout.h"
#include "program/wizard/frmappoptions.h"
#include "program/wizard/frmtemplate.h"
#include "program/wizard/frmtemplatelist.h"
#include "program/wizard/frmtip.h"
#include "program/wizard/frmtipofday.h"
#include "program/wizard/frmwizard.h"
#include "tests/program/mainwindow/windowstest.h"
#include "tests/testmain/testenvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The windows the program's headers declare: every frm… class, and every other dialog
// or main window, bases that other windows derive from left out.
QStringList declaredWindows()
{
    QHash<QString, QString> baseOf;
    QDirIterator headers(TestEnvironment::sourceDir() + QStringLiteral("/program"), {QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
    const QRegularExpression declaration(QStringLiteral(R"(^class\s+(\w+)\s*:\s*public\s+(\w+))"),
                                         QRegularExpression::MultilineOption);
    while (headers.hasNext()) {
        QFile header(headers.next());
        EXPECT_TRUE(header.open(QIODevice::ReadOnly)) << header.fileName().toStdString();
        for (const QRegularExpressionMatch &match : declaration.globalMatch(QString::fromUtf8(header.readAll())))
            baseOf.insert(match.captured(1), match.captured(2));
    }
    const auto isWindow = [&baseOf](QString name) {
        if (name.startsWith(QLatin1String("frm")))
            return true;
        for (int depth = 0; depth < 8 && baseOf.contains(name); ++depth) {
            name = baseOf.value(name);
            if (name == QLatin1String("QDialog") || name == QLatin1String("QMainWindow"))
                return true;
        }
        return false;
    };
    const QList<QString> bases = baseOf.values();
    QStringList windows;
    for (auto it = baseOf.cbegin(); it != baseOf.cend(); ++it)
        if (isWindow(it.key()) && !bases.contains(it.key()))
            windows << it.key();
    windows.sort();
    return windows;
}

// A control Tab should stop at: shown, enabled and taking focus by Tab.
bool tabStop(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

// The name a fault gives a control.
QString tabStopName(const QWidget *widget)
{
    return (widget->objectName().isEmpty() ? QStringLiteral("(unnamed)") : widget->objectName()) + u' ' +
           QString::fromLatin1(widget->metaObject()->className());
}

// The radio buttons Tab treats as one stop with this one: the checked button of an
// exclusive group stands for its group.
QList<QAbstractButton *> groupOf(QAbstractButton *button)
{
    if (button->group())
        return button->group()->exclusive() ? button->group()->buttons() : QList<QAbstractButton *>{button};
    if (!qobject_cast<QRadioButton *>(button) || !button->autoExclusive() || !button->parentWidget())
        return {button};
    QList<QAbstractButton *> group;
    for (QRadioButton *sibling : button->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
        if (sibling->autoExclusive() && !sibling->group())
            group << sibling;
    return group;
}

// Tabs through the window from its first control, forwards or backwards, and names every
// control that keeps the focus and every one never reached.
QStringList walk(QWidget &window, bool forward)
{
    QList<QWidget *> stops;
    for (QWidget *widget : window.findChildren<QWidget *>())
        if (tabStop(widget) && !widget->focusProxy())
            stops << widget;
    if (stops.isEmpty())
        return {};
    QWidget *first = window.nextInFocusChain();
    while (!tabStop(first) && first != &window)
        first = first->nextInFocusChain();
    first->setFocus(Qt::TabFocusReason);

    QStringList faults;
    QSet<QWidget *> reached;
    QWidget *focus = window.focusWidget();
    for (qsizetype step = 0; focus && step < 2 * stops.size() + 4; ++step) {
        for (QWidget *holder = focus; holder && holder != &window; holder = holder->parentWidget())
            reached.insert(holder);
        QTest::keyClick(focus, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget *next = window.focusWidget();
        if (next == focus && stops.size() > 1) {
            faults << QStringLiteral("Tab stays in ") + tabStopName(focus);
            // On past it, as the focus chain goes, to find any other fault.
            do
                next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
            while (!tabStop(next) && next != focus);
            next->setFocus(Qt::TabFocusReason);
            next = window.focusWidget();
        }
        focus = next;
    }
    for (QWidget *stop : std::as_const(stops)) {
        bool seen = reached.contains(stop);
        if (auto *button = qobject_cast<QAbstractButton *>(stop))
            for (QAbstractButton *member : groupOf(button))
                seen = seen || reached.contains(member);
        if (!seen)
            faults << QStringLiteral("never reached: ") + tabStopName(stop);
    }
    return faults;
}

// The window's states: as it opens, and each page of every row of tabs it shows then.
QList<View> pagesOf(QWidget &window)
{
    QList<View> views{{QString(), [] {}}};
    for (QTabBar *tabs : window.findChildren<QTabBar *>()) {
        if (!tabs->isVisible())
            continue;
        const QString name = tabs->objectName().isEmpty() ? tabs->parentWidget()->objectName() : tabs->objectName();
        for (int page = 0; page < tabs->count(); ++page)
            if (tabs->isTabEnabled(page))
                views << View{QStringLiteral("%1 page %2").arg(name).arg(page), [tabs, page] { tabs->setCurrentIndex(page); }};
    }
    return views;
}

class TabWalkTest : public WindowsTest
{
protected:
    void TearDown() override
    {
        RunState::EditingBackup = false;
        WindowsTest::TearDown();
    }

    // Walks the window in each of its states, both ways, gathering the faults.
    void walkAll(QWidget &window, const QString &name, QList<View> views = {})
    {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << name.toStdString();
        if (views.isEmpty())
            views = pagesOf(window);
        for (const View &view : views) {
            view.show();
            QApplication::processEvents();
            for (bool forward : {true, false})
                for (const QString &fault : walk(window, forward))
                    faults << name + (view.name.isEmpty() ? QString() : u' ' + view.name) +
                                  (forward ? QStringLiteral(" (Tab): ") : QStringLiteral(" (Shift+Tab): ")) + fault;
        }
        window.hide();
    }

    QStringList faults;
};

TEST_F(TabWalkTest, TabReachesEveryControlOfEveryWindow)
{
    ZipEngine engine;
    // Every window the headers declare, made as the program makes it.
    const QHash<QString, std::function<QWidget *()>> windows = {
        {"frmAbout", [] { return new frmAbout; }},
        {"frmAppOptions", [] { return new frmAppOptions; }},
        {"frmDiscInfo", [] { return new frmDiscInfo; }},
        {"frmErase", [] { return new frmErase; }},
        {"frmFileInfo", [&engine] { return new frmFileInfo(nullptr, engine, QStringLiteral("A comment")); }},
        {"frmFilters", [] { return new frmFilters; }},
        {"frmList", [] { return new frmList; }},
        {"frmLogViewer", [] { return new frmLogViewer; }},
        {"frmResults",
         [] {
             auto *results = new frmResults(nullptr);
             results->AddMessage(QStringLiteral("Testing file.txt"));
             return results;
         }},
        {"frmSfx", [] { return new frmSfx; }},
        {"frmSplash", [] { return new frmSplash; }},
        {"frmTemplate", [] { return new frmTemplate; }},
        {"frmTemplateList", [] { return new frmTemplateList; }},
        {"frmTip", [] { return new frmTip; }},
        {"frmTipofDay", [] { return new frmTipofDay; }},
        {"frmUnzip", [] { return new frmUnzip; }},
        {"frmWriteDisc", [] { return new frmWriteDisc; }},
        {"CaptionPage", [] { return new CaptionPage; }},
        {"FolderBrowseDialog",
         [] { return new FolderBrowseDialog(nullptr, QStringLiteral("Pick a folder"), 0x74); }},
    };
    const QStringList declared = declaredWindows();
    ASSERT_TRUE(declared.contains("frmUnzip")) << declared.join(' ').toStdString();
    for (const QString &name : declared) {
        if (name == QLatin1String("frmMain") || name == QLatin1String("frmWizard"))
            continue; // walked below, with their states
        ASSERT_TRUE(windows.contains(name)) << "no way to make " << name.toStdString();
        std::unique_ptr<QWidget> window(windows.value(name)());
        walkAll(*window, name);
    }

    frmWizard wizard;
    QList<View> steps;
    for (const int type : {frmWizard::Custom, frmWizard::Quick})
        for (short step = 0; step < frmWizard::StepCount; ++step)
            steps << View{QStringLiteral("type %1 step %2").arg(type).arg(step), [&wizard, type, step] {
                              wizard.optWizardType[type]->setChecked(true);
                              wizard.SetStep(int(step), int(frmWizard::Forward));
                          }};
    walkAll(wizard, "frmWizard", steps);

    frmMain main;
    main.Form_Load(QString());
    main.tmrSchedule->stop();
    main.ShowEditingTabs();
    main.setDiscardVisible(true);
    RunState::EditingBackup = true;
    main.showNormal();
    QApplication::processEvents();
    // Expanded, with its tabs.
    if (!RunState::IsCollapsed)
        modMainDisplayFunctions::DoCollapse();
    modMainDisplayFunctions::m_ExpSize = 9000;
    modMainDisplayFunctions::DoCollapse();
    QList<View> tabs;
    for (int tab : {frmMain::TabSummary, frmMain::TabFrom, frmMain::TabTo, frmMain::TabWhen})
        tabs << View{QStringLiteral("tab %1").arg(tab), [&main, tab] { main.SSTab1->setCurrentIndex(tab); }};
    for (int page = 0; page < 6; ++page)
        tabs << View{QStringLiteral("options page %1").arg(page), [&main, page] {
                         main.SSTab1->setCurrentIndex(frmMain::TabOptions);
                         main.ShowOptions(page);
                     }};
    walkAll(main, "frmMain", tabs);

    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

} // namespace
