// Disc backups of the built program with pseudo-drives (image files offered as writers).
// With two, the configuration's destination names the second; the program starts afresh
// each time, so its Drive list shows the first writer; whatever it shows, only the
// destination's writer is written or erased, and the windows name it. A disc too small
// for the backup is said to be so, with both sizes.
#include "platform/profile/inifile.h"
#include "program/run/archiverecord.h"
#include "tests/platform/disc/discrun.h"
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ChildOutput::logHas;

QByteArray digest(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A native disc write packs the archive in the temporary folder the configuration names,
// as the program stores it once Native Writing is ticked.
void discPackedInTemporaryFolder(ChildProgram &child, const QString &name)
{
    const QString file = child.configuration(name);
    Profile::writeString(file, "GeneralOptions", "PathForTemp", "1");
    Profile::writeString(file, "GeneralOptions", "PathForTempText", child.folder("tmp"));
    child.handOver(file);
}

// The three discs of a set spanned over discs, each holding its own part alone under the
// name it takes on a disc: the parts, gathered in one folder under the names of a split
// set, make an archive 7-Zip tests whole. The gathered parts, disc by disc.
QStringList spannedSetFromDiscs(ChildProgram &child, const QStringList &discs)
{
    const QStringList onDisc = {"Data.zip", "Data.z02", "Data.z03"};
    const QStringList splitNames = {"Data.z01", "Data.z02", "Data.zip"};
    const QString set = child.folder("set");
    QStringList parts;
    for (int i = 0; i < 3; ++i) {
        const QString out = extractDisc(discs[i], child.folder(QString("part%1").arg(i + 1)) + "/disc");
        EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{onDisc[i]}) << "disc " << i + 1;
        parts << set + "/" + splitNames[i];
        QFile::copy(out + "/" + onDisc[i], parts.last());
    }
    int exitCode = -1;
    const QString tested = runTool("7z", {"t", set + "/Data.zip"}, &exitCode);
    EXPECT_EQ(exitCode, 0) << tested.toStdString();
    return parts;
}

// Two pseudo-drives in the child's world, each holding a session with a `Data.zip` of its
// own (a disc that holds earlier backups), offered to the program in that order.
struct TwoWriters
{
    explicit TwoWriters(ChildProgram &program) : child(program)
    {
        RunFiles::write(source + "/a.txt", "alpha\n");
        RunFiles::write(source + "/b.bin", RunFiles::noise(70000));
        child.handOver(source);
        for (const QString &disc : {first, second}) {
            const QString old = child.folder("old") + "/Data.zip";
            RunFiles::write(old, "an earlier backup");
            runTool("xorriso", {"-outdev", "stdio:" + disc, "-volid", "EARLIER", "-map", old, "/Data.zip"});
            child.handOver(disc);
        }
        child.setEnvironment("PENDREL_DISC_FILES", first + ':' + second);
    }

    // A configuration that writes natively to the writer at `disc`; scheduled to fall due
    // as the program starts, or run by hand only.
    void configure(const QString &name, const QString &disc, bool scheduled) const
    {
        const QString cd = "[CDRWOptions]\nNativeWrite=1\nEject=0\nVerify=1\nUseJoliet=1\nMultiSession=0\n"
                           "VolIdentifier=NIGHTLY\n";
        child.writeScheduled(name, {source}, disc, "Data.zip", 1, 0, cd);
        discPackedInTemporaryFolder(child, name);
        if (!scheduled) {
            const QString file = child.configuration(name);
            RunFiles::write(file, RunFiles::read(file)
                                      .replace("OptAlways=True", "OptAlways=False")
                                      .replace("OptManual=False", "OptManual=True"));
            child.handOver(file);
        }
    }

    ChildProgram &child;
    const QString source = child.folder("source");
    const QString first = QFileInfo(child.folder("drives")).canonicalFilePath() + "/first.iso";
    const QString second = QFileInfo(child.folder("drives")).canonicalFilePath() + "/second.iso";
};

class ChildDiscTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = child.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (runTool("xorriso", {"-version"}).isEmpty())
            GTEST_SKIP() << "xorriso is not installed";
    }

    ChildProgram child;
};

