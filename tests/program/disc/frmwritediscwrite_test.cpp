/*
 * Checks how the disc-writing window behaves while its engine prepares, writes, closes, fails or
 * is cancelled, and what ends up on the disc. Some tests emit engine signals by hand and compare
 * bars, labels and panel texts; others run whole writes against a pseudo-drive file or a scripted
 * drive. The fixture's lists tie the steps together: a test queues replies in answers or other,
 * triggers a window action, then compares the texts gathered in boxes, which it clears before the
 * next step. Backends and dialog loaders are program-wide, so they are put in place before the
 * window needs them and taken away after it.
 */
#include "tests/program/disc/writediscfixture.h"

#include "program/disc/cdrwglobals.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "tests/platform/disc/scripteddrive.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrl>

#include <iostream>

namespace {

// Builds the expected entry for a box that carries the application name, in the form in which
// boxes holds it: prefix, colon, space, text. Boxes with another prefix, such as "Save as ISO
// File: ", are spelled out in the tests.
QString app(const QString &text)
{
    return QCoreApplication::applicationName() + QStringLiteral(": ") + text;
}

// A backend that lists no writer at all.
class NoWriters : public DiscBackend
{
public:
    // Installation lasts as long as the object. Create it before the window, which looks for
    // writers when it is built, and delete the window before it goes out of scope.
    NoWriters() { TestDiscBackend::install(this); }
    ~NoWriters() override { TestDiscBackend::install(nullptr); }
    QList<DiscDevice> scan() override { return {}; }
    // With an empty scan there is no device to pass here; null only completes the interface, and
    // the error text is left as it was.
    std::unique_ptr<DiscDrive> grab(const DiscDevice &, QString *) override { return nullptr; }
};

// The disc dialogs: they record the calls made on them.
class DiscDialogRecorder : public QDialog
{
    Q_OBJECT

public:
    // The object name is copied into each recorded call, which is how a test tells the two dialogs
    // apart.
    explicit DiscDialogRecorder(const QString &name) { setObjectName(name); }

    // Q_INVOKABLE makes the method callable by name through the meta-object, so a caller need not
    // know this class. That needs Q_OBJECT, and Q_OBJECT in a .cpp file needs the .moc include at
    // the end. There is no silent argument here, so false is recorded.
    Q_INVOKABLE void ShowDiscInfo(DiscEngine *engine, QWidget *parent) { calls << Call{objectName(), engine, parent, false}; }
    // Records a null parent, since this call passes none. Nothing is erased: a test that expects
    // the old contents to be gone relies on the write that follows.
    Q_INVOKABLE void ShowErase(DiscEngine *engine, bool silent)
    {
        calls << Call{objectName(), engine, nullptr, silent};
        // Reports the cancel through the shared run state, as the method returns nothing. The flag
        // is only raised here; with cancelsErase false it stays as it was found.
        if (cancelsErase)
            RunState::EraseCancelled = true;
    }

    // The pointers are kept for comparing addresses and are not owned; they must not be followed
    // once the window has been deleted.
    struct Call
    {
        QString window;
        DiscEngine *engine;
        QWidget *parent;
        bool silent;
    };
    // Static because the dialogs are created by a loader in the middle of a menu action, where the
    // test holds no pointer to them. The list outlives dialogs and tests, so clear it before
    // counting.
    static inline QList<Call> calls;
    // The erase dialog closes as cancelled.
    static inline bool cancelsErase = false;
};

} // namespace

// Adds to the fixture a way to play the engine's part, so that reports can come in orders and with
// figures that a real write would hardly give.
class WriteDiscReportsTest : public WriteDiscTest
{
protected:
    // Emits an engine report as the engine would.
    template<typename Signal, typename... Args>
    void report(Signal signal, Args... args)
    {
        (window->CDWriterXP1->*signal)(args...);
    }
};

