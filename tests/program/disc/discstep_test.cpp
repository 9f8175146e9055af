#include "platform/clock/clock.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/disc/discburndrive.h"
#include "platform/disc/discdrive.h"
#include "platform/disc/discengine.h"
#include "platform/system/apppath.h"
#include "platform/zip/zipengine.h"
#include "program/disc/cdrwoptions.h"
#include "program/settings/filteroptions.h"
#include "program/settings/generaloptions.h"
#include "program/settings/spanningoptions.h"
#include "program/settings/zipoptions.h"
#include "tests/platform/disc/discrun.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/store/logviewerwindow.h"
#include "program/viewers/frmlogviewer.h"
#include "tests/platform/disc/scripteddrive.h"
#include "program/disc/rundiscstep.h"
#include "program/mainwindow/frmmain.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testclock.h"
#include "tests/testmain/testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using RunFiles::noise;
using RunFiles::write;

QByteArray output(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A main window whose CD page writes to a blank pseudo-drive, a configuration file, two
// source files and a temporary folder for the archive.
class DiscRunTest : public ::testing::Test
{
protected:
    // Puts a CD page on the window, its writer the drive named as the destination and
    // native writing on. The page lists the writers there are when it is made.
    void placePage(const QString &writer)
    {
        delete cd;
        cd = new CDRWOptions(run.window->TabPage(frmMain::TabOptions));
        run.setDestination(writer, "data.zip");
        cd->setNativeWrite(1);
        ASSERT_EQ(cd->NativeWrite(), 1);
        auto *devices = cd->findChild<QComboBox *>("cboDevices");
        devices->setCurrentIndex(devices->findData(writer));
        ASSERT_EQ(cd->m_CDWriterXP->DeviceDriveLetter(cd->Device()), writer);
    }
    QString pseudoDrive() const { return QFileInfo(disc).canonicalFilePath(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        source = m_dir.filePath("source");
        temp = m_dir.filePath("temp");
        QDir().mkpath(temp);
        config = modProfile::ZVBFile = m_dir.filePath("Nightly.ZVB");
        write(config, "[Backup]\r\nStatus=OK\r\n");
        TestClock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(22, 0, 5)));
        write(source + "/a.bin", noise(150000));
        write(source + "/b.txt", "beta\n");
        disc = m_dir.filePath("disc.iso");
        write(disc, {});
        DiscDevices::setPseudoDrives({disc});
        delete run.cd;
        run.cd = nullptr;
        run.addSource(source);
        general()->setPathForTempText(temp);
        general()->setUseLog(1);
        general()->setLogFileName(m_dir.filePath("Nightly.log"));
        general()->setLogLevel(2);
        run.window->CDStep().setTimes({50, 50, 20000});
        placePage(pseudoDrive());
    }
    void TearDown() override
    {
        RunState::InScheduled = false;
        TestDialogRunner::setHandler({});
        DiscDevices::setPseudoDrives({});
        TestClock::setSource({});
        modProfile::ZVBFile.clear();
    }

    GeneralOptions *general() { return run.window->findChild<GeneralOptions *>("GeneralOptions"); }
    SpanningOptions *spanning() { return run.window->findChild<SpanningOptions *>("SpanningOptions"); }
    ZipOptions *zip() { return run.window->findChild<ZipOptions *>("ZipOptions"); }
    QString status() const { return RunFiles::stored(config, "Backup", "Status"); }
    QString runLog() const { return QString::fromUtf8(readAll(m_dir.filePath("Nightly.log"))); }
    void customDatedFolder()
    {
        NamedControls::require<QCheckBox>(run.window, "chkCustom").setChecked(true);
        NamedControls::require<QLineEdit>(run.window, "txtCusDir").setText("Custom");
        NamedControls::require<QCheckBox>(run.window, "chkDated").setChecked(true);
        NamedControls::require<QRadioButton>(run.window, "optAnd").setChecked(true);
        auto &separator = NamedControls::require<QComboBox>(run.window, "cmbSep");
        separator.setCurrentIndex(separator.findText("-"));
    }
    // A run ended on a pseudo-drive: the archive at that path of the disc passes both
    // zip tools and holds the sources' bytes.
    void expectArchiveOnDisc(const QString &imagePath)
    {
        const QString out = extractDisc(disc, m_dir.filePath(QString("out%1").arg(++m_extracts)));
        const QString archive = out + imagePath;
        ASSERT_TRUE(QFileInfo::exists(archive)) << qPrintable(discToc(disc));
        int exitCode = -1;
        output("unzip", {"-t", archive}, &exitCode);
        EXPECT_EQ(exitCode, 0);
        output("7z", {"t", archive}, &exitCode);
        EXPECT_EQ(exitCode, 0);
        for (const QString name : {"a.bin", "b.txt"})
            EXPECT_EQ(output("unzip", {"-p", archive, "*" + name}), readAll(source + "/" + name)) << qPrintable(name);
    }

    // The parts the discs hold, each under the name the program gives it on its disc,
    // joined in one folder under the names of a split set: the archive's whole test by 7z.
    void expectDiscsJoinWhole(const QStringList &discs, const QString &name)
    {
        QStringList onDisc{"data.zip"};
        QStringList splitNames;
        for (int part = 2; part <= discs.size(); ++part)
            onDisc << QString("data.z%1").arg(part, 2, 10, QChar('0'));
        for (int part = 1; part < discs.size(); ++part)
            splitNames << QString("data.z%1").arg(part, 2, 10, QChar('0'));
        splitNames << "data.zip";
        const QString set = m_dir.filePath(name);
        QDir().mkpath(set);
        for (qsizetype i = 0; i < discs.size(); ++i) {
            const QString out = extractDisc(discs[i], m_dir.filePath(QString("%1-part%2").arg(name).arg(i + 1)));
            EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{onDisc[i]}) << "disc " << i + 1;
            QFile::rename(out + "/" + onDisc[i], set + "/" + splitNames[i]);
        }
        int exitCode = -1;
        const QByteArray tested = output("7z", {"t", set + "/data.zip"}, &exitCode);
        EXPECT_EQ(exitCode, 0) << tested.constData();
    }

    QTemporaryDir m_dir;
    RunWindow run;
    QPointer<CDRWOptions> cd;
    QString source, temp, config, disc;
    int m_extracts = 0;
};