// Scheduled runs of a fresh program, twice: each time the second writer's disc (blank, then
// holding the first run's backup) takes the session and the first writer's disc keeps every
// byte; the log names the writer used.
TEST_F(ChildDiscTest, AScheduledRunWritesToTheWriterItsDestinationNames)
{
    TwoWriters drives(child);
    drives.configure("Disc", drives.second, true);
    RunFiles::write(drives.second, {});
    child.handOver(drives.second);
    const QByteArray firstBefore = digest(drives.first);
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Disc"));
        EXPECT_EQ(child.stored("Disc", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
        EXPECT_TRUE(logHas(child.applicationLog(), "CD Writer: " + drives.second))
            << child.applicationLog().join('\n').toStdString();
        EXPECT_EQ(digest(drives.first), firstBefore) << "the first writer's disc was written";
        const QString toc = discToc(drives.second);
        EXPECT_TRUE(toc.contains("NIGHTLY")) << toc.toStdString();
        const QString out = extractDisc(drives.second, child.folder(QString("out%1").arg(start)) + "/disc");
        int exitCode = -1;
        runTool("unzip", {"-t", out + "/Data.zip"}, &exitCode);
        EXPECT_EQ(exitCode, 0);
        child.makeDue("Disc");
    }
}

// CD-Recordable > Erase Disc with the second configuration selected: the window names the
// second writer and its disc before anything happens, only that disc is erased, and the
// program says so afterwards.
TEST_F(ChildDiscTest, EraseDiscActsOnTheSelectedConfigurationsWriter)
{
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TwoWriters drives(child);
    drives.configure("First", drives.first, false);
    drives.configure("Second", drives.second, false);
    const QByteArray firstBefore = digest(drives.first);
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("Second"); }, ChildProgram::GuardMilliseconds));
    // "&Eject" and "&Erase Disc" share their key, and E takes Eject: Erase Disc is the
    // menu's last command, one up from its first.
    ASSERT_TRUE(hand.press("Alt+C"));
    ASSERT_TRUE(hand.press("Up"));
    ASSERT_TRUE(hand.press("Return"));
    QString labels;
    const bool named = ChildProgram::waitFor(
        [&] {
            for (const QJsonValue &window : hand.windows()) {
                if (window["title"].toString() == "Erase Re-Writable CD") {
                    labels = window["labels"].toString();
                    return labels.contains("Drive: " + drives.second) && labels.contains("\"EARLIER\", 1 session");
                }
            }
            return false;
        },
        ChildProgram::GuardMilliseconds);
    ASSERT_TRUE(named) << "the erase window shows: " << labels.toStdString() << "\nwindows: "
                       << QJsonDocument(hand.windows()).toJson().toStdString();
    EXPECT_FALSE(labels.contains(drives.first)) << labels.toStdString();
    ASSERT_TRUE(hand.press("Alt+E"));
    ASSERT_TRUE(hand.waitForText("The disc in " + drives.second)) << "nothing said the disc was erased";
    EXPECT_TRUE(hand.waitForText(" was erased."));
    ASSERT_TRUE(hand.press("Return"));
    child.stop();
    EXPECT_EQ(digest(drives.first), firstBefore) << "the first writer's disc was erased";
    EXPECT_EQ(sessionLines(discToc(drives.second)), 0) << discToc(drives.second).toStdString();
}

