// Editing configurations in the real main window with its real pages: what one
// configuration showed never passes into the next one opened, and names and filter
// sizes a run could not use are refused.
#include "platform/controls/commandframe.h"
#include "platform/dialogs/dialogrunner.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/schedule/configurationlist.h"
#include "program/settings/filteroptions.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"
#include "program/wizard/frmappoptions.h"
#include "tests/program/mainwindow/configurationfiles.h"
#include "tests/testmain/filebytes.h"
#include "tests/testmain/rowclick.h"
#include "tests/testmain/scopedtimezone.h"
#include "tests/testmain/testdialogrunner.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ConfigurationEditsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings("Pendrel", "Pendrel").clear();
        QDir(ConfigurationList::folder()).removeRecursively();
        QDir().mkpath(ConfigurationList::folder());
        // Boxes are recorded and answered No (no saving of edits on the way); an input
        // box takes the next typed text.
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                boxes << box->text();
                return int(QMessageBox::No);
            }
            if (auto *input = qobject_cast<QInputDialog *>(&dialog)) {
                if (typed.isEmpty())
                    return int(QDialog::Rejected);
                input->setTextValue(typed.takeFirst());
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        frmAppOptions::install();
        using namespace modMainDisplayFunctions;
        PrevResizeToX = PrevResizeToY = PrevResizeX = PrevResizeY = 0;
        window = new frmMain;
        window->Form_Load(QString());
        window->tmrSchedule->stop();
        window->setGeometry(100, 100, 700, 560);
        window->show();
    }
    void TearDown() override
    {
        RunState::EditingBackup = false;
        RunState::ConfigChanged = false;
        RunState::OKToExit = true;
        delete window;
        RunState::OKToExit = false;
        modProfile::ZVBFile.clear();
        RunState::LastConfig = 0;
        ProgramWindows::unload(ProgramWindows::find("frmAppOptions"));
        ProgramWindows::setLoader("frmAppOptions", {});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TestDialogRunner::setHandler({});
        QSettings("Pendrel", "Pendrel").clear();
    }

    void addConfiguration(const QString &name, const QByteArray &text)
    {
        QFile file(configurationFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        window->ZVBFileList(false);
    }

    // Clicks the configuration's row in the list.
    void click(const QString &name)
    {
        ListView *list = window->lvConfig;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QTreeWidgetItem *item = list->topLevelItem(row);
            if (item->text(0) == name) {
                clickShownRow(*list, item);
                QApplication::processEvents();
                return;
            }
        }
        FAIL() << "no row " << name.toStdString();
    }

    void trigger(const char *key) { window->DSXP->Commands(QLatin1String(key))->trigger(); }

    // A new main window shown minimised: a minimised window's activations are not the
    // user's, so its first activation comes later.
    void showMinimisedWindow()
    {
        delete window;
        window = new frmMain;
        window->Form_Load(QString());
        window->tmrSchedule->stop();
        window->setGeometry(100, 100, 700, 560);
        window->setWindowState(Qt::WindowMinimized);
        window->show();
        QApplication::processEvents();
    }

    template<class Control>
    Control *control(const char *name) const
    {
        return window->findChild<Control *>(QLatin1String(name));
    }

    frmMain *window = nullptr;
    QStringList boxes;
    QStringList typed;
};

