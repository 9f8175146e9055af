#include "platform/clock/clock.h"
#include "platform/controls/commandframe.h"
#include "platform/profile/inifile.h"
#include "platform/system/apppath.h"
#include "platform/system/fileattributes.h"
#include "platform/system/powermanager.h"
#include "platform/system/processpriority.h"
#include "platform/zip/zipengine.h"
#include "program/mainwindow/frmmain.h"
#include "program/mainwindow/modmaindisplayfunctions.h"
#include "program/run/backup.h"
#include "program/schedule/configurationlist.h"
#include "program/store/namedcontrols.h"
#include "program/store/logviewerwindow.h"
#include "program/store/programwindows.h"
#include "program/viewers/frmlogviewer.h"
#include "program/settings/zipoptions.h"
#include "program/settings/fileoptions.h"
#include "program/settings/generaloptions.h"
#include "program/store/modprofile.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"
#include "program/ui/pb.h"
#include "program/ui/statusbar.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/darkpalette.h"
#include "tests/testmain/shownlabel.h"
#include "tests/testmain/testclock.h"
#include "tests/testmain/testenvironment.h"
#include "tests/testmain/testpowermanager.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLocale>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>


namespace {

void writeRunFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

using RunFiles::noise;

QString output(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(ChildProgram::GuardMilliseconds);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList sortedLines(const QString &text)
{
    QStringList list = text.split(u'\n', Qt::SkipEmptyParts);
    list.sort();
    return list;
}

class RecordingPower : public PowerManager
{
public:
    explicit RecordingPower(QList<int> &requests) : m_requests(requests) {}
    bool exitSession(int flags) override
    {
        m_requests.append(flags);
        return true;
    }

private:
    QList<int> &m_requests;
};

// A main window on a configuration file, a source tree and an empty destination.
class RunCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = m_dir.filePath("source");
        dest = m_dir.filePath("dest");
        QDir().mkpath(dest);
        config = modProfile::ZVBFile = m_dir.filePath("Nightly.ZVB");
        writeRunFile(config, "[Backup]\r\nStatus=OK\r\nKept=yes\r\n[When]\r\nLastSuccessful=1-Jan-2026 01:02:03\r\n");
        TestPowerManager::install(std::make_unique<RecordingPower>(powerRequests));
        TestClock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(22, 0, 5)));
        // The run takes the General page's choice onto its status panel.
        general()->setPostRun("Shutdown");
        general()->setPriority(2);
    }
    void TearDown() override
    {
        TestPowerManager::install(nullptr);
        TestClock::setSource({});
        modProfile::ZVBFile.clear();
        ProcessPriority::setClass(32);
    }

    // One small file to back up into dest under the archive name.
    void oneFileToBackUp(const QString &fileName)
    {
        writeRunFile(source + "/a.txt", "alpha");
        run.addSource(source);
        run.setDestination(dest, fileName);
    }

    // An archive Data.zip in dest from an earlier run, holding the source's file `kept`;
    // the run then writes into dest under that name. Returns a copy to compare with.
    QString previousArchive(const QString &kept)
    {
        run.addSource(source);
        run.setDestination(dest, "Data.zip", 1);
        const QString previous = m_dir.filePath("previous.zip");
        int code = 0;
        output("zip", {"-qj", previous, source + "/" + kept}, &code);
        EXPECT_EQ(code, 0);
        QFile::copy(previous, dest + "/Data.zip");
        return previous;
    }

    // The earlier run's archive is still the one in dest, and nothing else is there.
    void expectPreviousArchiveKept(const QString &previous)
    {
        int code = 0;
        output("cmp", {previous, dest + "/Data.zip"}, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(QDir(dest).entryList(QDir::Files | QDir::Hidden), QStringList{"Data.zip"});
    }

    GeneralOptions *general() { return run.window->findChild<GeneralOptions *>("GeneralOptions"); }
    FileOptions *file() { return run.window->findChild<FileOptions *>("FileOptions"); }

    // A key of the configuration file as Python's configparser reads it.
    QString stored(const QString &section, const QString &key) const
    {
        return output(TestEnvironment::python(),
                      {"-c",
                       "import configparser,sys\n"
                       "c=configparser.ConfigParser(interpolation=None)\n"
                       "c.read(sys.argv[1],encoding='utf-8')\n"
                       "print(c.get(sys.argv[2],sys.argv[3],fallback='(none)'))",
                       config, section, key})
            .trimmed();
    }

    int failedLines() const { return int(run.trace().count("Backup Process Failed!")); }

    void expectEndedAsFailed()
    {
        EXPECT_FALSE(run.window->RunOpen());
        EXPECT_EQ(failedLines(), 1);
        EXPECT_EQ(stored("Backup", "Status"), "Error");
        EXPECT_EQ(stored("Backup", "Kept"), "yes");
        EXPECT_EQ(stored("When", "LastSuccessful"), "1-Jan-2026 01:02:03");
        EXPECT_FALSE(RunState::bBakNow || RunState::InScheduled || RunState::InPreview || RunState::InQuickBackup);
        EXPECT_EQ(ProcessPriority::currentClass(), 32);
        EXPECT_TRUE(powerRequests.isEmpty());
    }

    QTemporaryDir m_dir;
    RunWindow run;
    QString source;
    QString dest;
    QList<int> powerRequests;
    // The configuration's file (closing the configuration at the end of a run forgets it).
    QString config;
};

TEST_F(RunCoreTest, ValidationFailureEndsTheRunOnce)
{
    run.setDestination(dest, "Data.zip"); // no sources
    MessageRecorder recorder;
    run.window->DoBackup();
    EXPECT_EQ(recorder.boxes, QStringList{"You must specify at least one file or directory for the backup!"});
    EXPECT_TRUE(run.trace().contains(config + " unable to run as a manual backup due to errors!"));
    run.window->DoCleanup(false); // a late second end changes nothing
    run.window->DoCleanup(true);
    expectEndedAsFailed();
}

