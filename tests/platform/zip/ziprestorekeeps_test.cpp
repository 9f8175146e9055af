// What a restore gives back besides the bytes, and what it leaves alone: times in UTC
// across time zones, full modes (also through the self-extractor), the user's files
// that look like partial files, names that stay inside the folder once resolved,
// archives that Delete must not rewrite, and the extraction folder made, the only one
// written into.
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "tests/testmain/swappinguser.h"
#include "tests/testmain/testenvironment.h"
#include "ziptesttools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZipTestTools;

namespace {

Outcome removeOf(const QString &archive, const QString &entry)
{
    return operate(archive, [&](ZipEngine &e) {
        e.AddFileSpec(entry);
        return e.StartRemove();
    });
}

// A program run in the zone `zone`; its exit code (-1 when it crashed).
Run runIn(const QString &zone, const QString &program, const QStringList &args, const QString &workingDir = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), zone);
    process.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    Run result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

qint64 mtimeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_mtim.tv_sec) : -1;
}

int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

void setMtime(const QString &path, qint64 seconds)
{
    const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The number of a process that has ended.
qint64 endedProcess()
{
    QProcess done;
    done.start(QStringLiteral("true"), QStringList{});
    EXPECT_TRUE(done.waitForStarted(30000));
    const qint64 id = done.processId();
    EXPECT_TRUE(done.waitForFinished(30000));
    return id;
}

// An archive Python writes with these entries (name, content), stored.
void pythonArchive(const QString &archive, const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    QByteArray script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
    for (const auto &[name, content] : entries)
        script += "z.writestr(" + QByteArray("bytes.fromhex('") + name.toHex() + "').decode(), bytes.fromhex('"
            + content.toHex() + "'))\n";
    script += "z.close()\n";
    ASSERT_EQ(run(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), archive}).exitCode, 0);
}

class ZipRestoreKeepsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Backed up under New York's zone, restored under UTC: each file comes back with its
// own time, by this program, unzip and 7z; also the times the MS-DOS form cannot hold
// (before 1980, odd seconds, after 2107: 7-Zip and this program only, unzip reads no
// NTFS times). Archives of Info-ZIP, 7-Zip and bsdtar carry the time too, and are
// restored with it under another zone.
TEST_F(ZipRestoreKeepsTest, TimesSurviveAChangeOfZone)
{
    struct Case
    {
        const char *name;
        qint64 seconds;
        bool unzipReads;
    };
    const QList<Case> cases{
        {"plain.txt", QDateTime(QDate(2024, 7, 1), QTime(12, 30, 20), Qt::UTC).toSecsSinceEpoch(), true},
        {"odd.txt", QDateTime(QDate(2007, 3, 4), QTime(5, 6, 7), Qt::UTC).toSecsSinceEpoch(), true},
        {"y1970.txt", QDateTime(QDate(1970, 1, 2), QTime(3, 4, 5), Qt::UTC).toSecsSinceEpoch(), true},
        {"y1979.txt", QDateTime(QDate(1979, 6, 1), QTime(12, 0, 1), Qt::UTC).toSecsSinceEpoch(), true},
        {"y2108.txt", QDateTime(QDate(2108, 1, 1), QTime(10, 0, 0), Qt::UTC).toSecsSinceEpoch(), false},
    };
    const QString root = path(QStringLiteral("src"));
    for (const Case &c : cases) {
        writeFile(root + u'/' + QLatin1String(c.name), c.name);
        setMtime(root + u'/' + QLatin1String(c.name), c.seconds);
    }
    const QString newYork = QStringLiteral("America/New_York");
    const QString utc = QStringLiteral("UTC");
    const QString ours = path(QStringLiteral("ours.zip"));
    ASSERT_EQ(runIn(newYork, zipbench(), {QStringLiteral("zip"), root, ours}).exitCode, 0);

    const QString byPendrel = path(QStringLiteral("pendrel-out"));
    const QString byUnzip = path(QStringLiteral("unzip-out"));
    const QString by7z = path(QStringLiteral("7z-out"));
    ASSERT_EQ(runIn(utc, zipbench(), {QStringLiteral("extract"), ours, byPendrel}).exitCode, 0);
    ASSERT_EQ(runIn(utc, QStringLiteral("unzip"), {QStringLiteral("-q"), ours, QStringLiteral("-d"), byUnzip}).exitCode, 0);
    ASSERT_EQ(runIn(utc, QStringLiteral("7z"), {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + by7z, ours}).exitCode, 0);
    const QString inside = u'/' + root.mid(1) + u'/'; // stored under its whole path
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mtimeOf(byPendrel + inside + QLatin1String(c.name)), c.seconds);
        EXPECT_EQ(mtimeOf(by7z + inside + QLatin1String(c.name)), c.seconds);
        if (c.unzipReads) {
            EXPECT_EQ(mtimeOf(byUnzip + inside + QLatin1String(c.name)), c.seconds);
        }
    }

    // Other tools' archives, made in one zone and restored by this program in another.
    const QList<QStringList> makers{
        {QStringLiteral("zip"), QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("%a"), QStringLiteral(".")},
        {QStringLiteral("7z"), QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("%a"), QStringLiteral(".")},
        {QStringLiteral("bsdtar"), QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("-cf"), QStringLiteral("%a"),
         QStringLiteral("plain.txt"), QStringLiteral("odd.txt")},
    };
    for (const QStringList &maker : makers) {
        SCOPED_TRACE(maker.first().toStdString());
        const QString archive = path(maker.first() + QStringLiteral(".zip"));
        QStringList args = maker.mid(1);
        args.replaceInStrings(QStringLiteral("%a"), archive);
        ASSERT_EQ(runIn(newYork, maker.first(), args, root).exitCode, 0);
        const QString out = archive + QStringLiteral("-out");
        ASSERT_EQ(runIn(utc, zipbench(), {QStringLiteral("extract"), archive, out}).exitCode, 0);
        for (const char *name : {"plain.txt", "odd.txt"}) {
            EXPECT_EQ(mtimeOf(out + u'/' + QLatin1String(name)), mtimeOf(root + u'/' + QLatin1String(name))) << name;
        }
    }
}

