// Windows on a desk of two monitors: every dialog a command of the main window opens stands
// on the main window's monitor, inside its work area, and stays there after the questions
// it asks while it loads. A child process runs the checks on two offscreen screens of
// different sizes, the primary one on the left and the main window on the right one.
#include "platform/controls/commandframe.h"
#include "platform/disc/discdrive.h"
#include "program/disc/frmwritedisc.h"
#include "program/mainwindow/mainwindowpictures.h"
#include "program/mainwindow/frmmain.h"
#include "program/store/programwindows.h"
#include "program/wizard/frmabout.h"
#include "program/viewers/frmlist.h"
#include "program/wizard/frmappoptions.h"
#include "program/wizard/frmtemplate.h"
#include "program/wizard/frmtip.h"
#include "program/wizard/frmwizard.h"
#include "program/wizard/templateeditor.h"
#include "platform/system/apppath.h"
#include "tests/program/mainwindow/screenchild.h"
#include "tests/program/mainwindow/windowstest.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testdiscbackend.h"
#include "tests/testmain/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QRect LeftScreen(0, 0, 1280, 1024);
const QRect RightScreen(1280, 0, 1600, 900);

// Where a shown window stands: the screen whose work area holds its whole frame.
QString standing(const QWidget &window)
{
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(window.frameGeometry()))
            return screen->name();
    const QRect frame = window.frameGeometry();
    return QStringLiteral("no screen whole (%1,%2 %3x%4)").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

// The program's templates folder with one template in it, Office: the template's file.
QString officeTemplate()
{
    const QString templates = AppPath::inProgramFolder(QStringLiteral("Configurations/Templates"));
    QDir().mkpath(templates);
    QFile office(templates + QStringLiteral("/Office.ZVT"));
    EXPECT_TRUE(office.open(QIODevice::WriteOnly));
    office.write("[Template]\r\nDescription=Office\r\n");
    return office.fileName();
}

// A desk without a disc writer.
class WriterlessDesk : public DiscBackend
{
public:
    WriterlessDesk() { TestDiscBackend::install(this); }
    ~WriterlessDesk() override { TestDiscBackend::install(nullptr); }
    QList<DiscDevice> scan() override { return {}; }
    std::unique_ptr<DiscDrive> grab(const DiscDevice &, QString *) override { return nullptr; }
};

class OwnScreenTest : public WindowsTest
{
protected:
    void SetUp() override
    {
        WindowsTest::SetUp();
        frmAbout::install();
        frmWizard::install();
        // Each modal window is shown where the program put it, looked at and closed; each
        // question is answered No, its owner looked at while it asks.
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                QWidget *owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
                seen << QStringLiteral("asking \"%1\", %2 on %3")
                            .arg(box->text().left(18), owner ? owner->objectName() : QStringLiteral("no owner"),
                                 owner ? standing(*owner) : QString());
                if (owner)
                    asked = owner->frameGeometry();
                box->show();
                QApplication::processEvents();
                boxPlace = box->frameGeometry();
                boxIcon = box->windowIcon().pixmap(32).toImage();
                box->hide();
                return int(QMessageBox::No);
            }
            dialog.show();
            QApplication::processEvents();
            seen << QStringLiteral("%1 on %2").arg(dialog.objectName(), standing(dialog));
            shown = dialog.frameGeometry();
            dialog.hide();
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        for (const char *name : {"frmAbout", "frmWizard"}) {
            ProgramWindows::unload(ProgramWindows::find(QLatin1String(name)));
            ProgramWindows::setLoader(QLatin1String(name), {});
        }
        WindowsTest::TearDown();
    }

    // The main window shown on the right-hand screen, the primary one on the left.
    void showOnTheRight(frmMain &main)
    {
        main.Form_Load(QString());
        main.tmrSchedule->stop();
        main.showNormal();
        main.setGeometry(RightScreen.x() + 100, RightScreen.y() + 80, 900, 640);
        QApplication::processEvents();
        ASSERT_EQ(standing(main), QGuiApplication::screens().at(1)->name());
    }

    QStringList seen;
    QRect asked;
    QRect shown;
    QRect boxPlace;
    QImage boxIcon;
};