// A configuration file that is no configuration is not run, says so, and is left as it is.
TEST_F(RunCoreTest, ADamagedConfigurationIsNeverRun)
{
    oneFileToBackUp("Data.zip");
    const QString text = ConfigurationList::damagedText(config);
    for (const QByteArray &bytes : {QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff", 17), QByteArray(),
                                    QByteArray("Status=OK\r\nBaseDir=/backup\r\n")}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        writeRunFile(config, bytes);
        modProfile::ZVBFile = config;
        NamedControls::clearItems(*run.window->txTrace);
        MessageRecorder recorder;
        run.window->DoBackup();
        EXPECT_EQ(recorder.boxes, QStringList{text});
        EXPECT_EQ(recorder.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
        EXPECT_EQ(run.trace().count(text), 1);
        EXPECT_EQ(failedLines(), 1);
        EXPECT_FALSE(run.window->RunOpen());
        EXPECT_FALSE(RunState::bBakNow);
        EXPECT_EQ(RunFiles::read(config), bytes);
        EXPECT_TRUE(QDir(dest).isEmpty());
    }
}

TEST_F(RunCoreTest, RefusedWarningsEndTheRunOnce)
{
    oneFileToBackUp("Data.abc");
    MessageRecorder recorder;
    recorder.answers = {QMessageBox::No};
    run.window->DoBackup();
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_TRUE(recorder.boxes.first().startsWith("Continue with backup | Potential problems have been found"));
    EXPECT_TRUE(recorder.boxes.first().endsWith("settings in Zip Options)\r\n\r\nDo you wish to continue?"));
    run.window->DoCleanup(false);
    expectEndedAsFailed();
    EXPECT_TRUE(QDir(dest).isEmpty());
}

// Cancel while zipping: the engine stops, the run ends once, the old archive is back.
TEST_F(RunCoreTest, CancelMidZipKeepsThePreviousArchive)
{
    for (int i = 0; i < 40; ++i)
        writeRunFile(QStringLiteral("%1/f%2.bin").arg(source).arg(i), noise(200 * 1024));
    const QString previous = previousArchive("f1.bin");

    MessageRecorder recorder;
    recorder.answers = {QMessageBox::No, QMessageBox::Yes};
    int events = 0;
    // Asked while the engine takes the files, before it writes any.
    QObject::connect(run.window->XZip, &ZipEngine::ZipPreprocessingFile64, run.window, [&] {
        if (++events == 1)
            run.window->cmdCancel_Click(); // answered No: the zip goes on
        else if (events == 3)
            run.window->cmdCancel_Click(); // Yes
    }, Qt::DirectConnection);
    run.window->DoBackup();
    EXPECT_TRUE(run.window->XZip->AbortRequested());
    // The failed zip's notice stays until it is closed.
    EXPECT_EQ(recorder.boxes, QStringList({"Cancel Backup | Do you wish to cancel this backup operation?",
                                           "Cancel Backup | Do you wish to cancel this backup operation?",
                                           ZipEngine::CodeText(0, 500)}));
    EXPECT_EQ(run.cd->cancels, 1);
    EXPECT_TRUE(run.trace().contains(ZipEngine::CodeText(0, 500)));
    // The completion ended the aborted zip as a failure; later ends change nothing.
    run.window->DoCleanup(false);
    run.window->DoCleanup(false);
    expectEndedAsFailed();
    expectPreviousArchiveKept(previous);
}

// Cancel confirmed once the engine has finished the new archive (it bears its pending
// name), before the archive took its place: the run ends cancelled all the same. The old
// archive stays, the new one goes, and nothing says the run succeeded.
TEST_F(RunCoreTest, CancelOnceTheEngineHasFinishedItsArchiveCancelsTheRun)
{
    writeRunFile(source + "/a.txt", "alpha");
    writeRunFile(source + "/z-last.txt", "omega");
    const QString previous = previousArchive("a.txt");
    const QString archive = dest + "/Data.zip";

    MessageRecorder recorder;
    recorder.answers = {QMessageBox::Yes};
    bool finishedWhenAsked = false;
    // Asked once the last file is told and the engine's archive is complete (the engine
    // goes on while the window handles the event).
    QObject::connect(
        run.window->XZip, &ZipEngine::FileStatus64, run.window,
        [&](const QString &name, quint32, quint32, quint32, quint32, quint32, quint32, short, short, bool completed) {
            if (!completed || !name.endsWith("z-last.txt"))
                return;
            finishedWhenAsked =
                ChildProgram::waitFor([&] { return QFileInfo::exists(RunFiles::hiddenName(modProfile::ZVBFile, archive, RunFiles::HiddenName::Pending)); }, ChildProgram::GuardMilliseconds);
            run.window->cmdCancel_Click();
        },
        Qt::DirectConnection);
    run.window->DoBackup();
    EXPECT_TRUE(finishedWhenAsked);
    EXPECT_EQ(recorder.boxes, QStringList({"Cancel Backup | Do you wish to cancel this backup operation?",
                                           ZipEngine::CodeText(0, 500)}));
    EXPECT_TRUE(run.trace().contains(ZipEngine::CodeText(0, 500)));
    EXPECT_FALSE(run.trace().contains(ZipEngine::CodeText(0, 0)));
    expectEndedAsFailed();
    expectPreviousArchiveKept(previous);
}

TEST_F(RunCoreTest, SuccessRecordsTheRunAndShutsDown)
{
    oneFileToBackUp("Data.zip");
    MessageRecorder recorder;
    int priority = 0;
    QString minorStatus;
    QObject::connect(run.window->XZip, &ZipEngine::FileStatus64, run.window, [&] {
        priority = ProcessPriority::currentClass();
        minorStatus = run.window->lblMinorStatus->text();
    }, Qt::DirectConnection);
    general()->setAutoVerify(1);
    run.window->DoBackup();
    EXPECT_EQ(priority, 128);
    // The zip armed the archive test; it starts once, however often its timer fires.
    EXPECT_TRUE(run.window->tmrVerify->isActive());
    EXPECT_TRUE(run.window->RunOpen());
    run.window->tmrVerify_Timer();
    run.window->tmrVerify_Timer();
    EXPECT_EQ(run.trace().count("Testing Zip File"), 1);
    EXPECT_TRUE(minorStatus.endsWith("a.txt"));
    EXPECT_FALSE(run.window->RunOpen());
    run.window->DoCleanup(true);
    run.window->DoCleanup(true);
    EXPECT_EQ(stored("Backup", "Status"), "OK");
    EXPECT_EQ(stored("When", "LastSuccessful"), "7-Mar-2026 22:00:05");
    EXPECT_EQ(stored("Backup", "Kept"), "yes");
    EXPECT_EQ(ProcessPriority::currentClass(), 32);
    EXPECT_EQ(powerRequests.size(), 1);
    EXPECT_EQ(failedLines(), 0);
}

// The files a run adds are named by whoever made them: the status line above the bars
// shows each name as it is, markup literally and direction marks escaped, as the trace does.
TEST_F(RunCoreTest, TheStatusLineShowsTheNamesOfTheFilesAsTheyAre)
{
    const struct
    {
        QString name;
        QString shown;
    } cases[]{
        {"<b>X<img src=x>", "<b>X<img src=x>"},
        {"a.txt<!--", "a.txt<!--"},
        {"<a href=\"http:evil.example\">link", "<a href=\"http:evil.example\">link"},
        {QString("invoice_") + QChar(0x202E) + "fdp.exe", "invoice_\\u202Efdp.exe"},
    };
    for (const auto &c : cases)
        writeRunFile(source + '/' + c.name, "alpha");
    run.addSource(source);
    run.setDestination(dest, "Data.zip");
    // The line as each event of the engine finds it: what the events before it left there.
    QList<ShownLabel> seen;
    const auto look = [&] { seen << shownBy(*run.window->lblMinorStatus); };
    QObject::connect(run.window->XZip, &ZipEngine::ZipPreprocessingFile64, run.window, look, Qt::DirectConnection);
    QObject::connect(run.window->XZip, &ZipEngine::FileStatus64, run.window, look, Qt::DirectConnection);
    // The window stands expanded, where the line is shown.
    const bool collapsed = std::exchange(RunState::IsCollapsed, false);
    run.window->DoBackup();
    RunState::IsCollapsed = collapsed;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        const auto shows = [&](const std::function<bool(const QString &)> &form) {
            return std::any_of(seen.cbegin(), seen.cend(),
                               [&](const ShownLabel &label) { return !label.link && form(label.text); });
        };
        // The engine names the files by their stored paths.
        const QString stored = QDir(source).filePath(c.shown).mid(1);
        EXPECT_TRUE(shows([&](const QString &text) { return text.startsWith("Adding " + stored + ", "); }))
            << "as it is added";
        EXPECT_TRUE(shows([&](const QString &text) { return text.startsWith(stored + " Compressed ("); }))
            << "as it is compressed";
    }
    for (const ShownLabel &label : seen)
        EXPECT_FALSE(label.text.contains(QChar(0x202E))) << label.text.toStdString();
}

