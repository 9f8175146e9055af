/*
 * These tests run the real wizard against a scratch program folder, with every modal dialog
 * answered by a handler. The fixture writes the quick-backup file and two templates, and each test
 * opens a wizard, picks a type, moves through the steps by button, label, key or SetStep, and
 * reads the controls, the boxes shown or the configuration saved. RunState::ConfigChanged is
 * shared state: the wizard sets it aside when it opens and puts it back when destroyed, so a
 * wizard has to go before the flag or the folder is reset.
 */
#include "tests/testmain/testenvironment.h"

#include "listbox/mllistbox.h"
#include "platform/controls/folderview.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/profile/inifile.h"
#include "platform/system/driveinfo.h"
#include "program/run/destinationpaths.h"
#include "program/settings/destinationpanel.h"
#include "program/settings/frmsfx.h"
#include "program/settings/generaloptions.h"
#include "program/settings/schedulepanel.h"
#include "program/settings/zipoptions.h"
#include "program/store/modfreespace.h"
#include "program/store/modprofile.h"
#include "program/store/optionpage.h"
#include "program/store/modregistry.h"
#include "program/store/namedcontrols.h"
#include "program/store/runstate.h"
#include "program/ui/backcolour.h"
#include "program/ui/changemarking.h"
#include "program/ui/infotips.h"
#include "program/ui/listview.h"
#include "program/ui/stringtable.h"
#include "program/ui/threedline.h"
#include "program/ui/twips.h"
#include "program/mainwindow/mainwindowpictures.h"
#include "program/wizard/frmwizard.h"
#include "tests/program/disc/fakecdpage.h"
#include "tests/testmain/darkpalette.h"
#include "tests/testmain/fakedrives.h"
#include "tests/testmain/listrows.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testdriveinfo.h"
#include "tests/testmain/tiphover.h"

#include <QApplication>
#include <QCheckBox>
#include <QWindow>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString programPath(const QString &relative)
{
    return QDir(TestEnvironment::programFolder()).filePath(relative);
}

// Missing folders on the way are made, and an existing file is emptied first. A failed ASSERT
// leaves only this function, so the test that called it goes on with its failure recorded.
void writeFile(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

QString value(const QStringList &section, const QString &key)
{
    return TestEnvironment::crudiniValue(section, key);
}

// Answers every box: questions with the given answer, the rest with OK; the folder
// picker with the folder given (none: cancelled). Records what the boxes said.
class Boxes
{
public:
    explicit Boxes(QMessageBox::StandardButton answer = QMessageBox::No)
    {
        // The handler stands in for running a dialog. The answer is fixed at construction, but the
        // folder is read at each call, so a test can change it between two browses.
        TestDialogRunner::setHandler([this, answer](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                shown << box->text();
                icons << box->icon();
                // A box counts as a question when it offers Yes; & binds tighter than ?:, so the
                // test is on the buttons and the choice is between the two results.
                return int(box->standardButtons() & QMessageBox::Yes ? answer : QMessageBox::Ok);
            }
            if (folder.isEmpty())
                return int(QDialog::Rejected);
            // The path goes into the picker's own field before it is accepted, so the caller reads
            // it from the dialog as it would a user's choice.
            dialog.findChild<QLineEdit *>(QStringLiteral("txtPath"))->setText(folder);
            dialog.accept();
            return dialog.result();
        });
    }
    // Clears whatever handler is installed. When a second Boxes is made inside a test, it takes
    // over from the first one and the first does not get its turn back.
    ~Boxes() { TestDialogRunner::setHandler({}); }

    QStringList shown;
    QList<QMessageBox::Icon> icons;
    QString folder;
};

// A fresh program folder with the quick-backup file and two templates, so the wizard
// opens without its messages; the changed flag clear.
class WizardTest : public ::testing::Test
{
protected:
    // Both flags are cleared because they outlive a test, and the folder is emptied first so that
    // configurations saved by an earlier test cannot trip the rule against existing names.
    void SetUp() override
    {
        QDir(programPath(QStringLiteral("Configurations"))).removeRecursively();
        RunState::ConfigChanged = false;
        RunState::OverrideChanged = false;
        writeFile(programPath(QStringLiteral("Configurations/Templates/QuickBackup.ZVB")),
                  QStringLiteral("[Destination]\nFileName=QuickBackup.zip\nKeepLast=0\n"));
        writeTemplate(QStringLiteral("Alpha"), {});
        writeTemplate(QStringLiteral("Beta"), {});
    }
    // The order matters: destroying the wizard puts back the changed flag it found when it opened,
    // so the flag is cleared last, and the folder goes once no wizard is using it.
    void TearDown() override
    {
        wizard.reset();
        QDir(programPath(QStringLiteral("Configurations"))).removeRecursively();
        RunState::ConfigChanged = false;
    }

    // A template is an ini file whose [Template] section holds the description; any page sections
    // follow it as given. The description is made from the name, which tells the rows apart.
    static void writeTemplate(const QString &name, const QString &pages)
    {
        writeFile(programPath(QStringLiteral("Configurations/Templates/") + name + QStringLiteral(".ZVT")),
                  QStringLiteral("[Template]\nDescription=") + name + QStringLiteral(" settings\n") + pages);
    }

    frmWizard &open()
    {
        // The old wizard is destroyed before the new one is built. Assigning alone would build the
        // new one first, and the old one's destructor would then overwrite the changed flag the
        // new one had just set aside.
        wizard.reset();
        wizard = std::make_unique<frmWizard>();
        return *wizard;
    }

    // Chooses a type; Express and Custom get a name the step 0 rules take.
    void choose(frmWizard::WizardType type)
    {
        wizard->optWizardType[type]->setChecked(true);
        if (type != frmWizard::Quick)
            wizard->txtConfiguration->setText(QStringLiteral("Named"));
    }
    // This is the wizard's own counter, while shownStep() looks at the stack of frames. Tests
    // compare the two, since a move that updates only one of them would leave the wrong page on
    // screen.
    short step() const { return wizard->mnCurStep; }
    // The step whose frame shows, -1 for none or several.
    int shownStep() const
    {
        int shown = -1;
        for (int index = 0; index < frmWizard::StepCount; ++index)
            if (wizard->stkSteps->currentWidget() == wizard->fraStep[index])
                shown = shown < 0 ? index : -2;
        return shown;
    }

    std::unique_ptr<frmWizard> wizard;
};