// A drive whose medium and outcome the test sets, listed alone; the page is made again
// to list it.
struct ScriptedWriter : ScriptedBackend
{
    ScriptedWriter(int discStatus, const DiscOutcome &outcome, int busyPolls = 3)
    {
        script.medium = DiscMedium{true, discStatus, 0, true, false, 0, 0, -1, 100000, 0, true};
        script.outcome = outcome;
        script.busyPolls = busyPolls;
    }
    static QString identity() { return QStringLiteral("/dev/scripted0"); }
};

// A manual run to a blank disc: one session with the volume id, the archive verified and
// the local copy gone.
TEST_F(DiscRunTest, ManualRunWritesVerifiesAndRemovesTheLocalArchive)
{
    cd->setVolIdentifier("NIGHTLY_0307");
    MessageRecorder recorder;
    run.window->DoBackup();
    EXPECT_FALSE(run.window->RunOpen());
    EXPECT_EQ(status(), "OK") << qPrintable(run.trace().join('\n'));
    const QString listing = discToc(disc);
    EXPECT_EQ(sessionLines(listing), 1) << qPrintable(listing);
    EXPECT_TRUE(listing.contains("NIGHTLY_0307")) << qPrintable(listing);
    expectArchiveOnDisc("/data.zip");
    EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList());
    const QString log = runLog();
    EXPECT_TRUE(log.contains("Writing to CD")) << qPrintable(log);
    EXPECT_TRUE(log.contains("Verification Succeeded"));
    EXPECT_TRUE(log.contains("CD Writing Complete"));
    EXPECT_FALSE(recorder.boxes.contains(QRegularExpression("Verification Failure")));
}

// Custom and dated folders with the autorun file: the archive lies in the run's folders
// on the disc, verified there, and the autorun file names that path.
TEST_F(DiscRunTest, ArchiveInCustomAndDatedFolderWithAutorun)
{
    customDatedFolder();
    MessageRecorder recorder;
    cd->setAutorun(1);
    recorder.boxes.clear();
    run.window->DoBackup();
    EXPECT_EQ(status(), "OK") << qPrintable(run.trace().join('\n'));
    EXPECT_TRUE(run.trace().contains("Verification Succeeded"));
    expectArchiveOnDisc("/Custom/03-07-2026/data.zip");
    const QByteArray autorun = "[autorun]\r\nOPEN=\"Custom\\03-07-2026\\data.zip\"\r\n";
    EXPECT_EQ(readAll(m_dir.filePath(QString("out%1/Autorun.inf").arg(m_extracts))), autorun);
    // The file stays beside the program.
    EXPECT_EQ(readAll(AppPath::inProgramFolder("Autorun.inf")), autorun);
}

// In a program folder others can write, another user may hold the name "Autorun.inf" with a
// link to one of the user's files or with a file of his own, which the program cannot
// replace: neither goes on the disc; the run says which file could not be written and
// leaves it as it was.
TEST_F(DiscRunTest, OnlyTheAutorunFileTheRunWroteGoesOnTheDisc)
{
    const QString folder = AppPath::programFolder();
    const QString autorun = AppPath::inProgramFolder("Autorun.inf");
    const QString secret = m_dir.filePath("secret.txt");
    write(secret, "the user's secret\n");
    struct Restore
    {
        QString folder, autorun;
        ~Restore()
        {
            ::chmod(QFile::encodeName(folder).constData(), 0700);
            QFile::remove(autorun);
        }
    } restore{folder, autorun};
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    const struct
    {
        const char *name;
        std::function<bool()> plant;
        QByteArray planted;
    } cases[] = {
        {"a link to the user's file",
         [&] {
             return QFile::link(secret, autorun)
                 && TestEnvironment::giveToUser(autorun);
         },
         "the user's secret\n"},
        {"another user's file",
         [&] {
             write(autorun, "[autorun]\r\nOPEN=\"other.exe\"\r\n");
             return TestEnvironment::giveToUser(autorun);
         },
         "[autorun]\r\nOPEN=\"other.exe\"\r\n"},
    };
    MessageRecorder recorder;
    cd->setAutorun(1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(autorun);
        ASSERT_TRUE(c.plant());
        write(disc, {});
        modProfile::ZVBFile = config;
        run.window->DoBackup();
        EXPECT_NE(status(), "OK");
        EXPECT_TRUE(run.trace().contains("The autorun file " + autorun + " could not be written."))
            << qPrintable(run.trace().join('\n'));
        EXPECT_FALSE(readAll(disc).contains(c.planted));
        EXPECT_EQ(readAll(autorun), c.planted);
        for (const QString &file : QDir(temp).entryList(QDir::Files))
            QFile::remove(temp + "/" + file);
    }
}