// A Cancel answered after the run has ended (its question stayed open meanwhile) says how
// the run ended: a failed run is not called complete.
const QString CancelQuestionBox = "Cancel Backup | Do you wish to cancel this backup operation?";

TEST_F(RunCoreTest, ACancelAnsweredAfterTheRunFailedSaysItFailed)
{
    MessageRecorder recorder;
    run.setDestination(dest, "Data.zip"); // no sources
    run.window->DoBackup();
    ASSERT_FALSE(run.window->RunOpen());
    recorder.boxes.clear();
    recorder.answers = {QMessageBox::Yes};
    run.window->cmdCancel_Click();
    EXPECT_EQ(recorder.boxes, QStringList({CancelQuestionBox, "Cancel Backup | The backup has already failed: there is "
                                                              "nothing left to cancel."}));
}

TEST_F(RunCoreTest, ACancelAnsweredAfterTheRunSucceededSaysItIsComplete)
{
    oneFileToBackUp("Data.zip");
    MessageRecorder recorder;
    run.window->DoBackup();
    ASSERT_FALSE(run.window->RunOpen());
    ASSERT_EQ(stored("Backup", "Status"), "OK");
    recorder.boxes.clear();
    recorder.answers = {QMessageBox::Yes};
    run.window->cmdCancel_Click();
    EXPECT_EQ(recorder.boxes, QStringList({CancelQuestionBox, "Cancel Backup | The backup is already complete: it can no "
                                                              "longer be cancelled."}));
}

// The status bar follows the run from the zip's end into the archive test: the test's
// progress does not stand under "Finishing the archive...".
TEST_F(RunCoreTest, TheArchiveTestIsNotShownAsCopying)
{
    oneFileToBackUp("Data.zip");
    MessageRecorder recorder;
    QStringList panels;
    QObject::connect(run.window->XZip, &ZipEngine::GlobalStatus64, run.window, [&] {
        const QString operation = run.window->XZip->ActiveOperation() == ZipEngine::TestOperation ? "test" : "zip";
        const QString shown = operation + ": " + run.window->StatusBar1->panelText(2);
        if (panels.isEmpty() || panels.last() != shown)
            panels << shown;
    }, Qt::DirectConnection);
    general()->setAutoVerify(1);
    run.window->DoBackup();
    ASSERT_TRUE(run.window->RunOpen());
    run.window->tmrVerify_Timer();
    EXPECT_EQ(panels.filter("test: ").value(0), "test: Testing the backup...") << panels.join(" | ").toStdString();
    EXPECT_TRUE(panels.contains("zip: Finishing the archive...")) << panels.join(" | ").toStdString();
    run.window->DoCleanup(true);
    EXPECT_EQ(stored("Backup", "Status"), "OK");
}

// The window's first activation during a run puts it into the state with no configuration
// open; the run's result still goes into the file it started on. A file that cannot take
// the result (here a folder has taken its name) is named in the log.
TEST_F(RunCoreTest, TheRunRecordsItsResultInTheFileItStartedOn)
{
    oneFileToBackUp("Data.zip");
    MessageRecorder recorder;
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "not writable");
        modProfile::ZVBFile = config;
        const QMetaObject::Connection closing = QObject::connect(
            run.window->XZip, &ZipEngine::FileStatus64, run.window,
            [&] {
                modMainDisplayFunctions::SetNoIni();
                if (!writable) {
                    QFile::remove(config);
                    QDir().mkpath(config);
                }
            },
            Qt::DirectConnection);
        run.window->DoBackup();
        QObject::disconnect(closing);
        run.window->DoCleanup(true);
        const qsizetype named = run.trace().filter("The status of the backup could not be written to " + config).size();
        EXPECT_EQ(named, writable ? 0 : 1);
        if (writable) {
            EXPECT_EQ(stored("Backup", "Status"), "OK");
            EXPECT_EQ(stored("When", "LastSuccessful"), "7-Mar-2026 22:00:05");
            EXPECT_EQ(stored("Backup", "Kept"), "yes");
        }
    }
}