TEST_F(OwnScreenTest, DialogsOpenOnTheMainWindowsScreen)
{
    if (!ScreenChild::isChild())
        GTEST_SKIP() << "run on two screens by OnTwoScreens";
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const QString right = QGuiApplication::screens().at(1)->name();
    frmMain main;
    showOnTheRight(main);

    const QString office = officeTemplate();
    const QString templates = QFileInfo(office).path();
    // The quick backup the wizard starts from, as installed.
    ASSERT_TRUE(QFile::copy(TestEnvironment::sourceDir() + "/resources/Defaults/QuickBackup.ZVB",
                            templates + QStringLiteral("/QuickBackup.ZVB")));
    const auto command = [&main](const char *key) {
        QAction *action = main.DSXP->Commands(QLatin1String(key));
        action->setEnabled(true);
        action->trigger();
    };
    struct Case
    {
        const char *what;
        std::function<void()> open;
        QString window;
        QString question; // the first question it asks while it loads; none: empty
    };
    const Case cases[] = {
        {"Options", [&] { command("miVOptions"); }, "frmAppOptions", {}},
        {"About", [&] { command("miHAbout"); }, "frmAbout", {}},
        {"the wizard with templates", [&] { command("miNConfiguration"); }, "frmWizard", {}},
        {"the wizard asking for a first template",
         [&] {
             QFile::remove(office);
             command("miNConfiguration");
         },
         "frmWizard", "No Templates Found"},
    };
    for (const Case &c : cases) {
        seen.clear();
        asked = QRect();
        c.open();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The window and each question it asks on the main window's screen, the window
        // shown last.
        const std::string all = seen.join(" | ").toStdString();
        const QString shownThere = c.window + " on " + right;
        EXPECT_EQ(seen.value(0), c.question.isEmpty() ? shownThere : "asking \"" + c.question + "\", " + shownThere)
            << all;
        EXPECT_EQ(seen.filter(QRegularExpression(" on " + right + '$')), seen) << all;
        EXPECT_EQ(seen.value(seen.size() - 1), shownThere) << all;
        // It stays where it stood while it asked.
        if (asked.isValid()) {
            EXPECT_EQ(shown, asked) << c.what;
        }
    }
}

// The windows with a place of their own, opened for the first time (no place stored yet),
// and the slide-in notice before a scheduled run: all where the user works.
TEST_F(OwnScreenTest, ViewerEditorAndNoticeOpenOnTheMainWindowsScreen)
{
    if (!ScreenChild::isChild())
        GTEST_SKIP() << "run on two screens by OnTwoScreens";
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const QString right = QGuiApplication::screens().at(1)->name();
    frmMain main;
    showOnTheRight(main);

    // The archive viewer from the Tools menu, looked at while it runs and closed.
    frmList::install();
    QAction *viewerCommand = main.DSXP->Commands(QStringLiteral("miTZipViewer"));
    viewerCommand->setEnabled(true);
    QTimer looker;
    QObject::connect(&looker, &QTimer::timeout, [this] {
        QWidget *viewer = ProgramWindows::find(QStringLiteral("frmList"));
        if (viewer && viewer->isVisible()) {
            seen << QStringLiteral("frmList on %1").arg(standing(*viewer));
            viewer->hide();
        }
    });
    looker.start(0);
    viewerCommand->trigger();
    looker.stop();
    ProgramWindows::unload(ProgramWindows::find(QStringLiteral("frmList")));
    ProgramWindows::setLoader(QStringLiteral("frmList"), {});

    // The template editor on a template.
    frmTemplate::install();
    TemplateEditor::ShowTemplate(officeTemplate(), false);
    TemplateEditor::setEditor({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The notice before a scheduled run, with its Defer button, risen to where it dwells.
    frmTip::install();
    main.ShowAppTip(QStringLiteral("Preparing to backup using configuration Office"), 60000, true, true,
                    QStringLiteral("&Defer"), OlePicture());
    frmTip *notice = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *tip = qobject_cast<frmTip *>(window))
            notice = tip;
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([notice] { return notice->tmrTipDelay->isActive(); },
                                TestEnvironment::HangGuardMilliseconds));
    seen << QStringLiteral("frmTip on %1").arg(standing(*notice));
    const QRect work = QGuiApplication::screens().at(1)->availableGeometry();
    // In the work area's bottom right-hand corner.
    EXPECT_EQ(notice->frameGeometry().bottom(), work.bottom()) << seen.join(" | ").toStdString();
    EXPECT_GE(notice->frameGeometry().right(), work.right() - 2) << seen.join(" | ").toStdString();
    notice->HideTip();
    NoticeWindow::setFactory({});
    // Unloaded, as the main window does when the program ends.
    ProgramWindows::unload(notice);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QStringList expected{"frmList on " + right, "frmTemplate on " + right, "frmTip on " + right};
    EXPECT_EQ(seen.join(" | ").toStdString(), expected.join(" | ").toStdString());
}