// A scheduled run spanned over pseudo-discs: at "Please insert disc #2" OK is pressed with
// disc 1 still in the writer. A scheduled run erases a disc that holds data without asking;
// this one, holding part 1 of the run's own set, is refused as disc 1 and asked for again,
// and keeps its part. Discs exchanged, the run ends well and the three discs hold it whole.
TEST_F(ChildDiscTest, AScheduledRunNeverErasesTheDiscItHasJustWritten)
{
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = child.folder("source");
    RunFiles::write(source + "/big.bin", RunFiles::noise(150000));
    child.handOver(source);
    const QString drives = QFileInfo(child.folder("drives")).canonicalFilePath();
    const QString disc = drives + "/disc.iso";
    RunFiles::write(disc, {});
    child.handOver(disc);
    child.setEnvironment("PENDREL_DISC_FILES", disc);
    child.writeScheduled("Span", {source}, disc, "Data.zip", 1, 0,
                         "[CDRWOptions]\nNativeWrite=1\nEject=0\nVerify=1\nUseJoliet=1\n"
                         "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n");
    discPackedInTemporaryFolder(child, "Span");
    QStringList discs;
    // The disc in the writer goes aside, a blank one takes its place.
    const auto exchange = [&] {
        discs << drives + QString("/written%1.iso").arg(discs.size() + 1);
        ASSERT_TRUE(QFile::rename(disc, discs.last()));
        RunFiles::write(disc, {});
        child.handOver(disc);
    };
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(hand.waitForText("Please insert disc #2", ChildProgram::GuardMilliseconds)) << child.applicationLog().join('\n').toStdString();
    const QByteArray firstDisc = digest(disc);
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForText("This is disc 1 of this set.")) << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(digest(disc), firstDisc) << "disc 1 was written over";
    exchange();
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForText("Please insert disc #3", ChildProgram::GuardMilliseconds)) << child.applicationLog().join('\n').toStdString();
    exchange();
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(child.runToEnd("Span"));
    EXPECT_EQ(child.stored("Span", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(digest(discs[0]), firstDisc);
    discs << disc;
    const QStringList parts = spannedSetFromDiscs(child, discs);
    // The configuration's record knows each disc's part by what it holds.
    const QString configuration = child.configuration("Span");
    QMap<int, QString> recorded;
    for (int i = 0; i < 3; ++i) {
        recorded.insert(i + 1, ArchiveRecord::identify(parts[i]));
        EXPECT_TRUE(ArchiveRecord::ownsOnMedium(configuration, recorded.last())) << "disc " << i + 1;
    }
    // Parts written to discs belong to no set of known identity.
    EXPECT_EQ(ArchiveRecord::sets(configuration, ArchiveRecord::onDisc("/Data.zip")),
              (QList<ArchiveRecord::SpannedSet>{{{}, recorded}}))
        << RunFiles::read(configuration).toStdString();
}

// A scheduled disc run, with nobody there to ask, erases the disc at its start only when it
// holds nothing but this configuration's previous set, told by the record of what its runs
// wrote (each file's size and bytes), the autorun file it wrote beside it allowed. Another
// backup under the archive's own name, or the previous set with another's file added in a
// session of its own: the run fails saying what the disc holds, and the disc keeps every
// byte. Its own previous set is erased and the new backup written in its place.
TEST_F(ChildDiscTest, AScheduledRunErasesOnlyItsOwnPreviousSet)
{
    const QString drives = QFileInfo(child.folder("drives")).canonicalFilePath();
    const QString disc = drives + "/disc.iso";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha\n");
    child.handOver(source);
    const QString old = child.folder("old") + "/Data.zip";
    RunFiles::write(old, "an earlier backup");
    runTool("xorriso", {"-outdev", "stdio:" + disc, "-volid", "NIGHTLY", "-map", old, "/Data.zip"});
    child.handOver(disc);
    child.setEnvironment("PENDREL_DISC_FILES", disc);
    child.writeScheduled("Disc", {source}, disc, "Data.zip", 1, 0,
                         "[CDRWOptions]\nNativeWrite=1\nEject=0\nVerify=1\nUseJoliet=1\nMultiSession=0\n"
                         "Autorun=1\nFinalizeDisc=0\nVolIdentifier=NIGHTLY\n");
    discPackedInTemporaryFolder(child, "Disc");

    const auto refused = [&](const QString &notOwn) {
        const QByteArray before = digest(disc);
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Disc"));
        const QStringList log = child.applicationLog();
        EXPECT_NE(child.stored("Disc", "Backup", "Status"), "OK") << log.join('\n').toStdString();
        EXPECT_EQ(digest(disc), before) << "the disc was changed";
        EXPECT_TRUE(logHas(log, "was not erased: a scheduled run erases only a disc that holds nothing but this "
                                "backup's previous set."))
            << log.join('\n').toStdString();
        EXPECT_TRUE(logHas(log, "It holds files this backup did not write: " + notOwn + '.'))
            << log.join('\n').toStdString();
        child.makeDue("Disc");
    };
    {
        SCOPED_TRACE("another backup under the archive's name");
        refused("/Data.zip");
    }

    // A blank disc takes the first set; the next run finds it there and writes its own.
    RunFiles::write(disc, {});
    child.handOver(disc);
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Disc"));
        EXPECT_EQ(child.stored("Disc", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
        EXPECT_EQ(sessionLines(discToc(disc)), 1) << discToc(disc).toStdString();
        const QString out = extractDisc(disc, child.folder(QString("out%1").arg(start)) + "/disc");
        EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"Autorun.inf", "Data.zip"}));
        int exitCode = -1;
        runTool("unzip", {"-t", out + "/Data.zip"}, &exitCode);
        EXPECT_EQ(exitCode, 0);
        child.makeDue("Disc");
    }

    {
        SCOPED_TRACE("the previous set and another file");
        const QString notes = child.folder("notes") + "/Notes.txt";
        RunFiles::write(notes, "someone else's notes");
        runTool("xorriso", {"-dev", "stdio:" + disc, "-map", notes, "/Notes.txt"});
        child.handOver(disc);
        ASSERT_EQ(sessionLines(discToc(disc)), 2) << discToc(disc).toStdString();
        refused("/Notes.txt");
    }
}

