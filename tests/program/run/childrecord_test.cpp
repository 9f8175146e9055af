// Scheduled runs of the built program, in child processes, on archive names that other
// configurations, a clone, another program and the user share: a run takes for its own
// only the files its configuration's record knows by their size and bytes, wherever they
// lie under the archive's names, so that "Keep last" deletes nobody else's backup and
// still prunes its own, and its record survives the program's end at any moment.
#include "platform/profile/inifile.h"
#include "program/run/archiverecord.h"
#include "program/store/configurationclone.h"
#include "tests/program/run/childclock.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/opengate.h"
#include "tests/program/run/runwindow.h"
#include "tests/testmain/testenvironment.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ChildOutput::folderFiles;
using ChildOutput::shownFolder;

// System calls that give a file its name.
const QString NotOwnLine = "is not one this backup wrote";

// Starts the program, waits until every configuration named has run once, and stops it.
bool recordRunOnce(ChildProgram &child, const QStringList &names)
{
    child.injectFaults({});
    for (const QString &name : names)
        child.makeDue(name);
    if (!child.start())
        return false;
    const bool ran = ChildProgram::waitFor(
        [&] {
            return std::all_of(names.cbegin(), names.cend(), [&](const QString &name) {
                return child.stored(name, "Backup", "Status") != ChildOutput::NeverRun;
            });
        },
        TestEnvironment::HangGuardMilliseconds);
    return child.runToEnd(names.last(), TestEnvironment::HangGuardMilliseconds) && ran;
}

// The first run of "Split", which overwrites `dest`/Data.zip, a set of four 64 KiB pieces of
// one file in `source`.
::testing::AssertionResult firstSplitRun(ChildProgram &child, const QString &source, const QString &dest)
{
    child.writeScheduled("Split", {source}, dest, "Data.zip", 1, 0,
                         "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n");
    RunFiles::write(source + "/a.bin", RunFiles::noise(200 << 10));
    child.handOver(source);
    if (!recordRunOnce(child, {"Split"}))
        return ::testing::AssertionFailure() << "the first run did not end";
    const QString status = child.stored("Split", "Backup", "Status");
    if (status != "OK")
        return ::testing::AssertionFailure() << "the first run ended with Status " << status.toStdString();
    return ::testing::AssertionSuccess();
}

// The backups in a folder, by the text of the one file each holds (which names the run
// that made it), each with its file's name.
QMap<QString, QString> recordBackups(const QString &folder)
{
    QMap<QString, QString> backups;
    for (const QString &name : folderFiles(folder)) {
        QProcess unzip;
        unzip.start("unzip", {"-p", folder + '/' + name});
        unzip.waitForFinished(ChildProgram::GuardMilliseconds);
        backups.insert(QString::fromUtf8(unzip.readAllStandardOutput()), name);
    }
    return backups;
}

// The identities of the files of a folder whose text starts with the prefix.
QStringList backupIdentities(const QString &folder, const QString &prefix)
{
    QStringList paths;
    const QMap<QString, QString> backups = recordBackups(folder);
    for (auto backup = backups.cbegin(); backup != backups.cend(); ++backup) {
        if (backup.key().startsWith(prefix))
            paths << folder + '/' + backup.value();
    }
    return RunFiles::identitiesOf(paths);
}

// The files the configuration's record lists, each as "path|identity", sorted.
QStringList recordedFiles(const QString &configuration)
{
    QStringList files;
    const QString record = Profile::readString(configuration, "Backup", ArchiveRecord::ArchivesKey);
    for (const QString &entry : record.split(';', Qt::SkipEmptyParts)) {
        for (const QString &identity : entry.section('|', 1).split(',', Qt::SkipEmptyParts))
            files << entry.section('|', 0, 0) + '|' + identity;
    }
    files.sort();
    return files;
}

// The archives in a folder and the folders below it, each as "path|identity", sorted.
QStringList archivesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator found(folder, {"*.zip"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString path = found.next();
        files << path + '|' + ArchiveRecord::identify(path);
    }
    files.sort();
    return files;
}

// Starts the program by hand, the hand put into it, and opens Restore > Show Files... (the
// menu's one item) on the configuration's row.
void openShowFiles(ChildProgram &child, ChildHand &hand, const QString &name)
{
    child.byHandOnly(name);
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow(name); }, ChildProgram::GuardMilliseconds))
        << "no row shows " << name.toStdString();
    ASSERT_TRUE(hand.press("Alt+R"));
    ASSERT_TRUE(hand.press("Return"));
}

class ChildRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString why = child.unusable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    // Writes the text of the configuration's next backup into its source, and runs it.
    static bool runWith(ChildProgram &world, const QString &name, const QString &source, const QString &text)
    {
        RunFiles::write(source + "/file.txt", text.toUtf8());
        world.handOver(source);
        return recordRunOnce(world, {name}) && world.stored(name, "Backup", "Status") == "OK";
    }

    // Three backups of `source` into `dest` by the configuration "Data", every copy kept:
    // Data1.zip, Data2.zip and Data.zip hold "generation 1", "… 2" and "… 3".
    static void threeGenerations(ChildProgram &world, const QString &source, const QString &dest)
    {
        world.writeScheduled("Data", {source}, dest, "Data.zip", 0, 0);
        for (int generation = 1; generation <= 3; ++generation)
            ASSERT_TRUE(runWith(world, "Data", source, "generation " + QString::number(generation)));
        ASSERT_EQ(folderFiles(dest), QStringList({"Data.zip", "Data1.zip", "Data2.zip"}));
    }

    // Runs the configurations in the order given, each from its own source, round after
    // round: each backup holds the text "<name> <round>".
    void runInTurns(const QMap<QString, QString> &sources, const QStringList &order, int rounds)
    {
        for (int round = 1; round <= rounds; ++round) {
            for (const QString &name : order) {
                ASSERT_TRUE(runWith(child, name, sources.value(name), name + ' ' + QString::number(round)))
                    << child.applicationLog().join('\n').toStdString();
            }
        }
    }

    // `dest` holds exactly the backups named by their texts, and each configuration's record
    // holds its own of them.
    void expectOwnBackups(const QString &dest, const QStringList &backups, const QStringList &names)
    {
        EXPECT_EQ(recordBackups(dest).keys(), backups) << shownFolder(dest).toStdString();
        EXPECT_EQ(folderFiles(dest).size(), backups.size()) << shownFolder(dest).toStdString();
        for (const QString &name : names)
            EXPECT_EQ(RunFiles::recordedIdentities(child.configuration(name)), backupIdentities(dest, name + ' ')) << name.toStdString();
    }

    ChildProgram child;
};

// Two configurations on one archive name, Data.zip, in one folder, each keeping its last
// two copies, run in turn ten times: each finds its own backups by what they hold
// wherever the other moved them, prunes only those, and so holds exactly its newest
// three; its record holds those and nothing of the other's.
TEST_F(ChildRecordTest, TwoConfigurationsOnOneNameEachKeepTheirOwnLastCopies)
{
    const QMap<QString, QString> sources{{"A", child.folder("a")}, {"B", child.folder("b")}};
    const QString dest = child.folder("dest");
    for (auto source = sources.cbegin(); source != sources.cend(); ++source)
        child.writeScheduled(source.key(), {source.value()}, dest, "Data.zip", 0, 2);
    ASSERT_NO_FATAL_FAILURE(runInTurns(sources, {"A", "B"}, 5));
    expectOwnBackups(dest, {"A 3", "A 4", "A 5", "B 3", "B 4", "B 5"}, {"A", "B"});
}