// Progress figures as a table: percentages halve to even, a bar keeps its value when
// given one outside 0 to 100.
TEST_F(WriteDiscReportsTest, ProgressReportsShowTheirFigures)
{
    open();
    StatusBar &status = *window->sbrStatus;
    // Before any track start: no block count, both bars at 0, label and text still set.
    report(&DiscEngine::TrackWriteStatus, 1, qint64(5), 20);
    EXPECT_EQ(window->prgTrackProgress->value(), 0);
    EXPECT_EQ(window->prgTotalProgress->value(), 0);
    EXPECT_EQ(window->lblDriveBuffer->text(), QStringLiteral("Drive Buffer: 20 %"));
    EXPECT_EQ(status.panelText(1), QStringLiteral("Writing Track #01... "));

    // This report turns the window busy: Cancel on, Write Disc off, closing refused through
    // mblnUnloadOk. The reports that follow leave that state alone until one of the ends below.
    report(&DiscEngine::PreparingToWrite);
    EXPECT_EQ(status.panelText(1), QStringLiteral("Preparing to Write...."));
    EXPECT_TRUE(window->cmdCancel->isEnabled());
    EXPECT_FALSE(window->cmdWriteDisc->isEnabled());
    EXPECT_FALSE(window->mblnUnloadOk);
    report(&DiscEngine::CreatingDirectories);
    EXPECT_EQ(status.panelText(1), QStringLiteral("Creating Directories...."));
    // Caching without a block count keeps panel 1.
    report(&DiscEngine::CachingTrackStatus, qint64(10));
    EXPECT_EQ(status.panelText(1), QStringLiteral("Creating Directories...."));
    // Of 200 blocks, 50 are 25 %. One block is 0.5 %, which halves to the even 0 and is shown with
    // two digits as 00.
    report(&DiscEngine::CachingTrack, 1, qint64(200));
    report(&DiscEngine::CachingTrackStatus, qint64(50));
    EXPECT_EQ(status.panelText(1), QStringLiteral("Caching Track - 25 %"));
    report(&DiscEngine::CachingTrackStatus, qint64(1));
    EXPECT_EQ(status.panelText(1), QStringLiteral("Caching Track - 00 %"));
    // A count of 0 gives nothing to divide by; the panel must then show 00 % whatever number of
    // blocks is reported.
    report(&DiscEngine::CachingTrack, 1, qint64(0));
    report(&DiscEngine::CachingTrackStatus, qint64(7));
    EXPECT_EQ(status.panelText(1), QStringLiteral("Caching Track - 00 %"));

    report(&DiscEngine::TrackWriteStart, 1, qint64(8));
    EXPECT_EQ(status.panelText(1), QStringLiteral("Preparing to Write Track #01"));
    // One row is one TrackWriteStatus report for a track of 8 blocks, with the figures it must
    // leave behind. During track 1 both bars agree, as no earlier track adds to the total.
    struct Case
    {
        int track;
        qint64 written;
        int buffer;
        int trackBar, totalBar;
        const char *driveBuffer;
    };
    // The order of the rows matters: 12 of 8 blocks is 150 %, which the bars refuse, so the 100s
    // expected in the last row are those set by the row before it.
    const Case cases[] = {
        {1, 1, 37, 12, 12, "Drive Buffer: 37 %"},   // 12.5 → 12
        {1, 3, 5, 38, 38, "Drive Buffer: 05 %"},    // 37.5 → 38
        {1, 8, 100, 100, 100, "Drive Buffer: 100 %"},
        {1, 12, 0, 100, 100, "Drive Buffer: 00 %"}, // 150 refused by both bars
    };
    for (const Case &c : cases) {
        report(&DiscEngine::TrackWriteStatus, c.track, c.written, c.buffer);
        EXPECT_EQ(window->prgTrackProgress->value(), c.trackBar) << c.written;
        EXPECT_EQ(window->prgTotalProgress->value(), c.totalBar) << c.written;
        // The buffer figure has at least two digits: 5 becomes 05, while 100 keeps its three.
        EXPECT_EQ(window->lblDriveBuffer->text(), QLatin1String(c.driveBuffer));
    }
    // Brings the total to 38 (3 of 8 is 37.5) before track 2 starts. As 38 is neither 0, 50 nor
    // 100, the check after track 2's report can tell a kept value from a newly set one.
    report(&DiscEngine::TrackWriteStart, 1, qint64(8));
    report(&DiscEngine::TrackWriteStatus, 1, qint64(3), 0);
    EXPECT_EQ(window->prgTotalProgress->value(), 38);
    // Track 2 with 400 of 800: the total would be 150 and keeps its value.
    report(&DiscEngine::TrackWriteStart, 2, qint64(800));
    EXPECT_EQ(status.panelText(1), QStringLiteral("Preparing to Write Track #02"));
    // A track start empties the track bar, so the 50 checked next comes from 400 of 800 and not
    // from an earlier track.
    EXPECT_EQ(window->prgTrackProgress->value(), 0);
    report(&DiscEngine::TrackWriteStatus, 2, qint64(400), 50);
    EXPECT_EQ(window->prgTrackProgress->value(), 50);
    EXPECT_EQ(window->prgTotalProgress->value(), 38);
    EXPECT_EQ(status.panelText(1), QStringLiteral("Writing Track #02... "));

    // This label has two spaces after the colon where the drive buffer label has one; the
    // comparison is exact, so keep them.
    report(&DiscEngine::ReadBufferStatus, 5);
    EXPECT_EQ(window->lblReadBuffer->text(), QStringLiteral("Read Buffer:  05 %"));
    report(&DiscEngine::ReadBufferStatus, 100);
    EXPECT_EQ(window->lblReadBuffer->text(), QStringLiteral("Read Buffer:  100 %"));
    // Goes to panel 2, so it does not overwrite the stage of the write shown in panel 1.
    report(&DiscEngine::ReadingFile, qint64(17));
    EXPECT_EQ(status.panelText(2), QStringLiteral("Reading File...17"));
    report(&DiscEngine::ClosingTrack, 1);
    EXPECT_EQ(status.panelText(1), QStringLiteral("Closing Track...."));
    report(&DiscEngine::ClosingSession);
    EXPECT_EQ(status.panelText(1), QStringLiteral("Closing Session...."));
    report(&DiscEngine::ClosingDisc);
    EXPECT_EQ(status.panelText(1), QStringLiteral("Closing Disc...."));
    report(&DiscEngine::TrackFileError, 1, QStringLiteral("/data/a.txt"));
    EXPECT_EQ(status.panelText(1), CDRWGlobals::GetFileErrorMessage(1, QStringLiteral("/data/a.txt")));
    // Covers the reports up to here, the file error included: a file that fails is named in panel
    // 1 and must not stop the write with a box.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();

    // The three ends: each leaves the window idle with its text and box.
    report(&DiscEngine::WritingCancelled);
    EXPECT_EQ(status.panelText(1), QStringLiteral("Writing Cancelled......"));
    EXPECT_EQ(boxes, QStringList{app(QStringLiteral("Writing Cancelled!"))});
    EXPECT_TRUE(window->mblnUnloadOk);
    EXPECT_FALSE(window->cmdCancel->isEnabled());
    // The bars keep their last values.
    EXPECT_EQ(window->prgTrackProgress->value(), 50);
    boxes.clear();
    // Makes the window busy again, so that mblnUnloadOk being true further down is the work of
    // WriteError and not left over from the cancel. It also takes the track bar from 50 back to 0.
    report(&DiscEngine::PreparingToWrite);
    EXPECT_EQ(window->prgTrackProgress->value(), 0);
    // The box must carry the message built from both numbers and the engine, while panel 1 gets a
    // fixed short text.
    report(&DiscEngine::WriteError, 3, 42);
    EXPECT_EQ(boxes, QStringList{app(CDRWGlobals::GetWriteErrorMessage(*window->CDWriterXP1, 3, 42))});
    EXPECT_EQ(status.panelText(1), QStringLiteral("A write error occurred.."));
    EXPECT_TRUE(window->mblnUnloadOk);
}

