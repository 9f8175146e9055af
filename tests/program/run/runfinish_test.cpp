#include "platform/system/clock.h"
#include "platform/system/powermanager.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "program/mainwindow/frmmain.h"
#include "program/run/backup.h"
#include "program/settings/generaloptions.h"
#include "program/settings/spanningoptions.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"
#include "tests/program/run/runwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using RunFiles::noise;
using RunFiles::tool;
using RunFiles::write;

const QString Succeeded = ZipEngine::CodeText(ZipResult::KindResult, ZipResult::Success);

QStringList listing(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A main window on a configuration file, a source tree and an empty destination.
class RunFinishTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source = m_dir.filePath("source");
        dest = m_dir.filePath("dest");
        QDir().mkpath(dest);
        config = modProfile::ZVBFile = m_dir.filePath("Nightly.ZVB");
        write(config, "[Backup]\r\nStatus=OK\r\n");
        Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(22, 0, 5)));
        QObject::connect(run.window->XZip, &ZipEngine::ProcessCompleted64, run.window,
                         [this](qint32, qint32, qint32, quint32, quint32, quint32, quint32, quint32, quint32, quint32,
                                quint32, short, int xResult) { results << xResult; });
    }
    void TearDown() override
    {
        Clock::setSource({});
        modProfile::ZVBFile.clear();
        modCommon::SetAsideArchive.clear();
    }

    GeneralOptions *general() { return run.window->findChild<GeneralOptions *>("GeneralOptions"); }
    QString status() const { return RunFiles::stored(config, "Backup", "Status"); }
    int failedLines() const { return int(run.trace().count("Backup Process Failed!")); }

    QTemporaryDir m_dir;
    RunWindow run;
    QString source;
    QString dest;
    QString config;
    // The results of the engine's completions, in order.
    QList<int> results;
};

// The offset of the first entry's data in an archive.
qint64 firstEntryData(const QByteArray &zip)
{
    const auto word = [&zip](int at) { return int(quint8(zip[at])) | int(quint8(zip[at + 1])) << 8; };
    return 30 + word(26) + word(28);
}

// A real zip with the archive test on: the test's completion ends the run. A damaged
// archive fails the run and stays; the CD page switched on after the zip deletes nothing.
TEST_F(RunFinishTest, ArchiveTestEndsTheRun)
{
    struct Case
    {
        const char *name;
        bool damage;
        bool nativeAfterZip;
    };
    const Case cases[] = {{"clean", false, false}, {"byte flipped", true, false}, {"native writing after the zip", false, true}};
    write(source + "/a.bin", noise(5000));
    run.addSource(source);
    run.setDestination(dest, "Data.zip", 1);
    general()->setAutoVerify(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config; // the end of each run forgets it
        run.cd->nativeWrite = 0;
        MessageRecorder recorder;
        results.clear();
        run.window->DoBackup();
        // The zip armed the test and showed nothing yet.
        ASSERT_TRUE(run.window->RunOpen());
        EXPECT_TRUE(run.window->tmrVerify->isActive());
        EXPECT_TRUE(recorder.boxes.isEmpty());
        const QString archive = dest + "/Data.zip";
        const QString reference = m_dir.filePath("reference.zip");
        QFile::remove(reference);
        QFile::copy(archive, reference);
        if (c.damage) {
            QFile file(archive);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const qint64 at = firstEntryData(file.readAll()) + 100;
            file.seek(at);
            char byte = 0;
            file.getChar(&byte);
            file.seek(at);
            file.putChar(char(byte ^ 0x40));
        }
        if (c.nativeAfterZip)
            run.cd->nativeWrite = 1;
        run.window->tmrVerify_Timer();
        EXPECT_FALSE(run.window->RunOpen());
        ASSERT_EQ(results.size(), 2);
        EXPECT_EQ(results[0], ZipResult::Success);
        const QStringList trace = run.trace();
        ASSERT_FALSE(trace.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(archive));
        if (c.damage) {
            const QString failure = ZipEngine::CodeText(ZipResult::KindResult, results[1]);
            EXPECT_NE(results[1], ZipResult::Success);
            EXPECT_EQ(trace.last(), "Backup Process Failed!");
            EXPECT_EQ(recorder.boxes, QStringList{Succeeded + "\r\n" + failure});
            EXPECT_EQ(status(), "Error");
        } else {
            EXPECT_EQ(trace.last(), "Testing Completed Successfully");
            EXPECT_EQ(recorder.boxes, QStringList{Succeeded + "\r\nTesting Completed Successfully"});
            EXPECT_EQ(status(), "OK");
            EXPECT_EQ(tool("cmp", {reference, archive}), 0);
        }
        EXPECT_EQ(run.cd->writes, 0);
        EXPECT_EQ(listing(dest), QStringList{"Data.zip"});
    }
}

// Overwrite: after a failed or cancelled zip the old archive is back; after success
// nothing is left aside.
TEST_F(RunFinishTest, OverwriteKeepsTheOldArchiveUntilTheZipSucceeds)
{
    write(source + "/a.bin", noise(3000));
    const QString archive = dest + "/Data.zip";
    const QString previous = m_dir.filePath("previous.zip");
    ASSERT_EQ(tool("zip", {"-qj", previous, source + "/a.bin"}), 0);
    bool cancel = false;
    QObject::connect(run.window->XZip, &ZipEngine::ZipPreprocessingFile64, run.window, [&] {
        if (cancel)
            run.window->XZip->setAbortRequested(true);
    }, Qt::DirectConnection);
    struct Case
    {
        const char *name;
        QString sourceSpec;
        bool cancel;
        bool success;
    };
    const Case cases[] = {{"every source missing", m_dir.filePath("gone/*.bin"), false, false},
                          {"cancelled", source, true, false},
                          {"success", source, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        modProfile::ZVBFile = config; // the end of each run forgets it
        QFile::remove(archive);
        ASSERT_TRUE(QFile::copy(previous, archive));
        NamedControls::clearItems(NamedControls::require(run.window, "lstSource"));
        run.addSource(c.sourceSpec);
        run.setDestination(dest, "Data.zip", 1);
        cancel = c.cancel;
        MessageRecorder recorder;
        recorder.answers = {QMessageBox::Yes}; // go on despite the warnings
        results.clear();
        run.window->DoBackup();
        EXPECT_FALSE(run.window->RunOpen());
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results[0] == ZipResult::Success, c.success) << results[0];
        EXPECT_EQ(tool("cmp", {previous, archive}), c.success ? 1 : 0);
        EXPECT_EQ(listing(dest), QStringList{"Data.zip"});
        EXPECT_EQ(status(), c.success ? "OK" : "Error");
        run.window->XZip->setAbortRequested(false);
    }
}

} // namespace