// A nightly backup of sources that did not change, Create New File with "Keep last 2", five
// nights: each run writes the same bytes, and each file it wrote is one of its own (the
// record lists one entry a file). The archive and its two newest copies are left, all
// with those bytes; no run calls one of them another's.
TEST_F(ChildRecordTest, BackupsOfUnchangedSourcesAreEachOwnAndPruned)
{
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    child.writeScheduled("Data", {source}, dest, "Data.zip", 0, 2);
    RunFiles::write(source + "/file.txt", "unchanged");
    child.handOver(source);
    for (int night = 1; night <= 5; ++night) {
        ASSERT_TRUE(recordRunOnce(child, {"Data"}));
        ASSERT_EQ(child.stored("Data", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    }
    EXPECT_EQ(folderFiles(dest), QStringList({"Data.zip", "Data3.zip", "Data4.zip"}));
    const QStringList identities = RunFiles::identitiesOf({dest + "/Data.zip", dest + "/Data3.zip", dest + "/Data4.zip"});
    EXPECT_EQ(QSet<QString>(identities.cbegin(), identities.cend()).size(), 1) << "the runs wrote different bytes";
    EXPECT_EQ(RunFiles::recordedIdentities(child.configuration("Data")), identities);
    const QStringList log = child.applicationLog();
    EXPECT_EQ(ChildOutput::linesWith(log, NotOwnLine), 0) << log.join('\n').toStdString();
    EXPECT_EQ(ChildOutput::linesWith(log, "that this backup did not write"), 0) << log.join('\n').toStdString();
}

// An Overwrite configuration and a Keep last 2 configuration on one archive name, run in
// turn six rounds: each moves the other's archive aside, and each keeps its own count. The
// Overwrite one holds its newest archive alone (the one it replaces goes wherever the other
// moved it), the other its newest three.
TEST_F(ChildRecordTest, OverwriteAndKeepLastOnOneNameEachKeepTheirOwnCount)
{
    const QString dest = child.folder("dest");
    const QMap<QString, QString> sources{{"K", child.folder("k")}, {"O", child.folder("o")}};
    child.writeScheduled("O", {sources.value("O")}, dest, "Data.zip", 1, 0);
    child.writeScheduled("K", {sources.value("K")}, dest, "Data.zip", 0, 2);
    ASSERT_NO_FATAL_FAILURE(runInTurns(sources, {"O", "K"}, 6));
    expectOwnBackups(dest, {"K 4", "K 5", "K 6", "O 6"}, {"O", "K"});
}

// A configuration from a version that kept no record (no Archives=), which has run before,
// beside its own copies and another configuration's archive of the same sources: its run
// takes for its own the archive and copies that hold only its sources, never the other's,
// which the other's record owns, and "Keep last 1" prunes its own.
TEST_F(ChildRecordTest, AConfigurationWithoutARecordAdoptsItsOwnArchivesOnly)
{
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    child.writeScheduled("Data", {source}, dest, "Data.zip", 0, 0);
    child.writeScheduled("Other", {source}, dest, "Data.zip", 0, 0);
    ASSERT_TRUE(runWith(child, "Data", source, "generation 1"));
    ASSERT_TRUE(runWith(child, "Other", source, "other"));
    for (int generation = 2; generation <= 3; ++generation)
        ASSERT_TRUE(runWith(child, "Data", source, "generation " + QString::number(generation)));
    ASSERT_EQ(recordBackups(dest).keys(), QStringList({"generation 1", "generation 2", "generation 3", "other"}));
    const QString otherFile = recordBackups(dest).value("other");
    const QByteArray otherBytes = RunFiles::read(dest + '/' + otherFile);
    // As an earlier version left it: its last success, no record.
    Profile::rewrite(child.configuration("Data"), Profile::Missing::Leave, [](IniFile &file) {
        for (const char *key : {ArchiveRecord::ArchivesKey, ArchiveRecord::SplitPiecesKey, ArchiveRecord::CopiesKey,
                                ArchiveRecord::WrittenKey, ArchiveRecord::VolumesKey})
            file.removeKey("Backup", QLatin1String(key));
        return true;
    });
    Profile::writeString(child.configuration("Data"), "Destination", "KeepLast", "1");
    child.handOver(child.configuration("Data"));
    ASSERT_NE(child.stored("Data", "When", "LastSuccessful"), "(none)");
    const qsizetype before = child.applicationLog().size();

    ASSERT_TRUE(runWith(child, "Data", source, "generation 4")) << child.applicationLog().join('\n').toStdString();
    const QMap<QString, QString> backups = recordBackups(dest);
    EXPECT_EQ(backups.keys(), QStringList({"generation 3", "generation 4", "other"})) << shownFolder(dest).toStdString();
    EXPECT_EQ(RunFiles::read(dest + '/' + otherFile), otherBytes);
    EXPECT_EQ(RunFiles::recordedIdentities(child.configuration("Data")), backupIdentities(dest, "generation "));
    const QStringList log = child.applicationLog().mid(before);
    EXPECT_EQ(ChildOutput::linesWith(log, NotOwnLine), 0) << log.join('\n').toStdString();
    EXPECT_TRUE(ChildOutput::logHas(log, "that this backup did not write, or that were changed since, are kept and not "
                                         "counted among its copies: " + otherFile))
        << log.join('\n').toStdString();
}

// Another user's file holds the archive's name in a folder everybody may write (with the
// sticky bit): each run keeps its archive beside it under a numbered copy, and "Keep last
// 1" prunes the configuration's own copies all the same. Show Files opens the archive the
// last run wrote, never the other user's file at the name.
TEST_F(ChildRecordTest, AnotherUsersFileAtTheNameStopsNeitherKeepLastNorShowFiles)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "a second user's file: the tests must run as root";
    const QString shared = child.folder("shared");
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString theirs = shared + "/Data.zip";
    RunFiles::write(theirs, "another user's file");
    ASSERT_TRUE(TestEnvironment::giveToUser(theirs, 65533));
    const QString source = child.folder("source");
    child.writeScheduled("Data", {source}, shared, "Data.zip", 0, 1);
    for (int generation = 1; generation <= 4; ++generation) {
        ASSERT_TRUE(runWith(child, "Data", source, "generation " + QString::number(generation)))
            << child.applicationLog().join('\n').toStdString();
    }
    EXPECT_EQ(folderFiles(shared), QStringList({"Data.zip", "Data3.zip", "Data4.zip"})) << shownFolder(shared).toStdString();
    EXPECT_EQ(RunFiles::read(theirs), "another user's file");
    EXPECT_EQ(RunFiles::recordedIdentities(child.configuration("Data")),
              RunFiles::identitiesOf({shared + "/Data3.zip", shared + "/Data4.zip"}));

    // The hand goes into the program started by hand next.
    ChildHand hand{child};
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(openShowFiles(child, hand, "Data"));
    const bool opened = ChildProgram::waitFor(
        [&] {
            for (const QJsonValue &window : hand.windows()) {
                if (window["title"].toString().startsWith("Pendrel - Backup Viewer ("))
                    return true;
            }
            return false;
        },
        ChildProgram::GuardMilliseconds);
    const QJsonArray windows = hand.windows();
    child.stop();
    ASSERT_TRUE(opened) << QJsonDocument(windows).toJson().toStdString();
    QStringList titles;
    for (const QJsonValue &window : windows)
        titles << window["title"].toString();
    EXPECT_TRUE(titles.contains("Pendrel - Backup Viewer (" + shared + "/Data4.zip)")) << titles.join('\n').toStdString();
}

// The viewer's Delete of an entry of the configuration's archive (opened by Show Files) is
// the program's own change: the record follows it, and the next run counts the archive as
// its own, keeps it as its copy and prunes by "Keep last 1". The program is stopped as
// soon as the changed archive has its name, while each save of the configuration's file is
// held back: no stop parts the archive's change from the record's.
TEST_F(ChildRecordTest, TheViewersDeleteKeepsTheArchiveOwn)
{
    if (const QString why = ChildProgram::cannotInjectFaults(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    child.writeScheduled("Data", {source}, dest, "Data.zip", 0, 1);
    RunFiles::write(source + "/extra.txt", "an entry to delete");
    for (int generation = 1; generation <= 2; ++generation)
        ASSERT_TRUE(runWith(child, "Data", source, "generation " + QString::number(generation)));
    ASSERT_EQ(folderFiles(dest), QStringList({"Data.zip", "Data1.zip"}));

    // The hand goes into the program started by hand next; the configuration's file takes
    // each new version of itself (a rename onto its name) two seconds late.
    child.injectFaults({"-P", QFileInfo(child.configuration("Data")).fileName(), "-e", "trace=rename,renameat,renameat2",
                        "-e", "inject=rename,renameat,renameat2:delay_enter=2000000"});
    ChildHand hand{child};
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(openShowFiles(child, hand, "Data"));
    ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("extra.txt"); }, ChildProgram::GuardMilliseconds))
        << QJsonDocument(hand.windows()).toJson().toStdString();
    // Actions > Delete File(s)..., then OK to the question.
    ASSERT_TRUE(hand.press("Alt+A"));
    ASSERT_TRUE(hand.press("D"));
    ASSERT_TRUE(hand.waitForText("will be removed from the zip file")) << QJsonDocument(hand.windows()).toJson().toStdString();
    ASSERT_TRUE(hand.clickButton("OK"));
    const bool removed = ChildProgram::waitFor(
        [&] { return !ChildOutput::archiveFiles(dest + "/Data.zip", source).contains("extra.txt"); }, ChildProgram::GuardMilliseconds);
    // The hand would wait for the program, which would end the save held back.
    const QJsonArray windows = removed ? QJsonArray() : hand.windows();
    child.kill();
    child.injectFaults({});
    ASSERT_TRUE(removed) << QJsonDocument(windows).toJson().toStdString();
    // The record knows the changed archive, whether or not it has forgotten the bytes it held.
    const QStringList recorded = RunFiles::recordedIdentities(child.configuration("Data"));
    for (const QString &identity : RunFiles::identitiesOf({dest + "/Data.zip", dest + "/Data1.zip"}))
        EXPECT_TRUE(recorded.contains(identity)) << recorded.join(' ').toStdString();

    // Scheduled again.
    Profile::writeString(child.configuration("Data"), "When", "OptManual", "False");
    Profile::writeString(child.configuration("Data"), "When", "OptAlways", "True");
    child.handOver(child.configuration("Data"));
    ASSERT_TRUE(runWith(child, "Data", source, "generation 3")) << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(folderFiles(dest), QStringList({"Data.zip", "Data2.zip"})) << shownFolder(dest).toStdString();
    // The archive the viewer changed, kept as the copy.
    EXPECT_EQ(ChildOutput::archiveFiles(dest + "/Data2.zip", source), QStringList{"file.txt"});
    const QStringList log = child.applicationLog();
    EXPECT_EQ(ChildOutput::linesWith(log, NotOwnLine), 0) << log.join('\n').toStdString();
    EXPECT_TRUE(ChildOutput::logHas(log, "Deleted the old copy " + dest + "/Data1.zip")) << log.join('\n').toStdString();
    EXPECT_EQ(RunFiles::recordedIdentities(child.configuration("Data")),
              RunFiles::identitiesOf({dest + "/Data.zip", dest + "/Data2.zip"}));
}

