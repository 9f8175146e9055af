/*
 * Makes ZIP archives in a temporary folder, with Info-ZIP, 7-Zip, Python, the engine itself or
 * byte by byte, and checks how they are listed, tested, extracted and trimmed against what unzip,
 * zipinfo, 7z and diff say or against values written in the tests. The helpers come first: some
 * turn a tool's printed text into maps that can be compared with the engine's events, and
 * craftArchive writes archives that ordinary tools would not make. An engine is given its archive
 * and settings, then handlers that collect into local variables, and then one blocking call; the
 * results are read after that call returns. The fixture gives a test its own folder and sets the
 * time zone to UTC, which the comparisons of times rely on. Tests of worker threads run the same
 * archive with one thread and with eight, or look at the folder afterwards, since the events must
 * come in the archive's order either way.
 */
#include "platform/zip/ziparchivereader.h"
#include "platform/zip/zipdirectreader.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipextractpath.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/ziplinkplaces.h"
#include "platform/zip/zipresult.h"
#include "tests/testmain/testenvironment.h"
#include "ziptesttools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace ZipTestTools;

namespace {

// Whole and even seconds, so that the time survives each way it is kept here: MS-DOS times count
// in steps of two seconds, and setTimes hands over whole seconds. A test can then ask for equality
// rather than closeness.
const QDateTime Modified(QDate(2023, 8, 15), QTime(10, 20, 30), Qt::UTC);
// A day later than Modified and on an odd second, so that a modification time handed out as the
// access time, or an access time rounded to MS-DOS steps, does not pass.
const QDateTime Accessed(QDate(2023, 8, 16), QTime(11, 21, 31), Qt::UTC);
// Older and Newer lie on either side of Modified. A file dated Older is replaced where dates
// decide, one dated Newer stays, and as limits of a date filter the two include the fixture's
// files or shut them out.
const QDateTime Older(QDate(2021, 3, 10), QTime(9, 0, 0), Qt::UTC);
const QDateTime Newer(QDate(2025, 5, 20), QTime(9, 0, 0), Qt::UTC);

// One ListingFile event.
struct Listed
{
    // listArchive fills this struct by position in braces, so the order of the fields is part of
    // the contract with it. Neighbours of one type, such as size and compressed, could change
    // places without an error from the compiler.
    QString name;
    QString comment;
    qint64 size = 0;
    qint64 compressed = 0;
    int attributes = 0;
    quint32 crc = 0;
    QDateTime modified;
    QDateTime accessed;
    QDateTime created;
    int method = 0;
    bool encrypted = false;
    qint32 disk = 0;
};

// The outcome of one listing. The result is -1 until ListArchive has returned. The map finds an
// entry by name and keeps the last one of a repeated name, while the list of names keeps the
// repeats too.
struct Listing
{
    int result = -1;
    QString comment;
    QMap<QString, Listed> entries;
    QStringList names; // in the archive's order
};

// Runs one listing from start to end and returns what its events said. The handlers are called
// directly while ListArchive runs, so they may fill the local variable by reference, and it is
// complete when the call returns.
Listing listArchive(const QString &path)
{
    ZipEngine engine;
    engine.setArchivePath(path);
    Listing listing;
    QObject::connect(&engine, &ZipEngine::ListingFile,
                     [&](const QString &name, const QString &comment, qint64 size, qint64 compressed, short, int attributes,
                         quint32 crc, const QDateTime &modified, const QDateTime &accessed, const QDateTime &created, int method,
                         bool encrypted, qint32 disk, bool, int) {
                         listing.entries.insert(name, {name, comment, size, compressed, attributes, crc, modified, accessed,
                                                       created, method, encrypted, disk});
                         listing.names.append(name);
                     });
    // The event hands over the comment by a reference that a handler could write to. This one just
    // copies it.
    QObject::connect(&engine, &ZipEngine::ZipComment, [&](QString &comment) { listing.comment = comment; });
    listing.result = engine.ListArchive();
    return listing;
}

// `zipinfo -v`, entry by entry: the fields by their captions, and the comment.
struct InfoEntry
{
    QMap<QString, QString> fields;
    QString comment;
};

// Reads the long report of zipinfo as a small state machine, one block of text for one entry:
// first the line with the name, then captions with their values, and between two marker lines the
// entry's comment. The map's keys are the names as the archive holds them, so a folder keeps its
// slash at the end.
QMap<QString, InfoEntry> zipinfoEntries(const QString &archive)
{
    QMap<QString, InfoEntry> entries;
    const QString output = run(QStringLiteral("zipinfo"), {QStringLiteral("-v"), archive}).output;
    const QStringList blocks = output.split(QRegularExpression(QStringLiteral("Central directory entry #\\d+:\\n-+\\n")));
    // A caption stands two spaces in and ends at its first colon, so a time keeps its own colons
    // in the value. From "  compressed size:      6 bytes" come the key "compressed size" and the
    // value "6 bytes".
    static const QRegularExpression field(QStringLiteral("^  (\\S[^:]*):\\s+(.*)$"));
    // Block 0 is the text before the first entry's heading, which tells of the archive as a whole,
    // so the entries begin at 1.
    for (qsizetype b = 1; b < blocks.size(); ++b) {
        QString name;
        InfoEntry entry;
        bool inComment = false;
        for (const QString &line : blocks[b].split(u'\n')) {
            const QString text = line.trimmed();
            // The first line that is not empty is the name, unless zipinfo puts a remark about
            // extra bytes before it. That remark would otherwise become the key of the entry.
            if (name.isEmpty()) {
                if (!text.isEmpty() && !text.startsWith(QStringLiteral("There are an extra")))
                    name = text;
            } else if (text.contains(QStringLiteral("file comment begins"))) {
                inComment = true;
            } else if (text.contains(QStringLiteral("file comment ends"))) {
                inComment = false;
            } else if (inComment) {
                // Lines of a comment are trimmed and joined without a break. The fixture's
                // comments are of one line, so nothing is lost in the comparison.
                entry.comment += text;
            } else if (const QRegularExpressionMatch m = field.match(line); m.hasMatch()) {
                QString key = m.captured(1);
                // A time from the UT field is printed twice under one caption, in local time and
                // in UTC. As the first value of a caption is the one kept, the local line has to
                // be passed over here or the UTC line would be dropped.
                if (key.contains(QStringLiteral("UT extra field")) && !m.captured(2).endsWith(QStringLiteral("UTC")))
                    continue; // the same time as local time
                if (!entry.fields.contains(key))
                    entry.fields.insert(key, m.captured(2).trimmed());
            }
        }
        entries.insert(name, entry);
    }
    return entries;
}

// Returns the caption itself and not its value, because zipinfo prints the numbers of the
// attributes inside the caption, as in "Unix file attributes (100644 octal)". When there is no
// such caption the text is empty, and the patterns of the caller then match nothing.
QString fieldStartingWith(const InfoEntry &entry, const QString &caption)
{
    for (auto it = entry.fields.begin(); it != entry.fields.end(); ++it) {
        if (it.key().startsWith(caption))
            return it.key();
    }
    return {};
}

// The attribute bits that zipinfo's MS-DOS and Unix attribute lines stand for.
int attributesFromZipinfo(const InfoEntry &entry)
{
    // Both attribute lines add to the same bits, where 1 is read-only and 16 is a folder. A mode
    // of 100444 octal has no write bit for the owner and gives 1; 40755 octal is a folder its
    // owner can write to and gives 16. Bits that both lines report count once.
    int bits = 0;
    static const QRegularExpression dos(QStringLiteral("\\((\\w\\w) hex\\)"));
    static const QRegularExpression unix(QStringLiteral("\\((\\d+) octal\\)"));
    if (const auto m = dos.match(fieldStartingWith(entry, QStringLiteral("MS-DOS file attributes"))); m.hasMatch())
        bits |= m.captured(1).toInt(nullptr, 16);
    if (const auto m = unix.match(fieldStartingWith(entry, QStringLiteral("Unix file attributes"))); m.hasMatch()) {
        const uint mode = m.captured(1).toUInt(nullptr, 8);
        if (S_ISDIR(mode))
            bits |= 16;
        if (!(mode & S_IWUSR))
            bits |= 1;
    }
    return bits;
}

// Gives the method's number in the ZIP format: "none (stored)" is 0 and "deflated" is 8. Another
// text gives -1, so that a method the fixtures were not meant to have shows up as a difference.
int methodFromZipinfo(const QString &text)
{
    if (text.startsWith(QStringLiteral("none")))
        return 0;
    return text == QStringLiteral("deflated") ? 8 : -1;
}

// Month names come from the C locale, whatever the language of the user who runs the tests.
// Modified becomes "2023 Aug 15 10:20:30", and the caller adds " UTC" to match the printed line.
QString zipinfoTime(const QDateTime &time)
{
    return QLocale::c().toString(time.toUTC(), QStringLiteral("yyyy MMM dd hh:mm:ss"));
}

// `7z l -slt`, entry by entry: the fields by their names.
QMap<QString, QMap<QString, QString>> sevenZipEntries(const QString &archive)
{
    QMap<QString, QMap<QString, QString>> entries;
    const QString output = run(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"), archive}).output;
    // The part above the row of dashes describes the archive file and has a Path of its own.
    // Cutting it off keeps the archive from being counted among its entries.
    const QString list = output.mid(output.indexOf(QStringLiteral("----------")));
    for (const QString &block : list.split(QStringLiteral("\n\n"))) {
        QMap<QString, QString> fields;
        for (const QString &line : block.split(u'\n')) {
            // The line is split at the first " = ", three characters wide, so a value may hold
            // another one. "Size = 6" gives the name "Size" and the value "6"; lines without the
            // sign, such as the row of dashes, are passed over.
            const qsizetype eq = line.indexOf(QStringLiteral(" = "));
            if (eq > 0)
                fields.insert(line.left(eq), line.mid(eq + 3));
        }
        // Blank lines at the end of the output make blocks without a Path, which are no entries.
        if (fields.contains(QStringLiteral("Path")))
            entries.insert(fields.value(QStringLiteral("Path")), fields);
    }
    return entries;
}

// 7-Zip's times to the millisecond ("2026-12-12 18:59:30.0065953"), as ours.
QString sevenZipTime(const QString &text)
{
    // Ten characters of date, a space and twelve of time make 23, so the digits after the
    // millisecond are cut and not rounded. The example ends in "30.006". An empty text stays
    // empty.
    return text.left(23);
}

// The same form as sevenZipTime gives, in UTC. A time the entry does not have becomes an empty
// text, which equals the empty value 7-Zip prints for it.
QString ourTime(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) : QString();
}

void setTimes(const QString &path, const QDateTime &modified, const QDateTime &accessed)
{
    // The C struct holds the access time first and the modification time second, the reverse of
    // this function's parameters. Both are cut to whole seconds.
    struct utimbuf times{accessed.toSecsSinceEpoch(), modified.toSecsSinceEpoch()};
    utime(QFile::encodeName(path).constData(), &times);
}

// Every file under a folder, relative to it.
QStringList entriesUnder(const QString &folder)
{
    QStringList found;
    // Hidden takes in names that begin with a dot, and System takes in links whose target is
    // missing, so a leftover of an extraction is seen even as a dangling link. Links to folders
    // are listed but not entered, and folders are listed along with files, without a slash at the
    // end.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    // The iterator promises no order, and the callers compare whole lists.
    found.sort();
    return found;
}

// A stored entry of a hand-made archive.
struct Crafted
{
    // The defaults make a plain file with mode 0644, so a name and its data are enough for an
    // ordinary entry. The two extra fields are apart because a ZIP file stores them twice, and
    // some tests need them to differ.
    Crafted(QByteArray name, QByteArray data, quint32 mode = 0100644, QByteArray centralExtra = {}, QByteArray localExtra = {})
        : name(std::move(name)), data(std::move(data)), mode(mode), centralExtra(std::move(centralExtra)), localExtra(std::move(localExtra))
    {
    }
    QByteArray name;
    QByteArray data;
    // A Unix mode with its type bits: 0100644 is a file, 040755 a folder, and 0120777 a link whose
    // data is the path it points to. The value 0 makes craftArchive mark the entry as made on
    // MS-DOS.
    quint32 mode;
    QByteArray centralExtra;
    QByteArray localExtra;
};

// An archive as any tool could write it, entries stored.
QByteArray craftArchive(const QVector<Crafted> &entries)
{
    // Local headers with their data go into one buffer and the directory's records into another,
    // because the directory follows the last entry but needs the offset of each. The end records
    // come last and say where the directory begins and how long it is.
    QByteArray out;
    QByteArray directory;
    for (const Crafted &entry : entries) {
        ZipFormat::EntryRecord record;
        record.name = entry.name;
        // The checksum is taken from the data as given here. Tests that need a damaged entry
        // change the finished archive's bytes afterwards, and the stored checksum then no longer
        // fits.
        record.crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()), uInt(entry.data.size())));
        record.size = record.compressedSize = quint64(entry.data.size());
        // The upper half of the external attributes holds the Unix mode and the lower half the
        // MS-DOS bits, which stay 0 here. Mode 0100644 is 0x81A4, so the field becomes 0x81A40000.
        record.externalAttributes = entry.mode << 16;
        if (entry.mode == 0)
            record.versionMadeBy = 20; // made on MS-DOS, as older tools made their archives
        record.dosTime = ZipFormat::dosDateTime(Modified);
        // Has to be read before the entry is appended: the size of the buffer so far is where this
        // entry's local header begins. The first entry gets 0.
        record.localHeaderOffset = quint64(out.size());
        record.extra = entry.centralExtra;
        out += ZipFormat::localHeader(record, entry.localExtra, false) + entry.data;
        directory += ZipFormat::centralHeader(record);
    }
    ZipFormat::DirectoryPlace place;
    place.entries = place.entriesOnLastDisk = quint64(entries.size());
    // Taken before the directory is appended, for the same reason as the entries' offsets. The
    // size handed to endRecords further down is read after it, when the buffer ends where the end
    // records begin.
    place.directoryOffset = quint64(out.size());
    place.directorySize = quint64(directory.size());
    out += directory;
    out += ZipFormat::endRecords(place, {}, quint64(out.size()));
    return out;
}

