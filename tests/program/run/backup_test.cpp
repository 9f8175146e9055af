#include "program/run/backup.h"

#include "platform/clock/clock.h"
#include "platform/profile/inifile.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "program/mainwindow/frmmain.h"
#include "program/run/pendingarchive.h"
#include "program/settings/generaloptions.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/runstate.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testclock.h"
#include "tests/testmain/testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeBackupFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

using RunFiles::listing;
using RunFiles::read;
using RunFiles::tool;

// A main window with a small source tree and an empty destination folder.
class BackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        source = m_dir.filePath("source");
        dest = m_dir.filePath("dest");
        QDir().mkpath(source + "/docs");
        QDir().mkpath(dest);
        writeBackupFile(source + "/a.txt", "alpha");
        writeBackupFile(source + "/docs/b.txt", "beta");
        modProfile::ZVBFile = m_dir.filePath("Nightly.ZVB");
        // A run records its result in its configuration file, which it never makes.
        writeBackupFile(modProfile::ZVBFile, "[Backup]\nStatus=Never Run \n");
        run.addSource(source);
    }
    void TearDown() override
    {
        modProfile::ZVBFile.clear();
    }

    QTemporaryDir m_dir;
    RunWindow run;
    QString source;
    QString dest;
};

// KeepLast: copies numbered, kept and pruned, and names that only look like copies,
// over the whole run, which makes the copy and prunes once the new archive is in place.
// Only the copies the configuration recorded as its own are ever pruned, and its record
// holds its own files afterwards, the new archive among them. A record of an earlier
// version, which knew copies by number, is still read: the archive it names is its own
// only when it noted the archive's identity.
TEST_F(BackupTest, CreateNewFileKeepsNumberedCopies)
{
    struct Case
    {
        const char *name;
        QStringList before;
        QString keepLast;
        // The copies the configuration made, by number ("1,3"), which its record owns with
        // the archive; null: no record yet.
        QString recorded;
        QStringList after;
        QString oldArchiveBecomes; // the copy that holds the old Data.zip
        // The files the record owns after the run.
        QStringList ownedAfter;
        // The record as an earlier version kept it: with the archive's identity or without.
        enum Form { Present, Earlier, EarlierWithoutIdentity } form = Present;
    };
    const std::vector<Case> cases = {
        {"only Data.zip", {"Data.zip"}, "3", "", {"Data.zip", "Data1.zip"}, "Data1.zip", {"Data.zip", "Data1.zip"}},
        {"KeepLast 1 with Data5.zip", {"Data.zip", "Data5.zip"}, "1", "5", {"Data.zip", "Data6.zip"}, "Data6.zip",
         {"Data.zip", "Data6.zip"}},
        {"recorded copies beyond KeepLast go, gaps or not", {"Data.zip", "Data1.zip", "Data3.zip"}, "1", "1,3",
         {"Data.zip", "Data4.zip"}, "Data4.zip", {"Data.zip", "Data4.zip"}},
        {"KeepLast 2 of four", {"Data.zip", "Data1.zip", "Data2.zip", "Data3.zip"}, "2", "1,2,3",
         {"Data.zip", "Data3.zip", "Data4.zip"}, "Data4.zip", {"Data.zip", "Data3.zip", "Data4.zip"}},
        {"KeepLast 0 keeps all", {"Data.zip", "Data1.zip", "Data2.zip"}, "0", "1,2",
         {"Data.zip", "Data1.zip", "Data2.zip", "Data3.zip"}, "Data3.zip",
         {"Data.zip", "Data1.zip", "Data2.zip", "Data3.zip"}},
        {"only copies: no copy made", {"Data1.zip", "Data2.zip"}, "0", "1,2", {"Data.zip", "Data1.zip", "Data2.zip"}, "",
         {"Data.zip", "Data1.zip", "Data2.zip"}},
        {"copies it did not make are numbered past but never pruned", {"Data.zip", "Data1.zip", "Data7.zip"}, "1", "1",
         {"Data.zip", "Data7.zip", "Data8.zip"}, "Data8.zip", {"Data.zip", "Data8.zip"}},
        {"without a record, files that are no archive of its sources are the user's, the one under the name too",
         {"Data.zip", "Data1.zip"}, "1", QString(), {"Data.zip", "Data1.zip", "Data2.zip"}, "Data2.zip", {"Data.zip"}},
        {"look-alikes are never counted or touched",
         {"Data.zip", "Data2.zip", "Database.zip", "1.zip", "Data-old.zip", "Data99999.zip", "Data2.zip.bak"}, "1", "2",
         {"1.zip", "Data-old.zip", "Data.zip", "Data2.zip.bak", "Data3.zip", "Data99999.zip", "Database.zip"},
         "Data3.zip", {"Data.zip", "Data3.zip"}},
        {"files named like pieces of an archive that does not count them stay",
         {"Data.zip", "Data.z01", "Data.z02", "Data1.zip", "Data1.z01"}, "1", "1",
         {"Data.z01", "Data.z02", "Data.zip", "Data1.z01", "Data2.zip"}, "Data2.zip", {"Data.zip", "Data2.zip"}},
        {"an earlier version's record with the archive's identity", {"Data.zip", "Data1.zip", "Data3.zip"}, "1", "1,3",
         {"Data.zip", "Data4.zip"}, "Data4.zip", {"Data.zip", "Data4.zip"}, Case::Earlier},
        {"an earlier version's record without it owns its copies, not the archive",
         {"Data.zip", "Data1.zip", "Data3.zip"}, "1", "1,3", {"Data.zip", "Data3.zip", "Data4.zip"}, "Data4.zip",
         {"Data.zip", "Data3.zip"}, Case::EarlierWithoutIdentity},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dest).removeRecursively();
        QDir().mkpath(dest);
        for (const QString &name : c.before)
            writeBackupFile(dest + "/" + name, name.toUtf8());
        run.setDestination(dest, "Data.zip", 0, c.keepLast);
        for (const char *key : {"Archives", "Copies", "Written"})
            Profile::deleteKey(modProfile::ZVBFile, "Backup", key);
        // Written in the order of their numbers, the archive last.
        QStringList owned;
        for (const QString &number : c.recorded.split(',', Qt::SkipEmptyParts))
            owned << dest + "/Data" + number + ".zip";
        if (c.before.contains("Data.zip"))
            owned << dest + "/Data.zip";
        if (c.form == Case::Present && !c.recorded.isNull()) {
            RunFiles::recordOwn(modProfile::ZVBFile, dest + "/Data.zip", owned);
        } else if (c.form != Case::Present) {
            Profile::writeString(modProfile::ZVBFile, "Backup", "Copies", dest + "/Data.zip|" + c.recorded);
            if (c.form == Case::Earlier)
                Profile::writeString(modProfile::ZVBFile, "Backup", "Written", RunFiles::identitiesOf({dest + "/Data.zip"}).join(""));
        }
        MessageRecorder recorder;
        run.window->DoBackup();
        modProfile::ZVBFile = m_dir.filePath("Nightly.ZVB"); // the end of the run forgets it
        EXPECT_EQ(RunFiles::stored(modProfile::ZVBFile, "Backup", "Status"), "OK");
        EXPECT_EQ(recorder.boxes, QStringList{ZipEngine::CodeText(ZipResult::KindResult, ZipResult::Success)});
        EXPECT_EQ(listing(dest), c.after);
        if (!c.oldArchiveBecomes.isEmpty()) {
            EXPECT_EQ(read(dest + "/" + c.oldArchiveBecomes), "Data.zip");
        }
        for (const QString &name : c.after) {
            if (c.before.contains(name) && name != u"Data.zip") {
                EXPECT_EQ(read(dest + "/" + name), name.toUtf8()) << name.toStdString();
            }
        }
        QStringList ownedAfter;
        for (const QString &name : c.ownedAfter)
            ownedAfter << dest + '/' + name;
        EXPECT_EQ(RunFiles::recordedIdentities(modProfile::ZVBFile), RunFiles::identitiesOf(ownedAfter));
        EXPECT_EQ(RunFiles::stored(modProfile::ZVBFile, "Backup", "Copies"), "(none)");
        EXPECT_EQ(tool("unzip", {"-tq", dest + "/Data.zip"}), 0);
        // The archive is where it belongs; the run's end forgot the paths it worked with.
        EXPECT_TRUE(modCommon::OUTFILE.isEmpty()) << modCommon::OUTFILE.toStdString();
        EXPECT_TRUE(modCommon::DestinDir.isEmpty()) << modCommon::DestinDir.toStdString();
    }
}

