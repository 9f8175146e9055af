/*
 * Builds disc images in memory with DiscEngine, saves them as ISO files and has outside programs
 * judge the result; no drive is written to. Listings from isoinfo and 7z are turned into sets of
 * paths that start with a slash, the same form findTree gives for a folder on disk, so image and
 * source compare directly. The engine's signals are recorded to check which events a call raises,
 * in what order and with what values. The expected counts rest on the small source tree that the
 * fixture lays out before each test.
 */
#include "platform/disc/discengine.h"
#include "tests/platform/disc/discrun.h"
#include "tests/testmain/testclock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString LongName = QStringLiteral("A name of exactly sixty-four characters for the Joliet tree.txt");

// Gives the program's standard output undecoded, because isoinfo's listing is not UTF-8. Error
// output is left out, and the wait ends after 60 seconds.
QByteArray runBytes(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

// For programs that print UTF-8 or plain ASCII; isoinfoTree decodes its listing itself.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    return QString::fromUtf8(runBytes(program, arguments, exitCode));
}

// Paths below `root` as `find` gives them, without the leading "./".
std::set<QString> findTree(const QString &root)
{
    std::set<QString> paths;
    // Without -mindepth 1 find would also report the root, which would end up in the set as an
    // empty path.
    const QStringList lines = run(QStringLiteral("find"), {root, QStringLiteral("-mindepth"), QStringLiteral("1")})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Cutting the root's length keeps the slash after it: with root /tmp/x/source, the line
    // /tmp/x/source/Data becomes /Data. The root must therefore come without a slash at its end.
    for (const QString &line : lines)
        paths.insert(line.mid(root.size()));
    return paths;
}

// Paths of the image as `isoinfo -l` lists them (with -J: the Joliet tree).
std::set<QString> isoinfoTree(const QString &iso, bool joliet)
{
    QStringList arguments{QStringLiteral("-l"), QStringLiteral("-i"), iso};
    // The character set named by -j has to match the Latin-1 decoding of the listing below.
    if (joliet)
        arguments = QStringList{QStringLiteral("-J"), QStringLiteral("-j"), QStringLiteral("iso8859-1")} + arguments;
    std::set<QString> paths;
    QString folder;
    // An entry line carries its position in square brackets just before the name, so the name is
    // what follows the bracket. Lines without one, such as blank lines, do not match and are
    // passed over.
    static const QRegularExpression entry(QStringLiteral("\\]\\s(.*)$"));
    // isoinfo knows no UTF-8; the test's names are all Latin-1.
    const QString listing = QString::fromLatin1(runBytes(QStringLiteral("isoinfo"), arguments));
    for (const QString &line : listing.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Directory listing of "))) {
            // The heading's fixed text is 21 characters long. The folder that follows ends in a
            // slash, so a name can be appended to it as it is.
            folder = line.mid(21);
            continue;
        }
        const auto match = entry.match(line);
        if (!match.hasMatch())
            continue;
        QString name = match.captured(1).trimmed();
        // The version suffix is cut only for Joliet names, which are compared with names on disk.
        // The plain ISO names keep theirs, and the pattern that checks them allows for it.
        if (joliet && name.endsWith(QLatin1String(";1")))
            name.chop(2);
        // Each folder lists itself and its parent; find reports neither.
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        paths.insert(folder + name);
    }
    return paths;
}

// With -slt, 7z first describes the archive, including a Path line for the ISO file itself, and a
// row of ten dashes then opens the entries. Paths count only after that row. 7z gives them without
// a leading slash, so one is put in front.
std::set<QString> sevenZipTree(const QString &iso)
{
    std::set<QString> paths;
    const QStringList lines = run(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), iso}).split(QLatin1Char('\n'));
    bool listing = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("----------")))
            listing = true;
        else if (listing && line.startsWith(QLatin1String("Path = ")))
            paths.insert(QLatin1Char('/') + line.mid(7));
    }
    return paths;
}