// The fixture of the tests that need files. GoogleTest makes a new object for each test, so each
// has an empty folder of its own, which is removed with the object. The tools' archives are built
// in it on demand by infoZipArchive, which calls makeTree first.
class ZipReaderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Info-ZIP and 7-Zip show local times: make them UTC for this process and its tools.
        qputenv("TZ", "UTC");
        // Child processes inherit the variable by themselves, while the C library of this process
        // takes it up here. The listing of 7-Zip prints times without naming a zone, so they would
        // differ from ourTime in another one.
        tzset();
    }

    // A fatal failure in SetUp keeps the test's body from running, so the tests may rely on the
    // folder being there.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Nested folders with an empty one, text and binary files, a read-only file; fixed
    // times, with an access time of its own for a.txt.
    QString makeTree()
    {
        // Five files and three folders, and other tests depend on that: one counts 8 listing
        // events, and others name the entries one by one. Sizes matter as well: a.txt has 6 bytes
        // and readonly.txt 8, below the limit of 100 bytes in the filter test, which expects the
        // other three files above it.
        const QString root = path(QStringLiteral("src"));
        writeFile(root + QStringLiteral("/a.txt"), "hello\n", Modified, Accessed);
        writeFile(root + QStringLiteral("/docs/report.txt"), sampleText(300, 1), Modified);
        writeFile(root + QStringLiteral("/docs/deep/data.bin"), sampleText(40, 2), Modified);
        writeFile(root + QStringLiteral("/docs/deep/notes.txt"), sampleText(30, 3), Modified);
        writeFile(root + QStringLiteral("/readonly.txt"), "keep me\n", Modified);
        // Comes after the file is written, since a file without write permission could not be
        // opened for writing by an ordinary user.
        QFile::setPermissions(root + QStringLiteral("/readonly.txt"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QDir(root).mkpath(QStringLiteral("emptydir"));
        // The folders' times are set last, because making a file in a folder changes the folder's
        // own modification time.
        for (const QString &folder : {QStringLiteral("emptydir"), QStringLiteral("docs/deep"), QStringLiteral("docs")})
            setTimes(root + u'/' + folder, Modified, Modified);
        return root;
    }

    // `zip -r` of the tree: .bin files stored, the rest deflated, an entry comment and
    // an archive comment.
    QString infoZipArchive()
    {
        const QString root = makeTree();
        const QString archive = path(QStringLiteral("infozip.zip"));
        // zip runs inside the tree and is given ".", so the names are relative, such as
        // docs/report.txt, and can be compared with the tree by diff. The suffix after -n is the
        // one zip stores without compressing.
        run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-n"), QStringLiteral(".bin"), archive, QStringLiteral(".")}, root);
        // zipnote takes its text from standard input: a line "@ name" picks the entry, the lines
        // below it are the comment, and the last line closes it. zip -z reads the archive's
        // comment in the same way. Both change an archive that must already be there.
        run(QStringLiteral("zipnote"), {QStringLiteral("-w"), archive}, {}, "@ docs/report.txt\nthe monthly report\n@ (comment above this line)\n");
        run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-z"), archive}, {}, "archive comment\n");
        return archive;
    }

    QTemporaryDir m_dir;
};

// What both oracles agree on: names, comments, sizes, CRC, method, encryption,
// attributes and the disk, field by field.
void expectSameAsZipinfo(const QString &archive, const Listing &listing)
{
    const QMap<QString, InfoEntry> info = zipinfoEntries(archive);
    // Guards against output that the parser no longer understands, with which the loop below would
    // compare nothing. A fatal check in a helper ends just the helper; the test that called it
    // goes on and is still marked as failed.
    ASSERT_FALSE(info.isEmpty());
    // The keys of both maps are sorted, so this compares the sets of names and not their order in
    // the archive.
    EXPECT_EQ(listing.entries.keys(), info.keys());
    for (auto it = info.begin(); it != info.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const Listed ours = listing.entries.value(it.key());
        const InfoEntry &theirs = it.value();
        EXPECT_EQ(ours.comment, theirs.comment);
        EXPECT_EQ(QString::number(ours.size) + QStringLiteral(" bytes"), theirs.fields.value(QStringLiteral("uncompressed size")));
        EXPECT_EQ(QString::number(ours.compressed) + QStringLiteral(" bytes"), theirs.fields.value(QStringLiteral("compressed size")));
        // Padded with zeros to eight digits in lower case, as zipinfo prints it: 0x1a2b becomes
        // "00001a2b".
        EXPECT_EQ(QStringLiteral("%1").arg(ours.crc, 8, 16, QLatin1Char('0')), theirs.fields.value(QStringLiteral("32-bit CRC value (hex)")));
        EXPECT_EQ(ours.method, methodFromZipinfo(theirs.fields.value(QStringLiteral("compression method"))));
        EXPECT_EQ(ours.encrypted, theirs.fields.value(QStringLiteral("file security status")) != QStringLiteral("not encrypted"));
        EXPECT_EQ(ours.attributes, attributesFromZipinfo(theirs));
        EXPECT_EQ(QStringLiteral("disk %1").arg(ours.disk), theirs.fields.value(QStringLiteral("disk number on which file begins")));
        const QString ut = theirs.fields.value(QStringLiteral("file last modified on (UT extra field modtime)"));
        const QDateTime dos = QLocale::c().toDateTime(theirs.fields.value(QStringLiteral("file last modified on (DOS date/time)")),
                                                      QStringLiteral("yyyy MMM d hh:mm:ss"));
        // The UT field holds whole seconds in UTC and must agree exactly. An archive without it,
        // such as one with NTFS times, leaves just the MS-DOS time to compare with.
        if (!ut.isEmpty()) {
            EXPECT_EQ(zipinfoTime(ours.modified) + QStringLiteral(" UTC"), ut);
        } else {
            // MS-DOS times have steps of two seconds, and a writer may round up or down: 10:20:31
            // can be kept as 10:20:30 or 10:20:32. The parsed date and time are read as UTC
            // because the tools run in that zone.
            EXPECT_LE(std::abs(ours.modified.toSecsSinceEpoch() - QDateTime(dos.date(), dos.time(), Qt::UTC).toSecsSinceEpoch()), 2);
        }
    }
}

TEST_F(ZipReaderTest, ListingOfInfoZipArchiveMatchesZipinfo)
{
    const QString archive = infoZipArchive();
    const Listing listing = listArchive(archive);
    ASSERT_EQ(listing.result, ZipResult::Success);
    expectSameAsZipinfo(archive, listing);
    EXPECT_EQ(listing.comment, QStringLiteral("archive comment"));
    // The cases the fixture is made of, so that a change of the tools cannot empty the test.
    EXPECT_EQ(listing.entries.value(QStringLiteral("docs/report.txt")).comment, QStringLiteral("the monthly report"));
    // One deflated and one stored entry must be present, or the comparison of methods above would
    // have covered a single case.
    EXPECT_EQ(listing.entries.value(QStringLiteral("docs/report.txt")).method, 8);
    EXPECT_EQ(listing.entries.value(QStringLiteral("docs/deep/data.bin")).method, 0);
    EXPECT_EQ(listing.entries.value(QStringLiteral("readonly.txt")).attributes, 1);
    EXPECT_EQ(listing.entries.value(QStringLiteral("emptydir/")).attributes, 16);
    // The access time stands only in the local extended time stamp.
    const Listed a = listing.entries.value(QStringLiteral("a.txt"));
    // The two times differ by a day, so neither can stand in for the other. The extended time
    // stamp that zip writes has no creation time, and the listing must then give an invalid one
    // and not make one up.
    EXPECT_EQ(a.modified, Modified);
    EXPECT_EQ(a.accessed, Accessed);
    EXPECT_FALSE(a.created.isValid());
}

// Asks 7-Zip for creation times, which a ZIP file keeps in an NTFS field finer than a second.
// zipinfo confirms the rest of the listing, and 7-Zip's own listing confirms the three times to
// the millisecond.
TEST_F(ZipReaderTest, ListingOf7ZipArchiveWithNtfsTimesMatchesZipinfoAnd7Zip)
{
    const QString root = makeTree();
    const QString archive = path(QStringLiteral("sevenzip.zip"));
    ASSERT_EQ(run(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mtc=on"), archive, QStringLiteral(".")}, root).exitCode, 0);
    const Listing listing = listArchive(archive);
    ASSERT_EQ(listing.result, ZipResult::Success);
    expectSameAsZipinfo(archive, listing);

    const auto seven = sevenZipEntries(archive);
    ASSERT_EQ(seven.size(), listing.entries.size());
    int created = 0;
    for (const Listed &ours : listing.entries) {
        QString name = ours.name;
        // 7-Zip lists a folder without the slash that ends its name in the archive, so the slash
        // goes before the lookup.
        if (name.endsWith(u'/'))
            name.chop(1);
        SCOPED_TRACE(name.toStdString());
        const QMap<QString, QString> theirs = seven.value(name);
        // A time missing on both sides is an empty text on both and passes. That is why the valid
        // creation times are counted: with none read at all, these lines would still agree.
        EXPECT_EQ(ourTime(ours.modified), sevenZipTime(theirs.value(QStringLiteral("Modified"))));
        EXPECT_EQ(ourTime(ours.created), sevenZipTime(theirs.value(QStringLiteral("Created"))));
        EXPECT_EQ(ourTime(ours.accessed), sevenZipTime(theirs.value(QStringLiteral("Accessed"))));
        created += ours.created.isValid();
    }
    EXPECT_GT(created, 0); // the NTFS field was there to be read
}

TEST_F(ZipReaderTest, SelfExtractorFrontWithOrWithoutAdjustedOffsets)
{
    const QString plain = infoZipArchive();
    // The literal is in two pieces because a hex escape takes in as many hex digits as follow, and
    // the E of ELF is one of them.
    QByteArray front("\x7f" "ELF stub ");
    front += sampleText(60, 9);
    const QString unadjusted = path(QStringLiteral("unadjusted.exe"));
    // Gluing bytes in front moves the entries but not the offsets in the directory. A front of
    // 1000 bytes puts the header recorded at 0 at 1000, and the reader has to find that difference
    // by itself. zip -A rewrites the offsets in the other copy, where adding the difference again
    // would miss.
    writeFile(unadjusted, front + readFile(plain));
    const QString adjusted = path(QStringLiteral("adjusted.exe"));
    QFile::copy(unadjusted, adjusted);
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-A"), adjusted}).exitCode, 0);

    const Listing expected = listArchive(plain);
    for (const QString &archive : {unadjusted, adjusted}) {
        SCOPED_TRACE(archive.toStdString());
        const Listing listing = listArchive(archive);
        EXPECT_EQ(listing.result, ZipResult::Success);
        EXPECT_EQ(listing.names, expected.names);
        EXPECT_EQ(listing.comment, expected.comment);

        ZipEngine engine;
        engine.setArchivePath(archive);
        EXPECT_EQ(engine.StartTest(), ZipResult::Success);
        // The two archives are extracted into folders named after them, "unadjusted" and
        // "adjusted", so files left by the first cannot satisfy the comparison of the second.
        const QString folder = path(QFileInfo(archive).baseName());
        engine.setExtractFolder(folder);
        EXPECT_EQ(engine.StartUnzip(), ZipResult::Success);
        EXPECT_EQ(run(QStringLiteral("diff"), {QStringLiteral("-r"), path(QStringLiteral("src")), folder}).exitCode, 0);
    }
}

TEST_F(ZipReaderTest, TestVerdictMatchesUnzip)
{
    const QString sound = infoZipArchive();
    const QByteArray bytes = readFile(sound);
    // A byte inside the stored data of docs/deep/data.bin.
    const qsizetype data = bytes.indexOf("0: ") ;
    ASSERT_GT(data, 0);
    QByteArray flipped = bytes;
    // Changes one bit and no length, so headers and offsets still fit and the checksum is what
    // tells. The entry is stored, not deflated, which is why its text can be searched for in the
    // archive at all.
    flipped[data + 5] = char(flipped[data + 5] ^ 0x20);
    const QString damaged = path(QStringLiteral("flipped.zip"));
    writeFile(damaged, flipped);
    const QString truncated = path(QStringLiteral("truncated.zip"));
    // The end record stands at the end of an archive, so keeping two thirds of the bytes cuts it
    // off, and the archive cannot be opened in the usual way.
    writeFile(truncated, bytes.left(bytes.size() * 2 / 3));

    const struct
    {
        QString archive;
        bool sound;
    } cases[] = {{sound, true}, {damaged, false}, {truncated, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        // unzip has to agree with the table first. A failure here means that the fixture is not
        // what the test takes it for, before the engine is asked anything.
        ASSERT_EQ(unzipTests(c.archive), c.sound);
        ZipEngine engine;
        engine.setArchivePath(c.archive);
        QStringList warned;
        QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &name, int) { warned << name; });
        const int result = engine.StartTest();
        EXPECT_EQ(result == ZipResult::Success, c.sound) << result;
        if (c.archive == damaged) {
            // The name appears once and alone: damage in one entry must not make the entries after
            // it suspect.
            EXPECT_EQ(warned, QStringList{QStringLiteral("docs/deep/data.bin")});
        }
    }
}

// Extraction settings against the Info-ZIP options that mean the same, on a folder
// that already holds an older, a newer and an equal copy of some entries.
TEST_F(ZipReaderTest, ExtractionOptionsMatchUnzip)
{
    const QString archive = infoZipArchive();
    const QString existing = path(QStringLiteral("existing"));
    // The archive's files are dated between Older and Newer. By date, a.txt and notes.txt are
    // replaced and docs/report.txt stays. The report.txt at the top is met when stored paths are
    // off, where docs/report.txt lands on it, and stray.txt has to survive in all cases.
    writeFile(existing + QStringLiteral("/a.txt"), "older copy\n", Older);
    writeFile(existing + QStringLiteral("/docs/report.txt"), "newer copy\n", Newer);
    writeFile(existing + QStringLiteral("/docs/deep/notes.txt"), "older notes\n", Older);
    writeFile(existing + QStringLiteral("/report.txt"), "flat older\n", Older);
    writeFile(existing + QStringLiteral("/stray.txt"), "not in the archive\n", Older);

    const struct
    {
        const char *name;
        // The option -o keeps unzip from asking before it overwrites, as nobody is there to
        // answer; -n leaves existing files alone.
        QStringList unzipOptions;
        std::function<void(ZipEngine &)> set;
    } cases[] = {
        {"everything", {QStringLiteral("-o")}, [](ZipEngine &) {}},
        {"stored paths off", {QStringLiteral("-o"), QStringLiteral("-j")}, [](ZipEngine &e) { e.setUseStoredPaths(false); }},
        {"skip existing", {QStringLiteral("-n")}, [](ZipEngine &e) { e.setSkipExisting(true); }},
        {"skip older date", {QStringLiteral("-o"), QStringLiteral("-u")}, [](ZipEngine &e) { e.setSkipOlderDate(true); }},
        {"skip older date and not existing", {QStringLiteral("-o"), QStringLiteral("-f")},
         [](ZipEngine &e) {
             // Together the two settings mean what unzip calls freshen: a file has to be there and
             // be older than the entry. Of the fixture's entries a.txt and docs/deep/notes.txt are
             // replaced, and readonly.txt, which is not in the folder, is not made.
             e.setSkipOlderDate(true);
             e.setSkipNotExisting(true);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString theirs = path(QStringLiteral("theirs ") + QLatin1String(c.name));
        const QString ours = path(QStringLiteral("ours ") + QLatin1String(c.name));
        // The copies must keep their times, hence -a. With the present time on them they would all
        // be newer than the entries, and the cases that go by date would replace nothing.
        ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), existing, theirs}).exitCode, 0);
        ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), existing, ours}).exitCode, 0);
        run(QStringLiteral("unzip"), QStringList{QStringLiteral("-q")} + c.unzipOptions + QStringList{archive, QStringLiteral("-d"), theirs});

        ZipEngine engine;
        engine.setArchivePath(archive);
        engine.setExtractFolder(ours);
        c.set(engine);
        const int result = engine.StartUnzip();
        EXPECT_EQ(result, ZipResult::Success) << qPrintable(ZipEngine::CodeText(0, result));
        // diff compares contents and names, and its output is shown when the folders differ. The
        // comparison of paths after it also shows a leftover that neither the archive nor the
        // folder had.
        const ZipTestTools::Run diff = run(QStringLiteral("diff"), {QStringLiteral("-r"), theirs, ours});
        EXPECT_EQ(diff.exitCode, 0) << qPrintable(diff.output);
        EXPECT_EQ(entriesUnder(ours), entriesUnder(theirs));
    }
}