// Overwrite writes the new archive beside the old one, which keeps its name while the
// zip runs; the new one takes its place after success and goes after a failure (here a
// cancel).
TEST_F(BackupTest, OverwriteWritesTheNewArchiveBesideTheOld)
{
    const QString archive = dest + "/Data.zip";
    const QString reference = m_dir.filePath("reference.zip");
    ASSERT_EQ(tool("zip", {"-qj", reference, source + "/a.txt"}), 0);
    for (const bool success : {true, false}) {
        SCOPED_TRACE(success ? "zip succeeded" : "zip failed");
        QFile::remove(archive);
        ASSERT_TRUE(QFile::copy(reference, archive));
        // The configuration's own archive: its record names it.
        RunFiles::recordOwn(modProfile::ZVBFile, archive, {archive});
        run.setDestination(dest, "Data.zip", 1);
        int checked = 0;
        const auto connection = QObject::connect(
            run.window->XZip, &ZipEngine::ZipPreprocessingFile64, run.window->XZip,
            [&](QString &, QString &, const QString &) {
                if (checked++)
                    return;
                EXPECT_EQ(tool("cmp", {reference, archive}), 0);
                const QString pending = run.window->XZip->ArchivePath();
                EXPECT_EQ(QFileInfo(pending).absolutePath(), dest);
                EXPECT_TRUE(QFileInfo(pending).fileName().startsWith('.')) << pending.toStdString();
                if (!success)
                    run.window->XZip->setAbortRequested(true);
            },
            Qt::DirectConnection);
        MessageRecorder recorder;
        run.window->DoBackup();
        modProfile::ZVBFile = m_dir.filePath("Nightly.ZVB"); // the end of the run forgets it
        QObject::disconnect(connection);
        run.window->XZip->setAbortRequested(false);
        EXPECT_GT(checked, 0);
        EXPECT_EQ(tool("cmp", {reference, archive}), success ? 1 : 0);
        EXPECT_EQ(tool("unzip", {"-tq", archive}), 0);
        EXPECT_EQ(listing(dest), QStringList{"Data.zip"});
    }
}