// Once the new archive has taken its place the run can no longer be cancelled: the notice
// of its success finds the Cancel button and Backup > Stop greyed.
TEST_F(RunCoreTest, OnceTheArchiveIsInPlaceCancelIsNoLongerOffered)
{
    oneFileToBackUp("Data.zip");
    MessageRecorder recorder;
    QStringList offered;
    recorder.onBox = [&](const QString &box) {
        const QAction *stop = run.window->DSXP->Commands("miBStop");
        offered << box + QString(" | Cancel %1, Stop %2").arg(run.window->cmdCancel->isEnabled()).arg(stop->isEnabled());
    };
    run.window->DoBackup();
    EXPECT_EQ(offered, QStringList{"Operation completed successfully. | Cancel 0, Stop 0"});
    EXPECT_EQ(stored("Backup", "Status"), "OK");
}

// "Reset archived" clears the mark of exactly the files the archive holds, once the run
// has succeeded. (A run that could not read a file does not succeed: the child runs in
// childrun_test keep every mark then.)
TEST_F(RunCoreTest, ArchiveMarksClearedOnlyForArchivedFiles)
{
    for (const char *name : {"keep1.txt", "docs/keep2.txt", "skipdir/left-out.txt", "changed.txt"})
        writeRunFile(source + "/" + name, name);
    const QString settings = m_dir.filePath("files.ZVB");
    writeRunFile(settings, "[FileOptions]\r\nExcludeList=1\r\nExcludeFolderListText=*skipdir*\r\nResetArchived=1\r\n");
    file()->LoadSettings(settings);
    ASSERT_EQ(file()->ResetArchived(), 1);
    run.addSource(source);
    run.setDestination(dest, "Data.zip");

    const auto marked = [this] {
        QStringList names;
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (FileAttributes::get(path) & FileAttributes::Archive)
                names << QDir(source).relativeFilePath(path);
        }
        names.sort();
        return names;
    };
    const QStringList all = marked();
    ASSERT_EQ(all.size(), 4);
    // The changed file is written again after the engine has read it.
    QObject::connect(run.window->XZip, &ZipEngine::FileStatus64, run.window,
                     [&](const QString &name, quint32, quint32, quint32, quint32, quint32, quint32, short, short,
                         bool completed) {
                         if (!completed || !name.endsWith("changed.txt"))
                             return;
                         QFile changed(source + "/changed.txt");
                         ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
                         changed.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                             QFileDevice::FileModificationTime);
                     },
                     Qt::DirectConnection);

    // A failed run: cancelled at its first file.
    bool cancel = false;
    QObject::connect(run.window->XZip, &ZipEngine::ZipPreprocessingFile64, run.window, [&] {
        if (cancel)
            run.window->XZip->setAbortRequested(true);
    }, Qt::DirectConnection);
    for (const bool success : {false, true}) {
        SCOPED_TRACE(success ? "success" : "failed run");
        MessageRecorder recorder;
        QFile::remove(dest + "/Data.zip");
        cancel = !success;
        modProfile::ZVBFile = config; // the end of each run forgets it
        run.window->DoBackup();
        EXPECT_FALSE(run.window->RunOpen());
        run.window->DoCleanup(success);
        if (!success) {
            EXPECT_EQ(marked(), all);
            continue;
        }
        QStringList archived;
        for (const QString &entry : sortedLines(output("unzip", {"-Z1", dest + "/Data.zip"})))
            if (!entry.endsWith(u'/'))
                archived << entry.mid(entry.indexOf("source/") + 7);
        archived.sort();
        EXPECT_EQ(archived, QStringList({"changed.txt", "docs/keep2.txt", "keep1.txt"}));
        EXPECT_EQ(marked(), QStringList({"changed.txt", "skipdir/left-out.txt"}));
        // The mark as the system shows it: kept for the archived file, never written for
        // the one left out.
        int code = -1;
        output("getfattr", {"-n", "user.pendrel.archived", source + "/keep1.txt"}, &code);
        EXPECT_EQ(code, 0);
        output("getfattr", {"-n", "user.pendrel.archived", source + "/skipdir/left-out.txt"}, &code);
        EXPECT_NE(code, 0);
    }
}

// The File page's folder lists and the volume name during a real zip, against find.
TEST_F(RunCoreTest, FolderListsAndVolumeNamesAgainstFind)
{
    for (const char *name : {"a/one.txt", "a/deep/two.txt", "b/three.txt", "b/xtra.txt", "c/four.txt", "A.txt"})
        writeRunFile(source + "/" + name, name);
    const QString settings = m_dir.filePath("files.ZVB");
    writeRunFile(settings, "[FileOptions]\r\nIncludeList=1\r\nIncludeFolderListText=*/A/*|*/b/*\r\n"
                    "ExcludeList=1\r\nExcludeFolderListText=*/b/x*\r\nIncludeVolumeName=1\r\n");
    file()->LoadSettings(settings);
    run.addSource(source);
    run.setDestination(dest, "Data.zip");
    MessageRecorder recorder;
    run.window->DoBackup();
    run.window->DoCleanup(true);
    QStringList found = sortedLines(output("find", {source, "-type", "f", "(", "-ipath", "*/a/*", "-o", "-path", "*/b/*",
                                                    ")", "!", "-path", "*/b/x*"}));
    for (QString &path : found)
        path.remove(0, 1); // stored without the leading "/"
    QStringList archived;
    for (const QString &entry : sortedLines(output("unzip", {"-Z1", dest + "/Data.zip"})))
        if (!entry.endsWith(u'/'))
            archived << entry;
    EXPECT_EQ(archived, found);
    EXPECT_EQ(found.size(), 3);
}

