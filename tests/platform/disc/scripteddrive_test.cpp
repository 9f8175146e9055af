#include "tests/platform/disc/discrun.h"
#include "tests/platform/disc/scripteddrive.h"
#include "platform/dialogs/dialogrunner.h"
#include "tests/testmain/testdialogrunner.h"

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
    QSignalSpy errors(&m_engine, &DiscEngine::WriteError);
    EXPECT_EQ(runToEnd(m_engine, [&] { return m_engine.StartWrite(); }),
              QStringLiteral("error 3: SORRY : Write error on the medium"));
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

// A write's stages come in order, each once, whichever of them the poll sees: a stage the
// poll missed is raised when a later one is seen or the write ends well; a write that
// fails or is cancelled gets only the stages it was seen to reach.
TEST_F(ScriptedDriveTest, WriteStagesComeOnceInOrderWhateverThePollSees)
{
    using S = DiscDriveState;
    const QStringList whole = {"PreparingToWrite", "CreatingDirectories", "TrackWriteStart", "ReadBufferStatus",
                               "ClosingTrack", "ClosingSession", "WritingComplete"};
    EngineEvents events(m_engine);
    // Runs an operation to its end; the events of one run show up in the next if any
    // come after the end.
    const auto run = [&](const std::function<bool()> &start) {
        events.names.clear();
        if (!start())
            return QStringList{"refused"};
        const QStringList ends = {"WritingComplete", "WritingCancelled", "WriteError 3"};
        waitUntil([&] { return !events.names.isEmpty() && ends.contains(events.names.last()); });
        return events.names;
    };
    struct Case
    {
        const char *what;
        int busyPolls;
        QList<DiscDriveState> closing;
        bool closeDisc;
        bool ok;
        QStringList events;
    };
    const QList<Case> cases = {
        {"every stage seen", 1, {S::ClosingTrack, S::ClosingSession}, false, true, whole},
        {"each seen twice", 2, {S::ClosingTrack, S::ClosingTrack, S::ClosingSession, S::ClosingSession}, false, true,
         whole},
        {"closing missed", 1, {}, false, true, whole},
        {"closing track missed", 1, {S::ClosingSession}, false, true, whole},
        {"nothing seen", 0, {}, false, true, whole},
        {"disc closed", 1, {}, true, true,
         {"PreparingToWrite", "CreatingDirectories", "TrackWriteStart", "ReadBufferStatus", "ClosingTrack",
          "ClosingDisc", "WritingComplete"}},
        {"failed before closing", 1, {}, false, false,
         {"PreparingToWrite", "CreatingDirectories", "TrackWriteStart", "ReadBufferStatus", "WriteError 3"}},
        {"failed while closing the track", 1, {S::ClosingTrack}, false, false,
         {"PreparingToWrite", "CreatingDirectories", "TrackWriteStart", "ReadBufferStatus", "ClosingTrack",
          "WriteError 3"}},
        {"failed before writing", 0, {}, false, false, {"PreparingToWrite", "CreatingDirectories", "WriteError 3"}},
    };
    for (const Case &c : cases) {
        m_backend.script.busyPolls = c.busyPolls;
        m_backend.script.closing = c.closing;
        m_backend.script.outcome = {c.ok, c.ok ? 0 : 5, {}};
        m_engine.CloseDiscAfterWrite = c.closeDisc;
        EXPECT_EQ(run([&] { return m_engine.StartWrite(); }), c.events) << c.what;
    }
    // The fifo is reported with every poll of a track being written, as the drive gives it.
    EXPECT_TRUE(events.readBuffer.contains(30));
    // A write from an ISO file passes the same stages.
    m_engine.CloseDiscAfterWrite = false;
    m_backend.script.outcome = {true, 0, {}};
    m_backend.script.busyPolls = 0;
    m_backend.script.closing = {};
    const QString iso = m_dir.filePath(QStringLiteral("saved.iso"));
    ASSERT_TRUE(m_engine.SaveImageAsISO(iso));
    // An ISO file brings its folders with it.
    QStringList fromFile = whole;
    fromFile.removeOne("CreatingDirectories");
    EXPECT_EQ(run([&] { return m_engine.WriteDiscFromISO(iso); }), fromFile);
    // A cancelled write ends without the stages it never reached.
    m_backend.script.busyPolls = 100000;
    m_backend.script.closing = {S::ClosingTrack, S::ClosingSession};
    QObject::connect(&m_engine, &DiscEngine::TrackWriteStart, &events, [this] { m_engine.CancelWrite(); });
    EXPECT_EQ(run([&] { return m_engine.StartWrite(); }),
              (QStringList{"PreparingToWrite", "CreatingDirectories", "TrackWriteStart", "ReadBufferStatus",
                           "WritingCancelled"}));
    QTest::qWait(300); // nothing follows the last end
    EXPECT_EQ(events.names.size(), 5);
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
    // Not cancelled, the write would be polled busy far beyond runToEnd's hang guard.
    EXPECT_EQ(runToEnd(m_engine, [&] { return m_engine.StartWrite(); }), QStringLiteral("cancelled"));
}

// The engine's own about box names the disc libraries' versions.
TEST(DiscEngineAboutTest, AboutBoxNamesTheLibraries)
{
    QString text;
    TestDialogRunner::setHandler([&](QDialog &dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(&dialog))
            text = box->text();
        return 0;
    });
    DiscEngine engine;
    engine.AboutBox();
    TestDialogRunner::setHandler({});
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("libburn \\d+\\.\\d+\\.\\d+, libisofs \\d+\\.\\d+\\.\\d+ and libisoburn \\d+\\.\\d+\\.\\d+"))))
        << text.toStdString();
}

} // namespace