// Abort, and the prompt: what is asked or logged, and that nothing is touched.
TEST_F(BackupTest, AbortAndPromptRefuseWithoutTouchingTheArchive)
{
    const QString archive = dest + "/Data.zip";
    writeBackupFile(archive, "old");
    struct Case
    {
        const char *name;
        int action;
        bool scheduled;
        QList<QMessageBox::StandardButton> answers;
        bool started;
        QStringList boxes;
        QString errorLine;
    };
    const QString exists = "File " + archive;
    const std::vector<Case> cases = {
        {"abort, manual", 3, false, {}, false, {"Critical Condition | " + exists + " already exists , Backup Aborted!"},
         exists + " already exists , Backup Aborted!"},
        {"abort, scheduled", 3, true, {}, false, {}, exists + " already exists , Backup Aborted!"},
        {"prompt, scheduled", 4, true, {}, false, {},
         exists + " already exists!  (Cannot prompt in scheduled backup)."},
        {"prompt answered No", 4, false, {QMessageBox::No}, false, {"Overwrite existing " + archive + "?"}, ""},
        {"prompt answered Yes", 4, false, {QMessageBox::Yes}, true, {"Overwrite existing " + archive + "?"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunState::InScheduled = c.scheduled;
        run.setDestination(dest, "Data.zip", c.action);
        MessageRecorder recorder;
        recorder.answers = c.answers;
        const int linesBefore = run.trace().size();
        EXPECT_EQ(modCommon::Backup(), c.started);
        EXPECT_EQ(recorder.boxes, c.boxes);
        const QStringList lines = run.trace().mid(linesBefore);
        if (!c.errorLine.isEmpty()) {
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.last(), c.errorLine);
        }
        // The zip of a confirmed prompt ran without a run to commit its archive: the old
        // archive is left as it was either way.
        EXPECT_EQ(read(archive), "old");
        EXPECT_EQ(listing(dest), QStringList{"Data.zip"});
    }
}

// Custom and dated folders: each missing level is made and the archive lands where the
// destination rule says.
TEST_F(BackupTest, CustomAndDatedFoldersHoldTheArchive)
{
    TestClock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(21, 5, 9)));
    run.setDestination(dest, "Weekly.zip");
    NamedControls::require<QCheckBox>(run.window, "chkCustom").setChecked(true);
    NamedControls::require<QLineEdit>(run.window, "txtCusDir").setText("Weekly");
    NamedControls::require<QCheckBox>(run.window, "chkDated").setChecked(true);
    NamedControls::require<QRadioButton>(run.window, "optAnd").setChecked(true);
    NamedControls::require<QComboBox>(run.window, "cmbSep").setCurrentText("-");
    const QString configuration = modProfile::ZVBFile;
    MessageRecorder recorder;
    run.window->DoBackup();
    TestClock::setSource({});
    const QString archive = dest + "/Weekly/03-07-2026/Weekly.zip";
    EXPECT_EQ(tool("unzip", {"-tq", archive}), 0);
    EXPECT_EQ(listing(dest + "/Weekly/03-07-2026"), QStringList{"Weekly.zip"});
    ASSERT_FALSE(run.trace().isEmpty());
    EXPECT_EQ(run.trace().filter("Starting Manual backup " + configuration + " on ").size(), 1)
        << run.trace().join('\n').toStdString();
}