// Gives each test its own temporary folder and a source tree of six files and four folders: Data,
// Data/Reports, Data/Reports/2024 and Empty folder. Adding a file or folder here changes the
// counts 6, 4, 7 and 10 expected in the tests.
class DiscEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a folder
        // that was never made.
        ASSERT_TRUE(m_dir.isValid());
        m_source = m_dir.filePath(QStringLiteral("source"));
        writeFile(m_source + "/Data/Reports/2024/summary.txt", "yearly summary\n");
        writeFile(m_source + "/Data/Reports/notes.txt", QByteArray(70000, 'n'));
        writeFile(m_source + "/Data/" + LongName, "long\n");
        // The special letters must stay within Latin-1, or isoinfoTree could not read the name
        // back.
        writeFile(m_source + QStringLiteral("/Grüße aus Köln.txt"), "non-ASCII\n");
        writeFile(m_source + "/.hidden", "dot-file\n");
        // An empty file and an empty folder have no data to write, yet both must show up in the
        // image.
        writeFile(m_source + "/empty.dat", QByteArray());
        QDir().mkpath(m_source + "/Empty folder");
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_source;
};

TEST_F(DiscEngineTest, SavedImageHoldsExactlyTheSourceTree)
{
    DiscEngine engine;
    engine.setVolumeLabel(QStringLiteral("Backup of the Data Folder 2024 and more"));
    // The label is cut to 32 characters, the width of the field in the image; the last one kept is
    // the "a" of "and".
    EXPECT_EQ(engine.VolumeLabel(), QStringLiteral("Backup of the Data Folder 2024 a"));
    const QString cut = path(QStringLiteral("cut.iso"));
    ASSERT_TRUE(engine.SaveImageAsISO(cut));
    {
        // The primary volume descriptor's identifier, all 32 bytes of it.
        QFile file(cut);
        // The descriptor stands in block 16 and its identifier starts 40 bytes in: 16 * 2048 + 40
        // = 32808.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly) && file.seek(16 * 2048 + 40));
        EXPECT_EQ(file.read(32), QByteArray("Backup of the Data Folder 2024 a"));
    }
    engine.setVolumeLabel(QStringLiteral("Pendrel Backup 2024"));
    QSignalSpy added(&engine, &DiscEngine::ISOItemAdded);
    // The pattern takes names without a dot too: Data and Empty folder have none, and .hidden only
    // begins with one, yet all ten items are expected.
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("/"), m_source + "/*.*"));
    EXPECT_EQ(added.count(), 10);
    EXPECT_EQ(engine.ImageFileCount(), 6);
    EXPECT_EQ(engine.ImageDirectoryCount(), 4);

    const QString iso = path(QStringLiteral("tree.iso"));
    // The size is asked for before saving and must match the finished file to the byte, so it
    // cannot be a mere estimate.
    const qint64 blocks = engine.ImageSizeBlocks();
    ASSERT_TRUE(engine.SaveImageAsISO(iso));
    EXPECT_EQ(QFileInfo(iso).size(), DiscEngine::BlocksToBytes(blocks, 1));

    EXPECT_TRUE(run("isoinfo", {"-d", "-i", iso}).contains("Volume id: Pendrel Backup 2024\n"));
    const std::set<QString> source = findTree(m_source);
    EXPECT_EQ(isoinfoTree(iso, true), source);
    EXPECT_EQ(sevenZipTree(iso), source);

    const QString out = path(QStringLiteral("extracted"));
    int code = -1;
    // xorriso copies files out of an image only with -osirrox switched on.
    run("xorriso", {"-osirrox", "on", "-indev", iso, "-extract", "/", out}, &code);
    ASSERT_EQ(code, 0);
    // The listings above compare names only; diff compares the contents as well and exits with 0
    // when nothing differs.
    run("diff", {"-r", m_source, out}, &code);
    EXPECT_EQ(code, 0);
}