// A preview is a dry run: it succeeds without shutting the machine down, and counts and
// sizes what the folder lists leave out, names with wildcard characters taken literally.
TEST_F(RunCoreTest, PreviewCountsWhatTheFolderListsLeaveOutAndNeverShutsDown)
{
    writeRunFile(source + "/keep.txt", noise(1000));
    writeRunFile(source + "/skip/[x]*.bin", noise(4000));
    writeRunFile(source + "/skip/x.bin", noise(100000)); // the pattern above must not size this one
    const QString settings = m_dir.filePath("files.ZVB");
    writeRunFile(settings, "[FileOptions]\r\nExcludeList=1\r\nExcludeFolderListText=*skip/[[]x]*\r\n");
    file()->LoadSettings(settings);
    run.addSource(source);
    run.setDestination(dest, "Data.zip");
    MessageRecorder recorder;
    recorder.answers = {QMessageBox::Yes};
    int result = -1;
    QObject::connect(run.window->XZip, &ZipEngine::ProcessCompleted64, run.window,
                     [&](qint32, qint32, qint32, quint32, quint32, quint32, quint32, quint32, quint32, quint32, quint32,
                         short, int xResult) { result = xResult; });
    run.window->DoPreview();
    EXPECT_FALSE(run.window->RunOpen());
    EXPECT_EQ(recorder.boxes, QStringList{"Do you wish to calculate the size of the compressed archive?\r\n"
                                          "(This is potentially a lengthy process)"});
    EXPECT_EQ(run.window->PreviewFileCount, 1);
    EXPECT_GT(run.window->PreviewByteCount, 3900);
    EXPECT_LT(run.window->PreviewByteCount, 8000);
    // The completion ends the preview by the one success rule; later ends do nothing.
    ASSERT_TRUE(modCommon::SoundResult(result));
    run.window->DoCleanup(modCommon::SoundResult(result));
    run.window->DoCleanup(false);
    EXPECT_TRUE(powerRequests.isEmpty());
    EXPECT_EQ(failedLines(), 0);
    EXPECT_EQ(stored("Backup", "Status"), "OK");
    EXPECT_EQ(stored("When", "LastSuccessful"), "1-Jan-2026 01:02:03");
    EXPECT_FALSE(RunState::InPreview);
    EXPECT_TRUE(QDir(dest).isEmpty());

    for (const int code : {0, 526, 527})
        EXPECT_TRUE(modCommon::SoundResult(code)) << code;
    for (const int code : {1, 500, 503, 506})
        EXPECT_FALSE(modCommon::SoundResult(code)) << code;
}

// Native writing sizes the pieces from the disc's free space, 10240 KB kept over; below
// the engine's smallest piece the run fails with its own line.
TEST_F(RunCoreTest, SplitSizeFromTheDiscHasAFloor)
{
    oneFileToBackUp("Data.zip");
    const QString temp = m_dir.filePath("temp");
    QDir().mkpath(temp);
    general()->setPathForTempText(temp);
    auto *zip = run.window->findChild<ZipOptions *>("ZipOptions");
    struct Row
    {
        double freeKb;
        bool started;
        QString splitSize;
    };
    const Row rows[] = {{10241, false, "0"}, {0, false, "0"}, {10304, true, "64"}, {20480, true, "10240"},
                        {10240, true, "10240"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.freeKb);
        zip->setSplitting(0);
        zip->setSplitSize("0");
        run.cd->nativeWrite = 1;
        run.cd->discFree = row.freeKb * 1024;
        modProfile::ZVBFile = config; // the end of each run forgets it
        MessageRecorder recorder;
        recorder.answers = {QMessageBox::Yes}; // the warnings of native writing
        run.window->DoBackup();
        EXPECT_EQ(run.window->RunOpen(), row.started);
        EXPECT_EQ(zip->SplitSize(), row.splitSize);
        if (row.started) {
            EXPECT_TRUE(run.trace().contains("Using media size " + row.splitSize + " Kb"));
            EXPECT_TRUE(QFileInfo::exists(temp + "/Data.zip"));
            run.window->DoCleanup(true);
        } else {
            EXPECT_TRUE(run.trace().contains(
                QStringLiteral("The disc has too little free space for the backup (%1 Kb).").arg(row.freeKb)));
        }
    }
}

