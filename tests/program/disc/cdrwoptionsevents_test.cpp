#include "tests/platform/disc/discrun.h"
#include "tests/platform/disc/scripteddrive.h"
#include "tests/program/disc/cdpagehost.h"
#include "tests/program/disc/discdialoghost.h"
#include "tests/program/settings/pagehost.h"

#include "platform/dialogs/dialogrunner.h"
#include "platform/disc/discengine.h"
#include "program/disc/cdrwglobals.h"
#include "program/disc/discstep.h"
#include "program/disc/frmerase.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/ui/changemarking.h"
#include "tests/testmain/testdialogrunner.h"

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A main-window host whose run log takes every line (level 2), the page's two events
// recorded, and message boxes answered and recorded.
class DiscEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath("a.txt");
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(200000, 'a'));
        RunState::InScheduled = false;
        RunState::IsCollapsed = false;
        RunState::CurDisk = 0;
        // A main window made by an earlier test leaves its configuration check installed;
        // the stand-in host has none of the controls that check reads.
        modCommon::setConfigurationCheck({});
        answer(QMessageBox::Ok);
    }
    void TearDown() override
    {
        RunLog::close();
        TestDialogRunner::setHandler({});
        RunState::InScheduled = false;
        RunState::CurDisk = 0;
        DiscDevices::setPseudoDrives({});
    }

    // The host, made once the writers are listed, writing natively to the writer.
    void makeHost(const QString &writer)
    {
        host = std::make_unique<CDPageHost>("frmMain");
        host->txtDest->setText(writer);
        host->cd->setNativeWrite(1);
        auto *devices = host->cd->findChild<QComboBox *>("cboDevices");
        devices->setCurrentIndex(devices->findData(writer));
        host->general->setUseLog(1);
        host->general->setLogLevel(RunLog::Full);
        host->general->setAppendLog(false);
        host->general->setLogFileName(dir.filePath("run.ZVL"));
        RunLog::open();
        QObject::connect(host->cd, &CDRWOptions::WritingComplete, [this](bool &error) {
            events << (error ? "WritingComplete true" : "WritingComplete false");
        });
        QObject::connect(host->cd, &CDRWOptions::ErasingComplete, [this](bool &error) {
            events << (error ? "ErasingComplete true" : "ErasingComplete false");
        });
    }

    void answer(QMessageBox::StandardButton button)
    {
        TestDialogRunner::setHandler([this, button](QDialog &dialog) {
            auto &box = static_cast<QMessageBox &>(dialog);
            boxes << box.text();
            icons << box.icon();
            box.done(button);
            return int(button);
        });
    }

    // The run log's lines since the separator, as written ("text|False").
    QStringList logLines()
    {
        RunLog::close();
        QFile file(dir.filePath("run.ZVL"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
        lines.removeFirst(); // the separator
        return lines;
    }

    DiscEngine &engine() { return *host->cd->m_CDWriterXP; }

    QTemporaryDir dir;
    QString source;
    std::unique_ptr<CDPageHost> host;
    QStringList events;
    QStringList boxes;
    QList<QMessageBox::Icon> icons;
};

// Whether the lines hold these in this order (others may come between).
bool inOrder(const QStringList &lines, const QStringList &wanted)
{
    qsizetype at = 0;
    for (const QString &line : lines)
        if (at < wanted.size() && line == wanted[at])
            ++at;
    return at == wanted.size();
}

TEST_F(DiscEventsTest, AWriteToAPseudoDrive)
{
    const QString disc = dir.filePath("disc.iso");
    QFile(disc).open(QIODevice::WriteOnly);
    DiscDevices::setPseudoDrives({disc});
    makeHost(disc);
    ASSERT_EQ(host->cd->Device(), engine().DeviceCount() - 1);
    ASSERT_TRUE(engine().AddFile("/a.txt", source));
    // A file large enough that the engine sees the track being written.
    {
        QFile big(dir.filePath("big.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.resize(qint64(64) << 20);
    }
    ASSERT_TRUE(engine().AddFile("/big.bin", dir.filePath("big.bin")));
    // The read buffer as the main window shows it when the track closes: a successful end
    // hides it again.
    QString readBuffer;
    QObject::connect(&engine(), &DiscEngine::ClosingTrack, host.get(),
                     [&] { readBuffer = host->lblReadBuffer->isHidden() ? "hidden" : host->lblReadBuffer->text(); });
    ASSERT_EQ(runToEnd(engine(), [&] { return engine().StartWrite(); }), "complete");
    EXPECT_TRUE(QRegularExpression("^Read Buffer:  \\d{2,3} %$").match(readBuffer).hasMatch())
        << readBuffer.toStdString();

    const QStringList lines = logLines();
    EXPECT_TRUE(inOrder(lines, {"Preparing to Write....|False", "Creating Directories....|False", "Reading File...2|False",
                                "Preparing to Write Track|False", "Closing Track....|False",
                                "Closing Session....|False"}))
        << lines.join("\n").toStdString();
    EXPECT_EQ(lines.filter("Closing").size(), 2) << lines.join("\n").toStdString();
    EXPECT_EQ(host->StatusBar1->panelText(2), "Closing Session...");
    EXPECT_TRUE(lines.filter("True").isEmpty()) << lines.join("\n").toStdString();
    EXPECT_EQ(events, QStringList{"WritingComplete false"});
    EXPECT_TRUE(host->lblDriveBuffer->isHidden());
    EXPECT_TRUE(host->lblReadBuffer->isHidden());
    EXPECT_EQ(host->lblDriveBuffer->text(), "");
    for (const char *name : {"cboDevices", "cboWriteSpeed", "chkFinalizeDisc", "chkTestWrite", "chkEject",
                             "chkUseJoliet", "chkAutoRun", "txtVolIdentifier"})
        EXPECT_TRUE(host->cd->findChild<QWidget *>(name)->isEnabled()) << name;
    EXPECT_TRUE(boxes.isEmpty());
    // The disc is reloaded before verification: a pseudo-drive has no door.
    EXPECT_TRUE(host->cd->ReloadCD());
}

class ScriptedEventsTest : public DiscEventsTest
{
protected:
    void SetUp() override
    {
        DiscEventsTest::SetUp();
        backend.script.medium.ready = true;
        backend.script.medium.status = 0;
        backend.script.medium.rewritable = true;
        backend.script.medium.freeBlocks = 1000;
        makeHost("/dev/scripted0");
        ASSERT_TRUE(engine().AddFile("/a.txt", source));
    }
    ScriptedBackend backend;
};

// A device error ends the write with the error's text: a box in a manual run only, the
// error line and the page's WritingComplete with true either way.
TEST_F(ScriptedEventsTest, DeviceErrorOfAWrite)
{
    backend.script.outcome = {false, 17, {"SORRY : Write error on the medium"}};
    for (const bool unattended : {false, true}) {
        RunState::InScheduled = unattended;
        events.clear();
        boxes.clear();
        icons.clear();
        ASSERT_EQ(runToEnd(engine(), [&] { return engine().StartWrite(); }),
                  "error 3: SORRY : Write error on the medium");
        const QString text = CDRWGlobals::GetWriteErrorMessage(engine(), 3, 17);
        EXPECT_EQ(text, "A device error has occurred. Device Error 17\r\nError Data - SORRY : Write error on the medium");
        EXPECT_EQ(boxes, unattended ? QStringList() : QStringList{text}) << unattended;
        if (!unattended) {
            EXPECT_EQ(icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
        }
        EXPECT_EQ(events, QStringList{"WritingComplete true"});
        EXPECT_TRUE(host->cd->findChild<QWidget *>("cboDevices")->isEnabled());
    }
    // The error line keeps its text on one line of the log.
    EXPECT_EQ(logLines().filter("|True"),
              QStringList(2, "A device error has occurred. Device Error 17  Error Data - SORRY : Write error on the medium|True"));
}

// An erase ends in the page's ErasingComplete, with true when it failed; never in a
// write's end.
TEST_F(ScriptedEventsTest, AnEraseEndsAsAnErase)
{
    EXPECT_EQ(runToEnd(engine(), [&] { return engine().EraseDisc(true); }), "erased");
    EXPECT_EQ(events, QStringList{"ErasingComplete false"});
    backend.script.outcome = {false, 5, {"FAILURE : Blanking failed"}};
    events.clear();
    for (const bool unattended : {false, true}) {
        RunState::InScheduled = unattended;
        EXPECT_EQ(runToEnd(engine(), [&] { return engine().EraseDisc(true); }), "error 3: FAILURE : Blanking failed");
    }
    EXPECT_EQ(events, (QStringList{"ErasingComplete true", "ErasingComplete true"}));
    EXPECT_TRUE(boxes.isEmpty());
    // No write disabled the writing controls: an erase leaves them as they were.
    host->cd->setNativeWrite(0);
    EXPECT_EQ(runToEnd(engine(), [&] { return engine().EraseDisc(true); }), "error 3: FAILURE : Blanking failed");
    EXPECT_FALSE(host->cd->findChild<QWidget *>("cboDevices")->isEnabled());
    host->cd->setNativeWrite(1);
    // A write after the erase ends as a write again.
    backend.script.outcome = {true, 0, {}};
    events.clear();
    EXPECT_EQ(runToEnd(engine(), [&] { return engine().StartWrite(); }), "complete");
    EXPECT_EQ(events, QStringList{"WritingComplete false"});
    const QStringList lines = logLines();
    EXPECT_TRUE(inOrder(lines, {"Erasing Disc|False", "Erasing Disc|False",
                                "A device error has occurred. Device Error 5  Error Data - FAILURE : Blanking failed|True"}))
        << lines.join("\n").toStdString();
}

// The erase dialog on the page's engine: an error during the erase is told by the dialog
// alone, which stays open with both buttons enabled, and the page raises ErasingComplete
// with true.
TEST_F(ScriptedEventsTest, AFailedEraseThroughTheDialog)
{
    frmErase::install();
    RunState::EraseCancelled = false;
    backend.script.medium.status = 2;
    backend.script.outcome = {false, 5, {"FAILURE : Blanking failed"}};
    DialogScript dialogs;
    QStringList afterError;
    dialogs.onDialog = [&](QDialog &dialog) {
        auto &erase = static_cast<frmErase &>(dialog);
        dialog.show();
        QTest::mouseClick(erase.cmdErase, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !dialogs.messages.isEmpty(); }));
        QTest::qWait(50);
        afterError << QString::number(dialog.isVisible()) << QString::number(erase.cmdErase->isEnabled())
                   << QString::number(erase.cmdCancel->isEnabled()) << events;
        QTest::mouseClick(erase.cmdCancel, Qt::LeftButton);
    };
    QWidget *window = ProgramWindows::load("frmErase");
    ASSERT_TRUE(window);
    ASSERT_TRUE(QMetaObject::invokeMethod(window, "ShowErase", Q_ARG(DiscEngine *, &engine()), Q_ARG(bool, false)));
    EXPECT_EQ(dialogs.messages, QStringList{"critical: A device error has occurred. Device Error 5\r\n"
                                            "Error Data - FAILURE : Blanking failed @ frmErase"});
    EXPECT_EQ(afterError, (QStringList{"1", "1", "1", "ErasingComplete true"}));
    EXPECT_EQ(events, QStringList{"ErasingComplete true"});
    EXPECT_TRUE(RunState::EraseCancelled);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ProgramWindows::find("frmErase"));
    ProgramWindows::setLoader("frmErase", {});
    RunState::EraseCancelled = false;
}

TEST_F(ScriptedEventsTest, ACancelledWrite)
{
    backend.script.busyPolls = 100000;
    ASSERT_EQ(runToEnd(engine(), [&] {
                  if (!engine().StartWrite())
                      return false;
                  QTimer::singleShot(300, host->cd, [this] { host->cd->CancelWrite(); });
                  return true;
              }),
              "cancelled");
    EXPECT_EQ(events, QStringList{"WritingComplete true"});
    EXPECT_TRUE(logLines().contains("Writing Cancelled......|True"));
}

// The replace decision: policy × manual or unattended × the user's answer × whether the
// run's step finds the disc's file its configuration's own. Unattended, only its own file
// is replaced, whatever the policy but "DO NOT Overwrite"; by hand the policy or the answer
// decides.
TEST_F(ScriptedEventsTest, ReplaceDecision)
{
    struct Case
    {
        int policy;
        bool unattended;
        QMessageBox::StandardButton answer;
        bool own;
        bool replaced;
        bool asked;
    };
    const QList<Case> cases = {
        {0, false, QMessageBox::Yes, false, true, true},   {0, false, QMessageBox::No, true, false, true},
        {0, true, QMessageBox::Yes, false, false, false},  {0, true, QMessageBox::No, true, true, false},
        {1, false, QMessageBox::No, false, true, false},   {1, true, QMessageBox::Yes, false, false, false},
        {1, true, QMessageBox::No, true, true, false},     {2, false, QMessageBox::Yes, true, false, false},
        {2, true, QMessageBox::Yes, true, false, false},   {-1, false, QMessageBox::Yes, true, false, false},
        {-1, true, QMessageBox::Yes, true, false, false},
    };
    struct Step : DiscStep
    {
        bool own = false;
        mutable QStringList judged;
        bool CheckCDRW() override { return true; }
        bool DoEraseCD(CDRWNativeWrite::Presence) override { return true; }
        bool DoWriteCD() override { return false; }
        CDRWNativeWrite::NextDisc TakeNextDisc() override { return {}; }
        bool OwnsImported(const QString &imagePath) const override
        {
            judged << imagePath;
            return own;
        }
    } step;
    DiscStep::install(&step);
    QStringList expected;
    for (const Case &c : cases) {
        host->cd->findChild<QComboBox *>("cboReplace")->setCurrentIndex(c.policy);
        RunState::InScheduled = c.unattended;
        answer(c.answer);
        boxes.clear();
        step.own = c.own;
        step.judged.clear();
        bool replace = !c.replaced;
        emit engine().ReplaceImportedISOFile("/Data/old.zip", "/tmp/new.zip", "old.zip", replace);
        EXPECT_EQ(replace, c.replaced) << c.policy << c.unattended << c.own;
        EXPECT_EQ(boxes, c.asked ? QStringList{"Imported file from the last session on this disc: \r\n/Data/old.zip\r\n"
                                               "Would you like to replace it with: \r\n/tmp/new.zip ?"}
                                 : QStringList())
            << c.policy << c.unattended;
        EXPECT_EQ(step.judged, QStringList{"/Data/old.zip"});
        expected << (c.replaced ? "Imported file old.zip will be replaced|False" : "Imported file old.zip not written|True");
    }
    DiscStep::install(nullptr);
    EXPECT_EQ(logLines(), expected);
}

// The display of a write's progress, event by event.
TEST_F(ScriptedEventsTest, ProgressOnTheMainWindow)
{
    DiscEngine &e = engine();
    emit e.CachingTrackStatus(10); // no track cached yet: nothing
    emit e.CachingTrack(1, 0);
    emit e.CachingTrackStatus(10);
    emit e.CachingTrack(1, 200);
    emit e.CachingTrackStatus(1);    // 0.5 % rounds to 0
    emit e.CachingTrackStatus(200);
    emit e.PreparingToWrite();
    EXPECT_FALSE(host->cd->findChild<QWidget *>("cboDevices")->isEnabled());
    EXPECT_EQ(host->MajorStatus->Caption(), "");
    emit e.ReadBufferStatus(5);
    EXPECT_EQ(host->lblReadBuffer->text(), "Read Buffer:  05 %");
    EXPECT_FALSE(host->lblReadBuffer->isHidden());
    emit e.TrackWriteStart(1, 200);
    EXPECT_EQ(host->lblMinorStatus->text(), "Preparing to Write Track");
    emit e.TrackWriteStatus(1, 101, 100);
    EXPECT_EQ(host->lblDriveBuffer->text(), "Drive Buffer: 100 %");
    EXPECT_EQ(host->MinorStatus->value(), 50); // 50.5 to even
    EXPECT_EQ(host->MajorStatus->value(), 50);
    EXPECT_EQ(host->lblMinorStatus->text(), "Creating Data CD");
    EXPECT_TRUE(host->StatusBar1->panelText(2).startsWith("Elapsed Time: "));
    RunState::CurDisk = 3;
    emit e.TrackWriteStatus(1, 150, 7);
    EXPECT_EQ(host->lblMinorStatus->text(), "Creating Data CD (3)");
    EXPECT_EQ(host->MinorStatus->value(), 75);
    RunState::IsCollapsed = true;
    emit e.TrackWriteStart(2, 0);
    emit e.TrackWriteStatus(2, 10, 7); // no blocks: the track stays at 0, the run goes on
    EXPECT_EQ(host->AltMinorStatus->value(), 0);
    EXPECT_EQ(host->AltMajorStatus->value(), 100);
    RunState::IsCollapsed = false;
    emit e.ClosingTrack(1);
    EXPECT_EQ(host->StatusBar1->panelText(2), "Closing Track....");
    emit e.ClosingSession();
    EXPECT_EQ(host->StatusBar1->panelText(2), "Closing Session...");
    emit e.WritingCancelled();
    // Only a successful end hides the buffer labels.
    EXPECT_FALSE(host->lblDriveBuffer->isHidden());
    EXPECT_EQ(host->lblDriveBuffer->text(), "Drive Buffer: 07 %");
    EXPECT_EQ(host->cd->DriveBufferPercent(), "Drive Buffer: 07 %");
    host->cd->setReadBufferPercent("R");
    EXPECT_EQ(host->lblReadBuffer->text(), "R");
    EXPECT_EQ(logLines(), (QStringList{"Caching Track - 00 %|False", "Caching Track - 100 %|False",
                                       "Preparing to Write....|False", "Preparing to Write Track|False",
                                       "Preparing to Write Track|False", "Closing Track....|False",
                                       "Closing Session....|False", "Writing Cancelled......|True"}));
}

} // namespace