// Set-user-ID, set-group-ID and sticky bits are stored; a restore (ours and the
// self-extractor) gives back the sticky bit and read-only modes, and drops set-user-ID
// and set-group-ID as unzip does by default (which drops a folder's sticky bit too).
// Folders keep their stored times. Under the usual mask 022 the write bits for group and
// others go, as from the user's own new files.
TEST_F(ZipRestoreKeepsTest, FullModesAreStoredAndGivenBack)
{
    PENDREL_AS_ORDINARY_USER();
    struct UsualMask
    {
        const mode_t before = ::umask(022);
        ~UsualMask() { ::umask(before); }
    } usualMask;
    struct Case
    {
        const char *name;
        bool folder;
        int stored;
        int restored;
        int byUnzip; // unzip drops the sticky bit of a folder too
    };
    const QList<Case> cases{
        {"tool.sh", false, 04755, 0755, 0755},
        {"shared", true, 02750, 0750, 0750},
        {"drop", true, 01777, 01755, 0777},
        {"readonly.txt", false, 0444, 0444, 0444},
    };
    const QString root = path(QStringLiteral("src"));
    const qint64 folderTime = QDateTime(QDate(2015, 5, 6), QTime(7, 8, 9), Qt::UTC).toSecsSinceEpoch();
    for (const Case &c : cases) {
        const QString at = root + u'/' + QLatin1String(c.name);
        writeFile(c.folder ? at + QStringLiteral("/inside.txt") : at, "x\n");
        ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), mode_t(c.stored)), 0);
        if (c.folder)
            setMtime(at, folderTime);
        ASSERT_EQ(modeOf(at), c.stored) << c.name;
    }

    const auto zipped = [&](const QString &archive, const QString &module) {
        ZipEngine writer;
        writer.setRecurseSubfolders(true);
        writer.setStorePaths(true);
        writer.AddFileSpec(root);
        writer.setArchivePath(archive);
        writer.setSelfExtractorModule(module);
        return writer.StartZip();
    };
    const QString archive = path(QStringLiteral("modes.zip"));
    ASSERT_EQ(zipped(archive, {}), ZipResult::Success);
    const QString exe = path(QStringLiteral("modes.exe"));
    ASSERT_EQ(zipped(exe, QStringLiteral(PENDREL_SFX_MODULE)), ZipResult::Success);

    // The modes as the archive holds them (Python reads them as every reader does).
    const ZipTestTools::Run stored = run(QStringLiteral("python3"),
                           {QStringLiteral("-c"),
                            QStringLiteral("import sys, zipfile\n"
                                           "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                           "    print(i.filename.rstrip('/').split('/')[-1], oct((i.external_attr >> 16) & 0o7777))\n"),
                            archive});
    const QString unzipped = path(QStringLiteral("unzip-out"));
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), unzipped}).exitCode, 0);
    const QString ours = path(QStringLiteral("ours"));
    const Outcome extract = extractOf(archive, ours);
    EXPECT_EQ(extract.result, ZipResult::Success) << extract.warnedNames.join(u' ').toStdString();
    const QString bySfx = path(QStringLiteral("sfx-out"));
    const ZipTestTools::Run extracted = run(exe, {QStringLiteral("--target"), bySfx});
    EXPECT_EQ(extracted.exitCode, 0) << extracted.output.toStdString();
    const QString prefix = root.mid(1) + u'/'; // stored under its whole path
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(stored.output.contains(QLatin1String(c.name) + QStringLiteral(" 0o") + QString::number(c.stored, 8)))
            << stored.output.toStdString();
        EXPECT_EQ(modeOf(unzipped + u'/' + prefix + QLatin1String(c.name)), c.byUnzip);
        EXPECT_EQ(modeOf(ours + u'/' + prefix + QLatin1String(c.name)), c.restored);
        EXPECT_EQ(modeOf(bySfx + u'/' + prefix + QLatin1String(c.name)), c.restored);
        if (c.folder) {
            EXPECT_EQ(mtimeOf(ours + u'/' + prefix + QLatin1String(c.name)), folderTime);
            EXPECT_EQ(mtimeOf(bySfx + u'/' + prefix + QLatin1String(c.name)), folderTime);
        }
    }
    for (const QString &folder : {root, unzipped, ours, bySfx})
        run(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), folder});
}