TEST_F(ZipReaderTest, ExtractedFilesKeepTimesAndReadOnly)
{
    const QString archive = infoZipArchive();
    ZipEngine engine;
    engine.setArchivePath(archive);
    engine.setExtractFolder(path(QStringLiteral("out")));
    ASSERT_EQ(engine.StartUnzip(), ZipResult::Success);
    // The times are read from the file's status and the file is not opened before that, since
    // reading it could move the access time that is being checked.
    const QFileInfo a(path(QStringLiteral("out/a.txt")));
    EXPECT_EQ(a.lastModified(), Modified);
    EXPECT_EQ(a.lastRead(), Accessed);
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("out/readonly.txt"))).permissions() & QFile::WriteOwner);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("out/emptydir"))).isDir());

    // Where an entry keeps Unix permissions they hold, whatever its DOS read-only mark says.
    const QString mixed = path(QStringLiteral("mixed.zip"));
    // Python's zipfile lets both halves of the attributes be set by hand. The entry claims to come
    // from Unix (system 3) with mode 0644, and also has the MS-DOS read-only bit. If that bit were
    // obeyed, the file would lose its owner's write permission.
    const ZipTestTools::Run made = run(TestEnvironment::python(),
                                       {QStringLiteral("-c"), QStringLiteral("import sys, zipfile\n"
                                                                             "i = zipfile.ZipInfo('writable.txt')\n"
                                                                             "i.create_system = 3\n"
                                                                             "i.external_attr = (0o100644 << 16) | 1\n"
                                                                             "zipfile.ZipFile(sys.argv[1], 'w').writestr(i, 'x')"),
                                        mixed});
    ASSERT_EQ(made.exitCode, 0) << qPrintable(made.output);
    engine.setArchivePath(mixed);
    ASSERT_EQ(engine.StartUnzip(), ZipResult::Success);
    // The mask leaves out the bits 0x0700, with which Qt says what the current user may do, since
    // that depends on who runs the test. Owner, group and others remain, and the expected sum is
    // 0x6044.
    EXPECT_EQ(QFileInfo(path(QStringLiteral("out/writable.txt"))).permissions() & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

TEST(ZipExtractPath, NamesThatLeadOutsideHaveNoDestination)
{
    const struct
    {
        const char *name;
        bool storedPaths;
        // Empty when the name is refused. Refusal comes before the folders are dropped: "../x" and
        // "/tmp/x" have no destination even with stored paths off, where a plain "x" would remain
        // of them.
        const char *destination;
    } cases[] = {
        {"a.txt", true, "/dest/a.txt"},
        {"docs/./deep/b.txt", true, "/dest/docs/deep/b.txt"},
        {"docs/deep/b.txt", false, "/dest/b.txt"},
        {"back\\slash.txt", true, "/dest/back\\slash.txt"}, // a backslash is part of the name
        {"dir\\bs/c.txt", false, "/dest/c.txt"},
        {"docs//d.txt", true, "/dest/docs/d.txt"},
        {"../x", true, ""},
        {"../x", false, ""},
        {"docs/../../x", true, ""},
        {"..\\x", true, "/dest/..\\x"},
        {"/tmp/x", true, ""},
        {"/tmp/x", false, ""},
        {"\\tmp\\x", true, "/dest/\\tmp\\x"},
        {"C:/x", true, ""},
        {"c:x", true, ""},
        {"./", true, ""},
        {"", true, ""},
        {"docs/..hidden", true, "/dest/docs/..hidden"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZipExtractPath::destination(QStringLiteral("/dest"), QString::fromUtf8(c.name), c.storedPaths),
                  QString::fromUtf8(c.destination));
    }
    // The root folder already ends in a slash, and the joined path must not get a second one.
    EXPECT_EQ(ZipExtractPath::destination(QStringLiteral("/"), QStringLiteral("a.txt"), true), QStringLiteral("/a.txt"));
    // QChar() is the character with code 0. C functions end a path there, so the file made would
    // be called "evil.txt" while the listing shows a name that ends in ".jpg".
    EXPECT_EQ(ZipExtractPath::destination(QStringLiteral("/dest"), QStringLiteral("evil.txt") + QChar() + QStringLiteral(".jpg"), true),
              QString());
}

// Where an entry goes and why a restore refuses it, by its name's bytes: a part longer
// than a name may be, or a path longer than a path may be below the folder, is too long
// (a long name in a short folder is not); a drive is a letter of the alphabet.
TEST(ZipExtractPath, PlacesAndRefusalsByTheNamesBytes)
{
    const QByteArray part255(255, 'p');
    const QByteArray part256(256, 'p');
    // Twenty parts of 200 bytes with their slashes make 4020 bytes, and a last part of 70 brings
    // the path to 4090. No part comes near 255 bytes, so a refusal can come from the whole length
    // alone.
    QByteArray path4090; // of parts that fit
    for (int i = 0; i < 20; ++i)
        path4090 += QByteArray(200, 'q') + '/';
    // Kept before the last part is added. The name that ends in "/../x" drops that part again and
    // comes out as these 4020 bytes and an x, which fits although the name as written does not.
    const QByteArray folders = path4090;
    path4090 += QByteArray(4090 - path4090.size(), 'z');
    const struct
    {
        // Held as bytes because the limits count bytes and not characters. The name with a zero
        // byte in it needs its length given, or it would end after the "a".
        QByteArray name;
        bool storedPaths;
        // The length the target folder adds to the path. With 5 the path of 4090 bytes makes 4095
        // and passes; with 6 it makes 4096 and is refused, as a path on Linux may have 4096 bytes
        // including the zero that ends it.
        qsizetype folderBytes;
        QByteArray path;
        // 0 means that the entry may be written. A name that is too long still reports its path,
        // while an unsafe name, or one with a zero byte, leaves the path empty.
        int refusal;
        // Tells a name that starts at a root or a drive from one that climbs out by dots. It is
        // judged after the dots are resolved: "a/../C:x" comes down to "C:x" and counts as from a
        // drive, and "../x" does not.
        bool fromRoot;
    } cases[] = {
        {"docs/a.txt", true, 1, "docs/a.txt", 0, false},
        {"docs/", true, 1, "docs", 0, false},
        {"a/./b/../c.txt", true, 1, "a/c.txt", 0, false},
        {"a/./b/../c.txt", false, 1, "c.txt", 0, false},
        {"/etc/passwd", true, 1, "", ZipResult::WarnUnsafeName, true},
        {"C:/x", true, 1, "", ZipResult::WarnUnsafeName, true},
        {"a/../C:x", true, 1, "", ZipResult::WarnUnsafeName, true},
        {"\xc3\xa9:x", true, 1, "\xc3\xa9:x", 0, false}, // no drive's letter
        {"1:x", true, 1, "1:x", 0, false},
        {"../x", true, 1, "", ZipResult::WarnUnsafeName, false},
        {"a/..", true, 1, "", ZipResult::WarnUnsafeName, false},
        {QByteArray("a\0b", 3), true, 1, "", ZipResult::WarnNameWithNul, false},
        {"d/" + part255, true, 1, "d/" + part255, 0, false},
        {"d/" + part256, true, 1, "d/" + part256, ZipResult::WarnNameTooLong, false},
        {part256 + "/f", false, 1, "f", 0, false}, // without paths only the name counts
        {path4090, true, 5, path4090, 0, false},
        {path4090, true, 6, path4090, ZipResult::WarnNameTooLong, false},
        {path4090 + "/../x", true, 6, folders + 'x', 0, false}, // judged as cleaned
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.left(40).toStdString());
        // The buffer belongs to the caller and is declared before the place, so it outlives it.
        // Each case gets a new one, and nothing of the previous name can remain in it.
        QByteArray cleaned;
        const ZipExtractPath::Place place = ZipExtractPath::place(c.name, c.storedPaths, c.folderBytes, cleaned);
        EXPECT_EQ(place.path.toByteArray(), c.path);
        EXPECT_EQ(place.refusal, c.refusal);
        EXPECT_EQ(place.fromRoot, c.fromRoot);
    }
}