// A configuration with a long interval, deferred, opened and discarded; then one that
// stores no schedule at all: its When panel shows nothing of the first, and saving it
// writes nothing of the first either.
TEST_F(ConfigurationEditsTest, TheWhenPanelShowsOnlyTheOpenedConfiguration)
{
    // East of UTC, where a picker counting in UTC shows the day before and other hours.
    const ScopedTimeZone tokyo("Asia/Tokyo");
    addConfiguration("Archive", "[Backup]\r\nStatus=Deferred\r\nNotBefore=1\r\nNotBeforeDate=5 May 2031\r\n"
                                "[When]\r\nOptManual=False\r\nOptAlways=False\r\nAlwaysAt=21:45:00\r\n"
                                "Every=4321\r\nEveryUnit=4\r\n");
    addConfiguration("Plain", "[Backup]\r\n");
    auto *every = control<QLineEdit>("txEvery");
    auto *unit = control<QComboBox>("cmbEvery");
    auto *deferred = control<QCheckBox>("chkDeferred");
    auto *alwaysAt = control<QDateTimeEdit>("dtAlwaysAt");
    auto *notBefore = control<QDateTimeEdit>("dtNotBefore");
    ASSERT_TRUE(every && unit && deferred && alwaysAt && notBefore);

    click("Archive");
    trigger("miFProperties");
    ASSERT_TRUE(RunState::EditingBackup);
    EXPECT_EQ(every->text(), "4321");
    EXPECT_EQ(unit->currentIndex(), 4);
    EXPECT_TRUE(deferred->isChecked());
    EXPECT_EQ(alwaysAt->time(), QTime(21, 45));
    EXPECT_EQ(notBefore->date(), QDate(2031, 5, 5));
    QTest::mouseClick(window->cmdDiscard, Qt::LeftButton);
    ASSERT_FALSE(RunState::EditingBackup);

    click("Plain");
    trigger("miFProperties");
    ASSERT_TRUE(RunState::EditingBackup);
    EXPECT_EQ(every->text(), "");
    EXPECT_EQ(unit->currentText(), "Days");
    EXPECT_FALSE(deferred->isChecked());
    EXPECT_NE(alwaysAt->time(), QTime(21, 45));
    EXPECT_NE(notBefore->date(), QDate(2031, 5, 5));

    trigger("miFSave");
    const QByteArray saved = fileBytes(configurationFile("Plain"));
    EXPECT_FALSE(saved.contains("4321")) << saved.constData();
    EXPECT_FALSE(saved.contains("Deferred")) << saved.constData();
    EXPECT_FALSE(saved.contains("2031")) << saved.constData();
}

// A name of blanks only would be a row that shows nothing: refused as "/" and a leading
// dot are, and no file is made.
TEST_F(ConfigurationEditsTest, ACloneNamedWithBlanksOnlyIsRefused)
{
    addConfiguration("Docs", "[Backup]\r\nStatus=OK\r\n");
    const QStringList before = QDir(ConfigurationList::folder()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : {QStringLiteral("   "), QStringLiteral("\t "), QStringLiteral("a/b"), QStringLiteral(".x")}) {
        SCOPED_TRACE(name.toStdString());
        boxes.clear();
        click("Docs");
        typed = {name};
        trigger("miNCloneConfiguration");
        EXPECT_EQ(boxes.size(), 1);
        EXPECT_EQ(QDir(ConfigurationList::folder()).entryList(QDir::Files | QDir::Hidden), before);
    }
}

// The Filter page's check: a minimum size above the maximum is refused when the edits
// are saved, the file keeps its sizes; a maximum of nothing or 0 sets no bound.
TEST_F(ConfigurationEditsTest, AMinimumSizeAboveTheMaximumIsNotSaved)
{
    const QByteArray sized = "[Backup]\r\nStatus=OK\r\n[Destination]\r\nBaseDir=" + QDir::tempPath().toUtf8() +
                             "\r\nFileName=Sized.zip\r\n[Entries]\r\n1=" + QDir::tempPath().toUtf8() +
                             "/\r\n[FilterOptions]\r\nMinSizeToProcess=10\r\nMaxSizeToProcess=20\r\n";
    addConfiguration("Sized", sized);
    click("Sized");
    trigger("miFProperties");
    auto *minimum = control<QLineEdit>("txtMinSizeToProcess");
    auto *maximum = control<QLineEdit>("txtMaxSizeToProcess");
    ASSERT_TRUE(minimum && maximum);
    struct Case
    {
        const char *minimum;
        const char *maximum;
        bool refused;
    };
    const Case cases[] = {{"500", "20", true}, {"21", "20", true}, {"20", "20", false},
                          {"500", "", false},  {"600", "0", false}, {"", "20", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.minimum) + " " + c.maximum);
        // A save closes the configuration: it is opened again for the next edit.
        if (!RunState::EditingBackup) {
            click("Sized");
            trigger("miFProperties");
        }
        boxes.clear();
        minimum->clear();
        QTest::keyClicks(minimum, QLatin1String(c.minimum));
        maximum->clear();
        QTest::keyClicks(maximum, QLatin1String(c.maximum));
        const QByteArray before = fileBytes(configurationFile("Sized"));
        trigger("miFSave");
        const QByteArray saved = fileBytes(configurationFile("Sized"));
        if (c.refused) {
            EXPECT_EQ(boxes, QStringList{"The minimum file size cannot be larger than the maximum file size!"});
            EXPECT_EQ(saved, before);
        } else {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
            const QRegularExpression line(QStringLiteral("^MinSizeToProcess=%1\r?$").arg(QLatin1String(c.minimum)),
                                          QRegularExpression::MultilineOption);
            EXPECT_TRUE(QString::fromUtf8(saved).contains(line)) << saved.constData();
        }
    }
}

