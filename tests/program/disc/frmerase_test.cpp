#include "program/disc/frmerase.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "tests/platform/disc/discrun.h"
#include "tests/platform/disc/scripteddrive.h"
#include "tests/program/disc/discdialoghost.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString EraseWindow = QStringLiteral("frmErase");

// The erase dialog as the main window's commands reach it, over a main window of our own.
class FrmEraseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frmErase::install();
        m_main.setObjectName(QStringLiteral("frmMain"));
        m_main.setGeometry(60, 50, 600, 450); // inside the offscreen screen
        m_main.show();
        RunState::EraseCancelled = false;
    }

    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProgramWindows::setLoader(EraseWindow, {});
        RunState::EraseCancelled = false;
    }

    // Opens the dialog by name, as the dispatcher does.
    static void showErase(DiscEngine &engine, bool silent)
    {
        QWidget *window = ProgramWindows::load(EraseWindow);
        ASSERT_TRUE(window);
        ASSERT_TRUE(QMetaObject::invokeMethod(window, "ShowErase", Q_ARG(DiscEngine *, &engine), Q_ARG(bool, silent)));
    }

    static bool unloaded()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !ProgramWindows::find(EraseWindow);
    }

    QWidget m_main;
};

// The scripted drive with a re-writable disc that holds a closed session.
class FrmEraseScriptedTest : public FrmEraseTest
{
protected:
    void SetUp() override
    {
        FrmEraseTest::SetUp();
        resetScript();
        ASSERT_TRUE(m_engine.SelectDevice(0));
    }

    void resetScript()
    {
        m_backend.script.medium = DiscMedium();
        m_backend.script.medium.ready = true;
        m_backend.script.medium.status = 2;
        m_backend.script.medium.sessions = 1;
        m_backend.script.medium.lastSessionState = 3;
        m_backend.script.medium.rewritable = true;
        m_backend.script.writesRewritable = true;
        m_backend.script.outcome = {true, 0, {}};
    }

    ScriptedBackend m_backend;
    DiscEngine m_engine;
};

// A pseudo-drive that holds an image: the dialog erases it, refuses to close meanwhile and
// goes when the erase is complete, leaving the flag as the caller set it.
TEST_F(FrmEraseTest, ErasesAPseudoDriveHoldingAnImage)
{
    QTemporaryDir dir;
    const QString disc = dir.filePath(QStringLiteral("disc.iso"));
    ASSERT_EQ(writeOneFileSession(disc), QStringLiteral("complete"));
    ASSERT_FALSE(discToc(disc).contains(QStringLiteral("is blank")));
    DiscEngine engine;
    ASSERT_TRUE(engine.SelectDevice(engine.DeviceCount() - 1));

    OwnerEvents owner(engine);
    DialogScript dialogs;
    QStringList seen;
    QPoint centre;
    dialogs.onDialog = [&](QDialog &dialog) {
        auto &erase = static_cast<frmErase &>(dialog);
        dialog.show();
        seen << dialog.windowTitle() << erase.cmdErase->text() << erase.cmdCancel->text()
             << QString::number(erase.chkQuikErase->isChecked()) << erase.chkQuikErase->text();
        centre = dialog.frameGeometry().center();
        EXPECT_EQ(dialog.parentWidget(), &m_main);
        QObject::connect(&engine, &DiscEngine::ErasingDisc, &dialog, [&] { seen << erase.lblStatus->text(); });
        QObject::connect(&engine, &DiscEngine::EraseComplete, &dialog, [&] { seen << erase.lblStatus->text(); });
        QTest::mouseClick(erase.cmdErase, Qt::LeftButton);
        // Erasing from the moment the engine took the erase, before its first event.
        EXPECT_TRUE(owner.events.isEmpty());
        EXPECT_FALSE(erase.cmdErase->isEnabled());
        EXPECT_FALSE(erase.cmdCancel->isEnabled());
        EXPECT_FALSE(dialog.close());
        dialog.reject();
        EXPECT_TRUE(dialog.isVisible());
        QPointer<QDialog> alive(&dialog);
        EXPECT_TRUE(waitUntil([&] { return !alive || !alive->isVisible(); }));
    };
    showErase(engine, false);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Erase Re-Writable CD"), QStringLiteral("&Erase  "),
                                 QStringLiteral("Cance&l"), QStringLiteral("1"), QStringLiteral("Perform Quick Erase"),
                                 QStringLiteral("Erasing Disc...Please Wait!!"),
                                 QStringLiteral("Erase operation complete!!!")}));
    // Centred before it is shown; the frame it gets on show moves it by a few pixels.
    EXPECT_LE((centre - m_main.frameGeometry().center()).manhattanLength(), 8);
    EXPECT_EQ(owner.events, (QStringList{QStringLiteral("ErasingDisc"), QStringLiteral("EraseComplete")}));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(RunState::EraseCancelled);
    EXPECT_TRUE(unloaded());
    const QString toc = discToc(disc);
    EXPECT_TRUE(toc.contains(QStringLiteral("is blank"))) << qPrintable(toc);
    EXPECT_EQ(engine.DiscStatus(), 0);
    DiscDevices::setPseudoDrives({});
}