// The places of the links a restore made: an entry at one, or in a folder below one, is
// reached; one beside it, in a folder on the way to it, or whose name only starts like
// it, is not.
TEST(ZipLinkPlaces, AnEntryAtOrBelowALinkIsReached)
{
    // Without links nothing is reached. After the two are added, a place counts when it equals a
    // link or goes on with a slash behind it, so "a/b/link/f" is reached and "a/b/linked" is not,
    // though both start with the same letters.
    ZipLinkPlaces links;
    EXPECT_FALSE(links.reach("a"));
    links.add("a/b/link");
    links.add("top");
    const struct
    {
        const char *place;
        bool reached;
    } cases[] = {
        {"a/b/link", true},     {"a/b/link/f", true}, {"a/b/link/d/f", true}, {"top", true},
        {"top/f", true},        {"a", false},         {"a/b", false},         {"a/b/linked", false},
        {"a/b/lin", false},     {"a/c/link", false},  {"topf", false},        {"b/link", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(links.reach(c.place), c.reached) << c.place;
    // After clearing, "top/f" from the table must no longer be reached; otherwise the links of one
    // restore would go on to affect the next.
    links.clear();
    EXPECT_FALSE(links.reach("top/f"));
}

TEST_F(ZipReaderTest, CraftedNamesWriteNothingOutsideTheFolder)
{
    const QString outside = path(QStringLiteral("outside"));
    // The content is known, so a write that went through one of the links in the archive would
    // show in it, even though no new file appeared.
    writeFile(outside + QStringLiteral("/target.txt"), "original");
    const QString absolute = path(QStringLiteral("absolute.txt"));
    // The order matters for the entries that work in pairs: the link comes before the file that
    // would go through it. The link "trap.txt.pendrel-part" points at the file outside, so writing
    // trap.txt by way of a partial file of that name would overwrite the target.
    const QVector<Crafted> entries = {
        {"../x", "escape by dots"},
        {absolute.toUtf8(), "escape by absolute name"},
        {"C:/drive.txt", "drive prefix"},
        {"link", outside.toUtf8(), 0120777},
        {"link/escape.txt", "escape through the link"},
        // A link where the engine writes a file before it takes its place.
        {"trap.txt.pendrel-part", (outside + QStringLiteral("/target.txt")).toUtf8(), 0120777},
        {"trap.txt", "written in the folder"},
        {"good/ok.txt", "fine"},
    };
    const QString archive = path(QStringLiteral("crafted.zip"));
    writeFile(archive, craftArchive(entries));
    // Taken once the archive itself is in place, so the archive is part of both lists and does not
    // count as new.
    const QStringList before = entriesUnder(m_dir.path());

    ZipEngine engine;
    engine.setArchivePath(archive);
    const QString folder = path(QStringLiteral("work/out"));
    engine.setExtractFolder(folder);
    QMap<QString, int> warnings;
    QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &name, int warning) { warnings.insert(name, warning); });
    EXPECT_EQ(engine.StartUnzip(), ZipResult::CompletedWithErrors);

    // A link where the archive holds a folder gives way to it: the file below it is
    // written in the folder, never through a link.
    const QMap<QString, int> expected = {
        {QStringLiteral("../x"), ZipResult::WarnUnsafeName},
        {absolute, ZipResult::WarnUnsafeName},
        {QStringLiteral("C:/drive.txt"), ZipResult::WarnUnsafeName},
        {QStringLiteral("link"), ZipResult::WarnFolderInTheWay},
    };
    EXPECT_EQ(warnings, expected);
    EXPECT_EQ(readFile(folder + QStringLiteral("/good/ok.txt")), QByteArray("fine"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/trap.txt")), QByteArray("written in the folder"));
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/link")).isSymLink());
    // The link gave way to a real folder of the same name, and the file is inside it. The list of
    // what is outside, checked below, has to show target.txt alone.
    EXPECT_EQ(readFile(folder + QStringLiteral("/link/escape.txt")), QByteArray("escape through the link"));
    // Outside the folder, nothing new.
    QStringList after = entriesUnder(m_dir.path());
    after.removeIf([](const QString &p) { return p.startsWith(QStringLiteral("work")); });
    EXPECT_EQ(after, before);
    EXPECT_EQ(entriesUnder(outside), QStringList{QStringLiteral("target.txt")});
    EXPECT_EQ(readFile(outside + QStringLiteral("/target.txt")), QByteArray("original"));
}

// A link entry meets a file of the same name twice: once its target is empty and the link cannot
// be made, and once it can. The old file may go in the second case alone.
TEST_F(ZipReaderTest, LinkEntriesReplaceFilesOnlyWhenTheLinkIsMade)
{
    const QString folder = path(QStringLiteral("links"));
    writeFile(folder + QStringLiteral("/kept.txt"), "kept");
    writeFile(folder + QStringLiteral("/replaced.txt"), "replaced");
    const QVector<Crafted> entries = {
        {"kept.txt", "", 0120777}, // no link can point nowhere: damaged
        {"replaced.txt", "elsewhere.txt", 0120777},
    };
    const QString archive = path(QStringLiteral("links.zip"));
    writeFile(archive, craftArchive(entries));

    ZipEngine engine;
    engine.setArchivePath(archive);
    engine.setExtractFolder(folder);
    QMap<QString, int> warnings;
    QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &name, int warning) { warnings.insert(name, warning); });
    engine.StartUnzip();

    // Just the entry that failed is warned of, as damaged data. The link to elsewhere.txt raises
    // nothing although no such file exists, as a link may point to something that is not there.
    EXPECT_EQ(warnings, (QMap<QString, int>{{QStringLiteral("kept.txt"), ZipResult::WarnDataError}}));
    EXPECT_EQ(readFile(folder + QStringLiteral("/kept.txt")), QByteArray("kept"));
    // Qt gives the target as an absolute path, resolved from the folder the link is in; the entry
    // itself says just "elsewhere.txt".
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/replaced.txt")).symLinkTarget(), folder + QStringLiteral("/elsewhere.txt"));
    // The System filter is needed to see the link, as its target is missing. The list also shows
    // that no partial file was left beside the two names.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("kept.txt"), QStringLiteral("replaced.txt")}));
}

TEST_F(ZipReaderTest, RemovingFromSelfExtractorKeepsFrontAndComment)
{
    const QString root = path(QStringLiteral("five"));
    // Five files with different contents and sizes, so that a kept entry read from the wrong place
    // could not pass for another.
    for (int i = 1; i <= 5; ++i)
        writeFile(root + QStringLiteral("/f%1.txt").arg(i), sampleText(20 * i, i), Modified);
    const QString plain = path(QStringLiteral("five.zip"));
    run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), plain, QStringLiteral(".")}, root);
    run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-z"), plain}, {}, "the set's comment\n");
    QByteArray front("\x7f" "ELF self-extractor ");
    front += sampleText(80, 7);

    for (const bool adjust : {true, false}) {
        SCOPED_TRACE(adjust ? "adjusted offsets" : "offsets not adjusted");
        const QString archive = path(adjust ? QStringLiteral("adjusted.exe") : QStringLiteral("unadjusted.exe"));
        writeFile(archive, front + readFile(plain));
        if (adjust) {
            ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-A"), archive}).exitCode, 0);
        }
        // The mark is set here and looked for after the removal, since an archive that is written
        // anew could come back as an ordinary file that no longer starts.
        QFile::setPermissions(archive, QFile::permissions(archive) | QFile::ExeOwner);

        ZipEngine engine;
        engine.setArchivePath(archive);
        engine.setRecurseSubfolders(false);
        engine.setIncludeMasks(QString());
        // Patterns are added one after another to the list that was just emptied, each ended by a
        // line break. The second starts with a backslash, which stands for the archive's top
        // folder, and must find f4.txt all the same.
        engine.AddFileSpec(QStringLiteral("f2.txt\r\n"));
        engine.AddFileSpec(QStringLiteral("\\f4.txt\r\n"));
        QStringList removing;
        QObject::connect(&engine, &ZipEngine::RemovingFile, [&](const QString &name) { removing << name; });
        EXPECT_EQ(engine.StartRemove(), ZipResult::Success);

        removing.sort();
        EXPECT_EQ(removing, (QStringList{QStringLiteral("f2.txt"), QStringLiteral("f4.txt")}));
        EXPECT_TRUE(unzipTests(archive));
        EXPECT_TRUE(readFile(archive).startsWith(front));
        EXPECT_TRUE(QFileInfo(archive).isExecutable());
        EXPECT_EQ(listEntries(archive), (QStringList{QStringLiteral("f1.txt"), QStringLiteral("f3.txt"), QStringLiteral("f5.txt")}));
        // unzip reads a kept entry through the offset in the new directory, so this checks that
        // the offsets were carried over correctly with the front still before them.
        EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QStringLiteral("f5.txt")}).output.toUtf8(),
                  readFile(root + QStringLiteral("/f5.txt")));
        EXPECT_EQ(listArchive(archive).comment, QStringLiteral("the set's comment"));
    }
}

// Names beyond ASCII without the UTF-8 flag: Info-ZIP on Unix writes UTF-8, older tools
// on MS-DOS and Windows code page 437. The removal finds each entry by the name the
// listing shows.
TEST_F(ZipReaderTest, RemovalFindsEntriesByTheirListedNames)
{
    const QString root = path(QStringLiteral("utf8"));
    writeFile(root + QStringLiteral("/caf\u00e9.txt"), "coffee\n");
    writeFile(root + QStringLiteral("/plain.txt"), "plain\n");
    const QString infoZip = path(QStringLiteral("utf8.zip"));
    run(QStringLiteral("zip"), {QStringLiteral("-q"), infoZip, QStringLiteral("caf\u00e9.txt"), QStringLiteral("plain.txt")}, root);
    ASSERT_EQ(listEntries(infoZip).size(), 2);
    const QString codePage = path(QStringLiteral("cp437.zip"));
    writeFile(codePage, craftArchive({{"M\x81ller.txt", "code page 437", 0}, {"plain.txt", "plain\n"}}));

    for (const QString &archive : {infoZip, codePage}) {
        SCOPED_TRACE(archive.toStdString());
        ZipEngine engine;
        engine.setArchivePath(archive);
        QStringList listed;
        // A handler may take fewer arguments than the event has, and Qt drops the rest. Here the
        // name is enough.
        QObject::connect(&engine, &ZipEngine::ListingFile, [&](const QString &name) { listed << name; });
        engine.ListArchive();
        listed.removeAll(QStringLiteral("plain.txt"));
        ASSERT_EQ(listed.size(), 1);
        EXPECT_TRUE(listed.first() == QStringLiteral("caf\u00e9.txt") || listed.first() == QStringLiteral("M\u00fcller.txt"))
            << listed.first().toStdString();
        QStringList removed;
        QObject::connect(&engine, &ZipEngine::RemovingFile, [&](const QString &name) { removed << name; });
        // The listed name goes back in just as it came out. This is the round trip under test: the
        // text must lead to the same entry although the archive holds other bytes for it.
        engine.AddFileSpec(listed.first());
        EXPECT_EQ(engine.StartRemove(), ZipResult::Success);
        EXPECT_EQ(removed, listed);
        EXPECT_EQ(listEntries(archive), QStringList{QStringLiteral("plain.txt")});
        EXPECT_TRUE(unzipTests(archive));
    }
}

TEST_F(ZipReaderTest, RemovalWithoutChoiceRemovesNothing)
{
    const QString archive = infoZipArchive();
    const QByteArray before = readFile(archive);
    ZipEngine engine;
    engine.setArchivePath(archive);
    // No pattern at all and a pattern that finds nothing have different results. For a removal an
    // empty choice does not mean all entries, as it does for a test or a listing.
    EXPECT_EQ(engine.StartRemove(), ZipResult::NothingChosen);
    engine.AddFileSpec(QStringLiteral("no-such-entry.txt"));
    EXPECT_EQ(engine.StartRemove(), ZipResult::NothingToDo);
    EXPECT_EQ(readFile(archive), before);

    // Every entry, asked for explicitly.
    engine.setIncludeMasks(QStringLiteral("*"));
    EXPECT_EQ(engine.StartRemove(), ZipResult::Success);
    const Listing listing = listArchive(archive);
    EXPECT_EQ(listing.result, ZipResult::Success);
    // An archive that has lost its last entry is still an archive: it opens, lists nothing and
    // keeps its comment.
    EXPECT_TRUE(listing.names.isEmpty());
    EXPECT_EQ(listing.comment, QStringLiteral("archive comment"));
}