// Panel 1's texts through a write, one entry per change, and whether the window was busy
// at every progress report.
class PanelFollower
{
public:
    // Connect a follower after the window has made its own connections: Qt calls slots in the
    // order of connection, so the panel already holds the new text when follow reads it. The
    // window must be shown before the write, or the visibility check fails.
    explicit PanelFollower(frmWriteDisc &window)
    {
        // Equal texts in a row are one entry, so a hundred progress reports for track 1 add
        // "Writing Track #01... " once. A text that comes back after another one is entered again.
        const auto follow = [this, &window] {
            const QString text = window.sbrStatus->panelText(1);
            if (texts.isEmpty() || texts.last() != text)
                texts << text;
        };
        DiscEngine *engine = window.CDWriterXP1;
        // The list deduces a single pointer type, so it can hold just the signals without
        // arguments. Those with arguments are connected one by one below; follow takes none, and
        // Qt drops the surplus.
        for (auto signal : {&DiscEngine::PreparingToWrite, &DiscEngine::CreatingDirectories,
                            &DiscEngine::ClosingSession, &DiscEngine::ClosingDisc, &DiscEngine::WritingComplete})
            QObject::connect(engine, signal, &m_connections, follow);
        QObject::connect(engine, &DiscEngine::TrackWriteStart, &m_connections, follow);
        QObject::connect(engine, &DiscEngine::ClosingTrack, &m_connections, follow);
        // Really tries to close the window at a progress report: while busy, close() must return
        // false and leave the window visible. The chain stops at its first false term, so after
        // one failure the flag stays false and close() is not called again.
        QObject::connect(engine, &DiscEngine::TrackWriteStatus, &m_connections, [this, &window, follow] {
            follow();
            ++reports;
            busyThroughout = busyThroughout && window.cmdCancel->isEnabled() && !window.cmdWriteDisc->isEnabled()
                             && !window.close() && window.isVisible();
        });
    }

    QStringList texts;
    int reports = 0;
    // Starts true and stays so if no progress report comes, so it proves something only when
    // reports is above 0.
    bool busyThroughout = true;

private:
    // The follower's connections end with it.
    QObject m_connections;
};

// A write from the window to a pseudo-drive (PENDREL_WRITE_TEST_MB makes its file larger,
// so that more progress reports come).
TEST_F(WriteDiscReportsTest, AWriteToAPseudoDriveRunsBusyFromPreparingToComplete)
{
    // An unset or non-numeric variable reads as 0 and is raised to 1, giving a file of 1048576
    // bytes. The cast to qsizetype in the next line keeps the product out of int, which 2048 MB
    // would overflow.
    const int megabytes = qMax(1, qEnvironmentVariableIntValue("PENDREL_WRITE_TEST_MB"));
    writeFile(path(QStringLiteral("src/a.txt")), QByteArray(qsizetype(megabytes) * 1024 * 1024, 'a'));
    writeFile(path(QStringLiteral("src/sub/b.txt")), "b\n");
    open();
    // The test owns the drop data and must keep it alive for the length of the OLEDragDrop call.
    // The dropped folder itself goes to the disc, so its files are found under /src there.
    std::unique_ptr<QMimeData> data(new QMimeData);
    data->setUrls({QUrl::fromLocalFile(path(QStringLiteral("src")))});
    window->OLEDragDrop(data.get());
    // Must exist before the click, or the first text, "Preparing to Write....", could be missed;
    // the window is shown before it because the follower checks visibility.
    PanelFollower panel(*window);
    window->show();
    window->cmdWriteDisc_Click();
    ASSERT_TRUE(waitForBox(QStringLiteral("Writing is complete!"))) << boxes.join(u'\n').toStdString();
    // For a person reading the output; no check depends on these figures, which vary with the file
    // size and the drive.
    std::cerr << "panel 1: " << panel.texts.join(QStringLiteral(" | ")).toStdString() << " (" << panel.reports
              << " progress reports)\n";
    EXPECT_TRUE(panel.busyThroughout);
    EXPECT_TRUE(window->mblnUnloadOk);
    // Compares the first two entries here and the last three below, leaving those between open.
    // The scripted drive test compares a whole list.
    EXPECT_EQ(panel.texts.mid(0, 2), (QStringList{"Preparing to Write....", "Creating Directories...."}));
    // The fifo's last report stays on the label.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Read Buffer:  \\d{2,3} %$")).match(window->lblReadBuffer->text()).hasMatch())
        << window->lblReadBuffer->text().toStdString();
    EXPECT_EQ(panel.texts.mid(panel.texts.size() - 3),
              (QStringList{"Closing Track....", "Closing Session....", "Writing Complete!"}));
    EXPECT_EQ(boxes, QStringList{app(QStringLiteral("Writing is complete!"))});
    EXPECT_EQ(sessionLines(toc()), 1) << toc().toStdString();
    // Starts at -1 so that a tool which never sets it cannot pass for success. diff prints nothing
    // and exits with 0 when both trees are equal, and both are checked.
    int exitCode = -1;
    EXPECT_EQ(runTool(QStringLiteral("diff"), {QStringLiteral("-r"), path(QStringLiteral("src")), extract() + QStringLiteral("/src")}, &exitCode),
              QString());
    EXPECT_EQ(exitCode, 0);
}