// Next is clicked until it is disabled, then Back until it is, and the steps met are compared with
// the type's list. Quick passes over 4 and 6 to 10, Express over 6 to 10, and Custom takes all
// twelve.
TEST_F(WizardTest, ButtonsWalkEachTypesStepsBothWays)
{
    struct Case
    {
        frmWizard::WizardType type;
        QList<int> forward;
    };
    const QList<Case> cases = {
        {frmWizard::Quick, {0, 1, 2, 3, 5, 11}},
        {frmWizard::Express, {0, 1, 2, 3, 4, 5, 11}},
        {frmWizard::Custom, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        Boxes boxes;
        open();
        choose(c.type);
        QList<int> walked = {step()};
        // The limit of 20 is above the longest walk of 12, so it ends the loop only when Next
        // fails to be disabled at the end.
        while (wizard->cmdNav[3]->isEnabled() && walked.size() < 20) {
            wizard->cmdNav[3]->click();
            walked << step();
            EXPECT_EQ(shownStep(), step());
        }
        EXPECT_EQ(walked, c.forward);
        QList<int> back = {step()};
        while (wizard->cmdNav[2]->isEnabled() && back.size() < 20) {
            wizard->cmdNav[2]->click();
            back << step();
            EXPECT_EQ(shownStep(), step());
        }
        QList<int> reversed(c.forward.rbegin(), c.forward.rend());
        // The way back must be the way forward reversed, so that Back does not land on a step
        // which the type leaves out.
        EXPECT_EQ(back, reversed);
        // A type with a name of its own would stop on step 0 for it: none was asked.
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join(u'|').toStdString();
    }
}

// Enter moves on from the fields of every step (the default button is Next, and on the
// last step Finish or, for a quick backup, Run); Enter on a button the user has moved to
// presses that button.
// The first step's backup types by keyboard: Tab and Shift+Tab into the group land on the
// checked type, whichever it is, and the arrow keys choose as they move.
TEST_F(WizardTest, TabTakesTheBackupTypesToTheCheckedOneAndArrowsChoose)
{
    open();
    wizard->show();
    // Qt reports a focus widget only while one of its windows is active, and no user is here to
    // activate the wizard.
    QApplication::setActiveWindow(wizard.get());
    QApplication::processEvents();
    // The name of the first focus among the types that Tab (or Shift+Tab) reaches from the
    // Next button.
    const auto tabInto = [this](bool forward) {
        wizard->cmdNav[3]->setFocus(Qt::TabFocusReason);
        // Forty presses are a bound for going round the window's controls. A group that Tab cannot
        // reach ends in "none", which matches no type's name.
        for (int press = 0; press < 40; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            QWidget *focus = QApplication::focusWidget();
            if (focus && wizard->fraWizardType->isAncestorOf(focus))
                return focus->objectName();
        }
        return QStringLiteral("none");
    };
    for (const frmWizard::WizardType type : {frmWizard::Quick, frmWizard::Custom}) {
        SCOPED_TRACE(int(type));
        wizard->optWizardType[type]->setChecked(true);
        EXPECT_EQ(tabInto(true), wizard->optWizardType[type]->objectName());
        EXPECT_EQ(tabInto(false), wizard->optWizardType[type]->objectName());
    }
    wizard->optWizardType[frmWizard::Quick]->setChecked(true);
    ASSERT_EQ(tabInto(true), wizard->optWizardType[frmWizard::Quick]->objectName());
    // The arrow key must move the focus and the choice together: Express has both after one press
    // from Quick.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), wizard->optWizardType[frmWizard::Express]);
    EXPECT_TRUE(wizard->optWizardType[frmWizard::Express]->isChecked());
}

// Return goes to the widget that has the focus, as a keyboard sends it, and must reach the default
// button from there. On the summary the default passes from Next to Run for Quick (index 5) or to
// Finish for Custom (index 4).
TEST_F(WizardTest, EnterMovesOnAndPressesTheFocusedButton)
{
    struct Case
    {
        frmWizard::WizardType type;
        QList<int> forward;
        int last;
    };
    const QList<Case> cases = {
        {frmWizard::Quick, {0, 1, 2, 3, 5, 11}, 5},
        {frmWizard::Custom, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        Boxes boxes;
        open();
        wizard->show();
        QApplication::setActiveWindow(wizard.get());
        choose(c.type);
        QList<int> walked = {step()};
        // Bounded like the walk by clicks: if Return did nothing, the step would stay the same and
        // the list would stop at 20.
        while (step() != frmWizard::SummaryStep && walked.size() < 20) {
            // Enter where the focus is: the first field of the step, else the window.
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == wizard.get() ? focus : wizard.get(), Qt::Key_Return);
            walked << step();
        }
        EXPECT_EQ(walked, c.forward);
        EXPECT_TRUE(wizard->cmdNav[c.last]->isDefault());
        EXPECT_FALSE(wizard->cmdNav[3]->isDefault());

        // Back, by Tab and Enter on the button: one step back, Next the default again.
        wizard->cmdNav[2]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(wizard->cmdNav[2], Qt::Key_Return);
        // The last but one entry of the walk: 5 for Quick and 10 for Custom.
        EXPECT_EQ(step(), c.forward.at(c.forward.size() - 2));
        // A push button that has the focus can be the dialog's default itself, so the focus leaves
        // Back before Next is expected to have that place again.
        wizard->txtConfiguration->setFocus();
        EXPECT_TRUE(wizard->cmdNav[3]->isDefault());
        // hide() and not close(), since a close request to a shown wizard runs Cancel with its
        // question.
        wizard->hide();
    }
}

// The shown wizard hands the window manager the program's icon.
TEST_F(WizardTest, TheWindowCarriesTheProgramsIcon)
{
    open().show();
    // The platform window behind a widget, and its icon, are looked at once the window is really
    // on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
    ASSERT_NE(wizard->windowHandle(), nullptr);
    EXPECT_FALSE(wizard->windowHandle()->icon().isNull());
    // Compared as images at one size, because two icons made separately do not compare equal as
    // objects.
    EXPECT_EQ(wizard->windowIcon().pixmap(32).toImage(), MainWindowPictures::applicationPicture(32).toImage());
}

// First the state the wizard opens in, then the label panel for each type in turn, and last the
// moves by name and the end of the walk. One wizard serves all types, so the labels must also
// rearrange themselves when the type changes.
TEST_F(WizardTest, StepZeroAndTheLabelPanel)
{
    Boxes boxes;
    open();
    EXPECT_EQ(wizard->windowTitle(), "Pendrel Wizard");
    // At 15 twips to a pixel, 8820 by 5670 twips are 588 by 378 pixels.
    EXPECT_EQ(wizard->size(), QSize(Twips::toPixels(8820), Twips::toPixels(5670)));
    EXPECT_FALSE(wizard->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(step(), 0);
    // Step 0 has neither the label panel nor the line beside it; both belong to the steps after
    // the choice of type.
    EXPECT_TRUE(wizard->picSteps->isHidden());
    EXPECT_TRUE(wizard->ThreedLineVert->isHidden());
    EXPECT_FALSE(wizard->cmdNav[2]->isEnabled());
    EXPECT_TRUE(wizard->cmdNav[3]->isEnabled());
    EXPECT_FALSE(wizard->cmdNav[4]->isEnabled());
    EXPECT_FALSE(wizard->cmdNav[5]->isEnabled());
    EXPECT_FALSE(wizard->mbFinishOK);
    // Quick: Run in Finish's place.
    EXPECT_TRUE(wizard->cmdNav[4]->isHidden());
    EXPECT_FALSE(wizard->cmdNav[5]->isHidden());
    // Finish and Run share one place, so exactly one of them may show at a time.
    EXPECT_EQ(wizard->cmdNav[4]->geometry(), wizard->cmdNav[5]->geometry());

    struct Case
    {
        frmWizard::WizardType type;
        QList<int> labels;
    };
    const QList<Case> cases = {
        {frmWizard::Quick, {1, 2, 3, 5, 11}},
        {frmWizard::Express, {1, 2, 3, 4, 5, 11}},
        {frmWizard::Custom, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        short zero = 0, back = frmWizard::Back;
        // The pass before ended on step 3. The type is chosen on step 0, and the click on Next
        // below must start from there to land on 1.
        wizard->SetStep(zero, back);
        choose(c.type);
        wizard->cmdNav[3]->click();
        ASSERT_EQ(step(), 1);
        EXPECT_FALSE(wizard->picSteps->isHidden());
        EXPECT_TRUE(wizard->cmdNav[2]->isEnabled());
        // Index 5 is Run, for Quick, and 4 is Finish, for the other types; from step 1 on, the one
        // that shows can be pressed.
        EXPECT_TRUE(wizard->cmdNav[c.type == frmWizard::Quick ? 5 : 4]->isEnabled());
        EXPECT_EQ(wizard->cmdNav[4]->isHidden(), c.type == frmWizard::Quick);
        QList<int> visible;
        // Counted from 1, since step 0 is never listed in the panel.
        for (int index = 1; index < frmWizard::StepCount; ++index)
            if (!wizard->torvanelabel1[index]->isHidden())
                visible << index;
        EXPECT_EQ(visible, c.labels);
        const int n = int(c.labels.size());
        for (int k = 0; k < n; ++k) {
            const QLabel *label = wizard->torvanelabel1[c.labels.at(k)];
            // The labels share a height of 3435 twips evenly, so fewer labels stand further apart:
            // 687 twips for the five of Quick, 572.5 for the six of Express. The decimal point
            // keeps the division from being cut to whole twips.
            EXPECT_EQ(label->y(), Twips::toPixels(k * 3435.0 / n)) << k;
            EXPECT_EQ(label->x(), Twips::toPixels(120));
            EXPECT_EQ(label->cursor().shape(), Qt::BitmapCursor);
        }
        // The label of the step shown: bold, 11 points, pure blue; the others plain.
        const QLabel *current = wizard->torvanelabel1[1];
        // The current step is marked in three ways at once, and each must also be taken back from
        // the label left behind, which is why label 2 is checked for the plain look.
        EXPECT_TRUE(current->font().bold());
        EXPECT_EQ(current->font().pointSizeF(), 11);
        EXPECT_EQ(current->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_FALSE(wizard->torvanelabel1[2]->font().bold());
        EXPECT_EQ(wizard->torvanelabel1[2]->font().pointSizeF(), 10);
        // A click on a label shows its step.
        QTest::mouseClick(wizard->torvanelabel1[3], Qt::LeftButton);
        EXPECT_EQ(step(), 3);
        EXPECT_TRUE(wizard->torvanelabel1[3]->font().bold());
        // Frames out of view are disabled as well as hidden, and the one shown is enabled again.
        EXPECT_FALSE(wizard->fraStep[1]->isEnabled());
        EXPECT_TRUE(wizard->fraStep[3]->isEnabled());
    }
    // The pages and the check bring their step forward by name.
    ASSERT_TRUE(QMetaObject::invokeMethod(wizard.get(), "SetStep", Q_ARG(int, 7), Q_ARG(int, 1)));
    EXPECT_EQ(shownStep(), 7);
    EXPECT_TRUE(wizard->torvanelabel1[7]->font().bold());
    // Step 11 disables Next.
    wizard->cmdNav[3]->click();
    wizard->cmdNav[3]->click();
    wizard->cmdNav[3]->click();
    wizard->cmdNav[3]->click();
    // Custom is still chosen from the last case, so no step is skipped and four clicks lead from 7
    // through 8, 9 and 10 to 11.
    EXPECT_EQ(step(), 11);
    EXPECT_FALSE(wizard->cmdNav[3]->isEnabled());
}

// Under a dark and a high-contrast scheme the current step, and the others, read on the
// window drawn behind them.
TEST_F(WizardTest, TheStepsReadInDarkAndHighContrastSchemes)
{
    Boxes boxes;
    for (const DarkPalette::Scheme scheme : {DarkPalette::Darker, DarkPalette::HighContrast}) {
        SCOPED_TRACE(scheme == DarkPalette::Darker ? "darker" : "high contrast");
        // Made before the wizard opens, so that the wizard picks its colours under the scheme, and
        // kept until the end of the pass.
        const DarkPalette palette(scheme);
        open().show();
        choose(frmWizard::Custom);
        wizard->cmdNav[3]->click();
        ASSERT_EQ(step(), 1);
        QCoreApplication::processEvents();
        // The colours are taken from the picture as drawn and not from the palette, since a
        // label's colour says nothing about what lies behind it.
        const QImage picture = wizard->grab().toImage();
        for (const int index : {1, 2}) {
            SCOPED_TRACE(index == 1 ? "current step" : "other step");
            const DarkPalette::Drawn seen = DarkPalette::drawn(picture, *wizard, *wizard->torvanelabel1[index]);
            // 4.5 to 1 is the least contrast that the WCAG asks for normal text at level AA.
            EXPECT_GE(seen.contrast(), 4.5) << seen.ink.name().toStdString() << " on "
                                            << seen.background.name().toStdString();
        }
        // Bold type sets the current step apart even where the scheme leaves little difference in
        // colour.
        EXPECT_TRUE(wizard->torvanelabel1[1]->font().bold());
    }
}

// Offers the same files on the target step and on the source step, then follows the entries
// through the list and the folder tree, which must agree after each drop, exclusion and clearing.
TEST_F(WizardTest, DropsAreTakenOnTheSourceStepOnly)
{
    Boxes boxes;
    open();
    QTemporaryDir folder;
    QStringList files;
    QList<QUrl> urls;
    // The names are out of alphabetical order on purpose: the list has to keep the order of the
    // drop, and sorted names could not show that.
    for (const char *name : {"c.txt", "a.txt", "b.txt"}) {
        files << folder.filePath(QLatin1String(name));
        writeFile(files.last(), QStringLiteral("x"));
        urls << QUrl::fromLocalFile(files.last());
    }
    QMimeData data;
    data.setUrls(urls);
    // A drag that is not accepted on entry shows the user a refusing cursor, so the accepted flag
    // is the answer the wizard gives.
    const auto offer = [&] {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(wizard.get(), &enter);
        return enter.isAccepted();
    };
    const auto drop = [&] {
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(wizard.get(), &dropped);
        // The wizard takes the files once the drop has returned.
        QCoreApplication::sendPostedEvents();
    };
    auto *list = wizard->findChild<ListView *>(QStringLiteral("lstSource"));
    ASSERT_NE(list, nullptr);

    wizard->cmdNav[3]->click();
    wizard->cmdNav[3]->click();
    wizard->cmdNav[3]->click();
    ASSERT_EQ(step(), 3);
    // Step 3 must refuse the offer, and a drop sent anyway must leave the list as it was.
    EXPECT_FALSE(offer());
    drop();
    EXPECT_EQ(list->topLevelItemCount(), 0);

    wizard->cmdNav[2]->click();
    ASSERT_EQ(step(), 2);
    EXPECT_TRUE(offer());
    drop();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list->topLevelItem(row)->text(0), files.at(row));
    auto *tree = wizard->findChild<FolderView *>(QStringLiteral("dirSource"));
    ASSERT_NE(tree, nullptr);
    // Each dropped file is ticked in the tree as well as listed, so that the two views of the
    // selection say the same.
    EXPECT_EQ(tree->tickedPaths(), files);
    // Dropped files are no edit of the wizard's.
    EXPECT_FALSE(RunState::ConfigChanged);

    // A path past 260 characters is taken whole.
    QString deep = folder.path();
    // The length is built from many folders of 33 characters, slash included, so the whole path
    // passes 300 while every single name stays short enough for a file system.
    while (deep.size() < 300)
        deep += QStringLiteral("/a-folder-with-a-rather-long-name");
    const QString longFile = deep + QStringLiteral("/file.txt");
    writeFile(longFile, QStringLiteral("x"));
    data.setUrls({QUrl::fromLocalFile(longFile)});
    // The lambdas hold a reference to the same data object, so they offer the new path without
    // being set up again.
    EXPECT_TRUE(offer());
    drop();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(3)->text(0), longFile);

    // Exclude unticks the entry's node; Clear answered No keeps the list, Yes empties it
    // and every tick.
    list->setCurrentItem(list->topLevelItem(1));
    list->topLevelItem(1)->setSelected(true);
    wizard->findChild<QPushButton *>(QStringLiteral("cmdExclude"))->click();
    EXPECT_EQ(list->topLevelItemCount(), 3);
    // Row 1 is the second file dropped, a.txt. Only its tick goes; the first file keeps its own.
    EXPECT_FALSE(tree->tickedPaths().contains(files.at(1)));
    EXPECT_TRUE(tree->tickedPaths().contains(files.at(0)));
    wizard->findChild<QPushButton *>(QStringLiteral("cmdclrSource"))->click();
    EXPECT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(boxes.shown.last(), "Are you sure you wish to clear the existing file list?");
    // This takes over the dialog handler from the Boxes above, so the same button is answered Yes
    // from here on.
    Boxes yes(QMessageBox::Yes);
    wizard->findChild<QPushButton *>(QStringLiteral("cmdclrSource"))->click();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(tree->tickedPaths().isEmpty());
}

// Walking into folders far down with the arrow keys keeps the current row's name in sight:
// the tree scrolls sideways as the rows' indent passes the viewport's right edge, and it
// follows the row while the folder it lies in fills in later (entries read or written after
// the key moved: they sort above the row and widen the column).
TEST_F(WizardTest, TheSourceTreeKeepsTheKeyboardsRowInSightIntoDeepFoldersThatFillIn)
{
    Boxes boxes;
    open();
    QTemporaryDir folder;
    const QString name = QStringLiteral("the folder walked into, its name long enough to need room of its own");
    QString deepest = folder.path();
    // Five folders of the same long name, one inside the other: each level adds indent, and the
    // name needs much of the width, so the tree has to scroll sideways.
    for (int level = 0; level < 5; ++level)
        deepest += '/' + name;
    ASSERT_TRUE(QDir().mkpath(deepest));
    wizard->show();
    wizard->cmdNav[3]->click();
    wizard->cmdNav[3]->click();
    ASSERT_EQ(step(), 2);
    auto *view = wizard->findChild<FolderView *>(QStringLiteral("dirSource"));
    ASSERT_NE(view, nullptr);
    QTreeView &tree = *view->TreeView();
    // The walk starts at the temporary folder's own row. The tree is asked for the node of a path,
    // since the rows above it depend on the machine.
    tree.setCurrentIndex(view->nodeOf(folder.path()));
    tree.setFocus();

    const int needed = tree.fontMetrics().horizontalAdvance(name);
    // Checks the current row and takes its rectangle afresh on each call, because both the key and
    // the later entries move it. A failed ASSERT in here leaves only the lambda.
    const auto expectNameInSight = [&](const char *when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(tree.currentIndex().data().toString(), name);
        const QRect row = tree.visualRect(tree.currentIndex());
        const QRect room = tree.viewport()->rect();
        EXPECT_GE(row.left(), 0) << "the name starts left of the viewport";
        // A name wider than the viewport cannot show whole, so only its start is asked for. With
        // 450 pixels needed and 200 to spare, the row must begin at exactly 0; with 150 needed,
        // anywhere from 0 to 50.
        EXPECT_LE(row.left() + qMin(needed, room.width()), room.width()) << "the name starts past the viewport's right edge";
        // A strip one pixel wide and as high as the row tests the vertical position alone; the
        // row's full width may rightly pass the edge.
        EXPECT_TRUE(room.contains(QRect(row.left(), row.top(), 1, row.height()))) << "the row is above or below the viewport";
    };
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE(level);
        // A persistent index follows its row while the model adds others. A plain one might point
        // elsewhere once the folder has filled in.
        const QPersistentModelIndex parent = tree.currentIndex();
        QTest::keyClick(&tree, Qt::Key_Right);
        ASSERT_TRUE(tree.isExpanded(parent));
        // The folder's entries are read in the background, so its row opens before it has
        // children; the Down key would have nothing to move to until one has come.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree.model()->rowCount(parent) > 0; },
                                    TestEnvironment::HangGuardMilliseconds));
        QTest::keyClick(&tree, Qt::Key_Down);
        ASSERT_EQ(tree.currentIndex().parent(), parent);
        QApplication::processEvents();
        expectNameInSight("after the key");

        const QString here = view->nodePath(parent);
        // These names begin with "an" and so sort above "the folder walked into". Thirty rows push
        // the current one down, and their greater length widens the column, so both directions are
        // tried.
        for (int entry = 0; entry < 30; ++entry)
            ASSERT_TRUE(QDir(here).mkdir(QStringLiteral("an entry filled in later, wider than the folder walked into %1").arg(entry)));
        // Thirty new folders and the one walked into make 31. The tree finds them by itself, as
        // the test does not ask it to refresh.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree.model()->rowCount(parent) == 31; },
                                    TestEnvironment::HangGuardMilliseconds));
        // Two passes, so that work which the first one leaves queued is done as well before
        // positions are read.
        QApplication::processEvents();
        QApplication::processEvents();
        expectNameInSight("after the folder filled in");
    }
    // The walk must have gone down the long names to the end, and not into one of the folders
    // added on the way.
    EXPECT_EQ(view->nodePath(tree.currentIndex()), deepest);
}