// On a desk without a disc writer the CD writer says so over itself, where the main
// window is, with the program's icon.
TEST_F(OwnScreenTest, TheNoWriterMessageStandsOverTheWriterOnTheMainWindowsScreen)
{
    if (!ScreenChild::isChild())
        GTEST_SKIP() << "run on two screens by OnTwoScreens";
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const QString right = QGuiApplication::screens().at(1)->name();
    const WriterlessDesk desk;
    frmMain main;
    showOnTheRight(main);
    frmWriteDisc::install();
    QAction *writerCommand = main.DSXP->Commands(QStringLiteral("miTDiscWriter"));
    writerCommand->setEnabled(true);
    writerCommand->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !seen.isEmpty(); }, TestEnvironment::HangGuardMilliseconds));
    EXPECT_EQ(seen, QStringList{"asking \"There are no compa\", frmWriteDisc on " + right});
    EXPECT_TRUE(asked.contains(boxPlace.center())) << boxPlace.x() << ',' << boxPlace.y() << " over " << asked.x()
                                                   << ',' << asked.y();
    EXPECT_EQ(boxIcon, MainWindowPictures::applicationPicture(32).toImage());
    ProgramWindows::unload(ProgramWindows::find(QStringLiteral("frmWriteDisc")));
    ProgramWindows::setLoader(QStringLiteral("frmWriteDisc"), {});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A first start (no place stored): the main window stands whole on the primary screen, in
// the middle of its work area, whichever side of the desk that screen is on; never across
// two screens.
TEST_F(OwnScreenTest, TheFirstMainWindowStandsWholeOnThePrimaryScreen)
{
    if (!ScreenChild::isChild())
        GTEST_SKIP() << "run on two screens by OnTwoScreensEitherPrimary";
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const QScreen *primary = QGuiApplication::primaryScreen();
    frmMain main;
    main.Form_Load(QString());
    main.tmrSchedule->stop();
    QApplication::processEvents();
    ASSERT_TRUE(main.isVisible());
    EXPECT_EQ(standing(main), primary->name());
    const QRect work = primary->availableGeometry();
    EXPECT_LE(qAbs(main.frameGeometry().center().x() - work.center().x()), 1)
        << main.frameGeometry().x() << " on " << work.x() << '+' << work.width();
}

TEST_F(OwnScreenTest, OnTwoScreensEitherPrimary)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    // The first screen listed is the primary one.
    for (const QList<ScreenChild::Screen> &desk : {QList<ScreenChild::Screen>{{LeftScreen, 96}, {RightScreen, 96}},
                                                   QList<ScreenChild::Screen>{{RightScreen, 96}, {LeftScreen, 96}}}) {
        const ScreenChild::Result child =
            ScreenChild::run("OwnScreenTest.TheFirstMainWindowStandsWholeOnThePrimaryScreen", desk);
        ASSERT_TRUE(child.finished) << child.output.toStdString();
        EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.output.toStdString();
    }
}

TEST_F(OwnScreenTest, OnTwoScreens)
{
    if (ScreenChild::isChild())
        GTEST_SKIP() << "this is the child";
    const ScreenChild::Result child =
        ScreenChild::run("OwnScreenTest.*OnTheMainWindowsScreen", {{LeftScreen, 96}, {RightScreen, 96}});
    ASSERT_TRUE(child.finished) << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << child.output.toStdString();
}

} // namespace