// The tray opens after a real write only; the recorder commands reach the engine.
TEST_F(WriteDiscReportsTest, TheTrayOpensOnlyAfterARealWrite)
{
    // The medium is described before the window is created, because the writer and its speeds are
    // expected in the lists right after construction.
    ScriptedBackend backend;
    backend.script.medium.ready = true;
    backend.script.medium.status = 0;
    backend.script.medium.freeBlocks = 300000;
    backend.script.medium.maxSpeed = 10;
    backend.script.medium.burnProof = true;
    writeFile(path(QStringLiteral("a.txt")), "a\n");
    window = new frmWriteDisc;
    ASSERT_EQ(window->cboDevices->count(), 1);
    EXPECT_EQ(window->cboDevices->itemText(0), QStringLiteral("/dev/scripted0: DRIVE SCRIPTED"));
    // The current drive is a row index from 0; the test without writers expects -1 for none.
    EXPECT_EQ(window->mintCurrentDrive, 0);
    QStringList speeds;
    for (int row = 0; row < window->cboWriteSpeed->count(); ++row)
        speeds << window->cboWriteSpeed->itemText(row);
    // A top speed of 10 must be offered first, followed by the lower steps 6, 2 and 1, with the
    // fastest selected.
    EXPECT_EQ(speeds, (QStringList{"10x", "6x", "2x", "1x"}));
    EXPECT_EQ(window->cboWriteSpeed->currentIndex(), 0);
    // Burn Proof: offered where supported, unticked by every choice of writer, disabled
    // while busy.
    EXPECT_TRUE(window->chkUseBurnProof->isEnabled());
    // Ticked first so that the untick can be seen. Choosing the same writer again is enough to
    // clear it.
    window->chkUseBurnProof->setChecked(true);
    window->cboDevices_Click();
    EXPECT_FALSE(window->chkUseBurnProof->isChecked());
    window->EnableForm(false);
    EXPECT_FALSE(window->chkUseBurnProof->isEnabled());
    window->EnableForm(true);
    EXPECT_TRUE(window->chkUseBurnProof->isEnabled());
    // Hands the file straight to the engine, without a drop on the window; the write takes its
    // contents from the engine either way.
    window->CDWriterXP1->AddFile(QStringLiteral("/a.txt"), path(QStringLiteral("a.txt")));
    window->show();
    // Writes the same file as a test and then for real. Both passes must show the same texts and
    // differ in the tray alone: 0 ejects, then 1. The script's count runs on, so each pass
    // measures from its own start.
    for (const bool test : {true, false}) {
        boxes.clear();
        const int ejects = backend.script.ejects;
        window->chkTestWrite->setChecked(test);
        PanelFollower panel(*window);
        window->cmdWriteDisc_Click();
        ASSERT_TRUE(waitForBox(QStringLiteral("Writing is complete!"))) << boxes.join(u'\n').toStdString();
        EXPECT_EQ(panel.texts, (QStringList{"Preparing to Write....", "Creating Directories....", "Preparing to Write Track #01",
                                            "Writing Track #01... ", "Closing Track....", "Closing Session....",
                                            "Writing Complete!"}));
        // Without at least one report the next check would hold for no reason.
        EXPECT_GE(panel.reports, 1);
        EXPECT_TRUE(panel.busyThroughout);
        // The tick box has to reach the engine by way of the click, as nothing here sets the
        // property directly.
        EXPECT_EQ(window->CDWriterXP1->SimulateWrite, test);
        EXPECT_EQ(backend.script.ejects - ejects, test ? 0 : 1) << "test write " << test;
    }
    // Closing the session on this window's engine (as the disc information dialog does)
    // ends as a write does here; closing the disc shows its own text.
    for (const bool wholeDisc : {false, true}) {
        boxes.clear();
        backend.script.medium.lastSessionState = 1;
        // CloseSessionOrDisc is called on the engine, past the window's click that carries the
        // tick box over, so box and property are both set. Being real, the close must end with one
        // eject.
        window->chkTestWrite->setChecked(false);
        window->CDWriterXP1->SimulateWrite = false;
        const int before = backend.script.ejects;
        PanelFollower panel(*window);
        ASSERT_TRUE(window->CDWriterXP1->CloseSessionOrDisc(wholeDisc));
        ASSERT_TRUE(waitForBox(QStringLiteral("Writing is complete!"))) << boxes.join(u'\n').toStdString();
        // No "Preparing to Write...." comes before a close: the list holds the closing text and
        // the end, nothing else.
        EXPECT_EQ(panel.texts, (QStringList{wholeDisc ? "Closing Disc...." : "Closing Session....", "Writing Complete!"}));
        EXPECT_EQ(backend.script.ejects, before + 1);
        EXPECT_TRUE(window->mblnUnloadOk);
    }

    const int ejects = backend.script.ejects;
    window->mnuCDRecorderEject->trigger();
    EXPECT_EQ(backend.script.ejects, ejects + 1);
    // A closed tray is seen through the drive being taken: the number of grabs must rise, by how
    // much is left open.
    const int grabs = backend.script.grabs;
    window->mnuCDRecorderCloseTray->trigger();
    EXPECT_GT(backend.script.grabs, grabs);

    // The disc dialogs are handed this window's engine.
    DiscDialogRecorder::calls.clear();
    // Must precede the menu actions, which would otherwise open the real dialogs. The loader
    // captures the name by value because it runs after the loop variable is gone.
    for (const QString &name : {QStringLiteral("frmDiscInfo"), QStringLiteral("frmErase")})
        ProgramWindows::setLoader(name, [name] { return new DiscDialogRecorder(name); });
    window->mnuCDRecorderDiscInfo->trigger();
    window->mnuCDRecorderEraseDisc->trigger();
    ASSERT_EQ(DiscDialogRecorder::calls.size(), 2);
    EXPECT_EQ(DiscDialogRecorder::calls[0].window, QStringLiteral("frmDiscInfo"));
    EXPECT_EQ(DiscDialogRecorder::calls[0].engine, window->CDWriterXP1);
    EXPECT_EQ(DiscDialogRecorder::calls[0].parent, window.data());
    EXPECT_EQ(DiscDialogRecorder::calls[1].window, QStringLiteral("frmErase"));
    EXPECT_EQ(DiscDialogRecorder::calls[1].engine, window->CDWriterXP1);
    // An erase chosen from the menu is not silent, unlike one a caller might ask for with true.
    EXPECT_FALSE(DiscDialogRecorder::calls[1].silent);
    // Loaders are shared by the whole program, so they are emptied here lest later tests get
    // recorders instead of dialogs.
    for (const QString &name : {QStringLiteral("frmDiscInfo"), QStringLiteral("frmErase")}) {
        ProgramWindows::unload(ProgramWindows::find(name));
        ProgramWindows::setLoader(name, {});
    }
    // Carries out pending deleteLater calls now; without it such objects would wait for an event
    // loop that may not run before the test ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // About shows the engine's own box.
    boxes.clear();
    window->mnuHelpAbout->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Disc engine: Writes discs with libburn"))) << boxes[0].toStdString();
    delete window; // before its writer goes
}