// A clone of a configuration that has run three times (Keep last 2) shares its archive's
// name; its first run takes none of the original's backups for its own: all three are
// there afterwards, and each record holds only its own backups.
TEST_F(ChildRecordTest, ACloneOwnsNoneOfTheOriginalsBackups)
{
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    child.writeScheduled("Orig", {source}, dest, "Data.zip", 0, 2);
    for (int generation = 1; generation <= 3; ++generation)
        ASSERT_TRUE(runWith(child, "Orig", source, "Orig " + QString::number(generation)));
    ASSERT_TRUE(QFile::copy(child.configuration("Orig"), child.configuration("Clone")));
    ConfigurationClone::Settle(child.configuration("Clone"), "Orig", "Clone");
    child.handOver(child.configuration("Clone"));

    ASSERT_TRUE(runWith(child, "Clone", source, "Clone 1")) << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(recordBackups(dest).keys(), QStringList({"Clone 1", "Orig 1", "Orig 2", "Orig 3"}))
        << shownFolder(dest).toStdString();
    EXPECT_EQ(RunFiles::recordedIdentities(child.configuration("Orig")), backupIdentities(dest, "Orig "));
    EXPECT_EQ(RunFiles::recordedIdentities(child.configuration("Clone")), backupIdentities(dest, "Clone "));
}

// Copies the configuration made, changed afterwards: one the user added a note to with
// zip is no longer its own and is kept, byte for byte; one another program renamed is
// still its own and is pruned by "Keep last 1" in its turn.
TEST_F(ChildRecordTest, ACopyTheUserChangedIsKeptARenamedOneIsStillOwn)
{
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    ASSERT_NO_FATAL_FAILURE(threeGenerations(child, source, dest));
    QProcess zip;
    zip.setStandardInputFile(QProcess::nullDevice());
    zip.start("sh", {"-c", "echo 'a note of the user' | zip -q -z \"$1\"", "sh", dest + "/Data1.zip"});
    ASSERT_TRUE(zip.waitForFinished(ChildProgram::GuardMilliseconds));
    ASSERT_EQ(zip.exitCode(), 0);
    const QByteArray noted = RunFiles::read(dest + "/Data1.zip");
    ASSERT_TRUE(QFile::rename(dest + "/Data2.zip", dest + "/Data7.zip"));
    Profile::writeString(child.configuration("Data"), "Destination", "KeepLast", "1");
    child.handOver(child.configuration("Data"));

    ASSERT_TRUE(runWith(child, "Data", source, "generation 4"));
    EXPECT_EQ(RunFiles::read(dest + "/Data1.zip"), noted);
    const QMap<QString, QString> backups = recordBackups(dest);
    EXPECT_EQ(backups.keys(), QStringList({"generation 1", "generation 3", "generation 4"}))
        << shownFolder(dest).toStdString();
    EXPECT_EQ(backups.value("generation 1"), "Data1.zip");
    const QStringList log = child.applicationLog();
    EXPECT_TRUE(ChildOutput::logHas(log, "Deleted the old copy " + dest + "/Data7.zip")) << log.join('\n').toStdString();
    EXPECT_EQ(ChildOutput::linesWith(log, "Deleted the old copy " + dest + "/Data1.zip"), 0);
}

// The destination folder, or the archive's name, changed for a run and changed back: the
// run back in the old place finds its own archive and copies again, and "Keep last 1"
// prunes there as before.
TEST_F(ChildRecordTest, BackInTheOldPlaceARunFindsItsOwnArchives)
{
    struct Case
    {
        const char *name;
        const char *key;
    };
    for (const Case &c : {Case{"destination changed and back", "BaseDir"}, Case{"name changed and back", "FileName"}}) {
        SCOPED_TRACE(c.name);
        ChildProgram world;
        const QString source = world.folder("source");
        const QString dest = world.folder("dest");
        world.writeScheduled("Data", {source}, dest, "Data.zip", 0, 1);
        for (int generation = 1; generation <= 2; ++generation)
            ASSERT_TRUE(runWith(world, "Data", source, "generation " + QString::number(generation)));
        const QString key = QLatin1String(c.key);
        const QString before = Profile::readString(world.configuration("Data"), "Destination", key);
        Profile::writeString(world.configuration("Data"), "Destination", key,
                             key == "BaseDir" ? world.folder("elsewhere") : QString("Other.zip"));
        ASSERT_TRUE(runWith(world, "Data", source, "generation 3"));
        Profile::writeString(world.configuration("Data"), "Destination", key, before);
        ASSERT_TRUE(runWith(world, "Data", source, "generation 4"));

        const QMap<QString, QString> backups = recordBackups(dest);
        QStringList here = backups.keys();
        here.removeAll("generation 3");
        EXPECT_EQ(here, QStringList({"generation 2", "generation 4"})) << shownFolder(dest).toStdString();
        EXPECT_EQ(backups.value("generation 4"), "Data.zip");
        const QStringList log = world.applicationLog();
        EXPECT_EQ(ChildOutput::linesWith(log, NotOwnLine), 0) << log.join('\n').toStdString();
        EXPECT_TRUE(ChildOutput::logHas(log, "Deleted the old copy " + dest + "/Data1.zip")) << log.join('\n').toStdString();
    }
}