// A file named as a partial file of a restore whose process has ended, but that no
// restore made (the user's own, or one restored from an archive), stays: only the
// partial files a restore marked as its own are cleared away.
TEST_F(ZipRestoreKeepsTest, FilesThatOnlyLookLikePartialFilesStay)
{
    const QString root = path(QStringLiteral("src"));
    writeFile(root + QStringLiteral("/report.txt"), "restored\n");
    const QString archive = path(QStringLiteral("a.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), archive, QStringLiteral(".")}, root).exitCode, 0);
    const QString leftName = QStringLiteral(".old.txt.pendrel-part-%1-0").arg(endedProcess());
    const QString carried = path(QStringLiteral("carries.zip"));
    pythonArchive(carried, {{leftName.toUtf8(), "restored from an archive\n"}});

    const QString folder = path(QStringLiteral("out"));
    const QString mine = folder + QStringLiteral("/.notes.txt.pendrel-part-%1-0").arg(endedProcess());
    writeFile(mine, "the user's own\n");
    ASSERT_EQ(extractOf(carried, folder).result, ZipResult::Success);
    ASSERT_EQ(runIn(QStringLiteral("UTC"), zipbench(), {QStringLiteral("extract"), archive, folder}).exitCode, 0);
    EXPECT_EQ(readFile(mine), QByteArray("the user's own\n"));
    EXPECT_EQ(readFile(folder + u'/' + leftName), QByteArray("restored from an archive\n"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/report.txt")), QByteArray("restored\n"));
}

// Names are resolved before they are judged: what stays inside the folder is restored
// there, what climbs out is refused; a name or path the file system cannot hold is
// named as too long.
TEST_F(ZipRestoreKeepsTest, NamesAreResolvedAndTooLongNamesSaySo)
{
    const QByteArray longName = QByteArray(296, 'n') + ".txt";
    QByteArray deep;
    for (int i = 0; i < 21; ++i)
        deep += QByteArray("f") + QByteArray::number(100 + i) + QByteArray(196, 'x') + '/';
    deep += "deep.txt";
    struct Case
    {
        QByteArray name;
        const char *restoredAs; // nullptr: not restored
        int warning;
    };
    const QList<Case> cases{
        {"a/./b/../c.txt", "a/c.txt", 0},
        {"./d/e/../../f.txt", "f.txt", 0},
        {"g/../../h.txt", nullptr, ZipResult::WarnUnsafeName},
        {longName, nullptr, ZipResult::WarnNameTooLong},
        {deep, nullptr, ZipResult::WarnNameTooLong},
    };
    QList<std::pair<QByteArray, QByteArray>> entries;
    for (const Case &c : cases)
        entries.append({c.name, "from " + c.name.left(20) + '\n'});
    const QString archive = path(QStringLiteral("names.zip"));
    pythonArchive(archive, entries);
    const QString folder = path(QStringLiteral("out"));
    const Outcome extract = extractOf(archive, folder);
    EXPECT_EQ(extract.result, ZipResult::CompletedWithErrors);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.left(30).toStdString());
        const qsizetype warned = extract.warnedNames.indexOf(QString::fromUtf8(c.name));
        if (c.restoredAs) {
            EXPECT_EQ(readFile(folder + u'/' + QLatin1String(c.restoredAs)), "from " + c.name.left(20) + '\n');
            EXPECT_EQ(warned, -1);
        } else {
            ASSERT_GE(warned, 0);
            EXPECT_EQ(extract.warnings[warned], c.warning);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("h.txt"))));
    // The test names each name a restore refuses wherever it restores to: one that leads
    // outside, and one with a part or a path longer than any file system takes.
    const Outcome test = operate(archive, [](ZipEngine &e) { return e.StartTest(); });
    EXPECT_EQ(test.result, ZipResult::CompletedWithErrors);
    EXPECT_EQ(test.warnedNames, (QStringList{QStringLiteral("g/../../h.txt"), QString::fromUtf8(longName), QString::fromUtf8(deep)}));
    EXPECT_EQ(test.warnings, (QList<int>{ZipResult::WarnUnsafeName, ZipResult::WarnNameTooLong, ZipResult::WarnNameTooLong}));
}

// Delete refuses with the reason that holds, and leaves an archive whose structure a
// test calls damaged as it is; an end record's signature in the comment is no set (the
// archive is read as one file, as list, test and restore read it; Python, unzip and 7z
// take the signature for the end and read no entry, before and after).
TEST_F(ZipRestoreKeepsTest, DeleteRefusesWithTheReasonThatHolds)
{
    const QString root = path(QStringLiteral("src"));
    for (int i = 0; i < 4; ++i)
        writeFile(root + QStringLiteral("/f%1.bin").arg(i), noise(40000, quint32(i + 1)));
    const QString volumes = path(QStringLiteral("vol/v.zip"));
    ASSERT_EQ(run(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mx0"), QStringLiteral("-v50k"), volumes, QStringLiteral(".")}, root).exitCode, 0);

    const QString commented = path(QStringLiteral("comment.zip"));
    ASSERT_EQ(run(QStringLiteral("python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys, zipfile\n"
                                  "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                  "    z.writestr('only.txt', b'the one file\\n')\n"
                                  "    z.writestr('other.txt', b'the other\\n')\n"
                                  "    z.comment = b'Copied end record: PK\\x05\\x06\\x01\\x00\\x01\\x00' + bytes(14)\n"),
                   commented})
                  .exitCode,
              0);

    // Two records whose local header is the first's.
    const QString shared = path(QStringLiteral("shared.zip"));
    pythonArchive(shared, {{"one.txt", "one\n"}, {"two.txt", "two\n"}});
    QByteArray bytes = readFile(shared);
    const qsizetype second = bytes.indexOf("PK\x01\x02", bytes.indexOf("PK\x01\x02") + 4);
    ASSERT_GT(second, 0);
    bytes.replace(second + 42, 4, QByteArray(4, '\0'));
    bytes.replace(second + 46, 7, "one.txt");
    writeFile(shared, bytes);
    ASSERT_TRUE(operate(shared, [](ZipEngine &e) { return e.StartTest(); }).warnings.contains(ZipResult::WarnOverlapping));

    struct Case
    {
        QString archive;
        QString entry;
        int result;
    };
    const QList<Case> cases{
        {volumes + QStringLiteral(".001"), QStringLiteral("f1.bin"), ZipResult::SplitSetUnchangeable},
        {shared, QStringLiteral("two.txt"), ZipResult::DamagedUnchangeable},
        {commented, QStringLiteral("other.txt"), ZipResult::Success},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        const QByteArray before = readFile(c.archive);
        EXPECT_EQ(removeOf(c.archive, c.entry).result, c.result);
        if (c.result != ZipResult::Success) {
            EXPECT_EQ(readFile(c.archive), before);
        }
    }
    EXPECT_EQ(operate(commented, [](ZipEngine &e) { return e.ListArchive(); }).listed, QStringList{QStringLiteral("only.txt")});
    EXPECT_EQ(operate(commented, [](ZipEngine &e) { return e.StartTest(); }).result, ZipResult::Success);
    EXPECT_TRUE(readFile(commented).endsWith(QByteArray("Copied end record: PK\x05\x06\x01\x00\x01\x00", 27) + QByteArray(14, '\0')));
}

} // namespace

namespace {

// A restore works only in the extraction folder it made: where the folder, or one on its
// way, is moved away and something else is put at its path while the restore writes (here
// as the first file is about to be written), the files go on into the folder made, none
// into what now has its path, and the restore stops before its end and names the folder
// and where it now is. Untouched, every file is restored.
TEST_F(ZipRestoreKeepsTest, ARestoreWritesOnlyInTheFolderItMadeAndStopsWhenItsPathLeadsElsewhere)
{
    const QString archive = path(QStringLiteral("many.zip"));
    QList<std::pair<QByteArray, QByteArray>> entries{{"a.txt", "restored a\n"}};
    for (int i = 1; i < 100; ++i)
        entries.append({"f" + QByteArray::number(i) + ".txt", "restored\n"});
    pythonArchive(archive, entries);
    enum Swap { Untouched, LinkAbove, FolderAtPath, LinkAtPath };
    const struct
    {
        const char *what;
        Swap swap;
    } cases[] = {
        {"untouched", Untouched},
        {"the folder above swapped for a link to the user's folder", LinkAbove},
        {"another folder put at the extraction folder's path", FolderAtPath},
        {"the extraction folder swapped for a link to the user's folder", LinkAtPath},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString mine = dir.filePath(QStringLiteral("mine"));
        writeFile(mine + QStringLiteral("/a.txt"), "the user's own\n");
        const QString above = dir.filePath(QStringLiteral("team/above"));
        const QString target = above + QStringLiteral("/target");
        const QString away = dir.filePath(QStringLiteral("team/away"));
        const auto swap = [&] {
            const bool moved = c.swap == LinkAtPath ? QDir().rename(target, away) : QDir().rename(above, away);
            if (c.swap == FolderAtPath)
                return moved && QDir().mkpath(target);
            const QString link = c.swap == LinkAtPath ? target : above;
            return moved && ::symlink(QFile::encodeName(mine).constData(), QFile::encodeName(link).constData()) == 0;
        };

        ZipEngine engine;
        engine.setArchivePath(archive);
        engine.setExtractFolder(target);
        int asked = 0;
        QObject::connect(&engine, &ZipEngine::UnzipPreprocessingFile, [&](const QString &, QString &, bool &, bool) {
            if (asked++ == 0 && c.swap != Untouched) {
                ASSERT_TRUE(swap());
            }
        });
        const int result = engine.StartUnzip();
        const QString madeNow = c.swap == Untouched ? target : c.swap == LinkAtPath ? away : away + QStringLiteral("/target");
        if (c.swap == Untouched) {
            EXPECT_EQ(result, ZipResult::Success);
            EXPECT_EQ(filesOf(target).size(), entries.size());
            continue;
        }
        EXPECT_EQ(result, ZipResult::ExtractFolderMoved);
        EXPECT_EQ(engine.ResultReason(), QStringLiteral("The extraction folder ") + target
                                             + QStringLiteral(" was moved or replaced while the files were restored into "
                                                              "it (its path no longer leads to the folder the restore "
                                                              "made): the restore stopped. The files restored so far are "
                                                              "in ")
                                             + madeNow + u'.');
        const QMap<QString, QByteArray> restored = filesOf(madeNow);
        EXPECT_EQ(restored.value("a.txt"), "restored a\n");
        EXPECT_LT(restored.size(), entries.size()) << "the restore did not stop";
        EXPECT_EQ(filesOf(mine), (QMap<QString, QByteArray>{{"a.txt", "the user's own\n"}}));
        if (c.swap == FolderAtPath) {
            EXPECT_TRUE(filesOf(target).isEmpty());
        }
    }
}

// The extraction folders lie below a folder of the user's in a folder another user owns and
// all may write (a team folder): he swaps the user's folder with a link to another of the
// user's folders, which holds folders and files of the names restored, again and again,
// while the user restores many times, each time into a new folder there. Nothing is ever
// written where his link leads; a restore either ends whole in the folder it made, or
// stops and names the folder (refused as it is made, or moved while the files go in).
TEST_F(ZipRestoreKeepsTest, ARestoreWhileAnotherUserSwapsItsWayWritesNothingWhereHisLinkLeads)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user swaps the folder: the test must run as root";
    constexpr int Restores = 50;
    const QString archive = path(QStringLiteral("many.zip"));
    QList<std::pair<QByteArray, QByteArray>> entries{{"a.txt", "restored a\n"}};
    for (int i = 1; i < 200; ++i)
        entries.append({"f" + QByteArray::number(i) + ".txt", "restored\n"});
    pythonArchive(archive, entries);
    // Where the second user can reach it (the test's own folder is the test's alone).
    TestEnvironment::ReachableFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString docs = dir.filePath(QStringLiteral("docs"));
    for (int round = 0; round < Restores; ++round)
        writeFile(docs + QStringLiteral("/restore-%1/a.txt").arg(round), "the user's own\n");
    const QMap<QString, QByteArray> before = filesOf(docs);
    const QString team = dir.filePath(QStringLiteral("team"));
    const QString mine = team + QStringLiteral("/mine");
    ASSERT_TRUE(QDir().mkpath(mine));
    ASSERT_TRUE(TestEnvironment::giveToUser(team));
    ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 0777), 0);

    SwappingUser swapper(mine, docs);
    ASSERT_TRUE(swapper.started());
    int met = 0;
    QStringList endings;
    for (int round = 0; round < Restores; ++round) {
        const QString target = mine + QStringLiteral("/restore-%1").arg(round);
        ZipEngine engine;
        engine.setArchivePath(archive);
        engine.setExtractFolder(target);
        const int result = engine.StartUnzip();
        endings << QString::number(result) + u' ' + engine.ResultReason();
        if (result == ZipResult::Success)
            continue;
        ++met;
        EXPECT_TRUE(engine.ResultReason().startsWith(QStringLiteral("The extraction folder ") + target + u' '))
            << engine.ResultReason().toStdString();
    }
    const int swaps = swapper.stop();
    ASSERT_GT(swaps, 0) << swapper.error().toStdString();
    const QMap<QString, QByteArray> after = filesOf(docs);
    EXPECT_EQ(after, before) << endings.join(u'\n').toStdString();
    EXPECT_GT(met, 0) << "no restore met a swap:\n" << endings.join(u'\n').toStdString();
    std::cout << "[ " << Restores << " restores, " << swaps << " swaps, " << met << " met one; files where his link leads: "
              << before.size() << " before, " << after.size() << " after ]\n";
}

} // namespace