// With no writer the window still opens, with empty lists and drive -1. It tells the user once,
// and afterwards import and write each stop with the same message instead of reaching for a drive.
TEST_F(WriteDiscReportsTest, WithoutAWriterTheMessageComesOnceAndImportNeedsADrive)
{
    NoWriters none;
    window = new frmWriteDisc;
    // Said once the window is shown, over it.
    EXPECT_TRUE(boxes.isEmpty());
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.isEmpty(); }, TestEnvironment::HangGuardMilliseconds));
    // Shows the window a second time and lets waiting events run, giving a repeated message its
    // chance; the list must still hold just one.
    window->hide();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes, QStringList{app(QStringLiteral("There are no compatible CDR drives reported.\nSome older CDR "
                                                    "drives are not currently supported."))});
    EXPECT_EQ(window->cboDevices->count(), 0);
    EXPECT_EQ(window->cboWriteSpeed->count(), 0);
    EXPECT_EQ(window->mintCurrentDrive, -1);
    boxes.clear();
    window->mnuCDRecorderImportPreviousSession->trigger();
    window->cmdWriteDisc_Click();
    EXPECT_EQ(boxes, (QStringList{app(QStringLiteral("A drive is not selected or does not exist.")),
                                  app(QStringLiteral("A drive is not selected or does not exist."))}));
    // A refused import must not leave Multisession ticked, which would claim a session that was
    // not read.
    EXPECT_FALSE(window->chkMultiSession->isChecked());
    delete window;
}