// The program is ended at once (kill -9) right after the save that records its run's
// result, held there by the next thing the run does: its journal's removal. The result
// and the record are in that one save: the next start puts right what the journal says,
// and the next run still knows its own archive, keeps it as its copy and prunes the
// oldest one as "Keep last 1" asks.
TEST_F(ChildRecordTest, AProgramEndedRightAfterItsResultStillKnowsItsArchive)
{
    if (const QString why = ChildProgram::cannotInjectFaults(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    const QString journal = child.configuration("Data") + ".run";
    child.writeScheduled("Data", {source}, dest, "Data.zip", 0, 1);
    ASSERT_TRUE(runWith(child, "Data", source, "generation 1"));
    const QString lastSuccess = child.stored("Data", "When", "LastSuccessfulUTC");

    RunFiles::write(source + "/file.txt", "generation 2");
    child.handOver(source);
    child.makeDue("Data");
    child.injectFaults({"-P", QFileInfo(journal).fileName(), "-e", "trace=unlink,unlinkat", "-e", "inject=unlink,unlinkat:signal=KILL"});
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(ChildProgram::waitFor([&] { return child.ended(); }, TestEnvironment::HangGuardMilliseconds));
    child.kill();
    child.injectFaults({});
    // Ended with its result, last success and record saved, its journal still there.
    ASSERT_TRUE(QFileInfo::exists(journal));
    ASSERT_EQ(child.stored("Data", "Backup", "Status"), "OK");
    ASSERT_NE(child.stored("Data", "When", "LastSuccessfulUTC"), lastSuccess);
    EXPECT_EQ(RunFiles::recordedIdentities(child.configuration("Data")), backupIdentities(dest, "generation "));

    RunFiles::write(source + "/file.txt", "generation 3");
    child.handOver(source);
    const qsizetype completed = ChildOutput::linesWith(child.applicationLog(), ChildOutput::Completed);
    child.makeDue("Data");
    ASSERT_TRUE(child.start());
    // The start puts the earlier run right (and records its result again) before this run.
    ASSERT_TRUE(ChildProgram::waitFor(
        [&] { return ChildOutput::linesWith(child.applicationLog(), ChildOutput::Completed) > completed; },
        TestEnvironment::HangGuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    ASSERT_TRUE(child.runToEnd("Data", TestEnvironment::HangGuardMilliseconds));
    ASSERT_EQ(child.stored("Data", "Backup", "Status"), "OK");
    const QMap<QString, QString> backups = recordBackups(dest);
    EXPECT_EQ(backups.keys(), QStringList({"generation 2", "generation 3"})) << shownFolder(dest).toStdString();
    EXPECT_EQ(backups.value("generation 3"), "Data.zip");
    const QStringList log = child.applicationLog();
    EXPECT_TRUE(ChildOutput::logHas(log, "was cut short after its new archive took its place")) << log.join('\n').toStdString();
    EXPECT_EQ(ChildOutput::linesWith(log, NotOwnLine), 0) << log.join('\n').toStdString();
    EXPECT_EQ(RunFiles::recordedIdentities(child.configuration("Data")), backupIdentities(dest, "generation "));
    EXPECT_FALSE(QFileInfo::exists(journal));
}

// Two programs with a configuration each on one archive name: the first run of the one
// (B) gives way to the other's (A) archive that took the name while it ran, and keeps its
// own as a copy. Then A, B, B, B with "Keep last 2": B never takes A's archive for its
// own, and every backup A made is there.
TEST_F(ChildRecordTest, ARaceLoserNeverTakesTheWinnersArchiveForItsOwn)
{
    if (const QString why = ChildProgram::cannotInjectFaults(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ChildProgram other;
    const QString dest = child.folder("shared");
    const QString archive = dest + "/Data.zip";
    const QString sourceA = child.folder("a");
    const QString sourceB = other.folder("b");
    child.writeScheduled("A", {sourceA}, dest, "Data.zip", 0, 2);
    other.writeScheduled("B", {sourceB}, dest, "Data.zip", 0, 2);

    // B is held once its finished archive has its pending name, while A runs whole.
    RunFiles::write(sourceB + "/file.txt", "B 1");
    other.handOver(sourceB);
    other.makeDue("B");
    // (strace matches a call by the folder it is made in.) The first rename there gives the
    // finished archive its hidden name, which the run drew and its journal keeps.
    other.injectFaults({"-P", dest, "-e", "trace=renameat", "-e", "inject=renameat:signal=STOP:when=1"});
    const auto pending = [&] { return RunFiles::hiddenName(other.configuration("B"), archive, RunFiles::HiddenName::Pending); };
    ASSERT_TRUE(other.start());
    struct Resume
    {
        ChildProgram &child;
        ~Resume() { child.signal(SIGCONT); }
    } resume{other};
    ASSERT_TRUE(ChildProgram::waitFor([&] { return QFileInfo::exists(pending()) && other.running(); },
                                      TestEnvironment::HangGuardMilliseconds))
        << shownFolder(dest).toStdString();
    ASSERT_TRUE(runWith(child, "A", sourceA, "A 1"));
    // Let go; a later call of the same kind on another thread may hold it again, and is
    // let go too.
    ASSERT_TRUE(ChildProgram::waitFor(
        [&] {
            other.signal(SIGCONT);
            return other.stored("B", "Backup", "Status") != ChildOutput::NeverRun;
        },
        TestEnvironment::HangGuardMilliseconds));
    ASSERT_TRUE(other.runToEnd("B", TestEnvironment::HangGuardMilliseconds));
    ASSERT_EQ(other.stored("B", "Backup", "Status"), "OK");
    ASSERT_EQ(recordBackups(dest), (QMap<QString, QString>{{"A 1", "Data.zip"}, {"B 1", "Data1.zip"}}));

    ASSERT_TRUE(runWith(child, "A", sourceA, "A 2"));
    for (int round = 2; round <= 4; ++round)
        ASSERT_TRUE(runWith(other, "B", sourceB, "B " + QString::number(round)));
    EXPECT_EQ(recordBackups(dest).keys(), QStringList({"A 1", "A 2", "B 2", "B 3", "B 4"}))
        << shownFolder(dest).toStdString();
    EXPECT_EQ(RunFiles::recordedIdentities(child.configuration("A")), backupIdentities(dest, "A "));
    EXPECT_EQ(RunFiles::recordedIdentities(other.configuration("B")), backupIdentities(dest, "B "));
}

// Two users, each with a configuration of their own, write Data.zip into one folder
// everybody may write (with the sticky bit), both runs under way at once. Whichever
// finishes second finds the other user's archive under the name, which it may neither
// open nor move: it keeps its own finished archive under the next free numbered copy,
// says where, and succeeds. Both finished archives are there, whatever the order. The
// loser's next run, with the other user's archive still under the name, goes on so: it
// keeps its new archive under the next free copy and succeeds.
TEST_F(ChildRecordTest, TwoUsersOnOneStickyFolderKeepBothFinishedArchives)
{
    if (!ChildProgram::asOrdinaryUser())
        GTEST_SKIP() << "two users need the tests to run as root";
    if (const QString why = ChildProgram::cannotInjectFaults(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    constexpr uid_t SecondUser = 65533;
    for (const bool firstHeld : {true, false}) {
        SCOPED_TRACE(firstHeld ? "the first user's run finishes second" : "the second user's run finishes second");
        ChildProgram first;
        ChildProgram second(SecondUser);
        // Made by root, as /tmp is: a folder either user made in a folder anyone may write
        // would be refused to the other, who cannot tell it from one made to catch his files.
        TestEnvironment::ReachableFolder root;
        const QString shared = root.filePath("shared");
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QMap<ChildProgram *, QString> sources{{&first, first.folder("mine")}, {&second, second.folder("mine")}};
        for (ChildProgram *user : {&first, &second}) {
            const QString text = user == &first ? "first user" : "second user";
            RunFiles::write(sources.value(user) + "/file.txt", text.toUtf8());
            user->handOver(sources.value(user));
            user->writeScheduled("Data", {sources.value(user)}, shared, "Data.zip", 0, 2);
        }
        ChildProgram &held = firstHeld ? first : second;
        ChildProgram &whole = firstHeld ? second : first;

        // (strace matches a call by the folder it is made in.) The first rename there gives
        // the finished archive its hidden name, which the run drew and its journal keeps.
        held.injectFaults({"-P", shared, "-e", "trace=renameat", "-e", "inject=renameat:signal=STOP:when=1"});
        const auto pending = [&] {
            return RunFiles::hiddenName(held.configuration("Data"), shared + "/Data.zip", RunFiles::HiddenName::Pending);
        };
        ASSERT_TRUE(held.start());
        struct Resume
        {
            ChildProgram &child;
            ~Resume() { child.signal(SIGCONT); }
        } resume{held};
        ASSERT_TRUE(ChildProgram::waitFor([&] { return QFileInfo::exists(pending()) && held.running(); },
                                          TestEnvironment::HangGuardMilliseconds))
            << shownFolder(shared).toStdString();
        ASSERT_TRUE(recordRunOnce(whole, {"Data"}));
        ASSERT_EQ(whole.stored("Data", "Backup", "Status"), "OK");
        ASSERT_TRUE(ChildProgram::waitFor(
            [&] {
                held.signal(SIGCONT);
                return held.stored("Data", "Backup", "Status") != ChildOutput::NeverRun;
            },
            TestEnvironment::HangGuardMilliseconds));
        ASSERT_TRUE(held.runToEnd("Data", TestEnvironment::HangGuardMilliseconds));

        const QString heldText = firstHeld ? "first user" : "second user";
        const QString wholeText = firstHeld ? "second user" : "first user";
        EXPECT_EQ(recordBackups(shared), (QMap<QString, QString>{{wholeText, "Data.zip"}, {heldText, "Data1.zip"}}))
            << shownFolder(shared).toStdString();
        const QStringList log = held.applicationLog();
        EXPECT_EQ(held.stored("Data", "Backup", "Status"), "OK") << log.join('\n').toStdString();
        EXPECT_TRUE(ChildOutput::logHas(log, "this backup's archive is kept as " + shared + "/Data1.zip"))
            << log.join('\n').toStdString();
        EXPECT_EQ(RunFiles::recordedIdentities(held.configuration("Data")),
                  RunFiles::identitiesOf({shared + "/Data1.zip"}));

        held.injectFaults({});
        RunFiles::write(sources.value(&held) + "/file.txt", (heldText + " again").toUtf8());
        held.handOver(sources.value(&held));
        ASSERT_TRUE(recordRunOnce(held, {"Data"}));
        const QStringList next = held.applicationLog();
        EXPECT_EQ(held.stored("Data", "Backup", "Status"), "OK") << next.join('\n').toStdString();
        EXPECT_EQ(recordBackups(shared), (QMap<QString, QString>{{wholeText, "Data.zip"},
                                                                 {heldText, "Data1.zip"},
                                                                 {heldText + " again", "Data2.zip"}}))
            << shownFolder(shared).toStdString();
        EXPECT_TRUE(ChildOutput::logHas(next, "this backup's archive is kept as " + shared + "/Data2.zip"))
            << next.join('\n').toStdString();
        EXPECT_EQ(RunFiles::recordedIdentities(held.configuration("Data")),
                  RunFiles::identitiesOf({shared + "/Data1.zip", shared + "/Data2.zip"}));
    }
}

// The files of a split set in a folder (its pieces and its last piece, Data2.z01 … Data2.zip)
// with their bytes.
QMap<QString, QByteArray> recordSetFiles(const QString &folder, const QString &base)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : folderFiles(folder))
        if (name.startsWith(base + '.'))
            files.insert(name, RunFiles::read(folder + '/' + name));
    return files;
}

// The files of `source` that the archive (a split set read whole) lacks, or holds with other
// bytes, as 7-Zip extracts it into `scratch`: none when it holds every one as it is.
QStringList sourcesNotHeld(const QString &archive, const QString &source, const QString &scratch)
{
    QDir(scratch).removeRecursively();
    if (RunFiles::tool("7z", {"x", "-y", "-o" + scratch, archive}) != 0)
        return {"(7z could not extract " + archive + ")"};
    QStringList lacking;
    for (const QString &name : folderFiles(source)) {
        if (RunFiles::read(scratch + source + '/' + name) != RunFiles::read(source + '/' + name))
            lacking << name;
    }
    return lacking;
}

// Writes a source file, modified at a time of its own: `step` ten seconds after a minute
// ago, so that each step's files are newer than the entries a refresh holds of them.
void writeSourceAtStep(const QString &path, const QByteArray &bytes, int step)
{
    RunFiles::write(path, bytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60 + 10 * step), QFileDevice::FileModificationTime));
}

// Refresh with pieces of 64 kB, of sources small enough for one piece: the archive is one
// file, Data.zip, no .z01, and each later run updates it (a file changed, one added). Then
// the sources grow past three pieces, and the update's pieces appear beside it. After
// each run: OK, the archive holds every source as it is, and no hidden file is left.
TEST_F(ChildRecordTest, ARefreshOfASplitArchiveOfOnePieceUpdatesItAsItGrowsIntoPieces)
{
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    child.writeScheduled("Split", {source}, dest, "Data.zip", 2, 0, "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n");
    struct Step
    {
        const char *file;
        QByteArray bytes;
        QStringList archive;
    };
    const QStringList onePiece{"Data.zip"};
    const QList<Step> steps{{"one.txt", "the first run's text", onePiece},
                            {"one.txt", "the second run's text, changed", onePiece},
                            {"two.txt", "a file the third run adds", onePiece},
                            {"big.bin", RunFiles::noise(250 << 10), {"Data.z01", "Data.z02", "Data.z03", "Data.zip"}}};
    for (int step = 0; step < steps.size(); ++step) {
        SCOPED_TRACE(step + 1);
        writeSourceAtStep(source + '/' + steps[step].file, steps[step].bytes, step);
        child.handOver(source);
        ASSERT_TRUE(recordRunOnce(child, {"Split"}));
        ASSERT_EQ(child.stored("Split", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
        EXPECT_EQ(folderFiles(dest), steps[step].archive) << shownFolder(dest).toStdString();
        EXPECT_EQ(sourcesNotHeld(dest + "/Data.zip", source, child.folder("extracted")), QStringList());
    }
}

// Overwrite of a split set (pieces of 64 kB): the run finds the old set whole and its own,
// and is held at its first source file while the user changes one piece of the old set.
// That set is no longer the one this backup wrote: it is not deleted but kept whole, byte
// for byte, under the numbered copy, the piece named; the new set takes the names, and the
// record holds only it.
TEST_F(ChildRecordTest, OverwriteKeepsAnOldSetChangedAfterTheRunBegan)
{
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    const QString configuration = child.configuration("Split");
    ASSERT_TRUE(firstSplitRun(child, source, dest));
    QMap<QString, QByteArray> old = recordSetFiles(dest, "Data");
    ASSERT_EQ(old.keys(), QStringList({"Data.z01", "Data.z02", "Data.z03", "Data.zip"})) << shownFolder(dest).toStdString();

    RunFiles::write(source + "/b.bin", RunFiles::noise(10 << 10));
    child.handOver(source);
    child.makeDue("Split");
    OpenGate gate(source + "/a.bin");
    if (!gate.unusable().isEmpty())
        GTEST_SKIP() << gate.unusable().toStdString();
    ASSERT_TRUE(child.start());
    bool begun = false;
    const bool held = gate.holdFirstOpen(ChildProgram::GuardMilliseconds, [&] {
        begun = QFileInfo::exists(configuration + ".run");
        QByteArray changed = old.value("Data.z02");
        changed[100] = char(changed[100] ^ 0x5a);
        RunFiles::write(dest + "/Data.z02", changed);
        old.insert("Data.z02", changed);
    });
    ASSERT_TRUE(held) << "the run never read its source";
    EXPECT_TRUE(begun) << "the run was held before it began";
    ASSERT_TRUE(child.runToEnd("Split", TestEnvironment::HangGuardMilliseconds));
    EXPECT_EQ(child.stored("Split", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();

    QMap<QString, QByteArray> kept;
    for (auto file = old.cbegin(); file != old.cend(); ++file)
        kept.insert(QString(file.key()).replace("Data.", "Data1."), file.value());
    EXPECT_TRUE(recordSetFiles(dest, "Data1") == kept) << shownFolder(dest).toStdString();
    EXPECT_EQ(RunFiles::tool("7z", {"t", dest + "/Data.zip"}), 0) << shownFolder(dest).toStdString();
    const QStringList log = child.applicationLog();
    EXPECT_TRUE(ChildOutput::logHas(log, "The old archive " + dest + "/Data.zip was not deleted: Data.z02 no longer held "
                                         "the bytes this backup wrote (changed since the run began). It is kept as " +
                                         dest + "/Data1.zip, none of this backup's copies."))
        << log.join('\n').toStdString();
    EXPECT_EQ(RunFiles::recordedIdentities(configuration), RunFiles::identitiesOf({dest + "/Data.zip"}));
}

// Overwrite of a split set (pieces of 64 kB), held as its commit first opens the old
// archive, in the destination folder it opened. Meanwhile the folder is moved away and a
// link to another folder, with a file under one of the set's names, takes its name: the
// commit finds the old set's pieces where it opened the folder, not through the link. The
// new set replaces the old one whole there, and the other folder is left as it is.
TEST_F(ChildRecordTest, ACommitFindsTheOldSetInTheFolderItOpened)
{
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    const QString moved = child.folder("moved") + "/dest";
    const QString other = child.folder("other");
    RunFiles::write(other + "/Data.z02", "another folder's file");
    child.handOver(other);
    ASSERT_TRUE(firstSplitRun(child, source, dest));
    ASSERT_EQ(recordSetFiles(dest, "Data").keys(), QStringList({"Data.z01", "Data.z02", "Data.z03", "Data.zip"}))
        << shownFolder(dest).toStdString();
    const QByteArray oldArchive = RunFiles::read(dest + "/Data.zip");

    RunFiles::write(source + "/a.bin", RunFiles::noise((200 << 10) + 1));
    child.handOver(source);
    child.makeDue("Split");
    OpenGate sourceGate(source + "/a.bin");
    if (!sourceGate.unusable().isEmpty())
        GTEST_SKIP() << sourceGate.unusable().toStdString();
    ASSERT_TRUE(child.start());
    // Once the run has begun, the next opening of the old archive is its commit's.
    std::optional<OpenGate> archiveGate;
    ASSERT_TRUE(sourceGate.holdFirstOpen(ChildProgram::GuardMilliseconds, [&] {
        ASSERT_TRUE(QFileInfo::exists(child.configuration("Split") + ".run")) << "the run was held before it began";
        archiveGate.emplace(dest + "/Data.zip");
    })) << "the run never read its source";
    ASSERT_TRUE(archiveGate->holdFirstOpen(ChildProgram::GuardMilliseconds, [&] {
        ASSERT_TRUE(QDir().rename(dest, moved));
        ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(dest).constData()), 0);
    })) << "the run never committed";
    ASSERT_TRUE(child.runToEnd("Split", TestEnvironment::HangGuardMilliseconds));
    EXPECT_EQ(child.stored("Split", "Backup", "Status"), "OK");
    const QStringList log = child.applicationLog();
    EXPECT_TRUE(ChildOutput::logHas(log, "Deleted the old archive " + dest +
                                             "/Data.zip (Data.zip, Data.z01, Data.z02, Data.z03), which the new archive "
                                             "replaces."))
        << log.join('\n').toStdString();

    EXPECT_EQ(folderFiles(moved), QStringList({"Data.z01", "Data.z02", "Data.z03", "Data.zip"}))
        << shownFolder(moved).toStdString();
    EXPECT_EQ(RunFiles::tool("7z", {"t", moved + "/Data.zip"}), 0) << shownFolder(moved).toStdString();
    EXPECT_TRUE(RunFiles::read(moved + "/Data.zip") != oldArchive) << "the old archive is left in place";
    EXPECT_EQ(folderFiles(other), QStringList{"Data.z02"});
    EXPECT_EQ(RunFiles::read(other + "/Data.z02"), QByteArray("another folder's file"));
}

// Overwrite of a split set whose archive the user has since moved elsewhere, leaving his
// own link at its name in his own folder. Through the link the run cannot know the archive
// as its own: the link is kept, with the pieces the archive counts beside it, under the
// next numbered copy, and the new set takes the names.
TEST_F(ChildRecordTest, AnArchiveBehindTheUsersLinkIsKeptWithItsPieces)
{
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    const QString elsewhere = child.folder("elsewhere") + "/Data.zip";
    ASSERT_TRUE(firstSplitRun(child, source, dest));
    const QMap<QString, QByteArray> old = recordSetFiles(dest, "Data");
    ASSERT_TRUE(QDir().rename(dest + "/Data.zip", elsewhere));
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(dest + "/Data.zip").constData()), 0);
    child.handOver(dest + "/Data.zip");

    RunFiles::write(source + "/a.bin", RunFiles::noise((200 << 10) + 1));
    child.handOver(source);
    ASSERT_TRUE(recordRunOnce(child, {"Split"}));
    EXPECT_EQ(child.stored("Split", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(folderFiles(dest), QStringList({"Data.z01", "Data.z02", "Data.z03", "Data.zip", "Data1.z01", "Data1.z02",
                                              "Data1.z03", "Data1.zip"}))
        << shownFolder(dest).toStdString();
    EXPECT_EQ(QFileInfo(dest + "/Data1.zip").symLinkTarget(), elsewhere);
    EXPECT_EQ(RunFiles::read(elsewhere), old.value("Data.zip"));
    for (const QString piece : {"Data.z01", "Data.z02", "Data.z03"})
        EXPECT_EQ(RunFiles::read(dest + "/Data1" + piece.mid(4)), old.value(piece)) << piece.toStdString();
}

// An update (the existing-file action "refresh") starts only from the archive its run
// found and knows as its own. A named pipe, a link of the user's to that very archive, or
// another regular file with the same bytes takes the archive's name while the run reads
// the archive to know it, before the update starts: the run neither waits on the pipe,
// follows the link, nor starts from the other file. So too for a piece of a split set
// (pieces of 64 kB): another file with the piece's bytes put at its name while the run
// reads the piece is none to start from. The run stops and says why, and leaves the names
// and the archive as they are, with no file of its own beside them.
TEST_F(ChildRecordTest, AnUpdateStartsOnlyFromTheRegularFileItFound)
{
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    RunFiles::write(source + "/a.bin", RunFiles::noise(200 << 10));
    child.handOver(source);
    enum class Put { Pipe, Link, File };
    const char *const split = "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n";
    const struct
    {
        const char *name;
        Put put;
        // The file of the set taken away while the run reads it.
        const char *taken;
        const char *options;
        const char *why;
    } cases[] = {{"Pipe", Put::Pipe, "Data.zip", "", "it is not a regular file"},
                 {"Link", Put::Link, "Data.zip", "", "it is not a regular file"},
                 {"File", Put::File, "Data.zip", "", "it is no longer the file this backup found"},
                 {"Piece", Put::File, "Data.z01", split, "it is no longer the file this backup found"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString dest = child.folder(QStringLiteral("dest/") + c.name);
        const QString taken = dest + u'/' + c.taken;
        const QString moved = child.folder(QStringLiteral("moved/") + c.name) + u'/' + c.taken;
        const QString configuration = child.configuration(c.name);
        child.writeScheduled(c.name, {source}, dest, "Data.zip", 2, 0, c.options);
        ASSERT_TRUE(recordRunOnce(child, {c.name}));
        ASSERT_EQ(child.stored(c.name, "Backup", "Status"), "OK");
        const QMap<QString, QByteArray> set = recordSetFiles(dest, "Data");
        const QByteArray old = set.value(c.taken);
        ASSERT_FALSE(old.isEmpty()) << shownFolder(dest).toStdString();

        child.makeDue(c.name);
        OpenGate gate(taken);
        if (!gate.unusable().isEmpty())
            GTEST_SKIP() << gate.unusable().toStdString();
        ASSERT_TRUE(child.start());
        bool begun = true;
        const bool held = gate.holdFirstOpen(ChildProgram::GuardMilliseconds, [&] {
            begun = QFileInfo::exists(configuration + ".run");
            ASSERT_TRUE(QDir().rename(taken, moved));
            const QByteArray name = QFile::encodeName(taken);
            switch (c.put) {
            case Put::Pipe:
                ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
                break;
            case Put::Link:
                ASSERT_EQ(::symlink(QFile::encodeName(moved).constData(), name.constData()), 0);
                break;
            case Put::File:
                RunFiles::write(taken, old);
                break;
            }
            child.handOver(taken);
        });
        ASSERT_TRUE(held) << "the run never read its archive";
        EXPECT_FALSE(begun) << "the run was held after its update began";
        ASSERT_TRUE(child.runToEnd(c.name, TestEnvironment::HangGuardMilliseconds));
        EXPECT_EQ(child.stored(c.name, "Backup", "Status"), "Error");
        const QStringList log = child.applicationLog();
        EXPECT_TRUE(ChildOutput::logHas(log, "The archive " + taken + " could not be copied to be updated beside "
                                                 "itself (" + c.why + "), Backup Aborted!"))
            << log.join('\n').toStdString();
        EXPECT_EQ(QDir(dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  set.keys());
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(taken).constData(), &st), 0);
        EXPECT_TRUE(c.put == Put::Pipe ? S_ISFIFO(st.st_mode)
                    : c.put == Put::Link ? S_ISLNK(st.st_mode)
                                         : S_ISREG(st.st_mode) && RunFiles::read(taken) == old);
        EXPECT_EQ(RunFiles::read(moved), old);
        for (auto file = set.cbegin(); file != set.cend(); ++file) {
            if (file.key() != c.taken) {
                EXPECT_EQ(RunFiles::read(dest + u'/' + file.key()), file.value()) << file.key().toStdString();
            }
        }
        EXPECT_FALSE(QFileInfo::exists(configuration + ".run"));
        // Started again, the program leaves this configuration be.
        child.byHandOnly(c.name);
    }
}

// Split copies (pieces of 64 kB) with "Keep last 1". A copy the configuration wrote goes
// with each of its pieces. The user then changes one piece of the copy kept: that copy is
// no longer the configuration's own, so the next runs keep it whole, byte for byte, never
// count it, and say so, while they prune their own copies whole as before. The record holds
// every piece of each set it owns by its bytes.
TEST_F(ChildRecordTest, ASplitCopyIsDeletedOnlyWithThePiecesItsRecordHolds)
{
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    const QString configuration = child.configuration("Split");
    child.writeScheduled("Split", {source}, dest, "Data.zip", 0, 1,
                         "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n");
    const auto runGeneration = [&](int generation) {
        RunFiles::write(source + "/a.bin", RunFiles::noise((200 << 10) + generation));
        child.handOver(source);
        return recordRunOnce(child, {"Split"}) && child.stored("Split", "Backup", "Status") == "OK";
    };
    for (int generation = 1; generation <= 3; ++generation)
        ASSERT_TRUE(runGeneration(generation)) << child.applicationLog().join('\n').toStdString();
    EXPECT_TRUE(recordSetFiles(dest, "Data1").isEmpty()) << shownFolder(dest).toStdString();
    const QMap<QString, QByteArray> second = recordSetFiles(dest, "Data2");
    ASSERT_EQ(second.keys(), QStringList({"Data2.z01", "Data2.z02", "Data2.z03", "Data2.zip"}))
        << shownFolder(dest).toStdString();
    EXPECT_EQ(ArchiveRecord::ownSet(configuration, dest + "/Data2.zip", ArchiveRecord::identify(dest + "/Data2.zip")).size(), 4);

    QByteArray changed = second.value("Data2.z02");
    changed[100] = char(changed[100] ^ 0x5a);
    RunFiles::write(dest + "/Data2.z02", changed);
    QMap<QString, QByteArray> kept = second;
    kept.insert("Data2.z02", changed);
    for (int generation = 4; generation <= 5; ++generation) {
        SCOPED_TRACE(generation);
        ASSERT_TRUE(runGeneration(generation)) << child.applicationLog().join('\n').toStdString();
        EXPECT_TRUE(recordSetFiles(dest, "Data2") == kept) << shownFolder(dest).toStdString();
    }
    // The fourth generation's run kept the third as Data3; the fifth's pruned it whole.
    EXPECT_TRUE(recordSetFiles(dest, "Data3").isEmpty()) << shownFolder(dest).toStdString();
    EXPECT_EQ(recordSetFiles(dest, "Data4").size(), 4) << shownFolder(dest).toStdString();
    const QStringList log = child.applicationLog();
    EXPECT_EQ(ChildOutput::linesWith(log, "are kept and not counted among its copies: Data2.zip"), 2)
        << log.join('\n').toStdString();
    EXPECT_TRUE(ChildOutput::logHas(log, "Deleted the old copy " + dest +
                                             "/Data3.zip (Data3.zip, Data3.z01, Data3.z02, Data3.z03)"))
        << log.join('\n').toStdString();
    EXPECT_EQ(RunFiles::recordedIdentities(configuration),
              RunFiles::identitiesOf({dest + "/Data.zip", dest + "/Data4.zip"}));
    for (const QString archive : {"Data.zip", "Data4.zip"})
        EXPECT_EQ(ArchiveRecord::ownSet(configuration, dest + '/' + archive, ArchiveRecord::identify(dest + '/' + archive)).size(), 4)
            << archive.toStdString();
}

// The user deletes the last piece, Data.zip, of the configuration's own split set, leaving
// its pieces. The next run (Overwrite) knows them by the record as what is left of its own
// set: they go aside whole as a numbered copy, named in the log, and the new set takes the
// names. OK; no hidden file is left.
TEST_F(ChildRecordTest, PiecesLeftWithoutTheirLastPieceGoAsideAsACopy)
{
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    ASSERT_TRUE(firstSplitRun(child, source, dest));
    QMap<QString, QByteArray> left = recordSetFiles(dest, "Data");
    ASSERT_EQ(left.keys(), QStringList({"Data.z01", "Data.z02", "Data.z03", "Data.zip"})) << shownFolder(dest).toStdString();
    ASSERT_TRUE(QFile::remove(dest + "/Data.zip"));
    left.remove("Data.zip");

    RunFiles::write(source + "/b.bin", RunFiles::noise(10 << 10));
    child.handOver(source);
    ASSERT_TRUE(recordRunOnce(child, {"Split"}));
    const QStringList log = child.applicationLog();
    ASSERT_EQ(child.stored("Split", "Backup", "Status"), "OK") << log.join('\n').toStdString();
    QMap<QString, QByteArray> kept;
    for (auto file = left.cbegin(); file != left.cend(); ++file)
        kept.insert(QString(file.key()).replace("Data.", "Data1."), file.value());
    EXPECT_TRUE(recordSetFiles(dest, "Data1") == kept) << shownFolder(dest).toStdString();
    EXPECT_TRUE(ChildOutput::logHas(log, "The pieces Data.z01, Data.z02, Data.z03 of this backup's earlier archive " + dest +
                                             "/Data.zip are left without its last piece Data.zip: they are kept as the "
                                             "numbered copy " + dest + "/Data1.zip"))
        << log.join('\n').toStdString();
    EXPECT_EQ(RunFiles::tool("7z", {"t", dest + "/Data.zip"}), 0) << shownFolder(dest).toStdString();
    EXPECT_TRUE(folderFiles(dest).filter(QRegularExpression("^\\.")).isEmpty()) << shownFolder(dest).toStdString();
}

// A backup into dated folders (a folder a night below the destination), five nights; the
// user then deletes the three oldest folders by hand. The sixth night's run forgets what
// was in them: its record lists exactly the archives on disk, each by its path and bytes,
// and grows no more than they do. The program's clock and zone are the test's: UTC, on
// nights of March 2030.
TEST_F(ChildRecordTest, TheRecordOfDatedFoldersForgetsTheFoldersTheUserDeleted)
{
    ChildClock clock(child);
    if (!clock.unusable().isEmpty())
        GTEST_SKIP() << clock.unusable().toStdString();
    child.setEnvironment("TZ", "UTC");
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    child.writeScheduled("Nightly", {source}, dest, "Data.zip", 0, 3);
    const QString configuration = child.configuration("Nightly");
    const auto night = [](int day) { return QDateTime(QDate(2030, 3, day), QTime(2, 0), Qt::UTC); };
    for (const auto &[section, key, value] :
         {std::tuple<QString, QString, QString>{"Destination", "CustomDir", "1"}, {"Destination", "DatedDirectories", "1"},
          {"Destination", "CustomName", "Nightly"}, {"Destination", "DateSeperator", "-"},
          {"When", "AlwaysAt", "1-Jan-2000 01:00:00"},
          {"When", "LastSuccessful", "28-Feb-2030 02:00:00"}, {"When", "LastSuccessfulUTC", "2030-02-28T02:00:00Z"}})
        ASSERT_TRUE(Profile::writeString(configuration, section, key, value));
    child.handOver(configuration);
    // Each night the source changes, and the program started at 02:00 catches up the 01:00 run.
    const auto runNight = [&](int day) {
        RunFiles::write(source + "/file.txt", "night " + QByteArray::number(day));
        child.handOver(source);
        return clock.moveTo(night(day)) && child.start() && child.runToEnd("Nightly") &&
               child.stored("Nightly", "Backup", "Status") == "OK";
    };
    for (int day = 1; day <= 5; ++day)
        ASSERT_TRUE(runNight(day)) << day << '\n' << child.applicationLog().join('\n').toStdString();
    ASSERT_EQ(archivesBelow(dest).size(), 5);
    ASSERT_EQ(recordedFiles(configuration), archivesBelow(dest));
    // The three oldest nights' folders (named month, day, year: in their order here).
    for (const QString &archive : archivesBelow(dest).first(3)) {
        const QDir folder = QFileInfo(archive.section('|', 0, 0)).absoluteDir();
        ASSERT_TRUE(folder.dirName().endsWith("-2030")) << folder.path().toStdString();
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }

    ASSERT_TRUE(runNight(6)) << child.applicationLog().join('\n').toStdString();
    const QStringList onDisk = archivesBelow(dest);
    EXPECT_EQ(onDisk.size(), 3) << onDisk.join('\n').toStdString();
    EXPECT_EQ(recordedFiles(configuration), onDisk);
}

// Three backups, every copy kept; the user renames the oldest copy, Data1.zip, to
// Data9.zip and sets "Keep last 2". The next run keeps the newest written, whatever their
// numbers: the renamed oldest goes, the second backup (Data2.zip) stays.
TEST_F(ChildRecordTest, KeepLastKeepsTheNewestWrittenWhateverTheirNumbers)
{
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    ASSERT_NO_FATAL_FAILURE(threeGenerations(child, source, dest));
    ASSERT_TRUE(QFile::rename(dest + "/Data1.zip", dest + "/Data9.zip"));
    Profile::writeString(child.configuration("Data"), "Destination", "KeepLast", "2");
    child.handOver(child.configuration("Data"));

    ASSERT_TRUE(runWith(child, "Data", source, "generation 4"));
    const QMap<QString, QString> backups = recordBackups(dest);
    EXPECT_EQ(backups.keys(), QStringList({"generation 2", "generation 3", "generation 4"})) << shownFolder(dest).toStdString();
    EXPECT_EQ(backups.value("generation 2"), "Data2.zip");
    const QStringList log = child.applicationLog();
    EXPECT_TRUE(ChildOutput::logHas(log, "Deleted the old copy " + dest + "/Data9.zip")) << log.join('\n').toStdString();
}

// The record emptied or garbled by hand after three backups, and "Keep last 1" set: the
// run says once that the record cannot be read, and what it does instead: it takes no
// file under the archive's names for its own, and deletes none of them. What cannot be read
// is left out of the record, so the next run says nothing of it again.
TEST_F(ChildRecordTest, ARecordThatCannotBeReadIsSaidOnceAndNothingIsDeleted)
{
    struct Case
    {
        const char *name;
        // The record as the user leaves it, from the record the runs wrote.
        std::function<QString(const QString &)> edit;
        const char *why;
    };
    const Case cases[] = {
        {"emptied", [](const QString &) { return QString(); }, "is empty, though this backup has run before"},
        {"garbled", [](const QString &) { return QString("?%~"); }, "holds 1 entry that cannot be read"},
        {"cut short in an identity", [](const QString &record) { return record.chopped(40); },
         "holds 1 entry that cannot be read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChildProgram world;
        const QString source = world.folder("source");
        const QString dest = world.folder("dest");
        ASSERT_NO_FATAL_FAILURE(threeGenerations(world, source, dest));
        const QString configuration = world.configuration("Data");
        const QString record = Profile::readString(configuration, "Backup", ArchiveRecord::ArchivesKey);
        ASSERT_TRUE(Profile::writeString(configuration, "Backup", ArchiveRecord::ArchivesKey, c.edit(record)));
        Profile::writeString(configuration, "Destination", "KeepLast", "1");
        world.handOver(configuration);
        const QMap<QString, QByteArray> before = ChildOutput::folderContents(dest);

        ASSERT_TRUE(runWith(world, "Data", source, "generation 4")) << world.applicationLog().join('\n').toStdString();
        const QMap<QString, QByteArray> after = ChildOutput::folderContents(dest);
        EXPECT_EQ(after.size(), before.size() + 1) << shownFolder(dest).toStdString();
        for (const QByteArray &bytes : before)
            EXPECT_TRUE(after.values().contains(bytes)) << shownFolder(dest).toStdString();
        const QString told = "The record of the archives this backup wrote, in " + configuration + ' ' + c.why;
        QStringList log = world.applicationLog();
        EXPECT_EQ(ChildOutput::linesWith(log, told), 1) << log.join('\n').toStdString();
        EXPECT_EQ(ChildOutput::linesWith(log, ": this run takes no file under the name " + dest +
                                                  "/Data.zip for its own, and deletes none of them.|True"),
                  1)
            << log.join('\n').toStdString();

        ASSERT_TRUE(runWith(world, "Data", source, "generation 5")) << world.applicationLog().join('\n').toStdString();
        log = world.applicationLog();
        EXPECT_EQ(ChildOutput::linesWith(log, "The record of the archives this backup wrote"), 1)
            << log.join('\n').toStdString();
    }
}

// A Refresh whose archive name holds an archive another configuration wrote cannot update
// it: a new archive is made, and the other's is kept whole as a numbered copy. Run by hand,
// the run says so in its completion box, which stays until it is read, and as a warning
// among Backup Results, not only in the log.
TEST_F(ChildRecordTest, ARefreshThatCannotRefreshSaysSoWhereTheUserLooks)
{
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    child.writeScheduled("Other", {source}, dest, "Full.zip", 1, 0);
    ASSERT_TRUE(runWith(child, "Other", source, "the other's"));
    const QByteArray others = RunFiles::read(dest + "/Full.zip");
    child.byHandOnly("Other");
    child.writeScheduled("Mine", {source}, dest, "Full.zip", 2, 0);
    child.byHandOnly("Mine");
    child.setOption("ShowMessage", "1");
    child.setOption("ShowSummary", "1");

    // The hand goes into the program started by hand next.
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("Mine"); }, ChildProgram::GuardMilliseconds))
        << QJsonDocument(hand.windows()).toJson().toStdString();
    ASSERT_TRUE(hand.press("Alt+B"));
    // Run and Reset Status share their letter: R picks Run, Return takes it.
    ASSERT_TRUE(hand.press("R"));
    ASSERT_TRUE(hand.press("Return"));
    const QString why = "The archive " + dest + "/Full.zip is not one this backup wrote, which it cannot refresh";
    ASSERT_TRUE(hand.waitForText(ChildOutput::Completed)) << child.applicationLog().join('\n').toStdString();
    QStringList boxes;
    for (const QJsonValue &window : hand.windows()) {
        if (window["text"].toString().contains(ChildOutput::Completed))
            boxes << window["text"].toString();
    }
    EXPECT_EQ(boxes.filter(why).size(), 1) << boxes.join('\n').toStdString();
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForWindow("Backup Results", "")) << child.applicationLog().join('\n').toStdString();
    QStringList results;
    for (const ChildHand::ShownRow &row : hand.shownRows("lvLog"))
        results << row.texts.value(0);
    EXPECT_EQ(results.filter(why).size(), 1) << results.join('\n').toStdString();
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForNoWindow("Backup Results", ""));
    child.stop();

    const QStringList log = child.applicationLog();
    EXPECT_EQ(log.filter(why).filter(QRegularExpression("\\|True$")).size(), 1) << log.join('\n').toStdString();
    EXPECT_EQ(child.stored("Mine", "Backup", "Status"), "OK");
    EXPECT_EQ(RunFiles::read(dest + "/Full1.zip"), others) << shownFolder(dest).toStdString();
}

} // namespace