// A spanned disc backup, 150 kB in parts of 64 kB, scheduled to fall due as the program
// starts, into the writer at `disc` (a blank pseudo-disc).
void configureSpannedDiscRun(ChildProgram &child, const QString &disc)
{
    const QString source = child.folder("source");
    RunFiles::write(source + "/big.bin", RunFiles::noise(150000));
    child.handOver(source);
    RunFiles::write(disc, {});
    child.handOver(disc);
    child.setEnvironment("PENDREL_DISC_FILES", disc);
    child.writeScheduled("Span", {source}, disc, "Data.zip", 1, 0,
                         "[CDRWOptions]\nNativeWrite=1\nEject=0\nVerify=1\nUseJoliet=1\nVolIdentifier=NIGHTLY\n"
                         "[ZipOptions]\nCompLevel=0\nSplitting=1\nSplitSize=64\n");
    discPackedInTemporaryFolder(child, "Span");
}

// A scheduled spanned disc run is offered, at "Please insert disc #2", disc 1 of an earlier
// set of its own configuration (its label and its Data.zip as this run's disc 1 has them).
// Someone pressed OK, so someone is there: the disc is erased only when they agree, told
// what it holds and whose backup it is. No leaves that disc byte for byte as it was and asks
// for another disc; the run goes on with blank ones and ends well.
TEST_F(ChildDiscTest, AnEarlierSetsDiscIsErasedOnlyWithAYes)
{
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString drives = QFileInfo(child.folder("drives")).canonicalFilePath();
    const QString disc = drives + "/disc.iso";
    configureSpannedDiscRun(child, disc);
    // Disc 1 of the earlier set: the spanning mark and a local header open its Data.zip.
    const QString earlier = drives + "/earlier.iso";
    const QString part = child.folder("earlier") + "/Data.zip";
    RunFiles::write(part, QByteArray("PK\x07\x08PK\x03\x04", 8) + RunFiles::noise(70000));
    runTool("xorriso", {"-outdev", "stdio:" + earlier, "-volid", "NIGHTLY", "-map", part, "/Data.zip"});
    const QByteArray earlierBytes = digest(earlier);
    ASSERT_FALSE(earlierBytes.isEmpty());

    ASSERT_TRUE(child.start());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(hand.waitForText("Please insert dis", ChildProgram::GuardMilliseconds)) << child.applicationLog().join('\n').toStdString();
    EXPECT_TRUE(hand.waitForText("Please insert disc #2\r\nDrive: ")) << QJsonDocument(hand.windows()).toJson().toStdString();
    // Disc 1 goes aside; the earlier set's disc 1 takes its place.
    ASSERT_TRUE(QFile::rename(disc, drives + "/written1.iso"));
    ASSERT_TRUE(QFile::copy(earlier, disc));
    child.handOver(disc);
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForText("This operation will erase all data on the disc.", ChildProgram::GuardMilliseconds))
        << "erased without a question: " << child.applicationLog().join('\n').toStdString();
    EXPECT_TRUE(hand.waitForText("Data.zip (part 1 of a backup of this configuration, Span)"))
        << QJsonDocument(hand.windows()).toJson().toStdString();
    ASSERT_TRUE(hand.clickButton("No"));
    ASSERT_TRUE(hand.waitForText("was not erased.")) << QJsonDocument(hand.windows()).toJson().toStdString();
    EXPECT_TRUE(hand.waitForText("Please insert disc #2"));
    EXPECT_EQ(digest(disc), earlierBytes) << "the earlier set's disc was changed";

    // The earlier disc goes aside, blank ones go in.
    ASSERT_TRUE(QFile::rename(disc, drives + "/kept.iso"));
    RunFiles::write(disc, {});
    child.handOver(disc);
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForText("Please insert disc #3", ChildProgram::GuardMilliseconds)) << child.applicationLog().join('\n').toStdString();
    ASSERT_TRUE(QFile::rename(disc, drives + "/written2.iso"));
    RunFiles::write(disc, {});
    child.handOver(disc);
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
    EXPECT_EQ(child.stored("Span", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    EXPECT_EQ(digest(drives + "/kept.iso"), earlierBytes);
}

// The same scheduled run offered the earlier set's disc 1 at "Please insert disc #2", and Yes
// at the question: that disc is erased, the erase logged as agreed, and it takes part 2 in
// place of the earlier backup; the run ends well and its three discs hold it whole.
TEST_F(ChildDiscTest, AnEarlierSetsDiscAgreedToIsErasedAndTakesTheNextPart)
{
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString drives = QFileInfo(child.folder("drives")).canonicalFilePath();
    const QString disc = drives + "/disc.iso";
    configureSpannedDiscRun(child, disc);
    const QString part = child.folder("earlier") + "/Data.zip";
    RunFiles::write(part, QByteArray("PK\x07\x08PK\x03\x04", 8) + RunFiles::noise(70000));
    const QString earlier = drives + "/earlier.iso";
    runTool("xorriso", {"-outdev", "stdio:" + earlier, "-volid", "NIGHTLY", "-map", part, "/Data.zip"});
    ASSERT_EQ(discToc(earlier).contains("NIGHTLY"), true) << discToc(earlier).toStdString();

    ASSERT_TRUE(child.start());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(hand.waitForText("Please insert disc #2", ChildProgram::GuardMilliseconds)) << child.applicationLog().join('\n').toStdString();
    QStringList discs{drives + "/written1.iso"};
    ASSERT_TRUE(QFile::rename(disc, discs.last()));
    ASSERT_TRUE(QFile::rename(earlier, disc));
    child.handOver(disc);
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForText("This operation will erase all data on the disc.", ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    EXPECT_TRUE(hand.waitForText("Data.zip (part 1 of a backup of this configuration, Span)"));
    ASSERT_TRUE(hand.clickButton("Yes"));
    ASSERT_TRUE(hand.waitForText("Please insert disc #3", ChildProgram::GuardMilliseconds)) << child.applicationLog().join('\n').toStdString();
    EXPECT_TRUE(logHas(child.applicationLog(), " is erased, as agreed."))
        << child.applicationLog().join('\n').toStdString();
    discs << drives + "/written2.iso";
    ASSERT_TRUE(QFile::rename(disc, discs.last()));
    RunFiles::write(disc, {});
    child.handOver(disc);
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(child.runToEnd("Span", ChildProgram::GuardMilliseconds));
    EXPECT_EQ(child.stored("Span", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    discs << disc;

    // The earlier backup is gone from the erased disc, which holds part 2 alone.
    spannedSetFromDiscs(child, discs);
}

// A disc backup larger than the disc, never spanned: the run fails saying how much the write
// needs and how much the disc has free, and the archive packed for it leaves the temporary
// folder. (A spanned backup splits its parts to what each disc takes.)
TEST_F(ChildDiscTest, ADiscTooSmallSaysBothSizesAndLeavesNoTemporaryCopy)
{
    const QString drives = child.folder("small");
    ChildDisk::Tmpfs small(drives, "1m");
    if (!small.mounted)
        GTEST_SKIP() << "a small file system cannot be mounted here (the tests must run as root)";
    const QString disc = QFileInfo(drives).canonicalFilePath() + "/disc.iso";
    RunFiles::write(disc, {});
    child.handOver(disc);
    child.setEnvironment("PENDREL_DISC_FILES", disc);
    const QString source = child.folder("source");
    RunFiles::write(source + "/big.bin", RunFiles::noise(3 << 20));
    child.handOver(source);
    child.writeScheduled("Disc", {source}, disc, "Data.zip", 1, 0,
                         "[CDRWOptions]\nNativeWrite=1\nEject=0\nVerify=1\nUseJoliet=1\n"
                         "[SpanningOptions]\nSpanNever=True\nSpanAlways=False\nSpanRemovable=False\n");
    discPackedInTemporaryFolder(child, "Disc");
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Disc"));
    EXPECT_EQ(child.stored("Disc", "Backup", "Status"), "Error");
    const QStringList log = child.applicationLog();
    const QRegularExpression sizes("The disc is too small: the write needs (\\d+\\.\\d) MB, the disc has (\\d+\\.\\d) MB free\\.");
    const auto said = std::find_if(log.begin(), log.end(), [&](const QString &line) { return sizes.match(line).hasMatch(); });
    ASSERT_NE(said, log.end()) << log.join('\n').toStdString();
    const QRegularExpressionMatch match = sizes.match(*said);
    EXPECT_GT(match.captured(1).toDouble(), match.captured(2).toDouble()) << said->toStdString();
    QStringList left;
    for (QDirIterator it(child.folder("tmp"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        if (QFileInfo(file).size() > (1 << 20))
            left << file;
    }
    EXPECT_TRUE(left.isEmpty()) << left.join('\n').toStdString();
}

// The same backup run by hand, with the summary after a run: the run's list and its
// Backup Results show the program's two-line message as two lines, never as the escape of
// its line break.
TEST_F(ChildDiscTest, TheRunsListsShowTheProgramsLineBreaksAsBreaks)
{
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString drives = child.folder("small");
    ChildDisk::Tmpfs small(drives, "1m");
    if (!small.mounted)
        GTEST_SKIP() << "a small file system cannot be mounted here (the tests must run as root)";
    const QString disc = QFileInfo(drives).canonicalFilePath() + "/disc.iso";
    RunFiles::write(disc, {});
    child.handOver(disc);
    child.setEnvironment("PENDREL_DISC_FILES", disc);
    const QString source = child.folder("source");
    RunFiles::write(source + "/big.bin", RunFiles::noise(3 << 20));
    child.handOver(source);
    child.writeScheduled("Disc", {source}, disc, "Data.zip", 1, 0,
                         "[CDRWOptions]\nNativeWrite=1\nEject=0\nVerify=1\nUseJoliet=1\n"
                         "[SpanningOptions]\nSpanNever=True\nSpanAlways=False\nSpanRemovable=False\n");
    discPackedInTemporaryFolder(child, "Disc");
    const QString file = child.configuration("Disc");
    RunFiles::write(file, RunFiles::read(file)
                              .replace("OptAlways=True", "OptAlways=False")
                              .replace("OptManual=False", "OptManual=True"));
    child.handOver(file);
    child.setOption("ShowSummary", "1");
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("Disc"); }, ChildProgram::GuardMilliseconds));
    ASSERT_TRUE(hand.press("Alt+B"));
    // Run and Reset Status share their letter: R picks Run, Return takes it.
    ASSERT_TRUE(hand.press("R"));
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForText("Disc Write could not be started.", ChildProgram::GuardMilliseconds)) << child.applicationLog().join('\n').toStdString();
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForWindow("Backup Results", "", ChildProgram::GuardMilliseconds));
    // The message's row: its two lines drawn as two, the row as tall as both.
    const auto twoLines = [](const QList<ChildHand::ShownRow> &rows) {
        QStringList seen;
        for (const ChildHand::ShownRow &row : rows) {
            const QString text = row.texts.value(0);
            if (!text.startsWith("Disc Write could not be started."))
                continue;
            seen << text + QString(" (%1 lines)").arg(row.lines);
            if (text.startsWith(QString("Disc Write could not be started.") + QChar::LineSeparator + "The disc is too small") &&
                !text.contains("\\u000") && row.lines >= 2)
                return QString();
        }
        return seen.isEmpty() ? QString("no row shows the message") : seen.join('\n');
    };
    EXPECT_EQ(twoLines(hand.shownRows("lvLog")), "") << "in Backup Results";
    ASSERT_TRUE(hand.press("Return"));
    ASSERT_TRUE(hand.waitForNoWindow("Backup Results", ""));
    EXPECT_EQ(twoLines(hand.shownRows("txTrace")), "") << "in the run's list";
    child.stop();
}

// A scheduled backup of `source` that appends a session to the disc in the writer at `disc`
// (MultiSession, never spanned, an autorun file beside the archive), falling due as the
// program starts; the replace list on its first row (asked by hand, decided by the
// record when scheduled).
void configureMultisessionRun(ChildProgram &child, const QString &disc, const QString &source)
{
    child.setEnvironment("PENDREL_DISC_FILES", disc);
    child.writeScheduled("Disc", {source}, disc, "Data.zip", 1, 0,
                         "[CDRWOptions]\nNativeWrite=1\nEject=0\nVerify=1\nUseJoliet=1\nMultiSession=1\nReplace=0\n"
                         "Autorun=1\nFinalizeDisc=0\nVolIdentifier=NIGHTLY\n"
                         "[SpanningOptions]\nSpanNever=True\nSpanAlways=False\nSpanRemovable=False\n");
    discPackedInTemporaryFolder(child, "Disc");
}

// Scheduled runs that append a session, the first onto a blank disc, each next one onto the
// disc holding the archive the run before wrote: each ends well with a session of its own
// whose Data.zip is its own backup, verified, beside its autorun file; the previous archive,
// its own by the record (which each run brings up to date), is replaced in the new session
// without anybody asked.
TEST_F(ChildDiscTest, AScheduledMultisessionRunReplacesItsOwnPreviousArchive)
{
    const QString disc = QFileInfo(child.folder("drives")).canonicalFilePath() + "/disc.iso";
    RunFiles::write(disc, {});
    child.handOver(disc);
    const QString source = child.folder("source");
    configureMultisessionRun(child, disc, source);
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        const QByteArray content = QString("run %1\n").arg(start).toUtf8();
        RunFiles::write(source + "/a.txt", content);
        child.handOver(source);
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Disc"));
        const QStringList log = child.applicationLog();
        EXPECT_EQ(child.stored("Disc", "Backup", "Status"), "OK") << log.join('\n').toStdString();
        EXPECT_FALSE(logHas(log, "not written")) << log.join('\n').toStdString();
        EXPECT_EQ(sessionLines(discToc(disc)), start) << discToc(disc).toStdString();
        const QString out = extractDisc(disc, child.folder(QString("out%1").arg(start)) + "/disc");
        EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"Autorun.inf", "Data.zip"}));
        int exitCode = -1;
        runTool("unzip", {"-t", out + "/Data.zip"}, &exitCode);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(runTool("unzip", {"-p", out + "/Data.zip", "*a.txt"}).toUtf8(), content);
        child.makeDue("Disc");
    }
}