TEST_F(DiscEngineTest, NameSettingsShapeTheTrees)
{
    DiscEngine engine;
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("/"), m_source + "/*"));

    // The name settings take effect when the image is saved: the tree is added once and then saved
    // under two different settings.
    engine.setJolietNames(false);
    engine.setIsoLevel1Names(true);
    const QString level1 = path(QStringLiteral("level1.iso"));
    ASSERT_TRUE(engine.SaveImageAsISO(level1));
    EXPECT_TRUE(run("isoinfo", {"-d", "-i", level1}).contains("NO Joliet present"));
    // Up to eight capitals, digits or underscores, then an extension of at most three and perhaps
    // a version. SUMMARY.TXT;1 fits; a name with small letters or spaces does not.
    static const QRegularExpression name83(QStringLiteral("^[A-Z0-9_]{1,8}(\\.[A-Z0-9_]{0,3})?(;1)?$"));
    const std::set<QString> isoNames = isoinfoTree(level1, false);
    // The paths are held in a set, so two names shortened to the same one in a folder would leave
    // fewer than ten.
    EXPECT_EQ(isoNames.size(), 10u);
    for (const QString &entry : isoNames)
        EXPECT_TRUE(name83.match(entry.section('/', -1)).hasMatch()) << entry.toStdString();

    engine.setJolietNames(true);
    engine.setIsoLevel1Names(false);
    const QString joliet = path(QStringLiteral("joliet.iso"));
    ASSERT_TRUE(engine.SaveImageAsISO(joliet));
    EXPECT_TRUE(run("isoinfo", {"-d", "-i", joliet}).contains("Joliet with UCS level 3"));
    EXPECT_EQ(isoinfoTree(joliet, true).count("/Data/" + LongName), 1u);
}

TEST_F(DiscEngineTest, ImagePathsAcceptBackslashesAndMakeMissingFolders)
{
    // Folders the image makes itself carry the program's time of their making.
    const QDateTime madeAt(QDate(2031, 5, 6), QTime(7, 8, 9));
    TestClock::setFixed(madeAt);
    // The guard puts the system clock back even when an ASSERT leaves the test early; otherwise
    // later tests would run on the fixed time.
    const auto systemClock = qScopeGuard([] { TestClock::setSource({}); });
    DiscEngine engine;
    QSignalSpy added(&engine, &DiscEngine::ISOItemAdded);
    // The path has backslashes and no leading slash, and neither folder exists yet. Both are made
    // on the way, each with its own event ahead of the file's.
    ASSERT_TRUE(engine.AddFile(QStringLiteral("Backup\\2024\\data.zip"), m_source + "/empty.dat"));
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("Backup/Reports/"), m_source + "/Data/Reports/*.*"));
    QStringList paths;
    // The event's values are the parent, the item's path, its name, the source on disk, the folder
    // flag, the time and the size. The text leaves out the source, time and size, which are
    // checked one by one below.
    for (const QList<QVariant> &event : added)
        paths << event[0].toString() + " | " + event[1].toString() + " | " + event[2].toString() + " | "
                     + (event[4].toBool() ? "dir" : "file");
    EXPECT_EQ(paths, QStringList({"/ | /Backup | Backup | dir", "/Backup | /Backup/2024 | 2024 | dir",
                                  "/Backup/2024 | /Backup/2024/data.zip | data.zip | file",
                                  "/Backup | /Backup/Reports | Reports | dir",
                                  "/Backup/Reports | /Backup/Reports/2024 | 2024 | dir",
                                  "/Backup/Reports/2024 | /Backup/Reports/2024/summary.txt | summary.txt | file",
                                  "/Backup/Reports | /Backup/Reports/notes.txt | notes.txt | file"}));
    EXPECT_EQ(added[0][5].toDateTime(), madeAt);
    EXPECT_EQ(added[1][5].toDateTime(), madeAt);
    EXPECT_EQ(added[2][3].toString(), m_source + "/empty.dat");
    EXPECT_EQ(added.last()[6].toLongLong(), 70000);
    // Items taken from disk keep their own modification time; the fixed clock does not touch them.
    EXPECT_EQ(added.last()[5].toDateTime(), QFileInfo(m_source + "/Data/Reports/notes.txt").lastModified());

    // An item already in the image is kept; the new one is passed over.
    EXPECT_FALSE(engine.AddFile(QStringLiteral("/Backup/2024"), m_source + "/empty.dat"));
    // Also refused: a file used as a folder, a path that climbs with two dots, and the root
    // itself.
    EXPECT_FALSE(engine.AddFile(QStringLiteral("/Backup/2024/data.zip/x"), m_source + "/empty.dat"));
    EXPECT_FALSE(engine.AddFile(QStringLiteral("/Backup/../x"), m_source + "/empty.dat"));
    EXPECT_FALSE(engine.AddFile(QStringLiteral("/"), m_source + "/empty.dat"));

    QSignalSpy listed(&engine, &DiscEngine::EnumISOItems);
    ASSERT_TRUE(engine.EnumItems(QStringLiteral("\\Backup")));
    // Only direct children are listed: data.zip and the contents of Reports lie a level deeper and
    // do not count.
    ASSERT_EQ(listed.count(), 2);
    EXPECT_EQ(listed[0][1].toString(), QStringLiteral("/Backup/2024"));
    EXPECT_EQ(listed[1][1].toString(), QStringLiteral("/Backup/Reports"));
    EXPECT_FALSE(engine.EnumItems(QStringLiteral("/Backup/2024/data.zip")));

    QSignalSpy reset(&engine, &DiscEngine::ISOImageReset);
    engine.ClearImage();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(engine.ImageFileCount(), 0);
    EXPECT_EQ(engine.ImageDirectoryCount(), 0);
}