// A zip split into three parts: each written to its own disc, swapped at each prompt.
TEST_F(DiscRunTest, SpannedPartsEachOnTheirOwnDisc)
{
    zip()->setSplitting(1);
    zip()->setSplitSize("64");
    QStringList discs;
    MessageRecorder recorder;
    recorder.answers = {QMessageBox::Ok, QMessageBox::Ok};
    recorder.onBox = [&](const QString &box) {
        if (!box.startsWith("Please insert disc #"))
            return;
        // The written disc goes aside; a blank one takes its place in the drive.
        const QString aside = m_dir.filePath(QString("disc%1.iso").arg(discs.size() + 1));
        QFile::rename(disc, aside);
        discs << aside;
        write(disc, {});
    };
    run.window->DoBackup();
    EXPECT_EQ(status(), "OK") << qPrintable(run.trace().join('\n'));
    discs << disc;
    ASSERT_EQ(discs.size(), 3) << qPrintable(recorder.boxes.join('\n'));
    expectDiscsJoinWhole(discs, "set");
    EXPECT_TRUE(run.trace().contains("Writing of disc 1 complete"));
    EXPECT_TRUE(run.trace().contains("Writing of disc 2 complete"));
    EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList());
}

// OK at "Please insert disc #2" with disc 1 still in the writer, in a run by hand and in a
// scheduled one: the disc is refused as disc 1 of the set and asked for again, never
// erased (a scheduled run erases a disc that holds data without asking); once another is
// in the writer the run goes on, and the three discs hold the whole archive.
TEST_F(DiscRunTest, TheDiscJustWrittenIsRefusedAndKeepsItsPart)
{
    zip()->setSplitting(1);
    zip()->setSplitSize("64");
    for (const bool scheduled : {false, true}) {
        SCOPED_TRACE(scheduled ? "scheduled" : "by hand");
        modProfile::ZVBFile = config;
        write(disc, {});
        QStringList discs;
        QByteArray firstDisc;
        int asked = 0;
        MessageRecorder recorder;
        recorder.answers = {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
        recorder.onBox = [&](const QString &box) {
            if (!box.contains("Please insert disc #"))
                return;
            // The first time, OK is pressed with the disc just written still in the writer.
            if (++asked == 1) {
                firstDisc = readAll(disc);
                return;
            }
            const QString aside = m_dir.filePath(QString("%1-disc%2.iso").arg(scheduled).arg(discs.size() + 1));
            QFile::rename(disc, aside);
            discs << aside;
            write(disc, {});
        };
        RunState::InScheduled = scheduled;
        run.window->DoBackup();
        RunState::InScheduled = false;
        EXPECT_EQ(status(), "OK") << qPrintable(run.trace().join('\n'));
        ASSERT_GE(recorder.boxes.size(), 3) << qPrintable(recorder.boxes.join('\n'));
        // The requests name the writer and the backup.
        const QString where = "\r\nDrive: " + cd->WriterName() + "    Backup: " + QFileInfo(config).completeBaseName();
        EXPECT_EQ(recorder.boxes.mid(0, 3), QStringList({"Please insert disc #2" + where,
                                                         "This is disc 1 of this set.\r\n\r\nPlease insert disc #2" + where,
                                                         "Please insert disc #3" + where}));
        EXPECT_TRUE(run.trace().contains("This is disc 1 of this set.")) << qPrintable(run.trace().join('\n'));
        EXPECT_FALSE(run.trace().join('\n').contains("Erase")) << qPrintable(run.trace().join('\n'));
        discs << disc;
        ASSERT_EQ(discs.size(), 3);
        // Disc 1 as it was when it was first offered again.
        EXPECT_EQ(readAll(discs[0]), firstDisc);
        expectDiscsJoinWhole(discs, scheduled ? "scheduled" : "by-hand");
    }
}

// The pseudo-drives, with a tray the test empties and loads again: while it is empty the
// writer holds no disc (a pseudo-drive's file is always a disc).
class EmptiedTray : public DiscBackend
{
public:
    EmptiedTray() { TestDiscBackend::install(this); }
    ~EmptiedTray() override { TestDiscBackend::install(nullptr); }
    EmptiedTray(const EmptiedTray &) = delete;
    EmptiedTray &operator=(const EmptiedTray &) = delete;

    QList<DiscDevice> scan() override { return DiscBurnBackend::instance().scan(); }
    std::unique_ptr<DiscDrive> grab(const DiscDevice &device, QString *error) override
    {
        if (empty) {
            if (error)
                *error = QStringLiteral("Medium not present");
            return nullptr;
        }
        return DiscBurnBackend::instance().grab(device, error);
    }
    bool connected(const DiscDevice &device) const override { return DiscBurnBackend::instance().connected(device); }

    std::atomic<bool> empty{false};
};

// OK at "Please insert disc #2" with the writer empty, in a run by hand and in a scheduled
// one: someone pressed OK, so the writer asks them for a disc, as by hand, and nothing is
// written while it is empty. A disc put in goes on with the run, which ends well with the
// set whole on its discs; Cancel there ends the run as failed.
TEST_F(DiscRunTest, AnEmptyWriterAtTheNextDiscAsksForADisc)
{
    zip()->setSplitting(1);
    zip()->setSplitSize("64");
    const QString insertMedia = "Please Insert Writable Media before continuing!";
    struct Case
    {
        const char *name;
        bool scheduled;
        QMessageBox::StandardButton atEmptyWriter;
    };
    const Case cases[] = {
        {"by hand", false, QMessageBox::Ok},
        {"scheduled", true, QMessageBox::Ok},
        {"scheduled, Cancel", true, QMessageBox::Cancel},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config;
        write(config, "[Backup]\r\nStatus=OK\r\n");
        write(disc, {});
        EmptiedTray tray;
        placePage(pseudoDrive());
        QStringList discs;
        MessageRecorder recorder;
        recorder.answers = {QMessageBox::Ok, c.atEmptyWriter, QMessageBox::Ok};
        recorder.onBox = [&](const QString &box) {
            if (box.startsWith("Please insert disc #2")) {
                // Disc 1 comes out; the tray stays empty.
                discs << m_dir.filePath(QString("%1-disc1.iso").arg(c.name));
                QFile::rename(disc, discs.last());
                write(disc, {});
                tray.empty = true;
            } else if (box.startsWith(insertMedia)) {
                // Nothing was written while the writer was empty.
                EXPECT_EQ(QFileInfo(disc).size(), 0);
                tray.empty = false;
            } else if (box.startsWith("Please insert disc #3")) {
                discs << m_dir.filePath(QString("%1-disc2.iso").arg(c.name));
                QFile::rename(disc, discs.last());
                write(disc, {});
            }
        };
        RunState::InScheduled = c.scheduled;
        run.window->DoBackup();
        RunState::InScheduled = false;
        EXPECT_FALSE(run.window->RunOpen());
        ASSERT_GE(recorder.boxes.size(), 2) << qPrintable(recorder.boxes.join('\n'));
        EXPECT_TRUE(recorder.boxes[1].startsWith(insertMedia)) << qPrintable(recorder.boxes.join('\n'));
        EXPECT_TRUE(run.trace().contains("Media is not writable!")) << qPrintable(run.trace().join('\n'));
        if (c.atEmptyWriter == QMessageBox::Ok) {
            EXPECT_EQ(status(), "OK") << qPrintable(run.trace().join('\n'));
            discs << disc;
            ASSERT_EQ(discs.size(), 3) << qPrintable(recorder.boxes.join('\n'));
            expectDiscsJoinWhole(discs, c.name);
        } else {
            EXPECT_NE(status(), "OK") << qPrintable(run.trace().join('\n'));
            EXPECT_EQ(recorder.boxes.size(), 2) << qPrintable(recorder.boxes.join('\n'));
            EXPECT_EQ(QFileInfo(disc).size(), 0);
        }
    }
}

// The writer unplugged after the scheduled run was announced (its list was made while it
// was there; the pseudo-drive's folder goes with it, so that nothing takes its place): the
// application log tells which run of which configuration it was, then names the writer as
// not available and what to do, before the run's failure.
TEST_F(DiscRunTest, AnUnpluggedWriterIsNamedAfterTheRunsStartLine)
{
    const QString plugged = m_dir.filePath("plugged");
    write(plugged + "/writer.iso", {});
    DiscDevices::setPseudoDrives({plugged + "/writer.iso"});
    placePage(QFileInfo(plugged + "/writer.iso").canonicalFilePath());
    const QString logPath = RunLog::applicationLogPath();
    const qsizetype before = readAll(logPath).size();
    const QString writer = cd->WriterName();
    ASSERT_TRUE(writer.contains("writer.iso")) << qPrintable(writer);
    ASSERT_TRUE(QDir(plugged).removeRecursively());
    RunState::InScheduled = true;
    TestDialogRunner::setHandler([](QDialog &dialog) {
        ADD_FAILURE() << "a modal box in an unattended run: " << qPrintable(dialog.windowTitle());
        return 0;
    });
    run.window->DoBackup();
    RunState::InScheduled = false;
    EXPECT_EQ(status(), "Error");
    QStringList log;
    for (const QString &line : QString::fromUtf8(readAll(logPath).mid(before)).split("\r\n", Qt::SkipEmptyParts))
        log << RunLog::parseLine(line).text;
    const auto at = [&log](const QString &start) {
        return std::find_if(log.cbegin(), log.cend(), [&](const QString &line) { return line.startsWith(start); }) -
               log.cbegin();
    };
    const qsizetype started = at("Starting Scheduled backup " + config + " on ");
    const qsizetype gone = at("The CD writer " + writer +
                              " is not available: it was unplugged or switched off. Connect it, then run the "
                              "backup Nightly again.");
    const qsizetype failed = at("Backup Process Failed!");
    EXPECT_LT(started, gone) << qPrintable(log.join('\n'));
    EXPECT_LT(gone, failed) << qPrintable(log.join('\n'));
    EXPECT_LT(failed, log.size()) << qPrintable(log.join('\n'));
}

// Unattended runs that fail on the disc: each ends as failed with its error line, keeps
// the local archive once it was made and never opens a modal box. A disc that holds data
// no one can tell is the configuration's own (it cannot even be read) is never erased: the
// run fails before its zip.
TEST_F(DiscRunTest, UnattendedFailuresEndTheRunWithoutAsking)
{
    enum Way { Held, Corrupted, Scripted };
    struct Case
    {
        const char *name;
        Way way;
        DiscOutcome outcome; // how the scripted write or erase ends
        int discStatus;      // of the scripted disc
        const char *line;
        bool zipped;
    };
    const Case cases[] = {
        {"the write cannot start", Held, {}, 0, "Disc Write could not be started.", true},
        {"the verification fails", Corrupted, {}, 0, "Verification Failed!", true},
        {"the writer reports an error", Scripted, {false, 0, {"scripted failure"}}, 0,
         "A device error has occurred. Device Error 0\r\nError Data - scripted failure", true},
        {"a disc that cannot be read is not erased", Scripted, {false, 0, {"scripted failure"}}, 1,
         "was not erased: a scheduled run erases only a disc that holds nothing but this backup's previous set.",
         false},
    };
    int dialogs = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config;
        RunState::InScheduled = true;
        TestDialogRunner::setHandler([&dialogs](QDialog &dialog) {
            ADD_FAILURE() << "a modal box in an unattended run: " << qPrintable(dialog.windowTitle());
            ++dialogs;
            return 0;
        });
        std::unique_ptr<ScriptedWriter> scripted;
        QMetaObject::Connection corrupt;
        if (c.way == Scripted) {
            scripted = std::make_unique<ScriptedWriter>(c.discStatus, c.outcome);
            placePage(ScriptedWriter::identity());
        } else if (c.way == Held) {
            // Another operation holds the drive.
            ASSERT_TRUE(DiscDevices::claim(pseudoDrive()));
        } else {
            // The disc's copy reads back with one byte changed.
            corrupt = QObject::connect(cd->m_CDWriterXP, &DiscEngine::WritingComplete, [this] {
                QFile image(disc);
                ASSERT_TRUE(image.open(QIODevice::ReadWrite));
                const QByteArray bytes = image.readAll();
                const qsizetype at = bytes.indexOf(readAll(temp + "/data.zip").left(4096));
                ASSERT_GT(at, 0);
                image.seek(at + 1000);
                image.write(QByteArray(1, char(bytes[at + 1000] ^ 0x55)));
            });
        }
        run.window->DoBackup();
        QObject::disconnect(corrupt);
        if (c.way == Held)
            DiscDevices::unclaim(pseudoDrive());
        if (scripted) {
            EXPECT_EQ(scripted->script.erases, 0);
            scripted.reset();
            placePage(pseudoDrive());
        }
        EXPECT_FALSE(run.window->RunOpen());
        EXPECT_EQ(status(), "Error");
        const QStringList trace = run.trace();
        EXPECT_TRUE(trace.join('\n').contains(c.line)) << qPrintable(trace.join('\n'));
        EXPECT_EQ(QDir(temp).entryList(QDir::Files), c.zipped ? QStringList{"data.zip"} : QStringList());
        QFile::remove(temp + "/data.zip");
    }
    EXPECT_EQ(dialogs, 0);
}