// A scheduled run that appends a session stops before writing when the disc's last session
// holds, under the archive's name, a file its record does not own: another backup's, or
// its own previous archive changed since by another program in a session of its own; and
// when the replace list says "DO NOT Overwrite" its own. The run fails saying why, and the
// disc keeps every byte (no session is added).
TEST_F(ChildDiscTest, AScheduledMultisessionRunReplacesNoOtherArchive)
{
    const QString disc = QFileInfo(child.folder("drives")).canonicalFilePath() + "/disc.iso";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha\n");
    child.handOver(source);
    const QString other = child.folder("other") + "/Data.zip";
    RunFiles::write(other, "another backup");
    configureMultisessionRun(child, disc, source);
    const QString notOwn = "which this backup did not write (or which was changed since), and a scheduled run "
                           "replaces only the backup's own previous archive.";

    const auto refused = [&](const QString &why) {
        const QByteArray before = digest(disc);
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(child.runToEnd("Disc"));
        const QStringList log = child.applicationLog();
        EXPECT_NE(child.stored("Disc", "Backup", "Status"), "OK") << log.join('\n').toStdString();
        EXPECT_EQ(digest(disc), before) << "a session was added";
        EXPECT_TRUE(logHas(log, "The disc in " + disc)) << log.join('\n').toStdString();
        EXPECT_TRUE(logHas(log, " was not written: its last session holds /Data.zip, " + why))
            << log.join('\n').toStdString();
        child.makeDue("Disc");
    };
    {
        SCOPED_TRACE("another backup under the archive's name");
        runTool("xorriso", {"-outdev", "stdio:" + disc, "-volid", "NIGHTLY", "-map", other, "/Data.zip"});
        child.handOver(disc);
        refused(notOwn);
    }
    RunFiles::write(disc, {});
    child.handOver(disc);
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(child.runToEnd("Disc"));
    ASSERT_EQ(child.stored("Disc", "Backup", "Status"), "OK") << child.applicationLog().join('\n').toStdString();
    child.makeDue("Disc");
    {
        SCOPED_TRACE("its own archive, DO NOT Overwrite");
        const QString file = child.configuration("Disc");
        Profile::writeString(file, "CDRWOptions", "Replace", "2");
        child.handOver(file);
        refused("which was kept in the archive's place, so the new session would not hold the backup.");
        Profile::writeString(file, "CDRWOptions", "Replace", "0");
        child.handOver(file);
    }
    {
        SCOPED_TRACE("its own archive, changed since");
        runTool("xorriso", {"-dev", "stdio:" + disc, "-map", other, "/Data.zip"});
        child.handOver(disc);
        ASSERT_EQ(sessionLines(discToc(disc)), 2) << discToc(disc).toStdString();
        refused(notOwn);
    }
}