TEST_F(DiscEngineTest, LinksAndSpecialFilesAndUnlistableFolders)
{
    ASSERT_EQ(::symlink((m_source + "/empty.dat").toUtf8().constData(), (m_source + "/link to file").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink((m_source + "/Data").toUtf8().constData(), (m_source + "/link to folder").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink("/nowhere", (m_source + "/dangling").toUtf8().constData()), 0);
    ASSERT_EQ(::mkfifo((m_source + "/pipe").toUtf8().constData(), 0600), 0);

    DiscEngine engine;
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("/"), m_source + "/*"));
    // The link to a folder, the dangling link and the pipe are passed over without failing the
    // call. The link to a file is followed and becomes the seventh file.
    EXPECT_EQ(engine.SkippedItemCount(), 3);
    EXPECT_EQ(engine.ImageFileCount(), 7);
    const QString iso = path(QStringLiteral("links.iso"));
    ASSERT_TRUE(engine.SaveImageAsISO(iso));
    const std::set<QString> names = isoinfoTree(iso, true);
    EXPECT_EQ(names.count("/link to file"), 1u);
    EXPECT_EQ(names.count("/link to folder"), 0u);

    const qint64 files = engine.ImageFileCount();
    QSignalSpy added(&engine, &DiscEngine::ISOItemAdded);
    EXPECT_FALSE(engine.AddDirectory(QStringLiteral("/More"), path(QStringLiteral("missing")) + "/*.*"));
    EXPECT_FALSE(engine.AddDirectory(QStringLiteral("/Kernel"), QStringLiteral("/proc/*")));
    EXPECT_FALSE(engine.AddFile(QStringLiteral("/pipe"), m_source + "/pipe"));
    // A refused call leaves no trace: not even the target folders /More and /Kernel may have been
    // made.
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(engine.ImageFileCount(), files);
}