// The base folder is made one level only; a missing parent is asked about or logged.
TEST_F(BackupTest, BaseFolderThatCannotBeMade)
{
    run.setDestination(m_dir.filePath("missing/backups"), "Data.zip");
    // The level at fault is named, with what to do.
    const QString missing = m_dir.filePath("missing") +
                            " does not exist (only the last folder of the path is made): create it, or check that its "
                            "disk is mounted.";
    {
        MessageRecorder recorder;
        recorder.answers = {QMessageBox::Retry, QMessageBox::Abort};
        EXPECT_FALSE(modCommon::Backup());
        const QString box = "Cannot write to media!\r\n\r\n" + missing +
                            "\r\n\r\nIf this is a removable drive, check \r\nthat a disk is present.";
        EXPECT_EQ(recorder.boxes, QStringList({box, box}));
    }
    const QString failure = "The destination folder " + m_dir.filePath("missing/backups/") + " cannot be created: " + missing;
    EXPECT_EQ(run.trace().last(), failure);
    RunState::InScheduled = true;
    MessageRecorder recorder;
    EXPECT_FALSE(modCommon::Backup());
    EXPECT_TRUE(recorder.boxes.isEmpty());
    EXPECT_EQ(run.trace().last(), failure);
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("missing")));
}

// Native writing: the temporary folder's archive and its pieces go, nothing else; its
// problems are logged, not shown, in an unattended run.
TEST_F(BackupTest, NativeWritingClearsOnlyTheArchiveAndItsPieces)
{
    const QString temp = m_dir.filePath("temp");
    QDir().mkpath(temp);
    for (const char *name : {"Data.zip", "Data.z01", "Data.z02", "Data.zap", "Data1.zip"})
        writeBackupFile(temp + "/" + name, name);
    run.cd->nativeWrite = 1;
    auto *general = run.window->findChild<GeneralOptions *>("GeneralOptions");
    run.setDestination("/media/cdrom", "Data.zip");
    general->setPathForTempText(temp);
    {
        MessageRecorder recorder;
        EXPECT_TRUE(modCommon::Backup());
    }
    EXPECT_EQ(listing(temp), QStringList({"Data.zap", "Data.zip", "Data1.zip"}));
    EXPECT_EQ(modCommon::OUTFILE, temp + "/Data.zip");
    EXPECT_EQ(tool("unzip", {"-tq", temp + "/Data.zip"}), 0);

    general->setPathForTempText("");
    RunState::InScheduled = true;
    MessageRecorder recorder;
    EXPECT_FALSE(modCommon::Backup());
    EXPECT_TRUE(recorder.boxes.isEmpty());
    EXPECT_EQ(run.trace().last(), "Native Writing must have a temporary location defined!");
    RunState::InScheduled = false;
    EXPECT_FALSE(modCommon::Backup());
    EXPECT_EQ(recorder.boxes,
              QStringList{"Missing or invalid reference | Native Writing must have a temporary location defined!"});
}