TEST_F(ZipReaderTest, EntryPatternsChooseEntries)
{
    const QString archive = infoZipArchive();
    const struct
    {
        QString specs;
        bool recurse;
        // Written in sorted order, because the names that were tested and listed are sorted before
        // they are compared.
        QStringList chosen;
    } cases[] = {
        {QString(), true, {"a.txt", "docs/", "docs/deep/", "docs/deep/data.bin", "docs/deep/notes.txt", "docs/report.txt", "emptydir/", "readonly.txt"}},
        {QStringLiteral("*.txt"), false, {"a.txt", "readonly.txt"}},
        {QStringLiteral("*.TXT"), true, {"a.txt", "docs/deep/notes.txt", "docs/report.txt", "readonly.txt"}},
        {QStringLiteral("docs\\report.txt\r\n\\a.txt\r\n"), false, {"a.txt", "docs/report.txt"}},
        {QStringLiteral("/docs/deep"), false, {"docs/deep/", "docs/deep/data.bin", "docs/deep/notes.txt"}},
        {QStringLiteral("docs/*.bin"), false, {"docs/deep/data.bin"}},
        {QStringLiteral("notes.txt"), true, {"docs/deep/notes.txt"}},
        {QStringLiteral("notes.txt"), false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.specs.toStdString());
        ZipEngine engine;
        engine.setArchivePath(archive);
        engine.setIncludeMasks(c.specs);
        engine.setRecurseSubfolders(c.recurse);
        QStringList tested;
        QStringList listed;
        QObject::connect(&engine, &ZipEngine::TestingFile, [&](const QString &name) { tested << name; });
        QObject::connect(&engine, &ZipEngine::ListingFile,
                         [&](const QString &name, const QString &, qint64, qint64, short, int, quint32, const QDateTime &,
                             const QDateTime &, const QDateTime &, int, bool, qint32, bool excluded) {
                             // A listing also reports the entries the patterns leave out, and
                             // marks them in its last argument here. A test raises its event for
                             // chosen entries alone, so the two lists are equal once the marked
                             // ones are dropped.
                             if (!excluded)
                                 listed << name;
                         });
        engine.StartTest();
        engine.ListArchive();
        tested.sort();
        listed.sort();
        EXPECT_EQ(tested, c.chosen);
        EXPECT_EQ(listed, c.chosen);
    }
}

// Entry names may hold the characters of masks, and differ only in case. A
// pattern that is the name of an entry takes that entry, never the ones its
// characters would match as a mask or in another case: the viewer removes and restores
// the entries chosen in its list by their names. Patterns that name no entry
// still work as masks, in any case. The entries left are those `unzip` lists.
TEST_F(ZipReaderTest, EntryNamesChooseThemselves)
{
    // Four pairs in which the first name, read as a mask or in another case, also matches the
    // second: "photo[1].jpg" as a mask means photo1.jpg, and "a*.txt" takes in ab.txt. Taking one
    // must leave its partner.
    const QByteArray names[] = {"photo[1].jpg", "photo1.jpg", "a*.txt", "ab.txt", "docs/x?.txt", "docs/xy.txt", "Report.txt", "report.txt"};
    QVector<Crafted> entries;
    for (const QByteArray &name : names)
        entries.append({name, "data of " + name});
    const QString archive = path(QStringLiteral("masks.zip"));
    const struct
    {
        // "photo*" and "docs/x?.*" are the names of no entry and so work as masks. "REPORT.TXT"
        // names neither report exactly and takes both, while "Report.txt" takes itself alone.
        QString specs;
        QStringList chosen;
    } cases[] = {
        {QStringLiteral("photo[1].jpg\r\n"), {"photo[1].jpg"}},
        {QStringLiteral("a*.txt\r\ndocs\\x?.txt\r\n"), {"a*.txt", "docs/x?.txt"}},
        {QStringLiteral("photo*"), {"photo1.jpg", "photo[1].jpg"}},
        {QStringLiteral("docs/x?.*"), {"docs/x?.txt", "docs/xy.txt"}},
        {QStringLiteral("Report.txt"), {"Report.txt"}},
        {QStringLiteral("\\report.txt"), {"report.txt"}},
        {QStringLiteral("REPORT.TXT"), {"Report.txt", "report.txt"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.specs.toStdString());
        // The archive is written again for each case, as the case ends by removing entries from
        // it.
        writeFile(archive, craftArchive(entries));
        ZipEngine engine;
        engine.setArchivePath(archive);
        engine.setRecurseSubfolders(false);
        engine.setIncludeMasks(c.specs);
        QStringList tested;
        QObject::connect(&engine, &ZipEngine::TestingFile, [&](const QString &name) { tested << name; });
        EXPECT_EQ(engine.StartTest(), ZipResult::Success);
        tested.sort();
        EXPECT_EQ(tested, c.chosen);

        const QString folder = path(QStringLiteral("out"));
        QDir(folder).removeRecursively();
        engine.setExtractFolder(folder);
        EXPECT_EQ(engine.StartUnzip(), ZipResult::Success);
        // The folder docs is listed as well as its files. It is the one path without a dot, so the
        // filter leaves the files.
        EXPECT_EQ(entriesUnder(folder).filter(QStringLiteral(".")), c.chosen);

        // The same engine and patterns go through a test, an extraction and a removal. The removal
        // must come last, since the other two need the entries.
        EXPECT_EQ(engine.StartRemove(), ZipResult::Success);
        QStringList kept;
        for (const QByteArray &name : names) {
            if (!c.chosen.contains(QString::fromUtf8(name)))
                kept.append(QString::fromUtf8(name));
        }
        kept.sort();
        EXPECT_EQ(listEntries(archive), kept);
        EXPECT_TRUE(unzipTests(archive));
    }
}

TEST_F(ZipReaderTest, ExtractionEventsAnswerByReference)
{
    const QString archive = infoZipArchive();
    const QString folder = path(QStringLiteral("out"));
    writeFile(folder + QStringLiteral("/a.txt"), "already there\n", Older);
    ZipEngine engine;
    engine.setArchivePath(archive);
    engine.setExtractFolder(folder);
    engine.setUseStoredPaths(false);
    engine.setIncludeMasks(QStringLiteral("*.txt"));
    engine.setSkipNotExisting(true); // only a.txt exists: the handler takes the others anyway

    QStringList order;
    QMap<QString, bool> existed;
    // The destination and the skip flag come by reference, and what the handler leaves in them is
    // what the engine does. On entry the flag already holds the verdict of the settings: with
    // files that do not exist being skipped, it is the opposite of exists.
    QObject::connect(&engine, &ZipEngine::UnzipPreprocessingFile, [&](const QString &name, QString &destination, bool &skip, bool exists) {
        order << QStringLiteral("pre ") + name;
        existed.insert(name, exists);
        EXPECT_EQ(engine.ActiveOperation(), ZipEngine::UnzipOperation);
        EXPECT_EQ(skip, !exists);
        if (name == QStringLiteral("readonly.txt"))
            return; // left skipped: a SkippingFile follows
        // Turns the verdict round: a.txt exists and would have been taken, but is now skipped, and
        // the others are now written. readonly.txt has returned before this line and keeps the
        // engine's own verdict.
        skip = name == QStringLiteral("a.txt");
        if (name == QStringLiteral("docs/report.txt"))
            destination = folder + QStringLiteral("/renamed.txt");
    });
    QObject::connect(&engine, &ZipEngine::SkippingFile, [&](const QString &name, qint64, int, int reason) {
        order << QStringLiteral("skip %1 %2").arg(name).arg(reason);
    });
    QObject::connect(&engine, &ZipEngine::ProcessCompleted, [&](qint32 total, qint32 processed, qint32 skipped, qint32, qint32, qint32,
                                                                qint32, short, int result) {
        order << QStringLiteral("completed %1 %2 %3 %4").arg(total).arg(processed).arg(skipped).arg(result);
        EXPECT_EQ(engine.ActiveOperation(), ZipEngine::UnzipOperation);
    });
    EXPECT_EQ(engine.StartUnzip(), ZipResult::Success);

    // Four entries match the mask, two are written and two skipped. The skip that the settings
    // decided raises a SkippingFile; the one that the handler chose for a.txt counts in the total
    // but raises none.
    EXPECT_EQ(order, (QStringList{QStringLiteral("pre readonly.txt"),
                                  QStringLiteral("skip readonly.txt %1").arg(ZipResult::SkipNotExists),
                                  QStringLiteral("pre docs/report.txt"), QStringLiteral("pre docs/deep/notes.txt"),
                                  QStringLiteral("pre a.txt"), QStringLiteral("completed 4 2 2 0")}));
    EXPECT_TRUE(existed.value(QStringLiteral("a.txt")));
    EXPECT_EQ(readFile(folder + QStringLiteral("/a.txt")), QByteArray("already there\n"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/renamed.txt")), readFile(path(QStringLiteral("src/docs/report.txt"))));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/notes.txt")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/report.txt")));
    // The settings stay for the next operation.
    EXPECT_EQ(engine.IncludeMasks(), QStringLiteral("*.txt"));
    EXPECT_EQ(engine.ActiveOperation(), ZipEngine::NoOperation);
}

// Testing and extracting one large entry moves the whole operation's progress along
// while the entry is read (stored and deflated entries, each larger than a block), never
// backwards, and ends at 100 %.
TEST_F(ZipReaderTest, ProgressFollowsTheBytesOfALargeEntry)
{
    const QString root = path(QStringLiteral("src"));
    writeFile(root + QStringLiteral("/small.txt"), "small\n");
    // The noise does not shrink, so this entry is as large in the deflated archive as in the
    // stored one, 12 MiB. The repeated text beside it does shrink.
    writeFile(root + QStringLiteral("/large.bin"), noise(12 << 20, 7));
    writeFile(root + QStringLiteral("/large.txt"), sampleText(200000, 5));
    for (const QString &method : {QStringLiteral("-0"), QStringLiteral("-6")}) {
        SCOPED_TRACE(method.toStdString());
        const QString archive = path(QStringLiteral("large%1.zip").arg(method));
        ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), method, archive, QStringLiteral(".")}, root).exitCode, 0);
        for (const bool extracting : {false, true}) {
            SCOPED_TRACE(extracting ? "extract" : "test");
            ZipEngine engine;
            engine.setArchivePath(archive);
            engine.setExtractFolder(path(QStringLiteral("out") + method));
            QList<qint64> processed;
            QList<short> percents;
            QObject::connect(&engine, &ZipEngine::GlobalStatus,
                             [&](qint32, qint32, qint32, short, qint64, qint64 bytesProcessed, qint64, short bytesPercent) {
                                 processed << bytesProcessed;
                                 percents << bytesPercent;
                             });
            EXPECT_EQ(extracting ? engine.StartUnzip() : engine.StartTest(), ZipResult::Success);
            ASSERT_FALSE(percents.isEmpty());
            // Equal neighbours are allowed, as an event may come without new bytes; a step back is
            // not.
            EXPECT_TRUE(std::is_sorted(processed.cbegin(), processed.cend()));
            EXPECT_EQ(percents.last(), 100);
            QList<short> between;
            // Different percentages strictly between 0 and 100 are counted. An engine that
            // reported just at the end of entries would have few of them, because there are three
            // files here and two hold nearly all the bytes.
            for (const short p : percents) {
                if (p > 0 && p < 100 && !between.contains(p))
                    between << p;
            }
            EXPECT_GE(between.size(), 5) << "progress while the large entries were read";
        }
    }
}