TEST_F(DiscEngineTest, RemoveAndRenameRaiseTheirEventsInsideTheCall)
{
    DiscEngine engine;
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("/"), m_source + "/*"));
    QStringList events;
    // Makes one slot that suits three signals of different shape. The third value is either a
    // folder flag, written as dir or file, or the new name; anything after it goes through
    // QVariant, so a flag there reads true or false. The kind is captured by copy because the slot
    // outlives this call.
    auto record = [&](const QString &kind) {
        return [&events, kind](const QString &a, const QString &b, auto c, auto... rest) {
            QStringList parts{kind, a, b};
            if constexpr (std::is_same_v<decltype(c), bool>)
                parts << (c ? "dir" : "file");
            else
                parts << c;
            ((parts << QVariant(rest).toString()), ...);
            events << parts.join(" ");
        };
    };
    QObject::connect(&engine, &DiscEngine::ISOItemRemoved, record("removed"));
    QObject::connect(&engine, &DiscEngine::ISOItemRenamed, record("renamed"));
    QObject::connect(&engine, &DiscEngine::ISODestPathChanged, record("moved"));

    struct Case
    {
        // Selects the method: dir is RenameDirectory, file is RenameFile and anything else is
        // RemoveItem, which ignores the name.
        const char *call;
        QString path;
        QString name;
        bool result;
        QStringList events;
    };
    // The cases run in order on one engine and build on each other: once /Data is renamed, later
    // paths say /Archive. A renamed folder reports a move for itself and each folder below it but
    // not for the files inside, and a removed folder gives a single event for all it held. Refused
    // calls raise no event: empty, dotted, slashed or taken names, the wrong kind of item, the
    // root and missing paths.
    const Case cases[] = {
        {"dir", "/Data", "Archive", true,
         {"renamed /Data /Archive Archive true", "moved /Data /Archive dir", "moved /Data/Reports /Archive/Reports dir",
          "moved /Data/Reports/2024 /Archive/Reports/2024 dir"}},
        {"file", "/Archive/Reports/notes.txt", "notes 2024.txt", true,
         {"renamed /Archive/Reports/notes.txt /Archive/Reports/notes 2024.txt notes 2024.txt false",
          "moved /Archive/Reports/notes.txt /Archive/Reports/notes 2024.txt file"}},
        {"file", "/empty.dat", "", false, {}},
        {"file", "/empty.dat", ".", false, {}},
        {"file", "/empty.dat", "..", false, {}},
        {"file", "/empty.dat", "a/b", false, {}},
        {"file", "/empty.dat", ".hidden", false, {}},
        {"file", "/empty.dat", "empty.dat", false, {}},
        {"dir", "/Archive", "Empty folder", false, {}},
        {"dir", "/empty.dat", "other", false, {}},
        {"file", "/Archive", "other", false, {}},
        {"dir", "/", "Root", false, {}},
        {"file", "/missing.txt", "other", false, {}},
        {"remove", "/", "", false, {}},
        {"remove", "/missing", "", false, {}},
        {"remove", "/Archive/Reports", "", true, {"removed /Archive/Reports Reports dir"}},
        {"remove", "\\.hidden", "", true, {"removed /.hidden .hidden file"}},
    };
    for (const Case &c : cases) {
        // Emptied for each case, so that the comparison right after the call sees that call's
        // events alone. No event loop runs in between.
        events.clear();
        const QString call = QString::fromUtf8(c.call);
        const bool result = call == "dir" ? engine.RenameDirectory(c.path, c.name)
                            : call == "file" ? engine.RenameFile(c.path, c.name)
                                             : engine.RemoveItem(c.path);
        EXPECT_EQ(result, c.result) << c.call << " " << c.path.toStdString() << " " << c.name.toStdString();
        EXPECT_EQ(events, c.events) << c.call << " " << c.path.toStdString();
    }

    const QString iso = path(QStringLiteral("changed.iso"));
    ASSERT_TRUE(engine.SaveImageAsISO(iso));
    // What is left after all the cases: Reports went with everything below it, .hidden was
    // removed, and the long name moved along with its renamed folder.
    std::set<QString> expected{"/Archive", "/Archive/" + LongName, "/Empty folder", "/empty.dat",
                               QStringLiteral("/Grüße aus Köln.txt")};
    EXPECT_EQ(isoinfoTree(iso, true), expected);
}

TEST_F(DiscEngineTest, CallsFromInsideAnEventAreRefused)
{
    DiscEngine engine;
    int seen = 0;
    QObject::connect(&engine, &DiscEngine::ISOItemAdded, [&](const QString &, const QString &itemPath) {
        // Acts once, on the third item, while AddDirectory is still at work and has more to add.
        if (seen++ != 2)
            return;
        EXPECT_FALSE(engine.AddFile(QStringLiteral("/extra.txt"), m_source + "/empty.dat"));
        EXPECT_FALSE(engine.RemoveItem(itemPath));
        EXPECT_FALSE(engine.RenameDirectory(QStringLiteral("/Data"), QStringLiteral("Other")));
        EXPECT_FALSE(engine.SaveImageAsISO(path(QStringLiteral("inside.iso"))));
        // ClearImage returns nothing, so its refusal shows only in the six files counted after the
        // call.
        engine.ClearImage();
        // Listing changes nothing in the image and stays allowed inside an event.
        EXPECT_TRUE(engine.EnumItems(QStringLiteral("/")));
    });
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("/"), m_source + "/*"));
    EXPECT_EQ(engine.ImageFileCount(), 6);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("inside.iso"))));
}