// Escape and the window manager's close run Cancel: its question, and No keeps the wizard.
TEST_F(WizardTest, EscapeAndTheWindowManagersCloseRunCancel)
{
    // The wizard opens as Quick, so Cancel's question is about running QuickBackup and not about
    // saving changes.
    Boxes boxes(QMessageBox::No);
    open();
    wizard->show();
    QTest::keyClick(wizard.get(), Qt::Key_Escape);
    EXPECT_TRUE(wizard->isVisible());
    // A close request while the wizard shows is the user's (the window manager's).
    EXPECT_FALSE(wizard->close());
    EXPECT_TRUE(wizard->isVisible());
    // One question for Escape and one for the close request, with the same words: both go through
    // Cancel, and neither asks twice.
    EXPECT_EQ(boxes.shown, QStringList(2, "Do you wish to leave without running QuickBackup"));
    EXPECT_EQ(boxes.icons.value(0), QMessageBox::Question);
}

// Cancel's question depends on the type and the name. Quick is asked about running, a named
// configuration about saving, and one with no name yet is not asked at all and closes. Yes means
// to leave.
TEST_F(WizardTest, CancelByTypeAndName)
{
    struct Case
    {
        frmWizard::WizardType type;
        QString name;
        QMessageBox::StandardButton answer;
        QStringList asked;
        bool hidden;
    };
    const QList<Case> cases = {
        {frmWizard::Quick, "QuickBackup", QMessageBox::Yes, {"Do you wish to leave without running QuickBackup"}, true},
        {frmWizard::Express, "", QMessageBox::No, {}, true},
        {frmWizard::Custom, "Office", QMessageBox::No, {"Do you wish to leave without saving changes to Office"}, false},
        {frmWizard::Express, "Office", QMessageBox::Yes, {"Do you wish to leave without saving changes to Office"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        Boxes boxes(c.answer);
        open();
        choose(c.type);
        // choose() has given Express and Custom a name, so the one of the case replaces it, the
        // empty one included.
        wizard->txtConfiguration->setText(c.name);
        wizard->show();
        // An edit on a later step sets the changed flag, so that the check below can tell clearing
        // it from never having set it.
        wizard->picTarget->txtFileName->setText(QStringLiteral("edited.zip"));
        ASSERT_TRUE(RunState::ConfigChanged);
        wizard->cmdNav[1]->click();
        EXPECT_EQ(boxes.shown, c.asked);
        EXPECT_EQ(wizard->isHidden(), c.hidden);
        // Leaving clears the wizard's changes; nothing is written.
        EXPECT_EQ(RunState::ConfigChanged, !c.hidden);
        EXPECT_FALSE(wizard->m_DoBackup);
        // Only files are listed, so the Templates folder does not count. Even Yes to leaving must
        // not write a configuration.
        EXPECT_EQ(QDir(programPath("Configurations")).entryList(QDir::Files), QStringList());
    }
}

// Follows the name through step 0: fixed for Quick, empty and open for Express, refused by each
// rule in turn, then accepted and carried on to the archive, the log and the schedule.
TEST_F(WizardTest, TypeNameAndTheNameRulesOfStepZero)
{
    Boxes boxes;
    open();
    EXPECT_EQ(wizard->txtConfiguration->text(), "QuickBackup");
    EXPECT_FALSE(wizard->txtConfiguration->isEnabled());
    EXPECT_EQ(wizard->picTarget->txtFileName->text(), "QuickBackup.zip");
    // An existing configuration, so that the name Office is taken when the rule is tried.
    writeFile(programPath("Configurations/Office.ZVB"), "[Backup]\n");

    wizard->optWizardType[frmWizard::Express]->setChecked(true);
    EXPECT_EQ(wizard->txtConfiguration->text(), "");
    EXPECT_TRUE(wizard->txtConfiguration->isEnabled());
    EXPECT_TRUE(wizard->lblConfiguration->isEnabled());
    // Hidden entries and folders are listed too, so that a refused name such as ".hidden" or "a/b"
    // cannot have left something unnoticed in the configurations folder.
    const auto files = [] {
        return QDir(programPath("Configurations")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList before = files();
    struct Case
    {
        QString name;
        QString message;
        QMessageBox::Icon icon;
    };
    const auto rule = [](const QString &name) {
        return "\"" + name + "\" cannot be used as a name.  A name cannot contain \"/\" or begin with \".\".";
    };
    const QList<Case> cases = {
        {"", "Please enter a name for this configuration", QMessageBox::NoIcon},
        {"   ", "Please enter a name for this configuration", QMessageBox::NoIcon},
        {"Office", "This configuration already exists.  Please select another name", QMessageBox::Warning},
        {"a/b", rule("a/b"), QMessageBox::Warning},
        {"../x", rule("../x"), QMessageBox::Warning},
        {"..", rule(".."), QMessageBox::Warning},
        {".hidden", rule(".hidden"), QMessageBox::Warning},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        boxes.shown.clear();
        boxes.icons.clear();
        wizard->txtConfiguration->setText(c.name);
        wizard->cmdNav[3]->click();
        // Comparing whole lists also proves that a name breaking a rule brings up one message and
        // not several.
        EXPECT_EQ(boxes.shown, QStringList{c.message});
        EXPECT_EQ(boxes.icons.value(0), c.icon);
        EXPECT_EQ(step(), 0);
    }
    EXPECT_EQ(files(), before);

    // Leaving the name box names the archive after it; leaving step 0 sets the log and Daily.
    wizard->txtConfiguration->setText(QStringLiteral("Weekly"));
    // The wizard is not shown here and no real focus moves, so the event which leaving the box
    // would bring is sent by hand.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(wizard->txtConfiguration, &out);
    EXPECT_EQ(wizard->picTarget->txtFileName->text(), "Weekly.zip");
    // The archive's name was filled in by the wizard and is no edit of the user's, so the changed
    // flag must stay clear, as it must after the defaults of step 0 below.
    EXPECT_FALSE(RunState::ConfigChanged);
    boxes.shown.clear();
    wizard->cmdNav[3]->click();
    EXPECT_EQ(step(), 1);
    EXPECT_TRUE(boxes.shown.isEmpty());
    auto *general = wizard->findChild<GeneralOptions *>(QStringLiteral("GeneralOptions"));
    EXPECT_EQ(general->UseLog(), 1);
    EXPECT_EQ(general->LogFileName(), programPath("Log/Weekly.log"));
    EXPECT_TRUE(wizard->picSchedule->chkDaily->isChecked());
    EXPECT_FALSE(RunState::ConfigChanged);

    // Back to Quick: the name and archive of the quick backup again.
    short zero = 0, back = frmWizard::Back;
    wizard->SetStep(zero, back);
    choose(frmWizard::Quick);
    EXPECT_EQ(wizard->txtConfiguration->text(), "QuickBackup");
    EXPECT_EQ(wizard->picTarget->txtFileName->text(), "QuickBackup.zip");
    EXPECT_FALSE(wizard->txtConfiguration->isEnabled());
}

// Back to step 0 and forward again with the same type keeps what the later steps hold:
// the destination, the schedule's time and the log settings. Another type applies its
// defaults; a log still named after the configuration follows a new name.
TEST_F(WizardTest, BackToStepZeroAndForwardKeepsTheEntries)
{
    Boxes boxes;
    open().show();
    QTest::mouseClick(wizard->optWizardType[frmWizard::Custom], Qt::LeftButton);
    QTest::keyClicks(wizard->txtConfiguration, QStringLiteral("Weekly"));
    const auto next = [this] { QTest::mouseClick(wizard->cmdNav[3], Qt::LeftButton); };
    const auto back = [this] { QTest::mouseClick(wizard->cmdNav[2], Qt::LeftButton); };
    // Presses one button until the wanted step is reached. The bound of StepCount presses covers a
    // walk from one end to the other, and the check after the loop reports a step that the type
    // leaves out.
    const auto to = [this](short wanted, const std::function<void()> &press) {
        for (int k = 0; k < frmWizard::StepCount && step() != wanted; ++k)
            press();
        ASSERT_EQ(step(), wanted);
    };
    auto *general = wizard->findChild<GeneralOptions *>(QStringLiteral("GeneralOptions"));
    to(frmWizard::TargetStep, next);
    // As the folder browser sets it: the box takes no typing.
    wizard->picTarget->txtDest->setText(QStringLiteral("/backups/weekly"));
    to(frmWizard::ScheduleStep, next);
    wizard->picSchedule->dtAlwaysAt->setTime(QTime(21, 30));
    to(frmWizard::GeneralStep, next);
    EXPECT_EQ(general->LogFileName(), programPath("Log/Weekly.log"));
    auto *log = general->findChild<QLineEdit *>(QStringLiteral("txLog"));
    log->clear();
    // Typed in by hand, this log is no longer the one made from the name, so it has to survive the
    // trip through step 0.
    QTest::keyClicks(log, QStringLiteral("/var/log/weekly.log"));

    to(0, back);
    to(frmWizard::GeneralStep, next);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(wizard->picTarget->txtDest->text(), "/backups/weekly");
    EXPECT_EQ(wizard->picSchedule->dtAlwaysAt->time(), QTime(21, 30));
    EXPECT_EQ(general->LogFileName(), "/var/log/weekly.log");
    // Leaving step 0 sets up the log only on the first pass with a type; this second pass, with
    // type and name unchanged, touches nothing.
    EXPECT_EQ(general->UseLog(), 1);

    // A log named after the configuration follows its new name.
    general->setLogFileName(programPath("Log/Weekly.log"));
    to(0, back);
    // Selected first, so that the typing replaces the old name and is not added to it.
    wizard->txtConfiguration->selectAll();
    QTest::keyClicks(wizard->txtConfiguration, QStringLiteral("Monthly"));
    next();
    // Log/Weekly.log was the name made for Weekly, so it is taken as the wizard's own and becomes
    // Log/Monthly.log. The destination does not depend on the name and stays.
    EXPECT_EQ(general->LogFileName(), programPath("Log/Monthly.log"));
    EXPECT_EQ(wizard->picTarget->txtDest->text(), "/backups/weekly");

    // Another type starts from its defaults.
    to(0, back);
    QTest::mouseClick(wizard->optWizardType[frmWizard::Express], Qt::LeftButton);
    QTest::keyClicks(wizard->txtConfiguration, QStringLiteral("Daily"));
    next();
    // The destination of the Custom configuration is gone, while the log is made from the new
    // name: a change of type starts over where a change of name does not.
    EXPECT_EQ(wizard->picTarget->txtDest->text(), "");
    EXPECT_EQ(general->LogFileName(), programPath("Log/Daily.log"));
}

// A configuration made without a template, from a quick-backup file that chose no log
// level (as the shipped one): its logging is on with the program's default level, a
// line for every file. A level the user then picks is kept.
TEST_F(WizardTest, AConfigurationWithoutATemplateHasALogLevel)
{
    writeFile(programPath(QStringLiteral("Configurations/Templates/QuickBackup.ZVB")),
              QStringLiteral("[Destination]\nFileName=QuickBackup.zip\nKeepLast=0\n"
                             "[GeneralOptions]\nUseLog=0\nLogLevel=-1\n"));
    // Answers Yes, because saving to a file that does not exist yet asks whether to create it.
    Boxes boxes(QMessageBox::Yes);
    for (const frmWizard::WizardType type : {frmWizard::Express, frmWizard::Custom}) {
        SCOPED_TRACE(int(type));
        open().show();
        QTest::mouseClick(wizard->optWizardType[type], Qt::LeftButton);
        QTest::keyClicks(wizard->txtConfiguration, QStringLiteral("Plain"));
        QTest::mouseClick(wizard->cmdNav[3], Qt::LeftButton);
        // Step 0 fills in the log settings as it is left, so the save below means something only
        // when the wizard has moved on.
        ASSERT_NE(step(), 0);
        const QString path = programPath(QStringLiteral("Configurations/Plain.ZVB"));
        ASSERT_TRUE(modProfile::SaveChanges(wizard.get(), path, false));
        QMap<QString, QStringList> file = TestEnvironment::crudini(path);
        EXPECT_EQ(value(file["GeneralOptions"], "UseLog"), "1");
        // The -1 in the quick-backup file stands for no level chosen. It must not reach the saved
        // file, which gets 2 in its place.
        EXPECT_EQ(value(file["GeneralOptions"], "LogLevel"), "2");

        wizard->findChild<GeneralOptions *>(QStringLiteral("GeneralOptions"))->setLogLevel(1);
        ASSERT_TRUE(modProfile::SaveChanges(wizard.get(), path, false));
        file = TestEnvironment::crudini(path);
        EXPECT_EQ(value(file["GeneralOptions"], "LogLevel"), "1");
        // Removed so that the name Plain is free again for the next type; step 0 refuses the name
        // of a configuration that exists.
        QFile::remove(path);
    }
}

// A fresh installation gets the default quick backup, and so does one whose template
// folder lost the file; a file that is there stays the user's. Only when the default
// itself is gone does the wizard give the message.
TEST_F(WizardTest, DefaultQuickBackupWheneverTheFileIsMissing)
{
    // The default lies outside the configurations folder, so it is still there after that folder
    // is removed.
    const QString shipped = programPath("shipped.ZVB");
    writeFile(shipped, "[Destination]\nFileName=QuickBackup.zip\n");
    // A missing file reads as "(none)", which keeps it apart from one that is there but empty.
    const auto placedText = [] {
        QFile placed(frmWizard::QuickBackupPath());
        return placed.open(QIODevice::ReadOnly) ? placed.readAll() : QByteArray("(none)");
    };
    // Removes the whole folder that SetUp filled, as on a fresh installation, so that
    // PlaceQuickBackup has to make the folders on the way too.
    QDir(programPath("Configurations")).removeRecursively();
    frmWizard::PlaceQuickBackup(shipped);
    EXPECT_EQ(placedText(), "[Destination]\nFileName=QuickBackup.zip\n");
    {
        Boxes boxes;
        // The templates went with the folder, and the wizard may have a message about that, so the
        // boxes are searched for the word "missing" and need not be empty.
        open();
        EXPECT_FALSE(boxes.shown.join(u'|').contains("missing")) << boxes.shown.join(u'|').toStdString();
    }

    // The folder is there without the file: the default is placed again.
    ASSERT_TRUE(QFile::remove(frmWizard::QuickBackupPath()));
    // Makes sure that the template folder itself is still there, so this case differs from the
    // fresh installation above.
    ASSERT_TRUE(QFileInfo(QFileInfo(frmWizard::QuickBackupPath()).path()).isDir());
    frmWizard::PlaceQuickBackup(shipped);
    EXPECT_EQ(placedText(), "[Destination]\nFileName=QuickBackup.zip\n");
    {
        Boxes boxes;
        open();
        EXPECT_FALSE(boxes.shown.join(u'|').contains("missing")) << boxes.shown.join(u'|').toStdString();
    }

    // The user's own quick backup is kept.
    writeFile(frmWizard::QuickBackupPath(), "[Destination]\nFileName=Mine.zip\n");
    frmWizard::PlaceQuickBackup(shipped);
    // The text is compared, not just the file's presence, since overwriting it with the default
    // would leave a file there as well.
    EXPECT_EQ(placedText(), "[Destination]\nFileName=Mine.zip\n");

    // Without the default there is nothing to place: the message says what is missing.
    QFile::remove(frmWizard::QuickBackupPath());
    QFile::remove(shipped);
    frmWizard::PlaceQuickBackup(shipped);
    EXPECT_FALSE(QFileInfo::exists(frmWizard::QuickBackupPath()));
    Boxes boxes;
    open();
    EXPECT_TRUE(boxes.shown.contains(frmWizard::QuickBackupPath()
                                     + " is missing or corrupt.  Restore this file or reinstall Pendrel"));
}

// The full path shown for each combination, with D the folder and "/", C the custom name
// and T today's date.
TEST_F(WizardTest, TargetStepFullPathRows)
{
    Boxes boxes;
    open();
    DestinationPanel &to = *wizard->picTarget;
    const QString D = QStringLiteral("/srv/backups/");
    const QString C = QStringLiteral("Weekly");
    const QString T = modCommon::GetDateFormat(QStringLiteral("-"));
    struct Row
    {
        bool folder, custom, orSelected, dated, andSelected;
        QString shown;
    };
    // The custom name and the date each depend on And and Or. With And the date goes into a folder
    // inside the custom one, with Or it stands in the custom name's place, and with neither the
    // date is left out. Without Custom the folder stands alone, and without a folder the path is
    // empty.
    const QList<Row> rows = {
        {false, true, false, true, true, ""},
        {true, false, true, true, true, D},
        {true, true, false, false, true, D + C},
        {true, true, false, true, true, D + C + "/" + T},
        {true, true, false, true, false, D + C},
        {true, true, true, true, false, D + T},
        {true, true, true, false, false, D},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shown.toStdString());
        to.txtDest->setText(QStringLiteral("/srv/backups"));
        to.chkCustom->setChecked(row.custom);
        to.txtCusDir->setText(C);
        to.cmbSep->setCurrentIndex(to.cmbSep->findText(QStringLiteral("-")));
        // Exclusive buttons would not let both or neither be selected, which several rows need, so
        // the rule is lifted while they are set and put back after.
        for (QRadioButton *option : {to.optAnd, to.optOr})
            option->setAutoExclusive(false);
        to.optAnd->setChecked(row.andSelected);
        to.optOr->setChecked(row.orSelected);
        for (QRadioButton *option : {to.optAnd, to.optOr})
            option->setAutoExclusive(true);
        // Setting a check box to the state it has raises no signal. Switching it to the opposite
        // first makes the next line a real change, so the path is worked out from all the settings
        // made above.
        to.chkDated->setChecked(!row.dated);
        to.chkDated->setChecked(row.dated);
        // Emptied last, after a path has been shown, so the row also proves that an earlier path
        // is cleared away.
        if (!row.folder)
            to.txtDest->clear();
        EXPECT_EQ(to.txtFullPath->text(), row.shown);
    }
}

// Takes the custom folder from an empty name to a filled one, then through Reset, and after that
// checks what the target step shares with the Zip page: the grow switch and the rule for the
// file's extension.
TEST_F(WizardTest, TargetStepCustomSwitchResetAndExtension)
{
    Boxes boxes;
    open();
    DestinationPanel &to = *wizard->picTarget;
    EXPECT_EQ(to.chkCustom->text(), "Custom Directory");
    EXPECT_TRUE(to.optAnd->isChecked());
    to.txtDest->setText(QStringLiteral("/srv/backups"));
    // Custom can be ticked only once there is a folder to put the custom one in; Reset empties the
    // folder and so disables it again.
    EXPECT_TRUE(to.chkCustom->isEnabled());
    EXPECT_TRUE(RunState::ConfigChanged);

    // Ticked with an empty name: red name box, dated ticked, "-" chosen, Or on, And off.
    to.cmbSep->setCurrentIndex(-1);
    to.chkCustom->setChecked(true);
    EXPECT_EQ(BackColour::of(*to.txtCusDir), BackColour::failed());
    EXPECT_TRUE(to.chkDated->isChecked());
    EXPECT_EQ(to.cmbSep->currentText(), "-");
    EXPECT_TRUE(to.optOr->isEnabled());
    EXPECT_FALSE(to.optAnd->isEnabled());
    EXPECT_EQ(to.txtFullPath->text(), "/srv/backups//" + modCommon::GetDateFormat("-"));
    to.txtCusDir->setText(QStringLiteral("W"));
    EXPECT_EQ(BackColour::of(*to.txtCusDir), BackColour::window());
    // And needs a custom name to combine with the date, so it comes back with the first letter
    // typed.
    EXPECT_TRUE(to.optAnd->isEnabled());

    // Reset: the folder emptied too, Custom disabled, neither And nor Or selected.
    to.cmdReset->click();
    EXPECT_EQ(to.txtDest->text(), "");
    EXPECT_EQ(to.txtCusDir->text(), "");
    EXPECT_FALSE(to.chkCustom->isChecked());
    EXPECT_FALSE(to.chkCustom->isEnabled());
    EXPECT_FALSE(to.chkDated->isChecked());
    // Reset leaves neither button on, a state that exclusive buttons do not allow by themselves.
    EXPECT_FALSE(to.optAnd->isChecked());
    EXPECT_FALSE(to.optOr->isChecked());
    EXPECT_EQ(to.cmbSep->currentText(), "-");
    EXPECT_EQ(to.txtFullPath->text(), "");
    EXPECT_EQ(to.lblDriveDescription->text(), "(The Requested Drive is )");
    // And and Or stay exclusive afterwards.
    to.optOr->setChecked(true);
    to.optAnd->setChecked(true);
    EXPECT_FALSE(to.optOr->isChecked());

    // The existing-file action sets only the Zip page's grow switch: the copies stay.
    auto *zip = wizard->findChild<ZipOptions *>(QStringLiteral("ZipOptions"));
    ASSERT_NE(zip, nullptr);
    to.cmbIfExist->setCurrentIndex(2);
    // Of the entries tried, only index 2 turns on the growing of an existing archive; choosing
    // another one must turn it off again.
    EXPECT_EQ(zip->GrowExisting(), 1);
    EXPECT_TRUE(to.KeepLast->isEnabled());
    to.cmbIfExist->setCurrentIndex(1);
    EXPECT_EQ(zip->GrowExisting(), 0);
    to.cmbIfExist->setCurrentIndex(0);
    EXPECT_TRUE(to.KeepLast->isEnabled());

    // Leaving the name: the Zip page's one extension rule, with the wizard's own page.
    struct Case
    {
        QString typed;
        bool selfExtracting;
        QString left;
    };
    // A missing extension is added, one already there is accepted in capitals too, and an empty
    // name stays empty. For a self-extracting archive .exe takes the place of .zip and is not put
    // after it.
    const QList<Case> cases = {
        {"backup", false, "backup.zip"},
        {"backup.ZIP", false, "backup.ZIP"},
        {"", false, ""},
        {"backup", true, "backup.exe"},
        {"backup.zip", true, "backup.exe"},
    };
    for (const Case &c : cases) {
        zip->Sfx().chkMakeSfx->setChecked(c.selfExtracting);
        to.txtFileName->setText(c.typed);
        // The rule runs when the box loses the focus; setting the text alone does not start it.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(to.txtFileName, &out);
        EXPECT_EQ(to.txtFileName->text(), c.left) << c.typed.toStdString();
    }
}

TEST_F(WizardTest, ScheduleStepSwitchesAndMarks)
{
    Boxes boxes;
    open();
    SchedulePanel &when = *wizard->picSchedule;
    EXPECT_EQ(wizard->findChild<QWidget *>(QStringLiteral("chkDeferred")), nullptr);
    EXPECT_EQ(when.cmbEvery->currentIndex(), -1);
    // No unit has been selected from the list, and yet the box reads "Days".
    EXPECT_EQ(when.cmbEvery->currentText(), "Days");

    // Every control of the frame (not the pop-ups of its lists and pickers, windows of
    // their own).
    QList<QWidget *> controls;
    // The pop-up of a combo box is a child of the frame but a window of its own, so it reports
    // another window than the wizard and is left out.
    for (QWidget *control : when.frSchedule->findChildren<QWidget *>())
        if (control->window() == wizard.get())
            controls << control;
    // Guards the loops below, which would pass without checking anything if the frame's controls
    // were not found.
    ASSERT_GE(controls.size(), 20);
    when.OptManual[1]->setChecked(true);
    for (QWidget *control : controls)
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    when.OptManual[0]->setChecked(true);
    // Asks whether the control would be enabled if the wizard were, so that only the states
    // between the control and the wizard count and not the wizard's own.
    for (QWidget *control : controls)
        EXPECT_FALSE(control->isEnabledTo(wizard.get())) << control->objectName().toStdString();
    when.OptManual[1]->setChecked(true);

    // Daily and the weekdays are never ticked together.
    when.chkDays[2]->setChecked(true);
    when.chkDays[6]->setChecked(true);
    when.chkDaily->setChecked(true);
    EXPECT_FALSE(when.chkDays[2]->isChecked());
    EXPECT_FALSE(when.chkDays[6]->isChecked());
    // The rule works both ways: Daily clears the weekdays, and any weekday clears Daily.
    when.chkDays[3]->setChecked(true);
    EXPECT_FALSE(when.chkDaily->isChecked());
    // None of these is a change of the wizard's; the interval is.
    EXPECT_FALSE(RunState::ConfigChanged);

    when.txEvery->setFocus();
    // The first four keys are refused and leave the box empty. Then 4 and 2 make "42", and
    // Backspace leaves "4", so digits and the editing key get through the filter.
    for (const auto &[key, text] : QList<std::pair<int, QString>>{{Qt::Key_A, "a"},
                                                                  {Qt::Key_Space, " "},
                                                                  {Qt::Key_Minus, "-"},
                                                                  {Qt::Key_Period, "."},
                                                                  {Qt::Key_4, "4"},
                                                                  {Qt::Key_2, "2"},
                                                                  {Qt::Key_Backspace, ""}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(when.txEvery, &press);
    }
    EXPECT_EQ(when.txEvery->text(), "4");
    EXPECT_TRUE(RunState::ConfigChanged);
}

// The store saves the target and schedule steps in the keys and value forms its readers expect.
TEST_F(WizardTest, TargetAndScheduleSavedAsTheValueTableSays)
{
    Boxes boxes(QMessageBox::Yes);
    open();
    DestinationPanel &to = *wizard->picTarget;
    SchedulePanel &when = *wizard->picSchedule;
    to.txtFileName->setText(QStringLiteral("Office.zip"));
    to.txtDest->setText(QStringLiteral("/srv/backups"));
    to.KeepLast->setText(QStringLiteral("3"));
    to.chkCustom->setChecked(true);
    to.txtCusDir->setText(QStringLiteral("Weekly"));
    // Or is exclusive with And, which explains the pair False and True among the keys expected
    // below.
    to.optOr->setChecked(true);
    to.cmbSep->setCurrentIndex(2);
    to.cmbIfExist->setCurrentIndex(3);
    when.OptManual[1]->setChecked(true);
    when.optEach->setChecked(true);
    when.dtAlwaysAt->setTime(QTime(21, 30));
    when.txEvery->setText(QStringLiteral("12"));
    when.chkDays[2]->setChecked(true);
    when.chkDays[6]->setChecked(true);
    when.chkRequired->setChecked(true);
    when.chkNotBefore->setChecked(true);

    const QString path = programPath(QStringLiteral("Configurations/Office.ZVB"));
    ASSERT_TRUE(modProfile::SaveChanges(wizard.get(), path, false));
    // A new file brings up one question. The second save, further down, finds the file there.
    EXPECT_EQ(boxes.shown, QStringList{path + " does not exist.  Do you wish to create it?"});
    const QList<std::pair<const char *, QString>> destination = {
        {"Required", "1"},          {"Destination", "/srv/backups"}, {"FileName", "Office.zip"},
        {"KeepLast", "3"},          {"IfExist", "3"},               {"CustomDir", "1"},
        {"CustomName", "Weekly"},   {"And", "False"},                {"Or", "True"},
        {"DateSeperator", "Space"}, {"DatedDirectories", "1"},       {"BaseDir", "/srv/backups"},
    };
    QMap<QString, QStringList> file = TestEnvironment::crudini(path);
    for (const auto &[key, expected] : destination)
        EXPECT_EQ(value(file["Destination"], key), expected) << key;
    // Days is a sum with one bit for each weekday, day n giving 2 to the power n - 1: days 2 and 6
    // give 2 + 32 = 34.
    const QList<std::pair<const char *, QString>> schedule = {
        {"OptManual", "False"}, {"OptAlways", "False"}, {"Every", "12"},   {"EveryUnit", "2"},
        {"Default", "True"},    {"Required", "1"},      {"RetryAfterError", "0"},
        {"Days", "34"},
    };
    for (const auto &[key, expected] : schedule)
        EXPECT_EQ(value(file["When"], key), expected) << key;
    // Only the time of day is looked for, because the value may hold more than that, in a form
    // this test does not fix.
    EXPECT_TRUE(value(file["When"], "AlwaysAt").contains("21:30")) << value(file["When"], "AlwaysAt").toStdString();
    EXPECT_EQ(value(file["Backup"], "NotBefore"), "1");
    EXPECT_EQ(value(file["Backup"], "Status"), "Never Run");

    // Daily instead: the weekdays cleared, Days 0 and Daily 1.
    when.chkDaily->setChecked(true);
    ASSERT_TRUE(modProfile::SaveChanges(wizard.get(), path, false));
    file = TestEnvironment::crudini(path);
    EXPECT_EQ(value(file["When"], "Days"), "0");
    // Ticking Daily has unticked both weekdays, so their sum falls to 0 and Daily alone carries
    // the schedule.
    EXPECT_EQ(value(file["When"], "Daily"), "1");
}

// Browses to a folder on a disc writer and then to one on a fixed disk. The first must offer
// native writing and switch it on at Yes, the second must switch it off again with a message.
TEST_F(WizardTest, NativeWritingOfferUsesTheWizardsOwnCDPage)
{
    Boxes boxes(QMessageBox::Yes);
    open();
    // The wizard's own CD page, in its step: the real one stands aside for a fake writer list.
    delete wizard->findChild<QWidget *>(QStringLiteral("CDRWOptions"));
    auto *cd = new FakeCDPage(wizard->fraStep[10]);
    cd->writers = {QStringLiteral("/dev/sr0")};
    QTemporaryDir folders;
    const QString disc = folders.filePath(QStringLiteral("disc"));
    // Named like the writer's device but lying on the fixed disk, so a test that went by the
    // folder's name and not by its mount would be caught.
    const QString fixed = folders.filePath(QStringLiteral("sr0"));
    QDir().mkpath(disc + "/set");
    QDir().mkpath(fixed);
    // Two mounts: the root on a fixed disk and the disc folder on the writer. The disc folder lies
    // under both, so the deeper mount has to win.
    TestDriveInfo::install(std::make_unique<FakeDrives>(
        QList<DriveInfo>{mountedDrive("/", "/dev/sda1", DriveInfo::Fixed), mountedDrive(disc, "/dev/sr0", DriveInfo::CdRom)}));

    boxes.folder = disc + "/set";
    wizard->picTarget->cmdBrowse->click();
    // The boxes are compared in order: the question comes first, and the notice only after it is
    // answered Yes.
    EXPECT_EQ(boxes.shown, (QStringList{"This drive appears to be a supported CD Writer.  Do you wish to use Native "
                                        "Writing?",
                                        "Using Native Writing"}));
    EXPECT_EQ(cd->nativeWrite, 1);
    // The writer test is asked with the device of the folder's mount.
    EXPECT_EQ(cd->asked.last(), "/dev/sr0");
    EXPECT_EQ(wizard->picTarget->txtDest->text(), disc + "/set");

    boxes.shown.clear();
    boxes.folder = fixed;
    wizard->picTarget->cmdBrowse->click();
    EXPECT_EQ(boxes.shown, QStringList{"Native Writing disabled"});
    EXPECT_EQ(cd->nativeWrite, 0);
    // The second folder is under no mount but the root, so the writer test is asked with the
    // root's device.
    EXPECT_EQ(cd->asked.last(), "/dev/sda1");
    // Takes the fake drives away, since they are installed for the whole process and later tests
    // would see them.
    TestDriveInfo::install(nullptr);
}

// The template picked on step 1 gives its page sections to the configuration saved later.
TEST_F(WizardTest, TemplatePickLoadsThePagesAndAsksAfterAnEdit)
{
    const QString base = programPath(QStringLiteral("base.ZVB"));
    {
        // Two templates with the pages of wizards whose settings differ from the defaults.
        Boxes boxes(QMessageBox::Yes);
        for (const auto &[name, logName] : {std::pair{"Alpha", "/var/log/alpha.log"},
                                            std::pair{"Beta", "/var/log/beta.log"}}) {
            // A wizard of its own makes each template: its pages are set, saved as a
            // configuration, and given a [Template] section. The templates therefore hold page
            // sections just as the program writes them.
            frmWizard maker;
            auto *general = maker.findChild<GeneralOptions *>(QStringLiteral("GeneralOptions"));
            general->setUseLog(1);
            general->setLogFileName(QLatin1String(logName));
            // Growing is on for Alpha and off for Beta, and the logs differ too, so loading the
            // wrong template would show in the saved pages.
            maker.findChild<ZipOptions *>(QStringLiteral("ZipOptions"))->setGrowExisting(name == QLatin1String("Alpha"));
            ASSERT_TRUE(modProfile::SaveChanges(&maker, base, false));
            IniFile file = IniFile::load(base);
            file.setValue(QStringLiteral("Template"), QStringLiteral("Description"), QLatin1String(name));
            ASSERT_TRUE(file.save(programPath(QStringLiteral("Configurations/Templates/%1.ZVT").arg(name))));
            // Removed so that the second template is saved to a new file and keeps nothing of the
            // first.
            QFile::remove(base);
        }
    }
    // The six page sections.
    const auto pageSections = [](const QString &path) {
        const QMap<QString, QStringList> file = TestEnvironment::crudini(path);
        QMap<QString, QStringList> pages;
        for (const QString &name : OptionPage::storeOrder())
            if (file.contains(name))
                pages[name] = file[name];
        return pages;
    };
    const QString alpha = programPath(QStringLiteral("Configurations/Templates/Alpha.ZVT"));
    const QString saved = programPath(QStringLiteral("Configurations/New.ZVB"));
    // An empty file is put there first so that saving does not ask whether to create it; the boxes
    // below answer No.
    writeFile(saved, {});

    Boxes boxes(QMessageBox::No);
    open();
    EXPECT_EQ(wizard->Dunmar->ListCount(), 2);
    EXPECT_EQ(wizard->Dunmar->ListIndex(), "-1");
    EXPECT_EQ(wizard->LastTemplate, -1);
    wizard->cmdNav[3]->click();
    ASSERT_EQ(step(), 1);

    wizard->Dunmar->setListIndex(0);
    // The list's signal is raised by hand: the row is set first, then Click is emitted, as a
    // user's pick would bring it.
    emit wizard->Dunmar->Click();
    EXPECT_EQ(wizard->LastTemplate, 0);
    EXPECT_TRUE(boxes.shown.isEmpty());
    ASSERT_TRUE(modProfile::SaveChanges(wizard.get(), saved, false));
    EXPECT_EQ(pageSections(saved), pageSections(alpha));
    // Without this count, the comparison above would also hold for two files with no page sections
    // at all.
    EXPECT_EQ(pageSections(alpha).size(), 6);
    EXPECT_EQ(value(TestEnvironment::crudini(saved)["GeneralOptions"], "LogFileName"), "/var/log/alpha.log");

    // An edit on a later step: picking another template asks; No keeps everything.
    wizard->cmdNav[3]->click();
    wizard->cmdNav[3]->click();
    wizard->picTarget->txtFileName->setText(QStringLiteral("Edited.zip"));
    ASSERT_TRUE(RunState::ConfigChanged);
    QTest::mouseClick(wizard->torvanelabel1[1], Qt::LeftButton);
    wizard->Dunmar->setListIndex(1);
    emit wizard->Dunmar->Click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown.first(), "Loading the settings from " + programPath("Configurations/Templates/Beta.ZVT")
                                       + "\r\nwill lose any changes made to the steps following this one?\r\n\r\n"
                                         "Do you wish to use the new selection?");
    EXPECT_EQ(boxes.icons.first(), QMessageBox::NoIcon);
    // After No the list goes back to the row whose template is loaded, so the selection on screen
    // and LastTemplate still agree.
    EXPECT_EQ(wizard->Dunmar->ListIndex(), "0");
    EXPECT_EQ(wizard->LastTemplate, 0);
    ASSERT_TRUE(modProfile::SaveChanges(wizard.get(), saved, false));
    EXPECT_EQ(pageSections(saved), pageSections(alpha));

    // Picking the selected one again asks nothing.
    boxes.shown.clear();
    // The flag is set, and a pick of another row would ask; row 0 is the one already loaded, so
    // there is nothing to lose and no question.
    RunState::ConfigChanged = true;
    emit wizard->Dunmar->Click();
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// The step's template list shows names and descriptions others wrote with what a reader
// cannot see written out, and so does the question before another template is loaded.
TEST_F(WizardTest, TemplateNamesOthersWroteAreListedEscaped)
{
    for (const char *name : {"Alpha.ZVT", "Beta.ZVT"})
        ASSERT_TRUE(QFile::remove(programPath(QStringLiteral("Configurations/Templates/") + QLatin1String(name))));
    // The names hold a right-to-left override, a line break and two zero-width characters. The
    // first can make a name read as another, the others split it or do not show at all.
    for (const QString &name : {u"tpl_\u202Efdp.exe.ZVT"_qs, u"two\nlines.ZVT"_qs, u"zw_a\u200B\u200Db.ZVT"_qs})
        writeFile(programPath(QStringLiteral("Configurations/Templates/") + name),
                  QStringLiteral("[Template]\nDescription=Handed \u202Eover\n"));
    Boxes boxes(QMessageBox::No);
    open();
    QStringList rows;
    for (int row = 0; row < wizard->Dunmar->ListCount(); ++row)
        rows << wizard->Dunmar->List(short(row));
    // A row is the file name, a line break and the description. Each unseen character stands as a
    // backslash, u and four hex digits, so the only real line break left is the one between the
    // two parts.
    EXPECT_EQ(rows, QStringList({"tpl_\\u202Efdp.exe.ZVT\r\nHanded \\u202Eover", "two\\u000Alines.ZVT\r\nHanded \\u202Eover",
                                 "zw_a\\u200B\\u200Db.ZVT\r\nHanded \\u202Eover"}));

    wizard->cmdNav[3]->click();
    wizard->Dunmar->setListIndex(0);
    emit wizard->Dunmar->Click();
    // Loading the first template is no edit, so the flag is set by hand to make the next pick ask.
    RunState::ConfigChanged = true;
    wizard->Dunmar->setListIndex(1);
    emit wizard->Dunmar->Click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown.first().startsWith(
        "Loading the settings from " + programPath("Configurations/Templates/two\\u000Alines.ZVT") + "\r\n"))
        << boxes.shown.first().toStdString();
}

// The changed flag serves the main window and the wizard in turn. The wizard keeps the value it
// finds, works with a cleared one, and puts the kept value back when it is destroyed.
TEST_F(WizardTest, TheMainWindowsChangedFlagIsSetAsideWhileTheWizardIsLoaded)
{
    Boxes boxes(QMessageBox::Yes);
    RunState::ConfigChanged = true;
    open();
    // The main window's unsaved edits are no reason to ask before a template loads.
    EXPECT_FALSE(RunState::ConfigChanged);
    wizard->Dunmar->setListIndex(1);
    emit wizard->Dunmar->Click();
    EXPECT_TRUE(boxes.shown.isEmpty());
    wizard->picTarget->txtFileName->setText(QStringLiteral("x.zip"));
    EXPECT_TRUE(RunState::ConfigChanged);
    // Cleared before the wizard goes, so the true found afterwards can only be the value kept from
    // before it opened.
    RunState::ConfigChanged = false;
    wizard.reset();
    EXPECT_TRUE(RunState::ConfigChanged);
}

// Double-clicking a problem in the summary leads to the step that solves it: the missing files to
// step 2, the missing target to step 3. Row 0 names no such problem and leaves the summary where
// it is.
TEST_F(WizardTest, SummaryProblemLinesLeadToTheirSteps)
{
    // The lines are found by the text from the string table, so a change of wording there does not
    // break the test.
    const QString noFiles = StringTable::LoadResString(124).value_or(QString());
    const QString noTarget = StringTable::LoadResString(125).value_or(QString());
    for (frmWizard::WizardType type : {frmWizard::Quick, frmWizard::Custom}) {
        Boxes boxes;
        open();
        choose(type);
        // Goes straight to the summary by name, so that the steps on the way are not filled in and
        // both problems are there to be reported.
        ASSERT_TRUE(QMetaObject::invokeMethod(wizard.get(), "SetStep", Q_ARG(int, 11), Q_ARG(int, 2)));
        ASSERT_EQ(step(), 11);
        QStringList lines;
        for (int index = 0; index < wizard->dunmarSummary->ListCount(); ++index)
            lines << wizard->dunmarSummary->List(short(index));
        const int files = int(lines.indexOf(noFiles));
        const int target = int(lines.indexOf(noTarget));
        // indexOf gives -1 for a line that is not there, and that must not be used as a row; the
        // message lists the lines that were found.
        ASSERT_GE(files, 0) << lines.join(u'|').toStdString();
        ASSERT_GE(target, 0);
        wizard->dunmarSummary->setListIndex(files);
        emit wizard->dunmarSummary->DblClick();
        EXPECT_EQ(step(), 2);
        // The double-click has left the summary, so it is shown again before the next line is
        // tried.
        ASSERT_TRUE(QMetaObject::invokeMethod(wizard.get(), "SetStep", Q_ARG(int, 11), Q_ARG(int, 2)));
        wizard->dunmarSummary->setListIndex(target);
        emit wizard->dunmarSummary->DblClick();
        EXPECT_EQ(step(), 3);
        ASSERT_TRUE(QMetaObject::invokeMethod(wizard.get(), "SetStep", Q_ARG(int, 11), Q_ARG(int, 2)));
        wizard->dunmarSummary->setListIndex(0);
        emit wizard->dunmarSummary->DblClick();
        EXPECT_EQ(step(), 11);
    }
}

// The buttons and the source step explain themselves in the program's own words, a text
// without a body showing its first line again as the body.
TEST_F(WizardTest, TipsOfTheButtonsAndTheSourceStep)
{
    // The setting is turned on before the wizard opens, so that tips are on whatever the registry
    // held.
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", "ShowInfoTips", "1");
    open().show();
    const struct
    {
        const char *control;
        const char *title;
        const char *body;
    } cases[] = {
        {"cmdNav_2", "Go back to the previous step of the wizard.", "Go back to the previous step of the wizard."},
        {"cmdNav_3", "Go forward to the next step of the wizard.", "Go forward to the next step of the wizard."},
        {"cmdclrSource", "This button will clear all entries from the file list.",
         "This button will clear all entries from the file list."},
        {"dirSource", "FolderView",
         "This list is used to select and/or folders for backup.  When a folder is selected, all subfolders are also "
         "selected and the file list to the right of the FolderView is updated to represent your current "
         "selection(s)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        auto *control = wizard->findChild<QWidget *>(QLatin1String(c.control));
        ASSERT_NE(control, nullptr);
        // Rests the pointer on the control and returns the tip window that comes up, so title and
        // body are read as a user would see them.
        TipWindow &tips = hoverForTip(control);
        EXPECT_EQ(tips.title(), QLatin1String(c.title));
        EXPECT_EQ(tips.tipText(), QLatin1String(c.body));
    }
    // The tip object belongs to modCommon and not to the wizard, so it would live on into the next
    // tests if it were not dropped here, together with the setting.
    modCommon::cPellit.reset();
    modRegistry::DeleteSettingString(modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", "ShowInfoTips");
}

// Summary lines too long for one line wrap beside their pictures, and each row is as high
// as its wrapped text.
TEST_F(WizardTest, SummaryRowsHoldTheirWrappedText)
{
    Boxes boxes;
    open();
    choose(frmWizard::Custom);
    const QString deep = QStringLiteral("/media/removable/backups/of/the/office/machines/kept/for/the/monthly/archive");
    // The long folder appears in the summary as target and, with a subfolder added, as source, so
    // at least one of its lines should be too wide.
    wizard->picTarget->txtDest->setText(deep);
    NamedControls::addItem(*wizard->findChild<ListView *>(QStringLiteral("lstSource")), deep + "/documents");
    ASSERT_TRUE(QMetaObject::invokeMethod(wizard.get(), "SetStep", Q_ARG(int, 11), Q_ARG(int, 2)));
    wizard->show();
    // The rows are measured once the window is on screen, when the list has its final width to
    // wrap in.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
    const MLListBox &summary = *wizard->dunmarSummary;
    const QFontMetrics metrics(summary.Font()->toQFont());
    int wrapped = 0;
    // Counts the rows whose text would be wider than the whole list if written on one line,
    // measured in the list's own font.
    for (int row = 0; row < summary.ListCount(); ++row)
        wrapped += metrics.horizontalAdvance(summary.List(short(row))) > summary.width() ? 1 : 0;
    // Without at least one such row, the check of the heights below would prove nothing about
    // wrapping.
    EXPECT_GE(wrapped, 1);
    EXPECT_EQ(rowsShorterThanTheirText(summary), QStringList());
}

} // namespace