// Save Image as ISO asks before it replaces a file; Write Disc from ISO File writes the
// file's bytes.
TEST_F(WriteDiscReportsTest, IsoFilesAreSavedAfterAskingAndWrittenByteForByte)
{
    writeFile(path(QStringLiteral("src/docs/readme.txt")), "read me\n");
    writeFile(path(QStringLiteral("src/top.bin")), QByteArray(100000, 't'));
    open();
    std::unique_ptr<QMimeData> data(new QMimeData);
    data->setUrls({QUrl::fromLocalFile(path(QStringLiteral("src")))});
    window->OLEDragDrop(data.get());
    window->txtVolIdentifier->setText(QStringLiteral("Saved Volume"));

    const QString iso = path(QStringLiteral("Test.iso"));
    QStringList dialogs;
    QString choice;
    // Answers file dialogs: notes the title and mode, then selects choice and accepts, or cancels
    // if choice is empty. A choice serves one showing, so set it again before each action. Other
    // kinds of dialog are rejected.
    other = [&](QDialog &dialog) {
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        if (!files)
            return int(QDialog::Rejected);
        dialogs << files->windowTitle() + (files->acceptMode() == QFileDialog::AcceptSave ? QStringLiteral(" save")
                                                                                         : QStringLiteral(" open"));
        if (choice.isEmpty())
            return int(QDialog::Rejected);
        files->selectFile(choice);
        choice.clear(); // a second showing is cancelled
        return int(QDialog::Accepted);
    };

    // Cancelled: idle, nothing said.
    window->mnuFileSaveImageAsISO->trigger();
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("Save as ISO File save")});
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(window->mblnUnloadOk);

    choice = iso;
    window->mnuFileSaveImageAsISO->trigger();
    EXPECT_EQ(boxes, QStringList{app(QStringLiteral("ISO File Created successfully!"))});
    EXPECT_TRUE(window->mblnUnloadOk);
    const QString details = runTool(QStringLiteral("isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), iso});
    EXPECT_TRUE(details.contains(QStringLiteral("Volume id: Saved Volume"))) << details.toStdString();
    // -J lists the Joliet names, which keep case and length. Together with 7z this has the image
    // read by two programs that do not depend on the engine.
    const QString listing = runTool(QStringLiteral("isoinfo"), {QStringLiteral("-J"), QStringLiteral("-l"), QStringLiteral("-i"), iso});
    EXPECT_TRUE(listing.contains(QStringLiteral("Directory listing of /src/docs/"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("readme.txt"))) << listing.toStdString();
    const QString sevenZip = runTool(QStringLiteral("7z"), {QStringLiteral("l"), iso});
    EXPECT_TRUE(sevenZip.contains(QStringLiteral("src/docs/readme.txt"))) << sevenZip.toStdString();
    EXPECT_TRUE(sevenZip.contains(QStringLiteral("src/top.bin"))) << sevenZip.toStdString();
    // Kept as the reference for the No answer. The volume name changes before the next save, so a
    // file overwritten in spite of No would differ from these bytes.
    const QByteArray saved = readFile(iso);

    // The file exists: No goes back to the dialog (cancelled there) and keeps it.
    window->txtVolIdentifier->setText(QStringLiteral("Other Volume"));
    boxes.clear();
    dialogs.clear();
    choice = iso;
    answers = {QMessageBox::No};
    window->mnuFileSaveImageAsISO->trigger();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Save as ISO File: Test.iso already exists.\nDo you want to replace it?")});
    // The first showing accepts the existing name, No leads back to the dialog, and the second
    // showing is cancelled because choice has been used up.
    EXPECT_EQ(dialogs.size(), 2);
    EXPECT_EQ(readFile(iso), saved);
    EXPECT_TRUE(window->mblnUnloadOk);
    // Yes replaces it.
    boxes.clear();
    choice = iso;
    answers = {QMessageBox::Yes};
    window->mnuFileSaveImageAsISO->trigger();
    // Entry 0 is the question and entry 1 the success. value() gives an empty string if the second
    // is missing, so the check fails without reading past the end.
    EXPECT_EQ(boxes.value(1), app(QStringLiteral("ISO File Created successfully!")));
    EXPECT_TRUE(runTool(QStringLiteral("isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), iso})
                    .contains(QStringLiteral("Volume id: Other Volume")));

    // Written from the file: the pseudo-drive holds its bytes.
    boxes.clear();
    dialogs.clear();
    choice = iso;
    window->mnuFileWriteDiscFromISO->trigger();
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("Write ISO File open")});
    ASSERT_TRUE(waitForBox(QStringLiteral("Writing is complete!"))) << boxes.join(u'\n').toStdString();
    int exitCode = -1;
    const QString size = QString::number(QFileInfo(iso).size());
    // -n limits the comparison to the length of the image, as the pseudo-drive may hold more after
    // it.
    runTool(QStringLiteral("cmp"), {QStringLiteral("-n"), size, iso, m_disc}, &exitCode);
    EXPECT_EQ(exitCode, 0);

    // A file that cannot be written: idle again with the message.
    boxes.clear();
    choice = path(QStringLiteral("missing.iso"));
    window->mnuFileWriteDiscFromISO->trigger();
    // The disc now holds the image just written, yet no question about that comes first: the error
    // is the single box.
    EXPECT_EQ(boxes, QStringList{app(QStringLiteral("Error Writing ISO File."))});
    EXPECT_TRUE(window->mblnUnloadOk);
}

// A disc with two sessions: the import shows the disc's folders and name, ticks the
// still disabled Multisession box; collisions with files dropped before or after it are
// put to the user; Write Disc adds a third session.
TEST_F(WriteDiscReportsTest, ImportShowsTheDiscAndWriteAddsASession)
{
    // The contents name their origin, "old a.txt" or "new a.txt", so reading a file back from the
    // disc shows which version won. Folder one fills the first session, two the second, and new
    // holds the files dropped on the window.
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
        writeFile(path(QStringLiteral("one/") + QLatin1String(name)), QByteArray("old ") + name);
        writeFile(path(QStringLiteral("new/") + QLatin1String(name)), QByteArray("new ") + name);
    }
    writeFile(path(QStringLiteral("one/Reports/2024/q1.txt")), "q1\n");
    writeFile(path(QStringLiteral("two/Photos/beach.jpg")), "beach\n");
    {
        // A separate engine prepares the disc, in a block of its own so that it is gone before the
        // window opens the same drive. The pseudo-drive is found by its canonical path, the form
        // in which the engine lists it.
        DiscEngine first;
        for (int i = 0; i < first.DeviceCount(); ++i) {
            if (first.DeviceDriveLetter(i) == QFileInfo(m_disc).canonicalFilePath()) {
                ASSERT_TRUE(first.SelectDevice(i));
            }
        }
        ASSERT_TRUE(first.AddDirectory(QStringLiteral("/"), path(QStringLiteral("one/*"))));
        first.StartWrite();
        QElapsedTimer timer;
        timer.start();
        QSignalSpy done(&first, &DiscEngine::WritingComplete);
        // qWait runs the event loop, through which the engine's reports can arrive. After 30
        // seconds the loop gives up and the size check fails, so a stuck write cannot hang the
        // test.
        while (done.isEmpty() && timer.elapsed() < 30000)
            QTest::qWait(20);
        ASSERT_EQ(done.size(), 1);
        // Importing first makes the next write add to the disc. The label set below belongs to
        // session two, and the window must later show that one.
        ASSERT_TRUE(first.ImportPreviousSession());
        ASSERT_TRUE(first.AddDirectory(QStringLiteral("/"), path(QStringLiteral("two/*"))));
        first.setVolumeLabel(QStringLiteral("Second Session"));
        QSignalSpy again(&first, &DiscEngine::WritingComplete);
        first.StartWrite();
        timer.restart();
        while (again.isEmpty() && timer.elapsed() < 30000)
            QTest::qWait(20);
        ASSERT_EQ(again.size(), 1);
    }
    ASSERT_EQ(sessionLines(toc()), 2) << toc().toStdString();

    open();
    // Dropped before the import: the import puts each collision to the user.
    std::unique_ptr<QMimeData> dropped(new QMimeData);
    QList<QUrl> urls;
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        urls << QUrl::fromLocalFile(path(QStringLiteral("new/") + QLatin1String(name)));
    dropped->setUrls(urls);
    // Raised on purpose: a new drop has to clear a cancel left by an earlier operation.
    window->OperationCancelled = true;
    window->OLEDragDrop(dropped.get());
    EXPECT_FALSE(window->OperationCancelled);
    // Three replies for four collisions. Yes takes the new a.txt, No keeps the old b.txt, Cancel
    // at c.txt ends the questions, so d.txt is not asked about and stays the disc's.
    answers = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    window->mnuCDRecorderImportPreviousSession->trigger();
    const QString question = QStringLiteral("Replace imported file...: Imported file from the last session on this "
                                            "disc: \n/%1\nWould you like to replace it with: \n%2 ?");
    EXPECT_EQ(boxes, (QStringList{question.arg(QStringLiteral("a.txt"), path(QStringLiteral("new/a.txt"))),
                                  question.arg(QStringLiteral("b.txt"), path(QStringLiteral("new/b.txt"))),
                                  question.arg(QStringLiteral("c.txt"), path(QStringLiteral("new/c.txt")))}));
    EXPECT_TRUE(window->OperationCancelled);
    EXPECT_EQ(treeKeys(), (QStringList{"/", "/Photos", "/Reports", "/Reports/2024"}));
    EXPECT_EQ(window->txtVolIdentifier->text(), QStringLiteral("Second Session"));
    EXPECT_EQ(window->node(QStringLiteral("/"))->text(0), QStringLiteral("Second Session"));
    EXPECT_TRUE(window->node(QStringLiteral("/"))->isExpanded());
    EXPECT_TRUE(window->chkMultiSession->isChecked());
    EXPECT_FALSE(window->chkMultiSession->isEnabled());
    // Four files at the root, q1.txt and beach.jpg make 6; a replaced file is not counted twice.
    EXPECT_EQ(window->sbrStatus->panelText(2), QStringLiteral("Files: 6"));

    // Dropped after the import: each imported file met is put to the user (Yes, No,
    // Cancel); a file dropped before is not the disc's and is passed over unasked.
    boxes.clear();
    std::unique_ptr<QMimeData> after(new QMimeData);
    after->setUrls(urls);
    // a.txt is by now the user's own file, so the questions start at b.txt: Yes replaces it, No
    // keeps c.txt, Cancel keeps d.txt. The count stays at 6.
    answers = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    window->OLEDragDrop(after.get());
    EXPECT_EQ(boxes, (QStringList{question.arg(QStringLiteral("b.txt"), path(QStringLiteral("new/b.txt"))),
                                  question.arg(QStringLiteral("c.txt"), path(QStringLiteral("new/c.txt"))),
                                  question.arg(QStringLiteral("d.txt"), path(QStringLiteral("new/d.txt")))}));
    EXPECT_TRUE(window->OperationCancelled);
    EXPECT_EQ(window->sbrStatus->panelText(2), QStringLiteral("Files: 6"));

    // Write Disc imports again (nothing more is asked) and appends a third session.
    boxes.clear();
    writeFile(path(QStringLiteral("three/e.txt")), "e\n");
    std::unique_ptr<QMimeData> more(new QMimeData);
    more->setUrls({QUrl::fromLocalFile(path(QStringLiteral("three/e.txt")))});
    window->OLEDragDrop(more.get());
    // The cancel of the drop before must not block this one, or e.txt would be missing from the
    // write.
    EXPECT_FALSE(window->OperationCancelled);
    window->cmdWriteDisc_Click();
    ASSERT_TRUE(waitForBox(QStringLiteral("Writing is complete!"))) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(boxes, QStringList{app(QStringLiteral("Writing is complete!"))});
    EXPECT_EQ(sessionLines(toc()), 3) << toc().toStdString();
    // The outcome of both rounds: a.txt was replaced at the import and b.txt at the second drop,
    // while c.txt and d.txt keep the old contents. Files of the first two sessions must still be
    // reachable through the third.
    const QString out = extract();
    EXPECT_EQ(readFile(out + QStringLiteral("/a.txt")), "new a.txt");
    EXPECT_EQ(readFile(out + QStringLiteral("/b.txt")), "new b.txt");
    EXPECT_EQ(readFile(out + QStringLiteral("/c.txt")), "old c.txt");
    EXPECT_EQ(readFile(out + QStringLiteral("/d.txt")), "old d.txt");
    EXPECT_EQ(readFile(out + QStringLiteral("/e.txt")), "e\n");
    EXPECT_EQ(readFile(out + QStringLiteral("/Reports/2024/q1.txt")), "q1\n");
    EXPECT_EQ(readFile(out + QStringLiteral("/Photos/beach.jpg")), "beach\n");

    // Get Files and Clear empty the import and untick Multisession.
    window->mnuFileClear->trigger();
    EXPECT_FALSE(window->chkMultiSession->isChecked());
    EXPECT_EQ(treeKeys(), QStringList{QStringLiteral("/")});
}

// A disc that holds a session is written only as the user chooses, asked before anything
// is written with the writer and what the disc holds named: import and append, erase first
// (the erase dialog on the window's engine), or nothing; an ISO file replaces the disc only
// after an erase was chosen.
TEST_F(WriteDiscReportsTest, ANonBlankDiscIsWrittenOnlyAsTheUserChooses)
{
    writeFile(path(QStringLiteral("old/old.txt")), "old\n");
    writeFile(path(QStringLiteral("new/new.txt")), "new\n");
    const QString iso = path(QStringLiteral("new.iso"));
    // The image is built by xorriso, independently of the engine; the stdio: prefix has it treat
    // the path as an ordinary file and not as a drive.
    runTool(QStringLiteral("xorriso"), {QStringLiteral("-outdev"), QStringLiteral("stdio:") + iso, QStringLiteral("-volid"),
                                        QStringLiteral("NEWISO"), QStringLiteral("-map"), path(QStringLiteral("new/new.txt")),
                                        QStringLiteral("/new.txt")});
    ASSERT_GT(QFileInfo(iso).size(), 0);
    for (const QString &name : {QStringLiteral("frmErase"), QStringLiteral("frmDiscInfo")})
        ProgramWindows::setLoader(name, [name] { return new DiscDialogRecorder(name); });

    // Unchanged means the same bytes as before, Appended that old.txt and new.txt are both there,
    // Replaced that only the new contents are.
    enum Outcome { Unchanged, Appended, Replaced };
    // The same answer means different things by source: for files Yes appends and No erases, for
    // an ISO file Yes erases and No leaves the disc. erases says that the erase dialog is opened,
    // so it is true even where that erase is then cancelled.
    struct Case
    {
        const char *name;
        bool fromIso;
        int answer;
        bool eraseCancelled;
        bool erases;
        Outcome outcome;
    };
    const Case cases[] = {
        {"files: Yes imports and appends", false, QMessageBox::Yes, false, false, Appended},
        {"files: No erases first", false, QMessageBox::No, false, true, Replaced},
        {"files: the erase cancelled", false, QMessageBox::No, true, true, Unchanged},
        {"files: Cancel", false, QMessageBox::Cancel, false, false, Unchanged},
        {"ISO: Yes erases first", true, QMessageBox::Yes, false, true, Replaced},
        {"ISO: No", true, QMessageBox::No, false, false, Unchanged},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The window goes before the file its drive stands on is removed. Each case then gets a
        // fresh disc with one session, so no case depends on the one before it.
        delete window;
        QFile::remove(m_disc);
        runTool(QStringLiteral("xorriso"), {QStringLiteral("-outdev"), QStringLiteral("stdio:") + m_disc,
                                            QStringLiteral("-volid"), QStringLiteral("EARLIER"), QStringLiteral("-map"),
                                            path(QStringLiteral("old/old.txt")), QStringLiteral("/old.txt")});
        // Taken before the window opens the drive, so that Unchanged also covers mere looking at
        // the disc.
        const QByteArray before = readFile(m_disc);
        ASSERT_EQ(sessionLines(toc()), 1);
        open();
        boxes.clear();
        DiscDialogRecorder::calls.clear();
        DiscDialogRecorder::cancelsErase = test.eraseCancelled;
        answers = {test.answer};
        if (test.fromIso) {
            other = [&](QDialog &dialog) {
                auto *files = qobject_cast<QFileDialog *>(&dialog);
                if (!files)
                    return int(QDialog::Rejected);
                files->selectFile(iso);
                return int(QDialog::Accepted);
            };
            window->mnuFileWriteDiscFromISO->trigger();
        } else {
            std::unique_ptr<QMimeData> data(new QMimeData);
            data->setUrls({QUrl::fromLocalFile(path(QStringLiteral("new/new.txt")))});
            window->OLEDragDrop(data.get());
            window->cmdWriteDisc_Click();
        }
        // Has to stop the test: first() must not be called on an empty list.
        ASSERT_FALSE(boxes.isEmpty());
        const QString question = boxes.first();
        EXPECT_TRUE(question.contains(QStringLiteral("The disc in ") + QFileInfo(m_disc).canonicalFilePath() + u':'))
            << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("\"EARLIER\", 1 session"))) << question.toStdString();
        EXPECT_EQ(DiscDialogRecorder::calls.size(), test.erases ? 1 : 0);
        // For dropped files the question is the only box. For an ISO file a second one follows,
        // telling the user that nothing was written.
        if (test.outcome == Unchanged) {
            // The ISO file chosen and not written: the window says so.
            EXPECT_EQ(boxes.size(), test.fromIso ? 2 : 1) << boxes.join(u'\n').toStdString();
            // A failed EXPECT does not stop the test, so the size is tested again before boxes[1]
            // is read.
            if (test.fromIso && boxes.size() == 2) {
                EXPECT_TRUE(boxes[1].endsWith(QStringLiteral(": The write was cancelled: nothing was written to the disc.")))
                    << boxes[1].toStdString();
            }
            EXPECT_EQ(readFile(m_disc), before);
            // No write was started, so waiting for its completion would only run into the time
            // limit.
            continue;
        }
        ASSERT_TRUE(waitForBox(QStringLiteral("Writing is complete!"))) << boxes.join(u'\n').toStdString();
        if (test.fromIso) {
            int exitCode = -1;
            runTool(QStringLiteral("cmp"), {QStringLiteral("-n"), QString::number(QFileInfo(iso).size()), iso, m_disc},
                    &exitCode);
            EXPECT_EQ(exitCode, 0);
            continue;
        }
        const QString out = extract();
        EXPECT_EQ(readFile(out + QStringLiteral("/new.txt")), "new\n");
        // old.txt must be there exactly when the session was appended; after an erase it must be
        // gone.
        EXPECT_EQ(QFileInfo::exists(out + QStringLiteral("/old.txt")), test.outcome == Appended);
    }
    // The handler refers to iso, a local of this test, so it is dropped before that goes away.
    // cancelsErase is static and would otherwise reach the next test.
    other = {};
    DiscDialogRecorder::cancelsErase = false;
    for (const QString &name : {QStringLiteral("frmErase"), QStringLiteral("frmDiscInfo")}) {
        ProgramWindows::unload(ProgramWindows::find(name));
        ProgramWindows::setLoader(name, {});
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

#include "frmwritediscwrite_test.moc"