// A session appended to a disc that holds an earlier run's, when the archive is never
// spanned; with spanning allowed the flag is set aside and the disc erased first.
TEST_F(DiscRunTest, MultiSessionAppendsOnlyWithoutSpanning)
{
    {
        MessageRecorder recorder;
        run.window->DoBackup();
        ASSERT_EQ(sessionLines(discToc(disc)), 1);
    }
    cd->setMultiSession(1);
    spanning()->setSpanNever(true);
    for (const bool scheduled : {false, true}) {
        SCOPED_TRACE(scheduled ? "unattended" : "manual");
        modProfile::ZVBFile = config;
        RunState::InScheduled = scheduled;
        run.setDestination(QFileInfo(disc).canonicalFilePath(), scheduled ? "third.zip" : "second.zip");
        MessageRecorder recorder;
        recorder.answers = {QMessageBox::Yes};
        run.window->DoBackup();
        EXPECT_EQ(status(), "OK") << qPrintable(run.trace().join('\n'));
        EXPECT_TRUE(run.trace().contains("Importing Previous Session..."));
    }
    EXPECT_EQ(sessionLines(discToc(disc)), 3) << qPrintable(discToc(disc));
    QStringList root = QDir(extractDisc(disc, m_dir.filePath("appended"))).entryList(QDir::Files);
    EXPECT_EQ(root, (QStringList{"data.zip", "second.zip", "third.zip"}));

    // Spanning allowed: unattended, the erase runs while the zip does and the write waits
    // for its end.
    modProfile::ZVBFile = config;
    spanning()->setSpanNever(false);
    spanning()->setSpanAlways(true);
    run.setDestination(QFileInfo(disc).canonicalFilePath(), "fourth.zip");
    RunState::InScheduled = true;
    run.window->DoBackup();
    EXPECT_EQ(status(), "OK") << qPrintable(run.trace().join('\n'));
    EXPECT_TRUE(run.trace().contains("MultiSession flag ignored as spanning is active"));
    const QString log = runLog();
    const qsizetype ignored = log.indexOf("MultiSession flag ignored as spanning is active");
    EXPECT_GE(ignored, 0);
    EXPECT_LT(ignored, log.lastIndexOf("Writing to CD"));
    EXPECT_EQ(sessionLines(discToc(disc)), 1) << qPrintable(discToc(disc));
    root = QDir(extractDisc(disc, m_dir.filePath("erased"))).entryList(QDir::Files);
    EXPECT_EQ(root, QStringList{"fourth.zip"});
}