// The same backup run by hand onto a disc whose last session holds another backup under the
// archive's name: the question comes, and No keeps that file, so the run writes nothing,
// saying why, and the disc keeps every byte (no session without the backup is added).
TEST_F(ChildDiscTest, AMultisessionRunByHandKeepingTheOldFileWritesNothing)
{
    ChildHand hand(child);
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString disc = QFileInfo(child.folder("drives")).canonicalFilePath() + "/disc.iso";
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha\n");
    child.handOver(source);
    const QString other = child.folder("other") + "/Data.zip";
    RunFiles::write(other, "another backup");
    runTool("xorriso", {"-outdev", "stdio:" + disc, "-volid", "NIGHTLY", "-map", other, "/Data.zip"});
    child.handOver(disc);
    const QByteArray before = digest(disc);
    configureMultisessionRun(child, disc, source);
    child.byHandOnly("Disc");
    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached());
    ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("Disc"); }, ChildProgram::GuardMilliseconds));
    ASSERT_TRUE(hand.press("Alt+B"));
    // Run and Reset Status share their letter: R picks Run, Return takes it.
    ASSERT_TRUE(hand.press("R"));
    ASSERT_TRUE(hand.press("Return"));
    // The checks before a run by hand may find this machine's free space short of the
    // disc's: the run goes on.
    ASSERT_TRUE(ChildProgram::waitFor(
        [&] {
            if (hand.waitForText("Potential problems have been found", 0))
                hand.clickButton("Yes");
            return hand.waitForText("Imported file from the last session on this disc: \r\n/Data.zip\r\n", 0);
        },
        ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString() << QJsonDocument(hand.windows()).toJson().toStdString();
    ASSERT_TRUE(hand.clickButton("No"));
    ASSERT_TRUE(child.runToEnd("Disc"));
    const QStringList log = child.applicationLog();
    EXPECT_NE(child.stored("Disc", "Backup", "Status"), "OK") << log.join('\n').toStdString();
    EXPECT_EQ(digest(disc), before) << "a session was added";
    EXPECT_TRUE(logHas(log, " was not written: its last session holds /Data.zip, which was kept in the archive's "
                            "place, so the new session would not hold the backup."))
        << log.join('\n').toStdString();
    child.stop();
}

// A spanned disc run killed at "Please insert disc #3". The next start says the run did not
// finish and names the parts it wrote, each on its own disc; the record keeps them as the
// unfinished run's, so that the configuration knows those discs for its own; the list shows
// the run as Unfinished, not as never run.
TEST_F(ChildDiscTest, ADiscRunKilledAtTheThirdDiscIsToldAsUnfinished)
{
    const QString drives = QFileInfo(child.folder("drives")).canonicalFilePath();
    const QString disc = drives + "/disc.iso";
    configureSpannedDiscRun(child, disc);
    const QString configuration = child.configuration("Span");
    QStringList discs;
    {
        ChildHand hand(child);
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(child.start());
        ASSERT_TRUE(hand.reached());
        ASSERT_TRUE(hand.waitForText("Please insert disc #2", ChildProgram::GuardMilliseconds))
            << child.applicationLog().join('\n').toStdString();
        discs << drives + "/written1.iso";
        ASSERT_TRUE(QFile::rename(disc, discs.last()));
        RunFiles::write(disc, {});
        child.handOver(disc);
        ASSERT_TRUE(hand.press("Return"));
        ASSERT_TRUE(hand.waitForText("Please insert disc #3", ChildProgram::GuardMilliseconds))
            << child.applicationLog().join('\n').toStdString();
        child.kill();
        discs << disc;
    }

    // Started again by hand only, with an hour's delay for catching up.
    Profile::writeString(configuration, "When", "OptAlways", "False");
    Profile::writeString(configuration, "When", "OptManual", "True");
    child.handOver(configuration);
    child.setOption("RequiredDelay", "60");
    ChildHand hand(child);
    ASSERT_TRUE(child.start());
    ASSERT_TRUE(hand.reached());
    const QString cutShort = "The backup " + configuration + " did not finish: the program ended during its run.";
    EXPECT_TRUE(ChildProgram::waitFor([&] { return logHas(child.applicationLog(), cutShort); },
                                      ChildProgram::GuardMilliseconds))
        << child.applicationLog().join('\n').toStdString();
    const bool shown = ChildProgram::waitFor(
        [&] {
            const QList<QStringList> rows = hand.rows("lvConfig");
            return std::any_of(rows.cbegin(), rows.cend(),
                               [](const QStringList &row) { return row.mid(0, 2) == QStringList{"Span", "Unfinished"}; });
        },
        ChildProgram::GuardMilliseconds);
    EXPECT_TRUE(shown) << QJsonDocument(hand.windows()).toJson().toStdString();
    child.stop();
    const QStringList log = child.applicationLog();
    QMap<int, QString> written;
    const QStringList names{"Data.zip", "Data.z02"};
    for (int part = 1; part <= 2; ++part) {
        SCOPED_TRACE(part);
        const QString out = extractDisc(discs[part - 1], child.folder(QString("part%1").arg(part)) + "/disc");
        ASSERT_EQ(QDir(out).entryList(QDir::Files), QStringList{names[part - 1]});
        const QString onDisc = out + '/' + names[part - 1];
        written.insert(part, ArchiveRecord::identify(onDisc));
        EXPECT_TRUE(logHas(log, QString("Part %1 of the run (%2 bytes) is on the disc it was written to, as /%3; the "
                                        "set it begins is not whole.")
                                    .arg(part)
                                    .arg(QFileInfo(onDisc).size())
                                    .arg(names[part - 1])))
            << log.join('\n').toStdString();
        EXPECT_TRUE(ArchiveRecord::ownsOnMedium(configuration, written.last()));
    }
    EXPECT_EQ(ArchiveRecord::unfinishedParts(configuration, ArchiveRecord::onDisc("/Data.zip")),
              (QList<ArchiveRecord::SpannedSet>{{{}, written, false, true}}))
        << RunFiles::read(configuration).toStdString();
}

} // namespace