TEST_F(ZipReaderTest, FiltersLeaveEntriesOutWithTheirReasons)
{
    const QString archive = infoZipArchive();
    // In sorted order with readonly.txt last, which one of the cases below depends on: it takes
    // all files but the last.
    const QStringList files = {QStringLiteral("a.txt"), QStringLiteral("docs/deep/data.bin"), QStringLiteral("docs/deep/notes.txt"),
                               QStringLiteral("docs/report.txt"), QStringLiteral("readonly.txt")};
    const QStringList folders = {QStringLiteral("docs/"), QStringLiteral("docs/deep/"), QStringLiteral("emptydir/")};
    const struct
    {
        const char *name;
        std::function<void(ZipEngine &)> set;
        // The one reason expected for all the entries that a case skips. Where nothing is skipped
        // the handler is not called, and the value is not looked at.
        int reason;
        // Dates and sizes are expected to shut out files and never folders. A required attribute
        // does shut out folders: asking for read-only leaves readonly.txt and skips four files and
        // three folders.
        QStringList skipped;
    } cases[] = {
        {"after the entries' date", [](ZipEngine &e) { e.setMinFileDate(Newer); }, ZipResult::SkipDate, files},
        {"before the entries' date", [](ZipEngine &e) { e.setMaxFileDate(Older); }, ZipResult::SkipDate, files},
        {"within the dates", [](ZipEngine &e) { e.setMinFileDate(Older); e.setMaxFileDate(Newer); }, ZipResult::SkipNone, {}},
        {"at least 100 bytes", [](ZipEngine &e) { e.setMinFileSize(100); }, ZipResult::SkipSize,
         {QStringLiteral("a.txt"), QStringLiteral("readonly.txt")}},
        {"at most 100 bytes", [](ZipEngine &e) { e.setMaxFileSize(100); }, ZipResult::SkipSize,
         {QStringLiteral("docs/deep/data.bin"), QStringLiteral("docs/deep/notes.txt"), QStringLiteral("docs/report.txt")}},
        {"read-only required", [](ZipEngine &e) { e.setRequiredAttributeMask(1); }, ZipResult::SkipAttributes,
         QStringList(files.begin(), files.end() - 1) + folders},
        {"read-only excluded", [](ZipEngine &e) { e.setExcludedAttributeMask(1); }, ZipResult::SkipAttributes,
         {QStringLiteral("readonly.txt")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ZipEngine engine;
        engine.setArchivePath(archive);
        const QString folder = path(QStringLiteral("out ") + QLatin1String(c.name));
        engine.setExtractFolder(folder);
        c.set(engine);
        QStringList skipped;
        QObject::connect(&engine, &ZipEngine::SkippingFile, [&](const QString &name, qint64, int, int reason) {
            skipped << name;
            EXPECT_EQ(reason, c.reason);
        });
        EXPECT_EQ(engine.StartUnzip(), ZipResult::Success);
        skipped.sort();
        QStringList expected = c.skipped;
        expected.sort();
        EXPECT_EQ(skipped, expected);
        // The skipped events are held against the disk: a file is there exactly when no event
        // named it.
        for (const QString &file : files)
            EXPECT_EQ(QFileInfo::exists(folder + u'/' + file), !c.skipped.contains(file)) << qPrintable(file);
    }
}

TEST_F(ZipReaderTest, AbortFromHandlerKeepsTheExistingFile)
{
    const QString archive = infoZipArchive();
    const QString folder = path(QStringLiteral("out"));
    writeFile(folder + QStringLiteral("/a.txt"), "mine\n", Older);
    ZipEngine engine;
    engine.setArchivePath(archive);
    engine.setExtractFolder(folder);
    QStringList prepared;
    QObject::connect(&engine, &ZipEngine::UnzipPreprocessingFile, [&](const QString &name, QString &, bool &, bool exists) {
        prepared << name;
        // The first existing destination is a.txt, put there by the test. The stop is asked for
        // after the engine has decided to replace the file and before it has done so.
        if (exists)
            engine.setAbortRequested(true);
    });
    EXPECT_EQ(engine.StartUnzip(), ZipResult::Aborted);
    EXPECT_EQ(readFile(folder + QStringLiteral("/a.txt")), QByteArray("mine\n"));
    EXPECT_EQ(prepared.last(), QStringLiteral("a.txt"));
    // What was prepared before a.txt has been written, and a.txt counts on both sides, as it was
    // there from the start and was the last to be prepared. One path more would mean that an entry
    // was written after the stop.
    EXPECT_EQ(entriesUnder(folder).size(), prepared.size()); // nothing after the abort
}

// Over files already in the folder, only sound entries take their place: a damaged
// entry leaves the file there as it was, and files beside the destinations, whatever
// their names, are left alone; no partial file stays behind.
TEST_F(ZipReaderTest, ExtractionReplacesFilesOnlyWithSoundEntries)
{
    QByteArray bytes = craftArchive({{"report.txt", "the new report"}, {"broken.txt", "damaged on the way"}});
    // Both texts have the same length, so offsets and sizes still hold, and the checksum computed
    // by craftArchive no longer fits broken.txt.
    bytes.replace("damaged on", "damaged in");
    const QString archive = path(QStringLiteral("damaged.zip"));
    writeFile(archive, bytes);
    const QString folder = path(QStringLiteral("out"));
    writeFile(folder + QStringLiteral("/report.txt"), "the old report");
    writeFile(folder + QStringLiteral("/broken.txt"), "sound before");
    // A user's file with the very name the engine might give a partial file of report.txt. It may
    // be neither written over nor removed when report.txt is replaced.
    writeFile(folder + QStringLiteral("/report.txt.pendrel-part"), "a file of the user's");

    ZipEngine engine;
    engine.setArchivePath(archive);
    engine.setExtractFolder(folder);
    QMap<QString, int> warnings;
    QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &name, int warning) { warnings.insert(name, warning); });
    EXPECT_NE(engine.StartUnzip(), ZipResult::Success);
    EXPECT_EQ(warnings, (QMap<QString, int>{{QStringLiteral("broken.txt"), ZipResult::WarnCrcError}}));
    EXPECT_EQ(readFile(folder + QStringLiteral("/report.txt")), QByteArray("the new report"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/broken.txt")), QByteArray("sound before"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/report.txt.pendrel-part")), QByteArray("a file of the user's"));
    EXPECT_EQ(entriesUnder(folder), (QStringList{QStringLiteral("broken.txt"), QStringLiteral("report.txt"),
                                               QStringLiteral("report.txt.pendrel-part")}));
}

TEST_F(ZipReaderTest, OperationKindsAbortAndNoSecondOperation)
{
    const QString archive = infoZipArchive();
    ZipEngine engine;
    engine.setArchivePath(archive);
    QList<int> kinds;
    int nested = -1;
    QObject::connect(&engine, &ZipEngine::ZipContentsStatus, [&] { kinds << engine.ActiveOperation(); });
    QObject::connect(&engine, &ZipEngine::TestingFile, [&] {
        kinds << engine.ActiveOperation();
        // Asked from inside a running operation, the engine answers at once with Busy. It must
        // raise no event of its own, which the counts below would show.
        nested = engine.ListArchive(); // refused while the test runs
        engine.setAbortRequested(true); // the Stop button
    });
    QList<int> completed;
    QObject::connect(&engine, &ZipEngine::ProcessCompleted, [&](qint32, qint32, qint32, qint32, qint32, qint32, qint32, short, int result) {
        // The operation and its result go in as a pair. The kind is still set when the completion
        // event comes and not yet reset to none.
        completed << engine.ActiveOperation() << result;
    });
    EXPECT_EQ(engine.ListArchive(), ZipResult::Success);
    EXPECT_EQ(engine.StartTest(), ZipResult::Aborted);
    EXPECT_EQ(nested, ZipResult::Busy);

    // One event for each of the fixture's 8 entries, from the single listing that ran. Had the
    // nested one run as well, there would be more.
    EXPECT_EQ(kinds.count(ZipEngine::ListOperation), 8);
    EXPECT_EQ(kinds.last(), ZipEngine::TestOperation);
    EXPECT_EQ(completed, (QList<int>{ZipEngine::ListOperation, ZipResult::Success, ZipEngine::TestOperation, ZipResult::Aborted}));
}

TEST_F(ZipReaderTest, FirstDiskOfASpannedSetAsksForTheLastDisk)
{
    const QString archive = path(QStringLiteral("set.zip"));
    QByteArray firstDisk;
    // The file begins with the marker of a set's first disk and has no end record, so the
    // directory must be on another disk.
    ZipFormat::Writer(firstDisk).u32(0x08074b50);
    firstDisk += sampleText(5, 1);
    writeFile(archive, firstDisk);

    ZipEngine engine;
    engine.setArchivePath(archive);
    QList<qint32> asked;
    QStringList refusals;
    // How many times OK is answered, each time with a whole archive of one disk (another
    // backup) put in under the set's name; then Cancel.
    int offers = 0;
    QObject::connect(&engine, &ZipEngine::InsertDisk, [&](qint32 disk, bool &inserted) {
        asked << disk;
        refusals << engine.DiskRefusal();
        // Compares first and counts down afterwards. With 0 offers the first question is already
        // answered by Cancel; with 2 the answers are yes, yes and no, which makes three questions.
        inserted = offers-- > 0;
        if (inserted) {
            // QFile::copy does not write over an existing file, so the disk that was in has to go
            // first.
            QFile::remove(archive);
            QFile::copy(infoZipArchive(), archive);
        }
    });
    int completedWith = -1;
    QObject::connect(&engine, &ZipEngine::ProcessCompleted,
                     [&](qint32, qint32, qint32, qint32, qint32, qint32, qint32, short, int result) { completedWith = result; });
    EXPECT_EQ(engine.ListArchive(), ZipResult::DiskRefused);
    EXPECT_EQ(completedWith, ZipResult::DiskRefused);
    // The first disk does not tell how many there are, and the question for the last one comes
    // with the number 0.
    EXPECT_EQ(asked, QList<qint32>{0});

    // The set says it lies on more than one disk: an archive of one disk is not its last,
    // and is refused with the reason each time it is offered.
    asked.clear();
    refusals.clear();
    offers = 2;
    EXPECT_EQ(engine.ListArchive(), ZipResult::DiskRefused);
    EXPECT_EQ(asked, (QList<qint32>{0, 0, 0}));
    const QString whole = QStringLiteral("This disk holds an archive of one disk, not the last disk of this set.");
    // The first question has no reason yet. Each of the next two carries the reason why the disk
    // just offered was not taken, so the text belongs to the previous answer.
    EXPECT_EQ(refusals, (QStringList{QString(), whole, whole}));
}

TEST_F(ZipReaderTest, PasswordsOfBothCiphers)
{
    const QString root = makeTree();
    const QString traditional = path(QStringLiteral("traditional.zip"));
    run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-P"), QStringLiteral("s3cret"), traditional, QStringLiteral(".")}, root);
    const QString aes = path(QStringLiteral("aes.zip"));
    {
        // The writer lives in a block of its own and is gone before the archive is read. It stores
        // the file without its folder, so the entry is called report.txt here and docs/report.txt
        // in the other archive.
        ZipEngine writer;
        writer.setPassword(QStringLiteral("s3cret"));
        writer.setStorePaths(false);
        writer.AddFileSpec(root + QStringLiteral("/docs/report.txt"));
        writer.setArchivePath(aes);
        ASSERT_EQ(writer.StartZip(), ZipResult::Success);
    }
    const QByteArray report = readFile(root + QStringLiteral("/docs/report.txt"));
    for (const QString &archive : {traditional, aes}) {
        SCOPED_TRACE(archive.toStdString());
        const Listing listing = listArchive(archive);
        // Looks for the name with its folder first and falls back to the bare name, which covers
        // both archives.
        EXPECT_TRUE(listing.entries.value(QStringLiteral("docs/report.txt"), listing.entries.value(QStringLiteral("report.txt"))).encrypted);

        ZipEngine engine;
        engine.setArchivePath(archive);
        engine.setIncludeMasks(QStringLiteral("report.txt"));
        const QString wrong = path(QStringLiteral("wrong"));
        engine.setExtractFolder(wrong);
        engine.setUseStoredPaths(false);
        // The older cipher checks a password by a single byte, so about one wrong password in 256
        // gets through and fails later as damaged data. The guess must therefore be one that this
        // archive turns down at the check, or the warning would be a different one.
        const QString guess = refusedPassword(archive);
        ASSERT_FALSE(guess.isEmpty());
        engine.setArchivePassword(guess);
        QList<int> warnings;
        QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &, int warning) { warnings << warning; });
        EXPECT_EQ(engine.StartUnzip(), ZipResult::NoFileRestoredPassword);
        EXPECT_EQ(warnings, QList<int>{ZipResult::WarnWrongPassword});
        // The folder itself may not appear either: with no file restored, nothing is made on disk.
        EXPECT_FALSE(QFileInfo::exists(wrong));

        // The same engine goes on with the right password, so the earlier refusal must not have
        // stuck to it.
        engine.setArchivePassword(QStringLiteral("s3cret"));
        const QString right = path(QStringLiteral("right"));
        engine.setExtractFolder(right);
        EXPECT_EQ(engine.StartUnzip(), ZipResult::Success);
        EXPECT_EQ(readFile(right + QStringLiteral("/report.txt")), report);
        // Both archives extract into this folder, and the file of the first must not be there to
        // pass for the second's.
        QDir(right).removeRecursively();
    }
}

TEST_F(ZipReaderTest, ArchiveInformationMatchesZipinfoTotals)
{
    const QString archive = infoZipArchive();
    ZipEngine engine;
    engine.setArchivePath(archive);
    qint32 files = 0;
    qint64 compressed = 0;
    qint64 uncompressed = 0;
    short ratio = 0;
    // Starts as true, so that the expected false can come only from the call.
    bool spanned = true;
    ASSERT_EQ(engine.GetArchiveInfo(files, compressed, uncompressed, ratio, spanned), ZipResult::Success);
    // "8 files, 12345 bytes uncompressed, 6789 bytes compressed:  45.0%"
    const QString totals = run(QStringLiteral("zipinfo"), {QStringLiteral("-t"), archive}).output;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+) files, (\\d+) bytes uncompressed, (\\d+) bytes compressed: +([\\d.]+)%")).match(totals);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(totals);
    EXPECT_EQ(files, m.captured(1).toInt());
    EXPECT_EQ(uncompressed, m.captured(2).toLongLong());
    EXPECT_EQ(compressed, m.captured(3).toLongLong());
    // zipinfo prints one decimal place and the engine gives a whole percentage, so the printed
    // figure is rounded before the comparison.
    EXPECT_EQ(ratio, qRound(m.captured(4).toDouble()));
    EXPECT_FALSE(spanned);

    engine.setArchivePath(path(QStringLiteral("missing.zip")));
    EXPECT_EQ(engine.GetArchiveInfo(files, compressed, uncompressed, ratio, spanned), ZipResult::ArchiveUnreadable);
}