// Every way out but a completed erase leaves the flag set, with the message of its kind
// owned by the dialog; each new dialog has the quick box ticked.
TEST_F(FrmEraseScriptedTest, EveryOtherWayOutLeavesEraseCancelled)
{
    const auto click = [](QPushButton *frmErase::*button) {
        return [button](frmErase &erase) { QTest::mouseClick(erase.*button, Qt::LeftButton); };
    };
    const struct
    {
        const char *name;
        std::function<void(DriveScript &)> prepare;
        std::function<void(frmErase &)> act;
        QString message;
    } cases[] = {
        {"Cancel", {}, click(&frmErase::cmdCancel), {}},
        {"close box", {}, [](frmErase &erase) { erase.close(); }, {}},
        {"Escape", {}, [](frmErase &erase) { QTest::keyClick(&erase, Qt::Key_Escape); }, {}},
        {"drive without re-writable discs", [](DriveScript &script) { script.writesRewritable = false; },
         click(&frmErase::cmdErase),
         QStringLiteral("information: Selected drive does not support Re-Writable discs. @ frmErase")},
        {"disc not re-writable", [](DriveScript &script) { script.medium.rewritable = false; },
         click(&frmErase::cmdErase), QStringLiteral("information: Disc is not a Re-Writable disc. @ frmErase")},
        {"erase refused", {}, [&](frmErase &erase) {
             ASSERT_TRUE(DiscDevices::claim(QStringLiteral("/dev/scripted0"))); // another instance erases
             QTest::mouseClick(erase.cmdErase, Qt::LeftButton);
             DiscDevices::unclaim(QStringLiteral("/dev/scripted0"));
         },
         QStringLiteral("critical: Error Erasing Disc!!! @ frmErase")},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        resetScript();
        if (test.prepare)
            test.prepare(m_backend.script);
        RunState::EraseCancelled = false;
        DialogScript dialogs;
        bool ticked = false;
        dialogs.onDialog = [&](QDialog &dialog) {
            auto &erase = static_cast<frmErase &>(dialog);
            dialog.show();
            ticked = erase.chkQuikErase->isChecked();
            erase.chkQuikErase->setChecked(false); // a reused dialog would show it clear
            QPointer<QDialog> alive(&dialog);
            test.act(erase);
            EXPECT_TRUE(waitUntil([&] { return !alive || !alive->isVisible(); }));
        };
        showErase(m_engine, false);
        EXPECT_TRUE(ticked);
        EXPECT_TRUE(RunState::EraseCancelled);
        EXPECT_EQ(dialogs.messages, test.message.isEmpty() ? QStringList() : QStringList{test.message});
        for (const QString &title : dialogs.titles)
            EXPECT_EQ(title, QStringLiteral("Pendrel"));
        EXPECT_EQ(m_backend.script.erases, 0);
        EXPECT_TRUE(unloaded());
    }
}

// An error during the erase is shown and keeps the dialog open, both buttons enabled, the
// flag untouched; a second try that completes closes it as a first one would. The
// owning window's handlers see the same events.
TEST_F(FrmEraseScriptedTest, AnErrorDuringTheEraseKeepsTheDialogOpen)
{
    m_backend.script.outcome = {false, 0x2011a, {QStringLiteral("SORRY : Blanking failed")}};
    OwnerEvents owner(m_engine);
    DialogScript dialogs;
    QStringList afterError;
    dialogs.onDialog = [&](QDialog &dialog) {
        auto &erase = static_cast<frmErase &>(dialog);
        dialog.show();
        QTest::mouseClick(erase.cmdErase, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !dialogs.messages.isEmpty(); }));
        QTest::qWait(50);
        afterError << QString::number(dialog.isVisible()) << QString::number(erase.cmdErase->isEnabled())
                   << QString::number(erase.cmdCancel->isEnabled()) << QString::number(RunState::EraseCancelled);
        m_backend.script.outcome = {true, 0, {}};
        erase.chkQuikErase->setChecked(false);
        QPointer<QDialog> alive(&dialog);
        QTest::mouseClick(erase.cmdErase, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !alive || !alive->isVisible(); }));
    };
    showErase(m_engine, false);
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("critical: A device error has occurred. Device Error 131354\r\n"
                                         "Error Data - SORRY : Blanking failed @ frmErase")});
    EXPECT_EQ(afterError, (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")}));
    EXPECT_EQ(owner.events, (QStringList{QStringLiteral("ErasingDisc"), QStringLiteral("WriteError 3 131354"),
                                         QStringLiteral("ErasingDisc"), QStringLiteral("EraseComplete")}));
    EXPECT_EQ(m_backend.script.erases, 2);
    EXPECT_EQ(m_backend.script.quickErases, 1);
    EXPECT_FALSE(RunState::EraseCancelled);
    EXPECT_TRUE(unloaded());
}

// The silent mode erases quickly at once without showing the dialog; a refusal is told
// over the main window.
TEST_F(FrmEraseScriptedTest, SilentModeErasesQuicklyWithoutShowing)
{
    OwnerEvents owner(m_engine);
    DialogScript dialogs;
    int shown = 0;
    dialogs.onDialog = [&](QDialog &) { ++shown; };
    showErase(m_engine, true);
    EXPECT_TRUE(waitUntil([&] { return owner.events.contains(QStringLiteral("EraseComplete")); }));
    EXPECT_EQ(m_backend.script.erases, 1);
    EXPECT_EQ(m_backend.script.quickErases, 1);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(RunState::EraseCancelled);
    EXPECT_TRUE(unloaded());

    m_backend.script.medium.rewritable = false;
    showErase(m_engine, true);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("information: Disc is not a Re-Writable disc. @ frmMain")});
    EXPECT_TRUE(RunState::EraseCancelled);
    EXPECT_TRUE(unloaded());
}

} // namespace
