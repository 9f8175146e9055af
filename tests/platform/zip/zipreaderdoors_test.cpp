// The reader's doors. Where an archive begins and ends is decided by one door
// (ZipArchiveStart), for the engine's reader and the extractor alike: from the end records
// first, from the first local header where the file places it (its start, a split mark,
// our extractor's block) only where they are not sound; the engine alone then looks for
// the first whole entry behind another front (ZipCutArchive's firstHeader). A search of
// end records, a check or search of the local header's signature anywhere else, or a
// search of the extractor's block, is a way around it: two readers that decide apart
// read two archives of one file, or take a front's bytes for the archive. An entry's name is
// judged by one function (ZipExtractPath::place, with ZipArchiveOperation::nameRefusal on
// it for Test) for Test, Restore and the viewer's marks alike, and an entry behind a link
// an earlier entry made by ZipLinkPlaces: another judgement lets Test pass, or the viewer
// leave unmarked, what Restore refuses. A new
// place fails here until it goes through its door or is listed with why it may not.
#include "tests/testmain/testenvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A source without its comments (strings kept: a signature may be spelled in one).
QString readerDoorCode(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression token(QStringLiteral(R"---("(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)+'|//[^\n]*|/\*[\s\S]*?\*/)---"));
    const QString source = QString::fromUtf8(file.readAll());
    QString code;
    qsizetype done = 0;
    for (auto match = token.globalMatch(source); match.hasNext();) {
        const auto found = match.next();
        code += source.mid(done, found.capturedStart() - done);
        if (!found.captured().startsWith(u'/'))
            code += found.captured();
        done = found.capturedEnd();
    }
    return code + source.mid(done);
}

// Every folder of the program's sources.
const QStringList ReaderDoorSources = {QStringLiteral("program"), QStringLiteral("platform"), QStringLiteral("shortcutbar"),
                                       QStringLiteral("listbox"), QStringLiteral("tooltip")};

// How many times each source below `tops` (relative to the source folder) matches.
QMap<QString, int> readerDoorScan(const QRegularExpression &pattern, const QStringList &tops = ReaderDoorSources)
{
    QMap<QString, int> found;
    const QString root = TestEnvironment::sourceDir();
    for (const QString &top : tops) {
        QDirIterator files(root + u'/' + top, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const qsizetype count = readerDoorCode(path).count(pattern);
            if (count > 0)
                found.insert(path.mid(root.size() + 1), int(count));
        }
    }
    return found;
}

struct ReaderDoorPlace
{
    const char *file;
    int count;
    const char *why;
};

// Compares what the scan found with the door and the places listed.
void expectOnlyListed(const QMap<QString, int> &found, const QList<ReaderDoorPlace> &listed)
{
    QMap<QString, int> expected;
    for (const ReaderDoorPlace &place : listed)
        expected[QString::fromLatin1(place.file)] += place.count;
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        EXPECT_EQ(it.value(), expected.value(it.key())) << it.key().toStdString() << ": a place around the door, or one gone";
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_TRUE(found.contains(it.key())) << it.key().toStdString() << " is listed but holds none";
}

} // namespace

// The end records' signatures, by name or by their bytes, and the door's own functions:
// only in the door, where the records are written, and where the engine and the
// extractor ask the door.
TEST(ReaderDoors, WhereAnArchiveBeginsIsDecidedThroughOneDoor)
{
    const QRegularExpression pattern(QStringLiteral(R"(\b(?:Zip64)?EndSignature\b|\bZip64LocatorSignature\b|0x060[56]4b50|0x07064b50|PK\\x0[56]\\x0[567]|\bZipArchiveStart::(?:endRecords|endRecordsAfter|knownStart)\s*\()"),
                                     QRegularExpression::CaseInsensitiveOption);
    expectOnlyListed(readerDoorScan(pattern), {
        {"platform/zip/ziparchivestart.cpp", 3, "the door: the end records' signatures"},
        {"platform/zip/zipformat.h", 6, "the signatures' definitions"},
        {"platform/zip/zipformat.cpp", 5, "writes the end records, and the engine asks the door for them"},
        {"platform/zip/zipcutarchive.cpp", 1, "the engine asks the door where the file places the first entry"},
        {"platform/zip/sfx/sfxarchive.cpp", 3, "the extractor asks the door"},
    });
}

// The local header's signature, by name or by its bytes, and the extractor's block or its
// search: only where the first entry is found, and where a header is read at the place a
// record gives.
TEST(ReaderDoors, TheFirstEntryIsFoundThroughOneDoor)
{
    const QRegularExpression pattern(QStringLiteral(R"(\bLocalHeaderSignature\b|0x04034b50|PK\\x03\\x04|\\x50\\x4b\\x03\\x04|\barchiveStart\s*\(|\bZipSelfExtractorBlock::Mark\b|\bBlockMark\b)"),
                                     QRegularExpression::CaseInsensitiveOption);
    const QMap<QString, int> found = readerDoorScan(pattern);
    expectOnlyListed(found, {
        {"platform/zip/ziparchivestart.cpp", 2, "the door: where the file places the first entry (its start, a split mark, our block), and the header of a stored entry that holds an archive"},
        {"platform/zip/zipcutarchive.cpp", 1, "the first whole entry behind another front where the end records are not sound, and the scan of the entries from it"},
        {"platform/zip/zipselfextractorblock.h", 1, "the door for our block, shared with the extractor"},
        {"platform/zip/zipselfextractorblock.cpp", 1, "the door for our block, shared with the extractor"},
        {"platform/zip/zipselfextractor.cpp", 2, "writes the block"},
        {"platform/zip/zipformat.h", 2, "the signature's definition"},
        {"platform/zip/zipformat.cpp", 5, "writes a local header, reads one at the place given"},
        {"platform/zip/zipdirectreader.cpp", 2, "reads an entry's header at the place its record gives"},
        {"platform/zip/zipsplitset.cpp", 2, "reads an entry's header at the place its record gives"},
        {"platform/zip/sfx/sfxarchive.cpp", 4, "the extractor (without Qt): its signature, an entry's header at the place its record gives, and the walk from the first entry the door places"},
    });
}

// What makes an entry refused before anything is written (the codes of a refusal) and
// the rules that place an entry below a folder, refuse its name or find it behind a link
// an earlier entry made: only in the judgement, its rules and the texts of its codes, in
// the restore that places the entries it judged, and in the viewer that marks what a
// restore refuses. Where entries are read, ".." or a drive is looked at only by those
// rules, or where no entry's name is judged.
TEST(ReaderDoors, AnEntrysNameIsJudgedThroughOneDoor)
{
    const QRegularExpression judgement(QStringLiteral(R"(\bWarn(?:UnsafeName|NameWithNul|NameTooLong|ThroughLink)\b|\bZipLinkPlaces\b|\bZipExtractPath::(?:place|destination|namesTheFolder)\s*\(|\bnameRefusal\s*\()"));
    expectOnlyListed(readerDoorScan(judgement), {
        {"platform/zip/ziparchiveoperation.h", 1, "the door for Test"},
        {"platform/zip/ziparchiveoperation.cpp", 5, "the door for Test, on the rules"},
        {"platform/zip/zipextractpath.cpp", 3, "the rules"},
        {"platform/zip/ziplinkplaces.h", 1, "the links an entry is judged by"},
        {"platform/zip/ziplinkplaces.cpp", 3, "the links an entry is judged by"},
        {"platform/zip/zipresult.h", 4, "the codes"},
        {"platform/zip/zipresult.cpp", 12, "the codes' texts and kinds"},
        {"platform/zip/zipunzipoperation.h", 1, "the links the restore made"},
        {"platform/zip/zipentryplaces.cpp", 3, "where entries meet is judged by the places a restore gives them, for Test and Restore alike"},
        {"platform/zip/zipunzipoperation.cpp", 8, "the restore places what it restores by the rules and the links it made, and names what the file system refuses"},
        {"platform/zip/ziptestoperation.cpp", 3, "Test asks the door"},
        {"program/viewers/listedentries.h", 1, "the viewer judges a restore of every entry"},
        {"program/viewers/listedentries.cpp", 4, "the viewer marks what the rules and the links of a restore of every entry refuse"},
    });
    const QRegularExpression rule(QStringLiteral(R"("\.\."|\bisDrivePrefix\s*\()"));
    expectOnlyListed(readerDoorScan(rule, {QStringLiteral("platform/zip"), QStringLiteral("program/viewers")}), {
        {"platform/zip/zipextractpath.cpp", 4, "the rules the door judges by"},
        {"platform/zip/sfx/sfxextraction.cpp", 4, "the extractor (without Qt) judges the names it extracts by the same rules"},
        {"platform/zip/zipcreateoperation.cpp", 1, "the names an archive is written with, not those read"},
        {"platform/zip/zipentrysource.cpp", 1, "a source folder's listing"},
        {"platform/zip/zipfolderlisting.cpp", 1, "a source folder's listing"},
        {"platform/zip/zipfolderwalk.cpp", 1, "the folder above one opened, by descriptor"},
    });
}

// Why an archive (or a piece or part of one) could not be written is told through one
// door (ZipResult::cannotWriteArchive, from the system's error number): a disk that fails,
// one that went away, a full one, a file at its largest size, one the file system refused,
// one without access, a read-only one and a folder gone are told apart. A write failure
// warned of anywhere else calls every failure "disk full or no access".
TEST(WriterDoors, AnArchiveThatCouldNotBeWrittenIsJudgedThroughOneDoor)
{
    const QRegularExpression pattern(QStringLiteral(R"(\bWarn(?:CannotWrite|DiskFailed|DiskGone|ArchiveNoRoom|ArchiveFileLimit|ArchiveRefused|ArchiveTooLarge|ArchiveNoAccess|ArchiveReadOnly|ArchiveFolderGone)\b|\bcannotWriteArchive\s*\()"));
    expectOnlyListed(readerDoorScan(pattern), {
        {"platform/zip/zipresult.h", 11, "the codes and the door"},
        {"platform/zip/zipresult.cpp", 42, "the door, the codes' texts and kinds, which say the archive was not written"},
        {"platform/zip/zipcreateoperation.cpp", 2, "a zip asks the door, and refuses an archive too large for its destination"},
        {"platform/zip/zipremoveoperation.cpp", 1, "a removal asks the door"},
        {"program/run/runfinish.cpp", 3, "the run names the disk of a set that failed, the room a full disk lacks, and the largest file a refused archive's destination takes"},
    });
}

// The room left at a destination and its file system's limits (the largest file it takes,
// the names it refuses, whether it tells names apart by case) are judged by one door
// (DestinationFileSystem), over the drives' provider: a FAT stick, an exFAT stick and a
// process under "ulimit -f" are judged alike by the run, the engine's parts and pieces and
// the preview. Free space or a file system's type read anywhere else lets a run write what
// its disk cannot take, or say it in other words.
TEST(DestinationDoors, ARoomOrAFileSystemsLimitIsJudgedThroughOneDoor)
{
    const QRegularExpression pattern(QStringLiteral(
        R"(\b(?:statvfs|statfs|f_bavail|RLIMIT_FSIZE|QStorageInfo)\b|\b(?:bytesAvailable|fileSystemType)\b(?!\s*\())"));
    expectOnlyListed(readerDoorScan(pattern, {QStringLiteral("program"), QStringLiteral("platform")}), {
        {"platform/system/destinationfilesystem.cpp", 4, "the door"},
        {"platform/system/driveinfo.h", 3, "the drives' provider the door reads"},
        {"platform/system/driveinfo.cpp", 10, "the drives' provider the door reads"},
        {"platform/disc/discimagecache.cpp", 2, "a disc image's own temporary folder, no destination"},
    });
}