// A test write leaves the disc as it was and the archive where it was made: the run
// succeeds without a verification.
TEST_F(DiscRunTest, TestWriteKeepsTheArchiveAndTheDisc)
{
    cd->setTestWrite(1);
    const QByteArray before = readAll(disc);
    MessageRecorder recorder;
    recorder.answers = {QMessageBox::Yes};
    run.window->DoBackup();
    EXPECT_EQ(status(), "OK") << qPrintable(run.trace().join('\n'));
    EXPECT_EQ(readAll(disc), before);
    EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList{"data.zip"});
    EXPECT_FALSE(runLog().contains("Verifying file(s)"));
    EXPECT_TRUE(run.trace().contains("Test Write - nothing was written to the disc. The archive is kept at " + temp +
                                     "/data.zip"));
    for (const QString &box : recorder.boxes)
        EXPECT_FALSE(box.contains("Verification")) << qPrintable(box);
}

// A manual run whose write fails, is stopped or falls silent: the retry is declined, the
// run fails soon and the archive stays.
TEST_F(DiscRunTest, FailedWriteEndsTheRunSoonAndKeepsTheArchive)
{
    using Box = QMessageBox;
    struct Case
    {
        const char *name;
        int busyPolls;
        DiscOutcome outcome;
        int silenceMilliseconds;
        bool stopped; // the Stop button pressed once the track is under way
        const char *line;
    };
    const Case cases[] = {
        {"a device error", 3, {false, 0, {"scripted failure"}}, 20000, false, "Error Data - scripted failure"},
        {"the Stop button", 1000000, {true, 0, {}}, 20000, true, "Writing Cancelled......"},
        {"a silent writer", 1000000, {true, 0, {}}, 1, false, "The CD writer has not reported for 0 seconds."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config;
        ScriptedWriter scripted(0, c.outcome, c.busyPolls);
        placePage(ScriptedWriter::identity());
        run.window->CDStep().setTimes({50, 50, c.silenceMilliseconds});
        QMetaObject::Connection stop;
        if (c.stopped)
            stop = QObject::connect(cd->m_CDWriterXP, &DiscEngine::TrackWriteStart, run.window,
                                    [this] { run.window->cmdCancel_Click(); }, Qt::QueuedConnection);
        // The run's warnings and the Stop button's question are accepted, the retry declined.
        MessageRecorder recorder;
        recorder.onBox = [&recorder](const QString &box) {
            recorder.answers.prepend(box.endsWith("Retry?") ? Box::No : box.endsWith("?") ? Box::Yes : Box::Ok);
        };
        QElapsedTimer elapsed;
        elapsed.start();
        run.window->DoBackup();
        QObject::disconnect(stop);
        EXPECT_LT(elapsed.elapsed(), TestEnvironment::HangGuardMilliseconds) << "guards a hang";
        EXPECT_FALSE(run.window->RunOpen());
        EXPECT_EQ(status(), "Error");
        EXPECT_TRUE(run.trace().join('\n').contains(c.line)) << qPrintable(run.trace().join('\n'));
        EXPECT_TRUE(run.trace().contains("CD Writing Failed"));
        EXPECT_TRUE(recorder.boxes.contains("The CD Writing Failed.  Retry?")) << qPrintable(recorder.boxes.join('\n'));
        EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList{"data.zip"});
        QFile::remove(temp + "/data.zip");
    }
}