// The window's first activation may come while a configuration is being opened (a
// window minimised at start-up, where a scheduled run went by, restored as the user
// chooses File > Properties): the configuration opens as stored all the same, with its
// sources, file name, Keep last and schedule, and an edit saved reaches its file.
TEST_F(ConfigurationEditsTest, AConfigurationOpenedAsTheWindowIsFirstActivatedShowsWhatIsStored)
{
    showMinimisedWindow();
    const QByteArray folder = QDir::tempPath().toUtf8();
    addConfiguration("Docs", "[Backup]\r\nStatus=OK\r\n[Destination]\r\nBaseDir=" + folder +
                                 "\r\nFileName=Docs.zip\r\nIfExist=0\r\nKeepLast=3\r\n[Entries]\r\n1=" + folder +
                                 "/\r\n[When]\r\nOptManual=False\r\nOptAlways=True\r\nAlwaysAt=21:45:00\r\nDaily=1\r\n");
    click("Docs");
    // Restored: its first activation is handled with the next messages, those the
    // opening lets through.
    window->setWindowState(Qt::WindowNoState);
    QCoreApplication::postEvent(window, new QEvent(QEvent::WindowActivate));
    trigger("miFProperties");
    ASSERT_TRUE(RunState::EditingBackup);
    EXPECT_EQ(modProfile::ZVBFile, configurationFile("Docs"));
    EXPECT_EQ(NamedControls::text(NamedControls::require(window, "txtFileName")), "Docs.zip");
    EXPECT_EQ(NamedControls::text(NamedControls::require(window, "KeepLast")), "3");
    const QWidget &sources = NamedControls::require(window, "lstSource");
    ASSERT_EQ(NamedControls::itemCount(sources), 1);
    EXPECT_EQ(NamedControls::itemText(sources, 0), QString::fromUtf8(folder) + '/');
    auto *scheduled = control<QRadioButton>("OptManual_1");
    ASSERT_TRUE(scheduled);
    EXPECT_TRUE(scheduled->isChecked());

    NamedControls::setText(NamedControls::require(window, "KeepLast"), "4");
    trigger("miFSave");
    EXPECT_FALSE(RunState::EditingBackup) << boxes.join('\n').toStdString();
    const QByteArray saved = fileBytes(configurationFile("Docs"));
    EXPECT_TRUE(saved.contains("KeepLast=4")) << saved.constData();
    EXPECT_TRUE(saved.contains("FileName=Docs.zip")) << saved.constData();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// A configuration opened before the window's first activation (a window shown from the
// notification area may be given the keyboard only when a box it owns closes) stays open
// through that activation: its edits are kept and Save writes them.
TEST_F(ConfigurationEditsTest, AConfigurationOpenedBeforeTheFirstActivationIsSavedAfterIt)
{
    showMinimisedWindow();
    addConfiguration("Docs", "[Backup]\r\nStatus=OK\r\n[Destination]\r\nBaseDir=" + QDir::tempPath().toUtf8() +
                                 "\r\nFileName=Docs.zip\r\n[Entries]\r\n1=" + QDir::tempPath().toUtf8() +
                                 "/\r\n[When]\r\nOptManual=False\r\nOptAlways=True\r\nAlwaysAt=21:45:00\r\n");
    click("Docs");
    trigger("miFProperties");
    ASSERT_TRUE(RunState::EditingBackup);
    auto *manual = control<QRadioButton>("OptManual_0");
    ASSERT_TRUE(manual);
    manual->click();

    window->setWindowState(Qt::WindowNoState);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window, &activate);
    // Handled once delivered.
    QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
    EXPECT_TRUE(RunState::EditingBackup);
    EXPECT_TRUE(RunState::ConfigChanged);
    EXPECT_EQ(modProfile::ZVBFile, configurationFile("Docs"));
    EXPECT_TRUE(window->DSXP->Commands("miFSave")->isEnabled());
    EXPECT_TRUE(manual->isChecked());

    trigger("miFSave");
    EXPECT_FALSE(RunState::EditingBackup) << boxes.join('\n').toStdString();
    const QByteArray saved = fileBytes(configurationFile("Docs"));
    EXPECT_TRUE(saved.contains("OptManual=True")) << saved.constData();
}

} // namespace