// Native writing examines the writer and erases the disc before the zip; a failed check
// ends the run, a refused erase has ended it already. Without the page, or with native
// writing off, neither is asked and the archive goes to the destination.
TEST_F(RunCoreTest, DiscPreparedBeforeTheZip)
{
    oneFileToBackUp("Data.zip");
    const QString temp = m_dir.filePath("temp");
    QDir().mkpath(temp);
    general()->setPathForTempText(temp);
    auto *zip = run.window->findChild<ZipOptions *>("ZipOptions");
    struct Row
    {
        const char *name;
        bool page;
        int nativeWrite;
        bool checkPasses;
        bool erasePasses;
        int checks;
        int erases;
        bool zipped;
    };
    const Row rows[] = {
        {"no page", false, 1, true, true, 0, 0, true},
        {"page off", true, 0, true, true, 0, 0, true},
        {"check fails", true, 1, false, true, 1, 0, false},
        {"erase refused", true, 1, true, false, 1, 1, false},
        {"both fine", true, 1, true, true, 1, 1, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        zip->setSplitting(0);
        zip->setSplitSize("0");
        run.cd->setObjectName(row.page ? "CDRWOptions" : "");
        run.cd->nativeWrite = row.nativeWrite;
        run.cd->discFree = 20480.0 * 1024;
        run.cd->checks = run.cd->erases = 0;
        run.cd->checkCDRW = [&] { return row.checkPasses; };
        modProfile::ZVBFile = config; // the end of each run forgets it
        // Declining the erase ends the run as failed before answering.
        run.cd->eraseCD = [&] {
            if (!row.erasePasses)
                run.window->DoCleanup(false);
            return row.erasePasses;
        };
        MessageRecorder recorder;
        recorder.answers = {QMessageBox::Yes}; // the warnings of native writing
        run.window->DoBackup();
        EXPECT_EQ(run.cd->checks, row.checks);
        EXPECT_EQ(run.cd->erases, row.erases);
        const bool native = row.page && row.nativeWrite;
        EXPECT_EQ(run.trace().contains("Using media size 10240 Kb"), native && row.zipped);
        EXPECT_EQ(QFileInfo::exists((native ? temp : dest) + "/Data.zip"), row.zipped);
        if (row.zipped) {
            if (run.window->RunOpen())
                run.window->DoCleanup(true);
        } else {
            EXPECT_FALSE(run.window->RunOpen());
            EXPECT_EQ(failedLines(), 1);
            EXPECT_FALSE(RunState::bBakNow);
        }
        QFile::remove(dest + "/Data.zip");
        QFile::remove(temp + "/Data.zip");
    }
    run.cd->setObjectName("CDRWOptions");
}

// A quick backup closes the wizard, runs the wizard's saved file as an attended run and
// records its result there, never in the configuration that was open.
TEST_F(RunCoreTest, QuickBackupRunsTheSavedFile)
{
    const QString quick = AppPath::inProgramFolder("Configurations/Templates/QuickBackup.ZVB");
    QDir().mkpath(QFileInfo(quick).absolutePath());
    writeRunFile(source + "/a.txt", "alpha");
    run.addSource(source);
    const QString elsewhere = m_dir.filePath("elsewhere");
    QDir().mkpath(elsewhere);
    struct Row
    {
        const char *fileName;
        bool wizardOpen;
        QMessageBox::StandardButton answer; // to the warnings; NoButton: none expected
        bool zipped;
    };
    const Row rows[] = {
        {"Quick.zip", true, QMessageBox::NoButton, true},
        {"Quick.abc", false, QMessageBox::No, false},
        {"Quick.abc", true, QMessageBox::Yes, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.fileName) + (row.answer == QMessageBox::No ? " refused" : ""));
        run.setDestination(dest, row.fileName);
        QFile::remove(quick);
        writeRunFile(quick, "[Backup]\r\n");
        ASSERT_TRUE(modProfile::SaveChanges(run.window, quick, false));
        const QString lastSuccessful = RunFiles::stored(quick, "When", "LastSuccessful");
        // What the window shows now is not what the quick backup runs.
        run.setDestination(elsewhere, "Other.zip");
        modProfile::ZVBFile = config;
        RunState::ConfigChanged = false;

        QPointer<QWidget> wizard;
        if (row.wizardOpen) {
            wizard = new QWidget;
            wizard->setObjectName("frmWizard");
            wizard->show();
        }
        struct Seen
        {
            bool events = false, quick = false, scheduled = true, wizardShown = true;
            QString file;
        } seen;
        const auto connection = QObject::connect(
            run.window->XZip, &ZipEngine::FileStatus64, run.window,
            [&] {
                seen.events = true;
                seen.quick = RunState::InQuickBackup;
                seen.scheduled = RunState::InScheduled;
                seen.wizardShown = wizard && wizard->isVisible();
                seen.file = modProfile::ZVBFile;
            },
            Qt::DirectConnection);
        MessageRecorder recorder;
        if (row.answer != QMessageBox::NoButton)
            recorder.answers = {row.answer};
        run.window->DoQuickBackup();
        QObject::disconnect(connection);
        if (run.window->RunOpen())
            run.window->DoCleanup(true);

        // The attended run asks about its warnings and reports its success.
        QStringList boxes;
        if (row.answer != QMessageBox::NoButton)
            boxes << "warnings";
        if (row.zipped)
            boxes << "Operation completed successfully.";
        for (QString &box : recorder.boxes) {
            if (box.startsWith("Continue with backup | Potential problems have been found"))
                box = "warnings";
        }
        EXPECT_EQ(recorder.boxes, boxes);
        EXPECT_FALSE(wizard && wizard->isVisible());
        EXPECT_EQ(seen.events, row.zipped);
        if (row.zipped) {
            EXPECT_TRUE(seen.quick);
            EXPECT_FALSE(seen.scheduled);
            EXPECT_FALSE(seen.wizardShown);
            EXPECT_EQ(seen.file, quick);
        }
        EXPECT_EQ(QFileInfo::exists(dest + "/" + row.fileName), row.zipped);
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
        EXPECT_EQ(RunFiles::stored(quick, "Backup", "Status"), row.zipped ? "OK" : "Error");
        EXPECT_EQ(RunFiles::stored(quick, "When", "LastSuccessful"),
                  row.zipped ? QString("7-Mar-2026 22:00:05") : lastSuccessful);
        EXPECT_EQ(stored("Backup", "Status"), "OK");
        EXPECT_EQ(stored("When", "LastSuccessful"), "1-Jan-2026 01:02:03");
        EXPECT_FALSE(RunState::bBakNow || RunState::InQuickBackup || RunState::InScheduled);
        QFile::remove(dest + "/" + row.fileName);
        delete wizard.data();
    }
}