// A scheduled spanned run whose first disc fails its verification, Yes pressed at the
// retry: the disc holds the failed part, which no record knows, and whoever pressed Yes is
// asked before it goes, told what it holds. Yes erases it and the part is written again
// (the set ends whole on its discs); No ends the run as failed with the disc untouched.
// No erase dialog opens: the scheduled run erases at once.
TEST_F(DiscRunTest, RetryInAScheduledRunAsksBeforeErasingTheFailedDisc)
{
    using Box = QMessageBox;
    zip()->setSplitting(1);
    zip()->setSplitSize("64");
    struct Case
    {
        const char *name;
        Box::StandardButton answer; // to the erase question
        QString status;
        int discs; // the discs the set ends on
    };
    const Case cases[] = {
        {"erase agreed", Box::Yes, "OK", 3},
        {"erase declined", Box::No, "Error", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config;
        write(disc, {});
        // The first write reads back with one byte of its part changed.
        bool corrupted = false;
        const QMetaObject::Connection corrupt = QObject::connect(cd->m_CDWriterXP, &DiscEngine::WritingComplete, [&] {
            if (std::exchange(corrupted, true))
                return;
            QFile image(disc);
            ASSERT_TRUE(image.open(QIODevice::ReadWrite));
            const QByteArray bytes = image.readAll();
            const qsizetype at = bytes.indexOf(readAll(run.window->CDStep().Files[0]).left(4096));
            ASSERT_GT(at, 0);
            image.seek(at + 1000);
            image.write(QByteArray(1, char(bytes[at + 1000] ^ 0x55)));
        });
        QStringList discs;
        QByteArray failedDisc;
        MessageRecorder recorder;
        recorder.otherDialog = [](QDialog &dialog) {
            ADD_FAILURE() << "a dialog in a scheduled run: " << qPrintable(dialog.windowTitle());
        };
        recorder.onBox = [&](const QString &box) {
            if (box == "The CD Writing Failed.  Retry?") {
                failedDisc = readAll(disc);
                recorder.answers.prepend(Box::Yes);
            } else if (box.startsWith("This operation will erase all data on the disc.")) {
                recorder.answers.prepend(c.answer);
            } else if (box.startsWith("Please insert disc #")) {
                const QString aside = m_dir.filePath(QString("retry%1-disc%2.iso").arg(c.answer).arg(discs.size() + 1));
                QFile::rename(disc, aside);
                discs << aside;
                write(disc, {});
                recorder.answers.prepend(Box::Ok);
            }
        };
        RunState::InScheduled = true;
        run.window->DoBackup();
        RunState::InScheduled = false;
        QObject::disconnect(corrupt);
        const QString trace = run.trace().join('\n');
        EXPECT_EQ(status(), c.status) << qPrintable(trace);
        EXPECT_FALSE(trace.contains("was not erased")) << qPrintable(trace);
        // The question names the failed part the disc holds.
        const QString question = "This operation will erase all data on the disc.\r\nThe disc in " + cd->WriterName() +
                                 " holds: data.zip (part 1 of a backup of this configuration, Nightly).\r\nBackup: Nightly\r\n\r\n"
                                 "Do you wish to continue?";
        EXPECT_EQ(recorder.boxes.mid(0, 2), QStringList({"The CD Writing Failed.  Retry?", question}))
            << qPrintable(recorder.boxes.join('\n'));
        discs << disc;
        ASSERT_EQ(discs.size(), c.discs) << qPrintable(recorder.boxes.join('\n'));
        if (c.answer == Box::Yes)
            expectDiscsJoinWhole(discs, "retried");
        else
            EXPECT_EQ(readAll(disc), failedDisc);
    }
}

// The writer check: the required label is compared case-sensitively over its own length;
// a manual run also shows the reason, an unattended one only logs it.
TEST_F(DiscRunTest, CheckCDRWComparesTheRequiredLabel)
{
    cd->setVolIdentifier("NIGHTLY_0307");
    {
        MessageRecorder recorder;
        run.window->DoBackup();
        ASSERT_EQ(status(), "OK");
    }
    struct Case
    {
        int onlyWrite;
        const char *required;
        bool passes;
    };
    const Case cases[] = {
        {0, "other", true},   {1, "NIGHTLY", true},         {1, "NIGHTLY_0307", true}, {1, "", true},
        {1, "nightly", false}, {1, "NIGHTLY_0307_X", false}, {1, "IGHTLY", false},
    };
    for (const bool scheduled : {false, true}) {
        RunState::InScheduled = scheduled;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.required) + (scheduled ? " unattended" : " manual"));
            cd->setOnlyWriteCK(c.onlyWrite);
            cd->setOnlyWriteText(c.required);
            MessageRecorder recorder;
            const int before = int(run.trace().size());
            EXPECT_EQ(modFunctions::CheckCDRW(), c.passes);
            const QStringList lines = run.trace().mid(before);
            EXPECT_EQ(lines, c.passes ? QStringList() : QStringList{"Incorrect Volume detected in drive!"});
            EXPECT_EQ(recorder.boxes, c.passes || scheduled ? QStringList() : QStringList{"Incorrect Volume detected in drive!"});
        }
    }
}

