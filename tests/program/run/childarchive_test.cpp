// Scheduled runs of the built program, in a child process, in a destination folder it
// shares with the user's own files, with another configuration and with another
// instance of the program: a run deletes, renames or replaces only archives it made,
// never takes its own archives into a backup, and never reports success for an archive
// that another program's archive replaced.
#include "platform/profile/inifile.h"
#include "platform/system/regionalformat.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/opengate.h"
#include "tests/program/run/runwindow.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/time.h>

namespace {

using ChildOutput::archiveFiles;
using ChildOutput::folderFiles;
using ChildOutput::logHas;
using ChildOutput::NeverRun;
using ChildOutput::shownFolder;

// Starts the program, waits until every configuration named has run once, and stops it.
bool runOnce(ChildProgram &child, const QStringList &names)
{
    for (const QString &name : names)
        child.makeDue(name);
    if (!child.start())
        return false;
    const bool ran = ChildProgram::waitFor(
        [&] {
            return std::all_of(names.cbegin(), names.cend(),
                               [&](const QString &name) { return child.stored(name, "Backup", "Status") != NeverRun; });
        },
        ChildProgram::GuardMilliseconds);
    return child.runToEnd(names.last()) && ran;
}

// The entries of an archive, whole or split (7-Zip reads both), with the folder cut off
// their front.
QStringList entriesOf(const QString &archive, const QString &folder)
{
    QProcess sevenZip;
    sevenZip.start("7z", {"l", "-slt", "-ba", archive});
    sevenZip.waitForFinished(ChildProgram::GuardMilliseconds);
    QStringList names;
    const QString front = folder.mid(1) + '/';
    for (const QString &line : QString::fromUtf8(sevenZip.readAllStandardOutput()).split('\n')) {
        if (!line.startsWith("Path = "))
            continue;
        const QString name = line.mid(7).trimmed();
        names << (name.startsWith(front) ? name.mid(front.size()) : name);
    }
    names.sort();
    return names;
}

// Sets a file's modification time.
void touch(const QString &path, const QDateTime &when)
{
    const qint64 seconds = when.toSecsSinceEpoch();
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimes(QFile::encodeName(path).constData(), times);
}

class ChildArchiveTest : public ChildProgramTest
{
};

// Files of the user's beside the archive that only look like its copies or pieces stay
// as they are, byte for byte, through runs that keep one copy or none; the copies the
// configuration made itself are still pruned, each named in the log.
TEST_F(ChildArchiveTest, FilesNamedLikeTheArchivesCopiesOrPiecesAreNeverTouched)
{
    struct Case
    {
        const char *name;
        QString archive;
        int keepLast;
        // The user's own files, put there before the first run (or after it, with
        // `afterFirst`: a copy of the first archive the user keeps).
        QStringList userFiles;
        bool afterFirst;
        // What the configuration leaves after three runs besides the user's files.
        QStringList own;
        // The copy the third run deletes ("Keep last").
        QString deleted;
    };
    const std::vector<Case> cases = {
        {"Keep last 1 beside the user's copy of an archive", "Photos.zip", 1, {"Photos2025.zip"}, true,
         {"Photos.zip", "Photos2027.zip"}, "Photos2026.zip"},
        {"Keep last 1 beside the user's numbered zip", "Album.zip", 1, {"Album2024.zip"}, false,
         {"Album.zip", "Album2026.zip"}, "Album2025.zip"},
        {"a backup beside the user's files named like pieces", "Data.zip", 0, {"Data.z01", "Data.z42", "Data.z100"},
         false, {"Data.zip", "Data1.zip", "Data2.zip"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChildProgram world;
        const QString source = world.folder("source");
        const QString dest = world.folder("dest");
        world.writeScheduled("Keep", {source}, dest, c.archive, 0, c.keepLast);
        QMap<QString, QByteArray> user;
        for (int generation = 1; generation <= 3; ++generation) {
            RunFiles::write(source + "/a.txt", "generation " + QByteArray::number(generation));
            world.handOver(source);
            if ((generation == 1 && !c.afterFirst) || (generation == 2 && c.afterFirst)) {
                for (const QString &name : c.userFiles) {
                    const QByteArray bytes =
                        c.afterFirst ? RunFiles::read(dest + '/' + c.archive) : "the user's own " + name.toUtf8();
                    RunFiles::write(dest + '/' + name, bytes);
                    user.insert(name, bytes);
                }
            }
            ASSERT_TRUE(runOnce(world, {"Keep"}));
            ASSERT_EQ(world.stored("Keep", "Backup", "Status"), "OK") << world.applicationLog().join('\n').toStdString();
        }
        for (auto it = user.cbegin(); it != user.cend(); ++it)
            EXPECT_EQ(RunFiles::read(dest + '/' + it.key()), it.value()) << it.key().toStdString();
        QStringList expected = c.own + user.keys();
        expected.sort();
        EXPECT_EQ(folderFiles(dest), expected);
        EXPECT_EQ(archiveFiles(dest + '/' + c.archive, source), QStringList{"a.txt"});
        const QStringList log = world.applicationLog();
        EXPECT_EQ(ChildOutput::linesWith(log, "Deleted the old copy "), c.deleted.isEmpty() ? 0 : 1)
            << log.join('\n').toStdString();
        if (!c.deleted.isEmpty()) {
            EXPECT_TRUE(logHas(log, "Deleted the old copy " + dest + '/' + c.deleted)) << log.join('\n').toStdString();
        }
    }
}

// Two configurations whose archives are Docs.zip and Docs2.zip, in one folder, each
// keeping two copies: each keeps its own two, and neither deletes the other's.
TEST_F(ChildArchiveTest, TwoConfigurationsInOneFolderEachKeepTheirOwnCopies)
{
    const QString first = child.folder("first");
    const QString second = child.folder("second");
    const QString dest = child.folder("dest");
    child.writeScheduled("Docs", {first}, dest, "Docs.zip", 0, 2);
    child.writeScheduled("Docs2", {second}, dest, "Docs2.zip", 0, 2);
    for (int generation = 1; generation <= 4; ++generation) {
        SCOPED_TRACE(generation);
        RunFiles::write(first + "/first.txt", "first " + QByteArray::number(generation));
        RunFiles::write(second + "/second.txt", "second " + QByteArray::number(generation));
        child.handOver(first);
        child.handOver(second);
        ASSERT_TRUE(runOnce(child, {"Docs", "Docs2"}));
        ASSERT_EQ(child.stored("Docs", "Backup", "Status"), "OK");
        ASSERT_EQ(child.stored("Docs2", "Backup", "Status"), "OK");
    }
    // Each archive with two copies: six archives, the newest three generations of each.
    const QStringList files = folderFiles(dest);
    EXPECT_EQ(files.size(), 6) << shownFolder(dest).toStdString();
    QMap<QString, int> generations;
    for (const QString &name : files) {
        for (const auto &[folder, file] : {std::pair{first, QString("first.txt")}, std::pair{second, QString("second.txt")}}) {
            if (archiveFiles(dest + '/' + name, folder) != QStringList{file})
                continue;
            QProcess unzip;
            unzip.start("unzip", {"-p", dest + '/' + name});
            unzip.waitForFinished(ChildProgram::GuardMilliseconds);
            generations.insert(QString::fromUtf8(unzip.readAllStandardOutput()), 1);
        }
    }
    EXPECT_EQ(generations.keys(), (QStringList{"first 2", "first 3", "first 4", "second 2", "second 3", "second 4"}))
        << shownFolder(dest).toStdString();
    EXPECT_TRUE(QFileInfo::exists(dest + "/Docs.zip"));
    EXPECT_TRUE(QFileInfo::exists(dest + "/Docs2.zip"));
}

// Two configurations whose archive is one name, Data.zip, in one folder, run in turn A, B,
// A, B: each run finds the other's archive under the name and keeps it aside under the
// next free number, once said in its log, without taking it for a copy of its own. All
// four backups are there afterwards, and each record names no copy of the other's, so
// that "Keep last 1" never deletes the other's backup. With Overwrite each deletes only its
// own archive it replaces, wherever the other moved it, and keeps its newest.
TEST_F(ChildArchiveTest, AnotherConfigurationsArchiveUnderTheNameIsKeptAsideNeverTakenForACopy)
{
    struct Case
    {
        const char *name;
        int ifExist;
        int keepLast;
        // The files left, each with the run (from 0) whose backup it holds.
        QMap<QString, int> left;
        // The archives replaced, by the name another moved them to.
        QStringList replaced;
    };
    const Case cases[] = {
        {"Create New File, Keep last 1", 0, 1, {{"Data1.zip", 0}, {"Data2.zip", 1}, {"Data3.zip", 2}, {"Data.zip", 3}}, {}},
        {"Overwrite", 1, 0, {{"Data3.zip", 2}, {"Data.zip", 3}}, {"Data1.zip", "Data2.zip"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChildProgram world;
        const QMap<QString, QString> sources{{"A", world.folder("a")}, {"B", world.folder("b")}};
        const QString dest = world.folder("dest");
        for (auto source = sources.cbegin(); source != sources.cend(); ++source)
            world.writeScheduled(source.key(), {source.value()}, dest, "Data.zip", c.ifExist, c.keepLast);
        // The backup each run made, by its file's text.
        QStringList made;
        for (const QString name : {"A", "B", "A", "B"}) {
            const QByteArray text = name.toUtf8() + " backup " + QByteArray::number(made.size() + 1);
            RunFiles::write(sources.value(name) + "/file.txt", text);
            world.handOver(sources.value(name));
            ASSERT_TRUE(runOnce(world, {name}));
            ASSERT_EQ(world.stored(name, "Backup", "Status"), "OK") << world.applicationLog().join('\n').toStdString();
            made << QString::fromUtf8(text);
        }
        // Each older backup under the next free number, the newest under the name.
        EXPECT_EQ(folderFiles(dest), c.left.keys()) << shownFolder(dest).toStdString();
        for (auto file = c.left.cbegin(); file != c.left.cend(); ++file) {
            QProcess unzip;
            unzip.start("unzip", {"-p", dest + '/' + file.key()});
            unzip.waitForFinished(ChildProgram::GuardMilliseconds);
            EXPECT_EQ(QString::fromUtf8(unzip.readAllStandardOutput()), made[file.value()]) << file.key().toStdString();
        }
        // Each record owns its own backups, none of the other's.
        for (const QString name : {"A", "B"}) {
            QStringList own;
            for (auto file = c.left.cbegin(); file != c.left.cend(); ++file) {
                if (made[file.value()].startsWith(name))
                    own << dest + '/' + file.key();
            }
            EXPECT_EQ(RunFiles::recordedIdentities(world.configuration(name)), RunFiles::identitiesOf(own))
                << name.toStdString();
        }
        const QStringList log = world.applicationLog();
        EXPECT_EQ(ChildOutput::linesWith(log, "Deleted the old "), c.replaced.size()) << log.join('\n').toStdString();
        for (const QString &replaced : c.replaced)
            EXPECT_TRUE(ChildOutput::logHas(log, "Deleted the old archive " + dest + '/' + replaced + " (" + replaced +
                                                     "), which the new archive replaces."))
                << log.join('\n').toStdString();
        for (const QString kept : {"Data1.zip", "Data2.zip", "Data3.zip"}) {
            EXPECT_EQ(ChildOutput::linesWith(log, "The archive found under the name " + dest +
                                                      "/Data.zip is not one this backup wrote: it is kept as " + dest +
                                                      '/' + kept),
                      1)
                << log.join('\n').toStdString();
        }
    }
}

// Copies the configuration made before it kept its record (an earlier version wrote
// Data1.zip and Data2.zip, older than Data.zip, of its own files only) are adopted by its
// next run: "Keep last 1" prunes both, each named in the log, while the user's own older
// zip beside them, of other files, stays.
TEST_F(ChildArchiveTest, CopiesMadeBeforeTheRecordArePrunedByKeepLast)
{
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    child.writeScheduled("Data", {source}, dest, "Data.zip", 0, 0);
    for (int generation = 1; generation <= 3; ++generation) {
        RunFiles::write(source + "/a.txt", "generation " + QByteArray::number(generation));
        child.handOver(source);
        ASSERT_TRUE(runOnce(child, {"Data"}));
        ASSERT_EQ(child.stored("Data", "Backup", "Status"), "OK");
    }
    ASSERT_EQ(folderFiles(dest), QStringList({"Data.zip", "Data1.zip", "Data2.zip"}));
    // As an earlier version left it: no record at all.
    for (const char *key : {"Archives", "Copies", "Written"})
        Profile::deleteKey(child.configuration("Data"), "Backup", key);
    Profile::writeString(child.configuration("Data"), "Destination", "KeepLast", "1");
    child.handOver(child.configuration("Data"));
    const QString other = child.folder("other");
    RunFiles::write(other + "/b.txt", "the user's");
    QProcess zip;
    zip.start("zip", {"-q", "-j", dest + "/Data0.zip", other + "/b.txt"});
    ASSERT_TRUE(zip.waitForFinished(ChildProgram::GuardMilliseconds));
    touch(dest + "/Data0.zip", QDateTime::fromSecsSinceEpoch(0));
    child.handOver(dest);

    RunFiles::write(source + "/a.txt", "generation 4");
    child.handOver(source);
    ASSERT_TRUE(runOnce(child, {"Data"}));
    ASSERT_EQ(child.stored("Data", "Backup", "Status"), "OK");
    EXPECT_EQ(folderFiles(dest), QStringList({"Data.zip", "Data0.zip", "Data3.zip"})) << shownFolder(dest).toStdString();
    const QStringList log = child.applicationLog();
    for (const char *copy : {"/Data1.zip", "/Data2.zip"})
        EXPECT_TRUE(logHas(log, "Deleted the old copy " + dest + copy)) << log.join('\n').toStdString();
    EXPECT_EQ(RunFiles::recordedIdentities(child.configuration("Data")),
              RunFiles::identitiesOf({dest + "/Data.zip", dest + "/Data3.zip"}));
}

// The destination inside the source: three runs, and no archive holds another, nor a
// piece or copy of one.
TEST_F(ChildArchiveTest, ADestinationInsideTheSourceNeverBacksUpItsOwnArchives)
{
    const QString source = child.folder("source");
    const QString dest = source + "/backups";
    RunFiles::write(source + "/data.bin", RunFiles::noise(1 << 20));
    for (const QString &pieces : {QString(), QString("Splitting=1\nSplitSize=400\n")}) {
        SCOPED_TRACE(pieces.isEmpty() ? "whole archives" : "split archives");
        QDir(dest).removeRecursively();
        RunFiles::write(dest + "/Data2024.zip", "the user's own");
        child.handOver(source);
        child.writeScheduled("Inside", {source}, dest, "Data.zip", 0, 0,
                             "[ZipOptions]\nCompLevel=0\n" + pieces);
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE(run);
            ASSERT_TRUE(runOnce(child, {"Inside"}));
            ASSERT_EQ(child.stored("Inside", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
        }
        for (const QString &name : folderFiles(dest)) {
            if (!name.endsWith(".zip") || name == "Data2024.zip")
                continue;
            SCOPED_TRACE(name.toStdString());
            const QStringList entries = entriesOf(dest + '/' + name, source);
            EXPECT_TRUE(entries.contains("data.bin")) << entries.join(' ').toStdString();
            EXPECT_TRUE(entries.contains("backups/Data2024.zip")) << entries.join(' ').toStdString();
            EXPECT_TRUE(entries.filter(QRegularExpression("^backups/(?!Data2024\\.zip$).")).isEmpty())
                << entries.join(' ').toStdString();
        }
        // Numbered past the user's Data2024.zip.
        EXPECT_TRUE(QFileInfo::exists(dest + "/Data2026.zip")) << shownFolder(dest).toStdString();
    }
}

// "Date Range" to 14 December takes files changed at any time of that day, and none of
// the next; from 10 December, none of the day before. At the full log level each file
// taken is named apart from the word after it.
TEST_F(ChildArchiveTest, ADateRangeTakesInTheWholeOfItsLastDay)
{
    child.setEnvironment("TZ", "UTC");
    const QString source = child.folder("source");
    const QString dest = child.folder("dest");
    const QTimeZone utc = QTimeZone::utc();
    struct File
    {
        const char *name;
        QDateTime changed;
        bool taken;
    };
    const std::vector<File> files = {
        {"before-from.txt", QDateTime(QDate(2026, 12, 9), QTime(23, 59, 59), utc), false},
        {"from-midnight.txt", QDateTime(QDate(2026, 12, 10), QTime(0, 0), utc), true},
        {"to-noon.txt", QDateTime(QDate(2026, 12, 14), QTime(12, 0), utc), true},
        {"to-last-second.txt", QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59), utc), true},
        {"after-to.txt", QDateTime(QDate(2026, 12, 15), QTime(0, 0), utc), false},
    };
    for (const File &file : files)
        RunFiles::write(source + '/' + file.name, file.name);
    child.handOver(source);
    for (const File &file : files)
        touch(source + '/' + file.name, file.changed);
    const QString runLog = child.folder("logs") + "/Range.ZVL";
    child.writeScheduled("Range", {source}, dest, "Range.zip", 1, 0,
                         "[FilterOptions]\noptDates=False\nMinDateToProcess=" +
                             RegionalFormat::storedForm(QDate(2026, 12, 10)) +
                             "\nMaxDateToProcess=" + RegionalFormat::storedForm(QDate(2026, 12, 14)) + '\n');
    const QString configuration = child.configuration("Range");
    Profile::writeString(configuration, "GeneralOptions", "UseLog", "1");
    Profile::writeString(configuration, "GeneralOptions", "LogLevel", "2");
    Profile::writeString(configuration, "GeneralOptions", "LogFileName", runLog);
    ASSERT_TRUE(runOnce(child, {"Range"}));
    ASSERT_EQ(child.stored("Range", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    QStringList taken;
    for (const File &file : files) {
        if (file.taken)
            taken << file.name;
    }
    taken.sort();
    EXPECT_EQ(archiveFiles(dest + "/Range.zip", source), taken);

    const QStringList log = QString::fromUtf8(RunFiles::read(runLog)).split("\r\n");
    for (const QString &name : std::as_const(taken))
        EXPECT_TRUE(logHas(log, '/' + name + " Compressed (")) << name.toStdString() << '\n'
                                                                              << log.join('\n').toStdString();
    EXPECT_FALSE(log.join('\n').contains(QRegularExpression("\\SCompressed \\("))) << log.join('\n').toStdString();
}

// Two instances of the program, each in a world of its own, write Same.zip into one
// folder at once ("Create New File"): the first has looked at the folder and is held
// while it reads its source; the second runs to its end meanwhile. Afterwards both
// archives are there, or the first run failed and said why, and the second's archive
// is whole under its name: never two successes with one archive left.
TEST_F(ChildArchiveTest, TwoInstancesWritingOneArchiveNameNeverBothSucceedWithOneLeft)
{
    ChildProgram other;
    const QString dest = child.folder("shared");
    const QString firstSource = child.folder("first");
    const QString secondSource = other.folder("second");
    RunFiles::write(firstSource + "/first.txt", "first");
    RunFiles::write(secondSource + "/second.txt", "second");
    child.handOver(firstSource);
    other.handOver(secondSource);
    child.writeScheduled("Same", {firstSource}, dest, "Same.zip", 0, 0);
    other.writeScheduled("Same", {secondSource}, dest, "Same.zip", 0, 0);

    for (const bool archiveBefore : {false, true}) {
        SCOPED_TRACE(archiveBefore ? "an older archive there" : "an empty folder");
        QDir(dest).removeRecursively();
        child.folder("shared");
        if (archiveBefore) {
            ASSERT_TRUE(runOnce(other, {"Same"}));
            ASSERT_EQ(other.stored("Same", "Backup", "Status"), "OK");
        }
        child.makeDue("Same");
        other.makeDue("Same");
        OpenGate gate(firstSource + "/first.txt");
        if (!gate.unusable().isEmpty())
            GTEST_SKIP() << gate.unusable().toStdString();
        ASSERT_TRUE(child.start());
        QByteArray secondArchive;
        const bool held = gate.holdFirstOpen(ChildProgram::GuardMilliseconds, [&] {
            EXPECT_TRUE(other.start());
            EXPECT_TRUE(other.runToEnd("Same"));
            EXPECT_EQ(other.stored("Same", "Backup", "Status"), "OK");
            secondArchive = RunFiles::read(dest + "/Same.zip");
        });
        ASSERT_TRUE(held) << "the first program never opened its source";
        ASSERT_TRUE(child.runToEnd("Same"));

        QStringList archives = folderFiles(dest).filter(QRegularExpression("^Same\\d*\\.zip$"));
        QStringList holding;
        for (const QString &name : std::as_const(archives)) {
            holding << archiveFiles(dest + '/' + name, firstSource).filter("first.txt").join(' ') +
                           archiveFiles(dest + '/' + name, secondSource).filter("second.txt").join(' ');
        }
        const bool firstKept = holding.contains("first.txt");
        const QString status = child.stored("Same", "Backup", "Status");
        EXPECT_TRUE(holding.contains("second.txt")) << shownFolder(dest).toStdString();
        if (status == "OK") {
            EXPECT_TRUE(firstKept) << shownFolder(dest).toStdString();
        } else {
            EXPECT_EQ(status, "Error");
            EXPECT_TRUE(logHas(child.applicationLog(), "Another program put an archive under the name " + dest + "/Same.zip"))
                << child.applicationLog().join('\n').toStdString();
            EXPECT_EQ(RunFiles::read(dest + "/Same.zip"), secondArchive);
        }
        EXPECT_TRUE(folderFiles(dest).filter(QRegularExpression("^\\.")).isEmpty()) << shownFolder(dest).toStdString();
    }
}

} // namespace
