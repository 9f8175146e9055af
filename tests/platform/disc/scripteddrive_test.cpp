#include "tests/platform/disc/discrun.h"
#include "tests/platform/disc/scripteddrive.h"
#include "platform/dialogs/dialogrunner.h"

#include <QMessageBox>
#include <QRegularExpression>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The scripted drive as the engine's only writer, with one file in the image.
class ScriptedDriveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile file(m_dir.filePath(QStringLiteral("a.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("alpha\n");
        file.close();
        m_backend.script.medium.ready = true;
        m_backend.script.medium.status = 0;
        m_backend.script.medium.rewritable = true;
        m_backend.script.medium.freeBlocks = 1000;
        ASSERT_EQ(m_engine.DeviceCount(), 1);
        ASSERT_TRUE(m_engine.SelectDevice(0));
        ASSERT_TRUE(m_engine.AddFile(QStringLiteral("/a.txt"), file.fileName()));
    }

    QTemporaryDir m_dir;
    ScriptedBackend m_backend;
    DiscEngine m_engine;
};

TEST_F(ScriptedDriveTest, ListsTheDriveByItsIdentity)
{
    EXPECT_EQ(m_engine.DeviceDriveLetter(0), QStringLiteral("/dev/scripted0"));
    EXPECT_EQ(m_engine.DeviceVendor(0), QStringLiteral("SCRIPTED"));
    EXPECT_EQ(m_engine.DeviceProduct(0), QStringLiteral("DRIVE"));
}

TEST_F(ScriptedDriveTest, DeviceErrorEndsInOneWriteErrorWithItsText)
{
    m_backend.script.outcome = {false, 0x20114, {QStringLiteral("SORRY : Write error on the medium")}};
    QElapsedTimer timer;
    timer.start();
    QSignalSpy errors(&m_engine, &DiscEngine::WriteError);
    EXPECT_EQ(runToEnd(m_engine, [&] { return m_engine.StartWrite(); }),
              QStringLiteral("error 3: SORRY : Write error on the medium"));
    EXPECT_LT(timer.elapsed(), 3000);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][1].toInt(), 0x20114);
}

TEST_F(ScriptedDriveTest, ANeverReadyMediumRefusesWritesAndErases)
{
    m_backend.script.medium = DiscMedium();
    EXPECT_FALSE(m_engine.MediaReady());
    EXPECT_TRUE(runToEnd(m_engine, [&] { return m_engine.StartWrite(); }).startsWith(QStringLiteral("refused")));
    EXPECT_FALSE(m_engine.EraseDisc(true));
    EXPECT_EQ(m_backend.script.writes + m_backend.script.erases, 0);
    // A refused start leaves the drive free for the next operation.
    m_backend.script.medium.ready = true;
    m_backend.script.medium.status = 0;
    m_backend.script.medium.freeBlocks = 1000;
    EXPECT_EQ(runToEnd(m_engine, [&] { return m_engine.StartWrite(); }), QStringLiteral("complete"));
}

// Closing runs in the background like a write and ends in one event; a failed close ends
// in WriteError with the library's text.
TEST_F(ScriptedDriveTest, AnOpenSessionIsClosedOnce)
{
    m_backend.script.medium.status = 1;
    m_backend.script.medium.sessions = 1;
    m_backend.script.medium.lastSessionState = 1;
    EXPECT_EQ(m_engine.LastSessionState(), 1);
    QStringList order;
    QObject::connect(&m_engine, &DiscEngine::ClosingSession, [&] { order << QStringLiteral("session"); });
    QObject::connect(&m_engine, &DiscEngine::ClosingDisc, [&] { order << QStringLiteral("disc"); });
    QObject::connect(&m_engine, &DiscEngine::TrackWriteStart, [&] { order << QStringLiteral("track"); });
    m_engine.CancelWrite(); // nothing runs
    EXPECT_EQ(runToEnd(m_engine, [&] {
                  const bool started = m_engine.CloseSessionOrDisc(false);
                  m_engine.CancelWrite(); // a close cannot be stopped
                  return started;
              }),
              QStringLiteral("complete"));
    EXPECT_EQ(order, QStringList{QStringLiteral("session")});
    EXPECT_EQ(m_engine.LastSessionState(), 3);
    EXPECT_FALSE(m_engine.CloseSessionOrDisc(true));
    EXPECT_EQ(m_backend.script.closes, 1);

    m_backend.script.medium.lastSessionState = 1;
    m_backend.script.outcome = {false, 0x2014a, {QStringLiteral("SORRY : Cannot close the session")}};
    EXPECT_EQ(runToEnd(m_engine, [&] { return m_engine.CloseSessionOrDisc(true); }),
              QStringLiteral("error 3: SORRY : Cannot close the session"));
    EXPECT_EQ(order, (QStringList{QStringLiteral("session"), QStringLiteral("disc")}));
    EXPECT_EQ(m_engine.LastSessionState(), 1);
}

// Handlers open modal boxes: while one is open the poll does not run again, and the
// operation still ends once.
TEST_F(ScriptedDriveTest, NoEventArrivesWhileAHandlerWaits)
{
    m_backend.script.busyPolls = 5;
    int statusInsideWait = 0;
    bool waiting = false;
    QObject::connect(&m_engine, &DiscEngine::TrackWriteStatus, [&] {
        if (waiting)
            ++statusInsideWait;
    });
    QObject::connect(&m_engine, &DiscEngine::TrackWriteStart, [&] {
        waiting = true;
        QTest::qWait(600); // a modal box's loop: timers fire meanwhile
        waiting = false;
    });
    EXPECT_EQ(runToEnd(m_engine, [&] { return m_engine.StartWrite(); }), QStringLiteral("complete"));
    EXPECT_EQ(statusInsideWait, 0);
}

TEST_F(ScriptedDriveTest, EraseRaisesErasingThenComplete)
{
    m_backend.script.medium.status = 2;
    QStringList order;
    QObject::connect(&m_engine, &DiscEngine::ErasingDisc, [&] { order << QStringLiteral("erasing"); });
    QObject::connect(&m_engine, &DiscEngine::EraseComplete, [&] { order << QStringLiteral("complete"); });
    EXPECT_EQ(runToEnd(m_engine, [&] { return m_engine.EraseDisc(false); }), QStringLiteral("erased"));
    EXPECT_EQ(order, (QStringList{QStringLiteral("erasing"), QStringLiteral("complete")}));
    // A medium that cannot be erased refuses.
    m_backend.script.medium.rewritable = false;
    EXPECT_FALSE(m_engine.EraseDisc(true));
}

TEST_F(ScriptedDriveTest, CancelledWriteEndsOnce)
{
    m_backend.script.busyPolls = 100000;
    QObject::connect(&m_engine, &DiscEngine::TrackWriteStart, [&] { m_engine.CancelWrite(); });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(runToEnd(m_engine, [&] { return m_engine.StartWrite(); }), QStringLiteral("cancelled"));
    EXPECT_LT(timer.elapsed(), 3000);
}

// The engine's own about box names the disc libraries' versions.
TEST(DiscEngineAboutTest, AboutBoxNamesTheLibraries)
{
    QString text;
    DialogRunner::setHandler([&](QDialog &dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(&dialog))
            text = box->text();
        return 0;
    });
    DiscEngine engine;
    engine.AboutBox();
    DialogRunner::setHandler({});
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("libburn \\d+\\.\\d+\\.\\d+, libisofs \\d+\\.\\d+\\.\\d+ and libisoburn \\d+\\.\\d+\\.\\d+"))))
        << text.toStdString();
}

} // namespace