// No writer left when the archive is made: an error line, a failed run, the archive kept.
TEST_F(DiscRunTest, NoWriterFailsTheRunAndKeepsTheArchive)
{
    struct NoDrives : DiscBackend
    {
        QList<DiscDevice> scan() override { return {}; }
        std::unique_ptr<DiscDrive> grab(const DiscDevice &, QString *) override { return nullptr; }
    } none;
    // The writer goes while the archive is made.
    QObject::connect(run.window->XZip, &ZipEngine::FileStatus64, run.window, [&none] { TestDiscBackend::install(&none); });
    MessageRecorder recorder;
    run.window->DoBackup();
    TestDiscBackend::install(nullptr);
    EXPECT_FALSE(run.window->RunOpen());
    EXPECT_EQ(status(), "Error");
    EXPECT_TRUE(run.trace().contains("No CD writer was found. The archive is kept at " + temp + "/data.zip"))
        << qPrintable(run.trace().join('\n'));
    EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList{"data.zip"});
}

// The erase dialog as the step uses it: erases the disc of the engine it is handed, or
// is cancelled.
class EraseDialogStandIn : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE void ShowErase(DiscEngine *objCDR, bool bSilent)
    {
        ++shown;
        EXPECT_FALSE(bSilent);
        if (cancel || !objCDR) {
            RunState::EraseCancelled = true;
            return;
        }
        QSignalSpy erased(objCDR, &DiscEngine::EraseComplete);
        EXPECT_TRUE(objCDR->EraseDisc(true));
        EXPECT_TRUE(erased.wait(30000));
    }
    static inline int shown = 0;
    static inline bool cancel = false;
};

// A manual run to a disc that holds data asks before erasing it through the erase
// dialog; a No or a cancelled dialog ends the run and writes nothing.
TEST_F(DiscRunTest, ManualEraseAsksAndUsesTheEraseDialog)
{
    {
        MessageRecorder recorder;
        run.window->DoBackup();
        ASSERT_EQ(sessionLines(discToc(disc)), 1);
    }
    ProgramWindows::setLoader("frmErase", [] { return new EraseDialogStandIn; });
    // The question says what the disc holds: the first run's archive, which no configuration
    // writes now.
    const QString question = "This operation will erase all data on the disc.\r\nThe disc in " + cd->WriterName() +
                             " holds: data.zip.\r\nBackup: Nightly\r\n\r\nDo you wish to continue?";
    struct Case
    {
        const char *name;
        QMessageBox::StandardButton answer;
        bool cancel;
        int shown;
        QString status;
        QStringList root;
    };
    const Case cases[] = {
        {"declined", QMessageBox::No, false, 0, "Error", {"data.zip"}},
        {"dialog cancelled", QMessageBox::Yes, true, 1, "Error", {"data.zip"}},
        {"erased", QMessageBox::Yes, false, 1, "OK", {"second.zip"}},
    };
    run.setDestination(pseudoDrive(), "second.zip");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config;
        EraseDialogStandIn::shown = 0;
        EraseDialogStandIn::cancel = c.cancel;
        MessageRecorder recorder;
        recorder.onBox = [&](const QString &box) {
            if (box == question)
                recorder.answers.prepend(c.answer);
        };
        run.window->DoBackup();
        EXPECT_EQ(status(), c.status) << qPrintable(run.trace().join('\n'));
        EXPECT_TRUE(recorder.boxes.contains(question)) << qPrintable(recorder.boxes.join('\n'));
        EXPECT_EQ(EraseDialogStandIn::shown, c.shown);
        EXPECT_EQ(run.trace().contains("Erase operation Cancelled"), c.cancel);
        // The dialog has been unloaded.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ProgramWindows::find("frmErase"), nullptr);
        EXPECT_EQ(sessionLines(discToc(disc)), 1);
        EXPECT_EQ(QDir(extractDisc(disc, m_dir.filePath(QString("erase%1").arg(++m_extracts)))).entryList(QDir::Files),
                  c.root);
    }
    ProgramWindows::setLoader("frmErase", {});
}

// The results window as the run leaves it: what its statistics box was given to print.
class StatisticsViewer : public frmLogViewer
{
public:
    static QStringList &printed()
    {
        static QStringList lines;
        return lines;
    }
    void PrintStats(const QString &sText) override
    {
        printed() << sText;
        frmLogViewer::PrintStats(sText);
    }
};