TEST_F(ZipReaderTest, HundredThousandEntriesListInUnderASecond)
{
    // Each entry keeps its access time only in the local header, as Info-ZIP writes it.
    QByteArray central;
    // The field starts with a byte of flags, where 3 announces a modification and an access time.
    // The directory's copy then holds the first of them alone, and the local copy further down
    // holds both, so the access time takes a look at the local header of each entry.
    ZipFormat::Writer(central).u8(3).u32(quint32(Modified.toSecsSinceEpoch()));
    QByteArray local;
    ZipFormat::Writer(local).u8(3).u32(quint32(Modified.toSecsSinceEpoch())).u32(quint32(Accessed.toSecsSinceEpoch()));
    QVector<Crafted> entries;
    constexpr int Count = 100000;
    entries.reserve(Count);
    // A hundred folders of a thousand files: entry 12345 is folder12/file12345.txt, with its
    // number as content.
    for (int i = 0; i < Count; ++i)
        entries.append({QStringLiteral("folder%1/file%2.txt").arg(i / 1000).arg(i).toUtf8(), QByteArray::number(i), 0100644,
                        ZipFormat::extraField(ZipFormat::TagExtendedTimestamp, central),
                        ZipFormat::extraField(ZipFormat::TagExtendedTimestamp, local)});
    const QString archive = path(QStringLiteral("big.zip"));
    writeFile(archive, craftArchive(entries));

    ZipEngine engine;
    engine.setArchivePath(archive);
    int listed = 0;
    QDateTime lastAccessed;
    QObject::connect(&engine, &ZipEngine::ListingFile,
                     [&](const QString &, const QString &, qint64, qint64, short, int, quint32, const QDateTime &,
                         const QDateTime &accessed) {
                         ++listed;
                         lastAccessed = accessed;
                     });
    // The processor time of the whole process (every thread), best of three runs: the
    // wall time of a test that runs beside others measures the machine, not the listing.
    const auto processMilliseconds = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        // Whole milliseconds: 1 second and 234567890 nanoseconds give 1234.
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    };
    // The sanitizer build keeps a bound against work that grows out of line, not one on speed.
    constexpr qint64 Limit = TestEnvironment::Sanitized ? 10000 : 1000;
    // Starts at the largest value, so the first run always takes place. The loop ends as soon as
    // one run stays under the limit, and the second and third are needed just after a slow one.
    qint64 fastest = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 3 && fastest >= Limit; ++run) {
        listed = 0;
        const qint64 start = processMilliseconds();
        EXPECT_EQ(engine.ListArchive(), ZipResult::Success);
        fastest = std::min(fastest, processMilliseconds() - start);
        EXPECT_EQ(listed, Count);
        // Checks that the fast path did not leave out the local headers: the access time of the
        // last entry can come from nowhere else.
        EXPECT_EQ(lastAccessed, Accessed);
    }
    EXPECT_LT(fastest, Limit);
}

// A listing gives back the directory's memory of the entries it has passed, in whole
// large pages: the entries after them read whole, wherever a page's end falls in their
// records or places, and a listing of many entries on several threads lists each as it is.
TEST_F(ZipReaderTest, EntriesAfterThoseGivenBackReadWhole)
{
    constexpr int Count = 60000;
    constexpr quint64 LargePage = 2 << 20;
    const auto nameOf = [](quint64 i) {
        // Names of uneven length, so that the ends of the records move about against the pages.
        // Entry 10 has 70 % 61 = 9 letters n and is called "d10/nnnnnnnnn10".
        return "d" + QByteArray::number(i % 37) + '/' + QByteArray(int(i * 7 % 61), 'n') + QByteArray::number(i);
    };
    QVector<Crafted> entries;
    // Where each large page of the directory and of the places ends: the entries around.
    QList<quint64> around;
    quint64 at = 0;
    for (quint64 i = 0; i < Count; ++i) {
        entries.append({nameOf(i), QByteArray::number(i)});
        // The entries have neither extra fields nor comments, so a record is the constant part and
        // the name.
        const quint64 next = at + ZipFormat::CentralHeaderSize + quint64(entries.last().name.size());
        // True when the record ends in another large page than it starts in, or when the array of
        // places passes from one page to the next at this entry. The entry before, the entry
        // itself and the two after it are then tried.
        if (next / LargePage != at / LargePage || (i + 1) * sizeof(ZipDirectReader::Place) / LargePage != i * sizeof(ZipDirectReader::Place) / LargePage)
            around << i - 1 << i << i + 1 << i + 2;
        at = next;
    }
    // Three crossings of four entries each make twelve. If records or places became smaller, there
    // might be no page end left to test, and this line would say so.
    ASSERT_GE(around.size(), 12) << "two large pages of records and one of places";
    const QString archive = path(QStringLiteral("given.zip"));
    writeFile(archive, craftArchive(entries));

    for (const quint64 first : around) {
        // A new reader for each position, so the memory given back is just that before this entry
        // and not what an earlier round had released. The entry at the border and the next one are
        // then read.
        ZipArchiveReader reader;
        ASSERT_EQ(reader.open(archive, QString(), ZipArchiveReader::NoHeaderCheck), ZipResult::Success);
        reader.giveBackEntriesBefore(first);
        for (quint64 i = first; i < first + 2; ++i) {
            const ZipEntryInfo entry = reader.entry(i);
            ASSERT_EQ(entry.name, QString::fromLatin1(nameOf(i))) << i;
            ASSERT_EQ(entry.size, quint64(QByteArray::number(i).size())) << i;
        }
    }

    ZipEngine engine;
    engine.setWorkerThreads(8);
    engine.setArchivePath(archive);
    QStringList listed;
    QObject::connect(&engine, &ZipEngine::ListingFile, [&](const QString &name, const QString &, qint64 size) {
        listed << name + u' ' + QString::number(size);
    });
    // The second run lists from an engine whose first listing has already given its memory back,
    // and must show the same.
    for (int run = 0; run < 2; ++run) {
        listed.clear();
        ASSERT_EQ(engine.ListArchive(), ZipResult::Success);
        ASSERT_EQ(listed.size(), Count);
        for (quint64 i = 0; i < Count; ++i)
            ASSERT_EQ(listed[qsizetype(i)], QString::fromLatin1(nameOf(i)) + u' ' + QString::number(QByteArray::number(i).size()));
    }
}

} // namespace

namespace {

// Every event of a test or an extraction, in the order raised, into `events`.
void recordEvents(ZipEngine &engine, QStringList &events)
{
    // Events become lines of text, so that two runs can be compared as lists and a difference
    // reads well. The list belongs to the caller and has to stay alive as long as the engine may
    // raise events.
    QObject::connect(&engine, &ZipEngine::TestingFile, [&events](const QString &name) { events << QStringLiteral("testing ") + name; });
    QObject::connect(&engine, &ZipEngine::FileStatus, [&events](const QString &name, qint64, qint64, qint64 done, short, short, bool completed) {
        // The bytes done are written, not the percentage. "status dir3/large10.bin 1048576 0"
        // means that 1 MiB has been read and the entry is not complete.
        events << QStringLiteral("status %1 %2 %3").arg(name).arg(done).arg(completed);
    });
    QObject::connect(&engine, &ZipEngine::GlobalStatus, [&events](qint32 total, qint32 processed, qint32 skipped) {
        events << QStringLiteral("global %1 %2 %3").arg(total).arg(processed).arg(skipped);
    });
    QObject::connect(&engine, &ZipEngine::SkippingFile, [&events](const QString &name, qint64, int, int reason) {
        events << QStringLiteral("skip %1 %2").arg(name).arg(reason);
    });
    QObject::connect(&engine, &ZipEngine::Warning, [&events](const QString &name, int warning) {
        events << QStringLiteral("warning %1 %2").arg(name).arg(warning);
    });
    QObject::connect(&engine, &ZipEngine::ProcessCompleted, [&events](qint32 total, qint32 processed, qint32 skipped, qint32 bytes,
                                                                      qint32 bytesProcessed, qint32 bytesSkipped, qint32 output,
                                                                      short, int result) {
        events << QStringLiteral("completed %1 %2 %3 %4 %5 %6 %7 %8")
                      .arg(total).arg(processed).arg(skipped).arg(bytes).arg(bytesProcessed).arg(bytesSkipped).arg(output).arg(result);
    });
}

// What a folder holds: each path with its kind, permissions, time and content (or
// link target).
QStringList folderState(const QString &folder)
{
    QStringList state;
    for (const QString &name : entriesUnder(folder)) {
        const QString file = folder + u'/' + name;
        struct stat st;
        // lstat describes a link itself, where stat would describe what it points to. The mode is
        // written in octal with its type bits, so a link, a folder and a file cannot be taken for
        // one another.
        lstat(QFile::encodeName(file).constData(), &st);
        QString line = QStringLiteral("%1 %2").arg(name).arg(st.st_mode, 0, 8);
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            // readlink writes no zero at the end, so the length it returns is needed to make the
            // string. On failure it returns -1, which is raised to 0 and gives an empty target.
            const ssize_t length = readlink(QFile::encodeName(file).constData(), target, sizeof target);
            line += QStringLiteral(" -> ") + QString::fromUtf8(target, std::max<ssize_t>(length, 0));
        }
        else if (S_ISREG(st.st_mode))
            line += QStringLiteral(" %1 %2").arg(st.st_mtim.tv_sec).arg(QString::fromLatin1(readFile(file).toHex().left(64)));
        state << line;
    }
    return state;
}

// Entries are described for the events of each entry only where a handler listens to
// them: without one, a test and an extraction warn of the same entries in the same
// order, count the same totals and write the same files as with one.
TEST_F(ZipReaderTest, WithoutHandlersForEachEntryWarningsTotalsAndFilesAreTheSame)
{
    QVector<Crafted> entries;
    for (int i = 0; i < 200; ++i) {
        entries.append(Crafted{"dir" + QByteArray::number(i % 5) + "/small" + QByteArray::number(i) + ".txt",
                               sampleText(1 + i % 4, i)});
        // True for 30, 100 and 170, which gives the three damaged entries counted at the end.
        if (i % 70 == 30)
            entries.append(Crafted{"broken" + QByteArray::number(i) + ".txt", "damaged on the way " + QByteArray::number(i)});
    }
    entries.append(Crafted{"large.bin", noise(3 << 20, 7)});
    entries.append(Crafted{"empty/", "", 040755});
    const QString archive = path(QStringLiteral("quiet.zip"));
    writeFile(archive, craftArchive(entries).replace("damaged on the way", "damaged in the way"));

    QMap<bool, QStringList> tests, extractions, states;
    for (const bool listening : {true, false}) {
        for (const bool extract : {false, true}) {
            SCOPED_TRACE(QStringLiteral("listening %1, extract %2").arg(listening).arg(extract).toStdString());
            ZipEngine engine;
            engine.setArchivePath(archive);
            // The lists of a test and of an extraction are kept apart, each under whether a
            // handler listened, so the comparison below is between runs of the same kind.
            QStringList &events = extract ? extractions[listening] : tests[listening];
            int eachEntry = 0;
            if (listening) {
                // These two handlers are the one difference between the runs. They count and
                // record nothing, since the lists must be equal with and without them.
                QObject::connect(&engine, &ZipEngine::TestingFile, [&eachEntry] { ++eachEntry; });
                QObject::connect(&engine, &ZipEngine::FileStatus, [&eachEntry] { ++eachEntry; });
            }
            QObject::connect(&engine, &ZipEngine::Warning, [&events](const QString &name, int warning) {
                events << QStringLiteral("warning %1 %2").arg(name).arg(warning);
            });
            QObject::connect(&engine, &ZipEngine::ProcessCompleted64,
                             [&events](qint32 total, qint32 processed, qint32 skipped, quint32 bytes, quint32,
                                       quint32 bytesProcessed, quint32, quint32 bytesSkipped, quint32, quint32 output,
                                       quint32, short, int result) {
                                 events << QStringLiteral("completed %1 %2 %3 %4 %5 %6 %7 %8")
                                               .arg(total).arg(processed).arg(skipped).arg(bytes).arg(bytesProcessed)
                                               .arg(bytesSkipped).arg(output).arg(result);
                             });
            const QString folder = path(QStringLiteral("out%1").arg(listening));
            engine.setExtractFolder(folder);
            EXPECT_EQ(extract ? engine.StartUnzip() : engine.StartTest(), ZipResult::CompletedWithErrors);
            EXPECT_EQ(eachEntry > 0, listening);
            if (extract)
                states[listening] = folderState(folder);
        }
    }
    EXPECT_EQ(tests[true].filter(QStringLiteral("warning broken")).size(), 3);
    EXPECT_EQ(tests[true], tests[false]);
    EXPECT_EQ(extractions[true], extractions[false]);
    EXPECT_EQ(states[true], states[false]);
    // Two empty folders would be equal as well, so the small files at least have to be there.
    EXPECT_GE(states[false].size(), 200);
}