// Native writing into a temporary folder others can write: the run's archive is made in a
// new folder of its own there that only the user can enter; what another user put at the
// names the archive and its pieces would have had there is neither removed nor written.
TEST_F(BackupTest, NativeWritingInASharedTemporaryFolderMakesAFolderOfItsOwn)
{
    const QString temp = m_dir.filePath("temp");
    QDir().mkpath(temp);
    const QStringList planted{"Data.z01", "Data.zip"};
    for (const QString &name : planted) {
        writeBackupFile(temp + "/" + name, "planted " + name.toUtf8());
        if (!TestEnvironment::giveToUser(temp + "/" + name))
            GTEST_SKIP() << "another user's file cannot be made here";
    }
    run.cd->nativeWrite = 1;
    run.setDestination("/media/cdrom", "Data.zip");
    run.window->findChild<GeneralOptions *>("GeneralOptions")->setPathForTempText(temp);
    for (const mode_t mode : {01777, 0777}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), mode), 0);
        MessageRecorder recorder;
        EXPECT_TRUE(modCommon::Backup());
        const QFileInfo folder(QFileInfo(modCommon::OUTFILE).path());
        EXPECT_EQ(folder.path(), temp);
        EXPECT_TRUE(folder.fileName().startsWith("pendrel-")) << qPrintable(modCommon::OUTFILE);
        EXPECT_EQ(folder.ownerId(), ::geteuid());
        EXPECT_EQ(folder.permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther),
                  QFile::Permissions());
        EXPECT_EQ(QFileInfo(modCommon::OUTFILE).fileName(), "Data.zip");
        EXPECT_EQ(tool("unzip", {"-tq", modCommon::OUTFILE}), 0);
        for (const QString &name : planted) {
            EXPECT_EQ(read(temp + "/" + name), "planted " + name.toUtf8()) << qPrintable(name);
            EXPECT_EQ(QFileInfo(temp + "/" + name).ownerId(), TestEnvironment::OrdinaryUserId) << qPrintable(name);
        }
        modCommon::NativeFolder.reset();
        // The run's end, which gives up the journal a disc run holds.
        PendingArchive::end();
    }
    ::chmod(QFile::encodeName(temp).constData(), 0700);
}

// A name the To panel's rule refuses is refused by the run too, before anything moves.
TEST_F(BackupTest, RefusesAnArchiveNameThatIsNotPlain)
{
    writeBackupFile(dest + "/1.zip", "one");
    run.setDestination(dest, ".zip", 0, "1");
    MessageRecorder recorder;
    EXPECT_FALSE(modCommon::Backup());
    EXPECT_EQ(listing(dest), QStringList{"1.zip"});
    EXPECT_TRUE(run.trace().last().contains("is not a plain file name"));
}

// A destination that cannot be read is asked about (or logged); a missing file is not.
TEST_F(BackupTest, UnreadableDestinationIsAProbeError)
{
    PENDREL_AS_ORDINARY_USER(); // permissions do not bind root
    run.setDestination(dest, "Data.zip");
    QFile::setPermissions(dest, QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    MessageRecorder recorder;
    recorder.answers = {QMessageBox::Abort};
    EXPECT_FALSE(modCommon::Backup());
    QFile::setPermissions(dest, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(recorder.boxes, QStringList{"The folder " + dest + " that is to hold the archive cannot be used: you may not "
                                          "read " + dest + " (permission denied): choose a folder you may use, or "
                                          "change its permissions.\r\n\r\nIf this is a removable drive, check \r\nthat "
                                          "a disk is present."});
}

} // namespace