// A tree with folders (one empty), links to a file and to a folder, written to a disc
// that takes a minute and five seconds after the zip: the counts are of files and links,
// the log's first result line and the results window agree, and the duration runs to the
// run's end (the run's clock moves on as the write starts).
TEST_F(DiscRunTest, ResultsCountFilesAndTheDurationRunsToTheRunsEnd)
{
    write(source + "/sub/c.txt", "gamma\n");
    write(source + "/sub/deeper/d.txt", "delta\n");
    QDir().mkpath(source + "/empty");
    QFile::link(source + "/a.bin", source + "/link-to-a");
    QFile::link(source + "/sub", source + "/link-to-sub");
    const int files = 6; // a.bin, b.txt, c.txt, d.txt and the two links
    // Folders go into the archive as entries of their own.
    auto *filter = run.window->findChild<FilterOptions *>();
    ASSERT_TRUE(filter);
    filter->ExcludedAttributes()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    QDateTime now(QDate(2026, 3, 7), QTime(22, 0, 5));
    TestClock::setSource([&now] { return now; });
    QObject::connect(cd->m_CDWriterXP, &DiscEngine::PreparingToWrite, run.window,
                     [&now] { now = now.addSecs(65); });
    StatisticsViewer::printed().clear();
    ProgramWindows::setLoader(LogViewerWindow::WindowName, [] { return new StatisticsViewer; });
    MessageRecorder recorder;
    run.window->DoBackup();
    ProgramWindows::setLoader(LogViewerWindow::WindowName, {});
    EXPECT_EQ(status(), "OK") << qPrintable(run.trace().join('\n'));
    expectArchiveOnDisc("/data.zip");
    EXPECT_TRUE(output("unzip", {"-l", extractDisc(disc, m_dir.filePath("listed")) + "/data.zip"}).contains("empty/"));

    const QString counted = QString(" Processed  %1 of  %1 files ( 0 files skipped)").arg(files);
    const QStringList processed = run.trace().filter(" Processed ");
    ASSERT_EQ(processed.size(), 1) << qPrintable(run.trace().join('\n'));
    EXPECT_TRUE(processed.first().endsWith(counted)) << qPrintable(processed.first());
    const QString duration = "Backup Duration: 1 Minute 5 Seconds ";
    const QStringList statistics = {duration + "\r\n", QString("%1 Files Processed\r\n").arg(files),
                                    "0 Files Skipped\r\n", QString("%1 Files Total\r\n").arg(files)};
    EXPECT_EQ(StatisticsViewer::printed().join('|').toStdString(), statistics.join('|').toStdString());
    // The log says the duration in the window's words, after the disc was written.
    const QStringList log = runLog().split("\r\n");
    const qsizetype said = log.indexOf(duration.trimmed() + "|False");
    EXPECT_GT(said, log.indexOf("CD Writing Complete|False")) << qPrintable(runLog());
}

// Discs whose free space lies just at and just below what the image of the whole archive
// needs (the writer refuses an image larger than the disc's free space): at it, one disc
// takes the archive; a block below, the archive is spanned and each disc's image fits. A
// disc written in sequence and left open for more sessions keeps room for the session's
// lead-out and the next lead-in; one written anywhere, or closed, needs none.
TEST_F(DiscRunTest, EachDiscTakesItsPartInsideItsImage)
{
    struct Case
    {
        const char *name;
        bool overwriteable;
        int finalize;
        qint64 beyondWhole; // blocks beyond the whole archive's image
        int discs;
    };
    const qint64 openSession = 6750 + 4500;
    const Case cases[] = {
        {"written anywhere, room for the whole", true, 0, 0, 1},
        {"written anywhere, a block short", true, 0, -1, 2},
        {"in sequence and closed, room for the whole", false, 1, 0, 1},
        {"in sequence and closed, a block short", false, 1, -1, 2},
        {"in sequence and left open, room for the whole and its session", false, 0, openSession, 1},
        {"in sequence and left open, a block short", false, 0, openSession - 1, 2},
    };
    // The image of the whole archive, from a run to a roomy disc.
    qint64 whole = 0;
    {
        ScriptedWriter roomy(0, {true, 0, {}}, 1);
        roomy.script.medium.freeBlocks = 1 << 20;
        placePage(ScriptedWriter::identity());
        cd->setTestWrite(1);
        MessageRecorder recorder;
        run.window->DoBackup();
        ASSERT_EQ(status(), "OK") << qPrintable(run.trace().join('\n'));
        whole = cd->m_CDWriterXP->ImageSizeBlocks();
        ASSERT_GT(whole, 0);
        for (const QString &file : QDir(temp).entryList(QDir::Files))
            QFile::remove(temp + "/" + file);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config;
        ScriptedWriter scripted(0, {true, 0, {}}, 1);
        scripted.script.medium.overwriteable = c.overwriteable;
        scripted.script.medium.freeBlocks = whole + c.beyondWhole;
        placePage(ScriptedWriter::identity());
        cd->setTestWrite(1);
        cd->setFinalizeDisc(c.finalize);
        // As the configuration reads when it is opened for the run: the split size
        // comes from the disc.
        zip()->setSplitting(0);
        MessageRecorder recorder;
        recorder.answers = {QMessageBox::Yes, QMessageBox::Ok}; // go on despite the warnings; disc 2 inserted
        run.window->DoBackup();
        EXPECT_FALSE(run.window->RunOpen());
        EXPECT_EQ(status(), "OK") << qPrintable(run.trace().join('\n'));
        EXPECT_EQ(scripted.script.writes, c.discs) << qPrintable(recorder.boxes.join('\n'));
        EXPECT_EQ(run.trace().filter("too small").join('\n').toStdString(), "");
        for (const QString &file : QDir(temp).entryList(QDir::Files))
            QFile::remove(temp + "/" + file);
    }
}

} // namespace

#include "discstep_test.moc"
#include "tests/testmain/testdialogrunner.h"