// The progress texts of a zip: the overall bar's megabytes with two decimals in the
// user's locale, the caption, the status bar; the label of the file being added.
TEST_F(RunCoreTest, ProgressCaptionsWhileZipping)
{
    oneFileToBackUp("Data.zip");
    const QLocale before;
    const bool collapsed = RunState::IsCollapsed;
    frmMain &w = *run.window;
    struct Row
    {
        QLocale::Language language;
        QLocale::Territory territory;
        quint32 doneLow, doneHigh, totalLow, totalHigh;
        short percent;
        QString caption;
        QString title;
    };
    const Row rows[] = {
        {QLocale::English, QLocale::UnitedStates, 12939428, 0, 1073741824, 0, 7, "12.34 Mb of 1,024.00 Mb",
         "Doing the backup...(7%)"},
        {QLocale::German, QLocale::Germany, 12939428, 0, 1073741824, 0, 8, "12,34 Mb of 1.024,00 Mb",
         "Doing the backup...(8%)"},
        // The low half with its top bit set, and a high half: past 2 GB and 4 GB.
        {QLocale::English, QLocale::UnitedStates, 0x80000000u, 0, 0, 1, 50, "2,048.00 Mb of 4,096.00 Mb",
         "Doing the backup...(50%)"},
        {QLocale::English, QLocale::UnitedStates, 0, 0, 0, 0, 0, "0.00 Mb of 0.00 Mb", "Doing the backup...(0%)"},
        {QLocale::English, QLocale::UnitedStates, 5242880, 0, 5242880, 0, 100, "5.00 Mb of 5.00 Mb",
         "Finishing the archive..."},
    };
    struct Label
    {
        quint32 low, high;
        QString text;
    };
    const Label labels[] = {{0, 0, "Adding a.txt, 0.00 kb..."},
                            {1264197, 0, "Adding a.txt, 1,234.57 kb..."},
                            {0, 1, "Adding a.txt, 4,194,304.00 kb..."}};

    bool checked = false;
    QObject::connect(
        w.XZip, &ZipEngine::GlobalStatus64, &w,
        [&] {
            if (checked)
                return;
            checked = true;
            RunState::IsCollapsed = false;
            for (const Row &row : rows) {
                SCOPED_TRACE(row.caption.toStdString());
                QLocale::setDefault(QLocale(row.language, row.territory));
                w.XZip_GlobalStatus64(1, 0, 0, 0, row.totalLow, row.totalHigh, row.doneLow, row.doneHigh, 0, 0,
                                      row.percent, 0, 0, 37);
                EXPECT_EQ(w.MajorStatus->Caption(), row.caption);
                EXPECT_EQ(w.MajorStatus->value(), row.percent);
                EXPECT_EQ(w.windowTitle(), row.title);
                EXPECT_EQ(w.StatusBar1->panelText(1), "Compression 37%");
                if (row.percent >= 100) {
                    EXPECT_EQ(w.StatusBar1->panelText(2), "Finishing the archive...");
                    EXPECT_FALSE(w.tmrRemain->isActive());
                }
            }
            // The caption changes only with the percentage.
            w.setWindowTitle("unchanged");
            w.XZip_GlobalStatus64(1, 0, 0, 0, 100, 0, 50, 0, 0, 0, 100, 0, 0, 37);
            w.XZip_GlobalStatus64(1, 0, 0, 0, 100, 0, 50, 0, 0, 0, 42, 0, 0, 37);
            w.setWindowTitle("unchanged");
            w.XZip_GlobalStatus64(1, 0, 0, 0, 100, 0, 50, 0, 0, 0, 42, 0, 0, 37);
            EXPECT_EQ(w.windowTitle(), "unchanged");

            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
            for (const Label &label : labels) {
                QString name = "a.txt";
                QString comment;
                bool excluded = false;
                RunState::IsCollapsed = false;
                w.XZip_ZipPreprocessingFile64(name, comment, source + "/a.txt", label.low, label.high, 0,
                                              QDateTime(), QDateTime(), QDateTime(), excluded, 0);
                EXPECT_EQ(w.lblMinorStatus->text(), label.text);
                EXPECT_EQ(w.StatusBar1->panelText(2), "Processing Files...");
                // The collapsed layout leaves the label alone.
                w.lblMinorStatus->setText("kept");
                RunState::IsCollapsed = true;
                w.XZip_ZipPreprocessingFile64(name, comment, source + "/a.txt", label.low, label.high, 0,
                                              QDateTime(), QDateTime(), QDateTime(), excluded, 0);
                EXPECT_EQ(w.lblMinorStatus->text(), "kept");
            }
            QLocale::setDefault(before);
        },
        Qt::DirectConnection);
    MessageRecorder recorder;
    // With no current row in the list the end of the run has no configuration to name:
    // the caption is the program's name alone, the run's progress gone.
    ASSERT_EQ(w.lvConfig->currentItem(), nullptr);
    w.setWindowTitle("Before the run");
    w.DoBackup();
    QLocale::setDefault(before);
    RunState::IsCollapsed = collapsed;
    EXPECT_TRUE(checked);
    if (w.RunOpen())
        w.DoCleanup(true);
    EXPECT_TRUE(QFileInfo::exists(dest + "/Data.zip"));
    EXPECT_EQ(w.windowTitle(), "Pendrel");
}

// The results window gets the run's lines, red ones tagged, after a preview.
TEST_F(RunCoreTest, ResultsWindowAfterAPreview)
{
    oneFileToBackUp("Data.zip");
    frmLogViewer::install();
    struct Shown
    {
        QString caption;
        qint32 AutoShutdown = 0;
        QStringList texts;
        QList<QColor> colours;
        QStringList tags;
    };
    QList<Shown> shown;
    MessageRecorder recorder;
    recorder.answers = {QMessageBox::No};
    recorder.otherDialog = [&shown](QDialog &dialog) {
        auto *viewer = qobject_cast<frmLogViewer *>(&dialog);
        if (!viewer)
            return;
        Shown results{viewer->windowTitle(), viewer->AutoShutdown(), {}, {}, {}};
        for (int k = 0; k < viewer->lvLog->rowCount(); ++k) {
            const QTreeWidgetItem *item = viewer->lvLog->topLevelItem(k);
            results.texts << item->text(0);
            results.colours << item->foreground(0).color();
            results.tags << item->data(0, Qt::UserRole).toString();
        }
        shown.append(results);
    };
    bool failureLogged = false;
    QObject::connect(run.window->XZip, &ZipEngine::PreviewingFile64, run.window, [&] {
        if (!std::exchange(failureLogged, true))
            modCommon::Trace("a failure", true, true);
    }, Qt::DirectConnection);
    run.window->DoPreview();
    run.window->DoCleanup(true);
    ProgramWindows::setLoader(LogViewerWindow::WindowName, {});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].caption, "Backup Results");
    EXPECT_EQ(shown[0].AutoShutdown, 5);
    ASSERT_GE(shown[0].texts.size(), 3);
    // The separator begins every run's trace.
    EXPECT_EQ(shown[0].texts[0], QString(52, '_'));
    EXPECT_TRUE(shown[0].texts[1].startsWith("Starting Preview of " + config + " on "));
    EXPECT_EQ(shown[0].tags.first(), "");
    EXPECT_EQ(shown[0].texts.last(), QString(43, u'='));
    const int failure = int(shown[0].texts.indexOf("a failure"));
    ASSERT_GT(failure, 0);
    EXPECT_EQ(shown[0].colours[failure], QColor(Qt::red));
    EXPECT_EQ(shown[0].tags[failure], "True");
    // The viewer is released once it has been shown.
    EXPECT_EQ(LogViewerWindow::loaded(), nullptr);
}