TEST_F(DiscEngineTest, FailedSaveKeepsTheOldFile)
{
    const QString iso = path(QStringLiteral("out/backup.iso"));
    writeFile(iso, QByteArray("an earlier image, byte for byte"));
    writeFile(path("gone.bin"), QByteArray(100000, 'g'));

    DiscEngine engine;
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("/"), m_source + "/*"));
    ASSERT_TRUE(engine.AddFile(QStringLiteral("/gone.bin"), path("gone.bin")));
    // The source vanishes after it was added, so the failure comes during the save and not from
    // AddFile.
    ASSERT_TRUE(QFile::remove(path("gone.bin")));
    EXPECT_FALSE(engine.SaveImageAsISO(iso));
    QFile file(iso);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("an earlier image, byte for byte"));
    // Hidden files are listed too, so a leftover temporary file under a dotted name would be
    // noticed.
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"backup.iso"});
    EXPECT_FALSE(engine.LastMessages().isEmpty());

    // A folder that does not exist: nothing written anywhere.
    EXPECT_FALSE(engine.SaveImageAsISO(path("no folder/x.iso")));
}

// An image under the longest name a folder takes is saved, old or new, and leaves
// nothing beside it.
TEST_F(DiscEngineTest, AnImageTakesTheLongestNameAFolderTakes)
{
    DiscEngine engine;
    ASSERT_TRUE(engine.AddDirectory(QStringLiteral("/"), m_source + "/*"));
    QDir().mkpath(path("out"));
    // A name of 255 bytes is the usual limit on Linux. A working file named after the image plus a
    // suffix would not fit at 255, and at 250 only with a suffix of up to five characters.
    for (const int length : {250, 255}) {
        SCOPED_TRACE(length);
        const QString name = QString(length - 4, u'i') + QStringLiteral(".iso");
        const QString iso = path("out/" + name);
        // The second round saves over the file that the first one left.
        for (const char *when : {"new", "over the earlier image"}) {
            SCOPED_TRACE(when);
            ASSERT_TRUE(engine.SaveImageAsISO(iso)) << engine.LastMessages().join(u'\n').toStdString();
            EXPECT_EQ(sevenZipTree(iso), findTree(m_source));
        }
        EXPECT_EQ(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        // The folder must be empty again before the next length, since the check above expects
        // exactly one name in it.
        ASSERT_TRUE(QFile::remove(iso));
    }
}

TEST_F(DiscEngineTest, SizesAreSixtyFourBit)
{
    const QString big = path(QStringLiteral("big.bin"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 5 GiB is 5368709120 bytes, beyond what 32 bits hold; cut to 32 bits it would read
        // 1073741824.
        ASSERT_TRUE(file.resize(qint64(5) << 30)); // sparse: nothing is read
    }
    DiscEngine engine;
    QSignalSpy added(&engine, &DiscEngine::ISOItemAdded);
    ASSERT_TRUE(engine.AddFile(QStringLiteral("/big.bin"), big));
    EXPECT_EQ(added[0][6].toLongLong(), qint64(5) << 30);
    const qint64 blocks = engine.ImageSizeBlocks();
    // The data alone fills 5368709120 / 2048 = 2621440 blocks; the image needs more for its
    // descriptors and folders.
    EXPECT_GT(blocks, (qint64(5) << 30) / 2048);
    EXPECT_EQ(DiscEngine::BlocksToBytes(blocks, 1), blocks * 2048);
    QSignalSpy listed(&engine, &DiscEngine::EnumISOItems);
    engine.EnumItems(QStringLiteral("/"));
    EXPECT_EQ(listed[0][6].toLongLong(), qint64(5) << 30);
}

} // namespace