// Entries are worked on side by side, yet every event comes in the archive's order and
// a run on many threads raises exactly what a run on one does, with the same files on
// disk: many small entries around large ones (read in several blocks), folders, links,
// a damaged entry, names that lead outside, and entries that lead to the same place
// (the same name three times, a file where a later entry needs a folder, a link where
// a later entry would write through it).
TEST_F(ZipReaderTest, ThreadsRaiseTheSameEventsInArchiveOrderAsOneThread)
{
    const QString outside = path(QStringLiteral("outside"));
    QVector<Crafted> entries;
    for (int i = 0; i < 300; ++i) {
        const QByteArray folder = "dir" + QByteArray::number(i % 7) + '/';
        // True for 10, 60 and so on up to 260, six entries of a little over 1.5 MiB. Entry 10 goes
        // to dir3 and has 1572874 bytes, so it takes two blocks of 1 MiB, and an event in the
        // middle of it can be expected.
        if (i % 50 == 10)
            entries.append(Crafted{folder + "large" + QByteArray::number(i) + ".bin", noise((3 << 20) / 2 + i, quint32(i))});
        entries.append(Crafted{folder + "small" + QByteArray::number(i) + ".txt", sampleText(1 + i % 5, i)});
        if (i % 60 == 20)
            entries.append(Crafted{"broken" + QByteArray::number(i) + ".txt", "damaged on the way " + QByteArray::number(i)});
    }
    entries.append(Crafted{"file-first", "a file"});
    entries.append(Crafted{"file-first/below.txt", "cannot be below a file"});
    entries.append(Crafted{"link", outside.toUtf8(), 0120777});
    entries.append(Crafted{"link/escape.txt", "never written outside"});
    entries.append(Crafted{"relative-link", "dir1/small1.txt", 0120777});
    entries.append(Crafted{"../escape.txt", "refused"});
    entries.append(Crafted{"empty/", "", 040755});
    const auto damaged = [](QByteArray bytes) { return bytes.replace("damaged on the way", "damaged in the way"); };
    const QString archive = path(QStringLiteral("many.zip"));
    writeFile(archive, damaged(craftArchive(entries)));
    // A test refuses names that come twice; an extraction takes the last.
    QVector<Crafted> twice = entries;
    // Puts copies at 0, 60, 120, 180 and 240, far enough apart that other entries are worked on
    // between them. With the one appended below there are six, and that last one must win.
    for (int i = 0; i < 5; ++i)
        twice.insert(i * 60, Crafted{"same.txt", "version " + QByteArray::number(i)});
    twice.append(Crafted{"same.txt", "the last version"});
    const QString archiveWithTwice = path(QStringLiteral("twice.zip"));
    writeFile(archiveWithTwice, damaged(craftArchive(twice)));

    QMap<int, QStringList> tests, extractions, states;
    QMap<int, int> testResults, extractResults;
    // The run with one thread is the reference. Each number of threads gets its own engines and
    // its own folder, out1 and out8, and the lists are filed under that number.
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        ZipEngine tester;
        tester.setWorkerThreads(threads);
        tester.setArchivePath(archive);
        recordEvents(tester, tests[threads]);
        testResults[threads] = tester.StartTest();

        ZipEngine extractor;
        extractor.setWorkerThreads(threads);
        extractor.setArchivePath(archiveWithTwice);
        const QString folder = path(QStringLiteral("out%1").arg(threads));
        extractor.setExtractFolder(folder);
        recordEvents(extractor, extractions[threads]);
        extractResults[threads] = extractor.StartUnzip();
        states[threads] = folderState(folder);
    }
    EXPECT_EQ(testResults[1], ZipResult::CompletedWithErrors);
    EXPECT_EQ(extractResults[1], ZipResult::CompletedWithErrors);
    EXPECT_EQ(testResults[8], testResults[1]);
    EXPECT_EQ(extractResults[8], extractResults[1]);
    // Compared as whole lists, so an event more, an event fewer or two in another order all count
    // as a difference.
    EXPECT_EQ(tests[8], tests[1]);
    EXPECT_EQ(extractions[8], extractions[1]);
    EXPECT_EQ(states[8], states[1]);

    // The order is the archive's: each entry's events before the next entry's.
    QStringList order;
    for (const QString &event : tests[1]) {
        // The word and its space are eight characters, and the rest is the name. The names include
        // those an extraction refuses, as a test announces them too.
        if (event.startsWith(QStringLiteral("testing ")))
            order << event.mid(8);
    }
    QStringList names;
    for (const Crafted &entry : entries)
        names << QString::fromUtf8(entry.name);
    EXPECT_EQ(order, names);
    // Large entries report their progress before they complete.
    EXPECT_TRUE(tests[1].contains(QStringLiteral("status dir3/large10.bin 1048576 0")));
    EXPECT_TRUE(extractions[1].contains(QStringLiteral("status dir3/large10.bin 1048576 0")));
    EXPECT_TRUE(tests[1].contains(QStringLiteral("warning broken20.txt %1").arg(ZipResult::WarnCrcError)));

    const QString folder = path(QStringLiteral("out8"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/same.txt")), QByteArray("the last version"));
    // A file or link where later entries need a folder gives way to the folder.
    for (const char *name : {"file-first", "link"}) {
        EXPECT_TRUE(extractions[8].contains(QStringLiteral("warning %1 %2").arg(QLatin1String(name)).arg(ZipResult::WarnFolderInTheWay)))
            << name;
        EXPECT_TRUE(tests[8].contains(QStringLiteral("warning %1 %2").arg(QLatin1String(name)).arg(ZipResult::WarnFolderInTheWay)))
            << name;
    }
    EXPECT_EQ(readFile(folder + QStringLiteral("/file-first/below.txt")), QByteArray("cannot be below a file"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/link/escape.txt")), QByteArray("never written outside"));
    EXPECT_TRUE(extractions[8].contains(QStringLiteral("warning broken20.txt %1").arg(ZipResult::WarnCrcError)));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/broken20.txt")));
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/link")).isSymLink());
    // The link points to a folder that was never made. If the entry below it had been written
    // through the link, or the link followed to make its folder, it would exist now.
    EXPECT_FALSE(QFileInfo::exists(outside));
    // This is where "../escape.txt" would lie, one level above the folder extracted into.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("escape.txt"))));
}

// In a long archive, entries that lead to the same place are judged together also where
// tens of thousands of entries lie between them (the last of a name is restored, a
// folder before a file of its name), and a folder entry far ahead of its files takes its
// stored mode once they are written.
TEST_F(ZipReaderTest, PlacesMetFarApartKeepTheArchivesOrder)
{
    constexpr int Between = 40000;
    QVector<Crafted> entries;
    entries.append(Crafted{"same.txt", "the first version"});
    // The folder may not be written to by its own mode. Were that mode set when the entry is
    // reached, an ordinary user could no longer make inside.txt in it some 40000 entries later.
    entries.append(Crafted{"locked/", "", 040555});
    entries.append(Crafted{"late", "a folder's name, taken by a file first"});
    for (int i = 0; i < Between; ++i)
        entries.append(Crafted{"d" + QByteArray::number(i % 100) + "/f" + QByteArray::number(i), QByteArray::number(i)});
    entries.append(Crafted{"late/below.txt", "cannot be below a file"});
    entries.append(Crafted{"locked/inside.txt", "written before its folder takes its mode"});
    entries.append(Crafted{"same.txt", "the last version"});
    // Entry 7 of the loop is the file d7/f7, and this folder has the same path. The folder wins
    // although it comes last.
    entries.append(Crafted{"d7/f7/", "", 040755}); // a folder where a file was made long before
    const QString archive = path(QStringLiteral("far.zip"));
    writeFile(archive, craftArchive(entries));

    ZipEngine extractor;
    extractor.setWorkerThreads(8);
    extractor.setArchivePath(archive);
    const QString folder = path(QStringLiteral("out"));
    extractor.setExtractFolder(folder);
    QStringList warnings;
    QObject::connect(&extractor, &ZipEngine::Warning,
                     [&](const QString &name, int warning) { warnings << QStringLiteral("%1 %2").arg(name).arg(warning); });
    EXPECT_EQ(extractor.StartUnzip(), ZipResult::CompletedWithErrors);
    // The warnings name the entries that gave way and come in those entries' order: the first
    // same.txt, then the file late, then the file d7/f7. The entries that took their places are
    // not warned of.
    EXPECT_EQ(warnings, QStringList({QStringLiteral("same.txt %1").arg(ZipResult::WarnNameRepeated),
                                     QStringLiteral("late %1").arg(ZipResult::WarnFolderInTheWay),
                                     QStringLiteral("d7/f7 %1").arg(ZipResult::WarnFolderInTheWay)}));
    EXPECT_EQ(readFile(folder + QStringLiteral("/same.txt")), QByteArray("the last version"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/locked/inside.txt")), QByteArray("written before its folder takes its mode"));
    struct stat locked;
    ASSERT_EQ(::stat(QFile::encodeName(folder + QStringLiteral("/locked")).constData(), &locked), 0);
    // The type bits are masked off, so 040555 is compared as 0555. The mode is the stored one
    // although a file was made in the folder.
    EXPECT_EQ(locked.st_mode & 07777, 0555u);
    EXPECT_EQ(readFile(folder + QStringLiteral("/late/below.txt")), QByteArray("cannot be below a file"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/d7/f7")).isDir());
    // 40000 paths of the loop, 100 folders and 5 others make 40105. The path d7/f7 counts once, as
    // the folder took the file's place.
    EXPECT_EQ(entriesUnder(folder).size(), Between + 100 + 5)
        << "every file but d7/f7, which is a folder, the folders d0 to d99, and same.txt, locked, its file, late and its file";
}

// Restored modes lose the write bits for group and others that the user's mask removes
// (a folder stored as 0777 and files stored as 0666 do not become writable by all under
// umask 022); the other bits stay as stored, whatever else the mask removes.
TEST_F(ZipReaderTest, RestoredModesLoseTheWriteBitsTheMaskRemoves)
{
    // Mask 022 turns 0777 into 0755 and leaves 0640 alone, which has no write bit for group or
    // others. Mask 077 turns 0666 into 0644 and not into 0600: of its bits just the two write bits
    // 022 are applied, and the read bits stay.
    const struct
    {
        mode_t mask;
        QByteArray name;
        quint32 stored;
        mode_t restored;
    } cases[] = {
        {022, "open/", 040777, 0755},         {022, "open/all.txt", 0100666, 0644}, {022, "run.sh", 0100777, 0755},
        {022, "private.txt", 0100640, 0640},  {002, "team/", 040777, 0775},         {002, "team/all.txt", 0100666, 0664},
        {077, "readable.txt", 0100666, 0644},
    };
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
        SCOPED_TRACE(mask);
        QVector<Crafted> entries;
        for (const auto &c : cases) {
            // Folder entries end in a slash and have no data. Files hold their own name.
            if (c.mask == mask)
                entries.append(Crafted{c.name, c.name.endsWith('/') ? QByteArray() : c.name, c.stored});
        }
        const QString archive = path(QStringLiteral("modes.zip"));
        writeFile(archive, craftArchive(entries));
        const QString folder = path(QStringLiteral("modes-%1").arg(mask, 0, 8));
        // The mask belongs to the whole process, so it is changed after the archive is written and
        // put back right after the extraction. No check that could leave the test stands in
        // between, as the other mask would then stay for the tests that follow.
        const mode_t before = ::umask(mask);
        ZipEngine extractor;
        extractor.setArchivePath(archive);
        extractor.setExtractFolder(folder);
        const int result = extractor.StartUnzip();
        ::umask(before);
        EXPECT_EQ(result, ZipResult::Success);
        for (const auto &c : cases) {
            if (c.mask != mask)
                continue;
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(folder + u'/' + QString::fromUtf8(c.name)).constData(), &st), 0) << c.name.data();
            EXPECT_EQ(st.st_mode & 07777, c.restored) << c.name.data();
        }
    }
}

// A stop asked for while entries are worked on side by side ends the run at once: no
// partial file stays behind, and every file that appeared is whole.
TEST_F(ZipReaderTest, AbortStopsEveryThreadPromptly)
{
    QVector<Crafted> entries;
    QMap<QString, QByteArray> contents;
    // One file in twenty has 1 MiB and the others 40000 bytes, so that when the stop comes some
    // threads can be in the middle of a large entry while others finish small ones.
    for (int i = 0; i < 400; ++i) {
        const QByteArray name = "f" + QByteArray::number(i) + ".bin";
        entries.append(Crafted{name, noise(i % 20 == 0 ? (1 << 20) : 40000, quint32(i))});
        contents.insert(QString::fromLatin1(name), entries.last().data);
    }
    const QString archive = path(QStringLiteral("stop.zip"));
    writeFile(archive, craftArchive(entries));

    for (const bool extract : {false, true}) {
        SCOPED_TRACE(extract ? "extraction" : "test");
        ZipEngine engine;
        engine.setWorkerThreads(8);
        engine.setArchivePath(archive);
        const QString folder = path(QStringLiteral("stopped"));
        engine.setExtractFolder(folder);
        int completed = 0;
        QObject::connect(&engine, &ZipEngine::FileStatus, [&](const QString &, qint64, qint64, qint64, short, short, bool done) {
            // The count grows with completed entries alone, and the stop is asked for once, at the
            // thirtieth.
            if (done && ++completed == 30)
                engine.setAbortRequested(true);
        });
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(extract ? engine.StartUnzip() : engine.StartTest(), ZipResult::Aborted);
        EXPECT_LT(clock.elapsed(), TestEnvironment::HangGuardMilliseconds) << "guards an abort left unheard";
        if (!extract)
            continue;
        // Workers may have finished entries whose events were still on their way.
        const QStringList files = entriesUnder(folder);
        // The thirty entries reported as complete must be on disk. There may be more, but the
        // names have no folders, so each path found is a file from the archive.
        EXPECT_GE(files.size(), 30);
        for (const QString &file : files)
            EXPECT_EQ(readFile(folder + u'/' + file), contents.value(file)) << qPrintable(file);
    }
}

} // namespace