// A preview that succeeds says so in an ordinary line: drawn as the lines around it and
// no error line of the log, so that the results' Error button passes it by.
TEST_F(RunCoreTest, APreviewsSuccessIsNoErrorLine)
{
    oneFileToBackUp("Data.zip");
    frmLogViewer::install();
    QStringList texts;
    QList<QColor> colours;
    QStringList tags;
    MessageRecorder recorder;
    recorder.answers = {QMessageBox::No};
    recorder.otherDialog = [&](QDialog &dialog) {
        auto *viewer = qobject_cast<frmLogViewer *>(&dialog);
        if (!viewer)
            return;
        for (int k = 0; k < viewer->lvLog->rowCount(); ++k) {
            const QTreeWidgetItem *item = viewer->lvLog->topLevelItem(k);
            texts << item->text(0);
            colours << item->foreground(0).color();
            tags << item->data(0, Qt::UserRole).toString();
        }
    };
    run.window->DoPreview();
    run.window->DoCleanup(true);
    ProgramWindows::setLoader(LogViewerWindow::WindowName, {});
    const qsizetype success = texts.indexOf("Operation completed successfully.");
    ASSERT_GT(success, 1) << texts.join('\n').toStdString();
    EXPECT_EQ(tags[success], tags[1]) << "tagged as the start line is";
    EXPECT_NE(tags[success], "True");
    EXPECT_EQ(colours[success], colours[1]) << colours[success].name().toStdString();
}

// Under a dark desktop scheme every line of the results window reads (at least 4.5:1
// against the list), and a failure is still red.
TEST_F(RunCoreTest, TheResultsReadUnderADarkPalette)
{
    const DarkPalette dark;
    oneFileToBackUp("Data.zip");
    frmLogViewer::install();
    QList<DarkPalette::Drawn> drawn;
    QStringList texts;
    QList<bool> errors;
    MessageRecorder recorder;
    recorder.answers = {QMessageBox::No};
    recorder.otherDialog = [&](QDialog &dialog) {
        auto *viewer = qobject_cast<frmLogViewer *>(&dialog);
        if (!viewer)
            return;
        viewer->show();
        // Every line in sight: the list as tall as its rows.
        viewer->resize(viewer->width(), 1000);
        const QImage image = viewer->lvLog->viewport()->grab().toImage();
        for (int k = 0; k < viewer->lvLog->rowCount(); ++k) {
            QTreeWidgetItem *item = viewer->lvLog->topLevelItem(k);
            texts << item->text(0);
            errors << (item->data(0, Qt::UserRole).toString() == "True");
            drawn << DarkPalette::drawn(image, viewer->lvLog->visualItemRect(item));
        }
    };
    bool failureLogged = false;
    QObject::connect(run.window->XZip, &ZipEngine::PreviewingFile64, run.window, [&] {
        if (!std::exchange(failureLogged, true))
            modCommon::Trace("a failure", true, true);
    }, Qt::DirectConnection);
    run.window->DoPreview();
    run.window->DoCleanup(true);
    ProgramWindows::setLoader(LogViewerWindow::WindowName, {});
    ASSERT_GE(texts.size(), 3);
    const qsizetype failure = texts.indexOf("a failure");
    ASSERT_GT(failure, 0);
    EXPECT_TRUE(errors[failure]);
    for (int k = 0; k < texts.size(); ++k) {
        SCOPED_TRACE(texts[k].toStdString());
        EXPECT_EQ(drawn[k].background, QColor(0x3D3D3D)) << "the list's own base";
        if (errors[k]) {
            // Red still: well redder than green and blue.
            EXPECT_GT(drawn[k].ink.red(), drawn[k].ink.green() + 80) << drawn[k].ink.name().toStdString();
            EXPECT_GT(drawn[k].ink.red(), drawn[k].ink.blue() + 80) << drawn[k].ink.name().toStdString();
            EXPECT_GE(drawn[k].contrast(), 4.5) << drawn[k].ink.name().toStdString();
        } else if (!texts[k].isEmpty()) {
            EXPECT_GE(drawn[k].contrast(), 4.5) << drawn[k].ink.name().toStdString();
        }
    }
}

// Cancel at the size question leaves no run behind.
TEST_F(RunCoreTest, PreviewCancelledAtTheQuestionLeavesNoRun)
{
    oneFileToBackUp("Data.zip");
    MessageRecorder recorder;
    recorder.answers = {QMessageBox::Cancel};
    run.window->DoPreview();
    EXPECT_FALSE(run.window->RunOpen());
    EXPECT_FALSE(RunState::InPreview || RunState::bBakNow);
    run.window->DoCleanup(false); // nothing to end
    EXPECT_EQ(failedLines(), 0);
    EXPECT_EQ(stored("Backup", "Status"), "OK");
}

// A run keeps its journal and result beside the configuration's file: without one it
// refuses, writing nothing (never a journal in the folder the program was started from).
TEST_F(RunCoreTest, AnUnsavedBackupDoesNotRun)
{
    oneFileToBackUp("Data.zip");
    modProfile::ZVBFile.clear();
    const QString started = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    MessageRecorder recorder;
    run.window->DoBackup();
    QDir::setCurrent(started);
    EXPECT_FALSE(run.window->RunOpen());
    EXPECT_EQ(recorder.boxes, QStringList{"Critical Condition | The backup has not been saved to a file, Backup Aborted!"});
    EXPECT_EQ(failedLines(), 1);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Nightly.ZVB"});
    EXPECT_TRUE(QDir(dest).isEmpty());
}

// The When tab's "Backup Now" is never shown; its click runs the open configuration.
TEST_F(RunCoreTest, TheHiddenBackupNowButtonRunsTheOpenConfiguration)
{
    oneFileToBackUp("Data.zip");
    MessageRecorder recorder;
    auto *button = run.window->findChild<QPushButton *>("cmdBakNow");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Backup &Now");
    EXPECT_EQ(button->parentWidget(), run.window->TabPage(frmMain::TabWhen));
    EXPECT_TRUE(button->isHidden());
    button->click();
    EXPECT_TRUE(QFile::exists(dest + "/Data.zip"));
    run.window->DoCleanup(true);
    EXPECT_EQ(stored("Backup", "Status"), "OK");
    EXPECT_EQ(failedLines(), 0);
}

} // namespace
