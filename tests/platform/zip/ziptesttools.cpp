/*
 * Builds ZIP archives and file trees for tests, and judges results with external tools as well as
 * with the engine itself. Archives come from Python scripts started through run, or byte by byte
 * from builtArchive, which joins the ZipFormat record writers. Engine calls pass through operate,
 * which sets up a fresh ZipEngine, gathers its signals and returns them with the result code.
 * Apart from the files written to disk, the helpers share no state, and the generated contents
 * depend only on their arguments, so a test can rebuild the expected bytes.
 */
#include "ziptesttools.h"

#include "platform/zip/zipengine.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipresult.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <unistd.h>
#include <utime.h>
#include <zlib.h>

namespace ZipTestTools {

// Blocks until the program ends, for at most ten minutes. Standard error is merged into the
// output, so a failed check can show the tool's own message. A crash is reported as exit code -1.
Run run(const QString &program, const QStringList &args, const QString &workingDir, const QByteArray &input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(program, args);
    process.write(input);
    // Closing the channel gives the child end of file on its input; without it, a program that
    // reads until the end would keep waiting.
    process.closeWriteChannel();
    process.waitForFinished(600000);
    Run result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// Piping through cat gives Python an output it can't seek in, so zipfile can't go back to fill in
// the local headers and puts sizes and CRC in a data descriptor after each entry's data. As the
// entries are stored, not deflated, the data itself doesn't mark its own end. The contents are
// 1100 bytes of text (11 times 100) and 2048 bytes of binary.
Run writeStreamedStoredArchive(const QString &archive)
{
    return run(QStringLiteral("sh"),
               {QStringLiteral("-c"),
                QStringLiteral("'%1' -c 'import sys, zipfile\n"
                               "with zipfile.ZipFile(sys.stdout.buffer, \"w\", zipfile.ZIP_STORED) as z:\n"
                               "    z.writestr(\"a.txt\", \"first file\\n\" * 100)\n"
                               "    z.writestr(\"b.bin\", bytes(range(256)) * 8)\n' | cat > '%2'")
                    .arg(TestEnvironment::python(), archive)});
}

// The inner archive is stored uncompressed, so its own headers and end record appear verbatim
// inside the outer file, between two deflated entries. A scan for ZIP signatures therefore meets
// records that don't belong to the outer archive.
Run writeBackupHoldingAZip(const QString &archive, bool streamed)
{
    const QString script = QStringLiteral("import io, sys, zipfile\n"
                                          "inner = io.BytesIO()\n"
                                          "with zipfile.ZipFile(inner, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                          "    for i in range(36):\n"
                                          "        z.writestr('in%02d.txt' % i, ('inner file %d\\n' % i) * 20)\n"
                                          "with zipfile.ZipFile(sys.stdout.buffer if sys.argv[1] == '-' else sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                          "    z.writestr('a.txt', 'first file\\n' * 50)\n"
                                          "    z.writestr(zipfile.ZipInfo('inner.zip'), inner.getvalue(), compress_type=zipfile.ZIP_STORED)\n"
                                          "    z.writestr('z.txt', 'last file\\n' * 50)\n");
    if (!streamed)
        return run(TestEnvironment::python(), {QStringLiteral("-c"), script, archive});
    // The shell receives the interpreter, script and archive path as $0, $1 and $2, so the single
    // quotes in the script need no escaping. The lone dash makes the script write to standard
    // output.
    return run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("\"$0\" -c \"$1\" - | cat > \"$2\""),
                                      TestEnvironment::python(), script, archive});
}

QStringList listEntries(const QString &archive)
{
    const Run listing = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    // A failed listing becomes a single pseudo name holding the tool's output, so a comparison
    // with expected names fails and shows the reason.
    if (listing.exitCode != 0)
        return {QStringLiteral("<unzip -Z1 failed: %1>").arg(listing.output)};
    QStringList names = listing.output.split(u'\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

bool unzipTests(const QString &archive, const QString &password)
{
    QStringList args{QStringLiteral("-t")};
    if (!password.isEmpty())
        args << QStringLiteral("-P") << password;
    args << archive;
    const Run test = run(QStringLiteral("unzip"), args);
    return test.exitCode == 0 && test.output.contains(QStringLiteral("No errors detected"));
}

bool sevenZipTests(const QString &archive, const QString &password)
{
    // The password must follow -p without a space, as 7z would take a separate argument for a file
    // name.
    const Run test = run(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-p") + password, archive});
    return test.exitCode == 0 && test.output.contains(QStringLiteral("Everything is Ok"));
}

void writeFile(const QString &path, const QByteArray &content, const QDateTime &modified, const QDateTime &accessed)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    file.close();
    // The times are set after closing, since a later write would replace the modification time.
    // They are kept in whole seconds, and the access time falls back to the modification time.
    // Without a valid modification time, both stay as the file system set them.
    if (modified.isValid()) {
        const QDateTime read = accessed.isValid() ? accessed : modified;
        struct utimbuf times{read.toSecsSinceEpoch(), modified.toSecsSinceEpoch()};
        utime(QFile::encodeName(path).constData(), &times);
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QMap<QString, QByteArray> filesOf(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files.insert(QDir(root).relativeFilePath(file), readFile(file));
    }
    return files;
}

// Unlike filesOf, this also records directories and links, so empty folders and link targets take
// part in a comparison. A directory's key ends in a slash with an empty value, which keeps it
// apart from an empty file. The System filter is needed to list broken links.
QMap<QString, QByteArray> treeOf(const QString &root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = QDir(root).relativeFilePath(path);
        // Links must be tested first, because isDir follows them and would report a link to a
        // folder as a folder.
        if (info.isSymLink()) {
            char target[PATH_MAX];
            const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
            // readlink adds no terminating zero, so the returned length bounds the text; a failure
            // gives -1, clamped to 0. A link to b.txt is recorded as "-> b.txt".
            tree.insert(name, "-> " + QByteArray(target, std::max<ssize_t>(length, 0)));
        } else if (info.isDir()) {
            tree.insert(name + u'/', {});
        } else {
            tree.insert(name, readFile(path));
        }
    }
    return tree;
}

QByteArray sampleText(int lines, int seed)
{
    QByteArray text;
    quint32 state = quint32(seed) * 2654435761u + 1;
    static const char *words[] = {"backup", "archive", "folder", "schedule", "file", "disk", "zip", "copy", "restore", "log"};
    for (int i = 0; i < lines; ++i) {
        text += QByteArray::number(i) + ':';
        for (int w = 0; w < 8; ++w) {
            state = state * 1103515245u + 12345u;
            // The word is picked from the upper bits because the low bits of such a generator
            // repeat after a short cycle. With seed 0 the state starts at 1 and becomes
            // 1103527590; shifted by 16 that is 16838, whose last digit 8 picks "restore".
            text += ' ';
            text += words[(state >> 16) % 10];
        }
        text += '\n';
    }
    return text;
}

// Gives repeatable bytes that deflate can hardly shrink, taking the top byte of each state. With
// seed 0 the first state is 1025555898, so the first byte is 61.
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = seed * 2654435761u + 7;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

QByteArray rawDeflate(const QByteArray &data)
{
    z_stream z{};
    // Negative window bits leave out the zlib header and checksum, giving the bare deflate stream
    // that ZIP entries hold.
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound needs the initialised stream; room for the worst case lets a single Z_FINISH
    // call complete.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

quint32 crcOf(const QByteArray &data)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

// Local headers and data go straight to the output while central headers collect separately, since
// the directory must follow the last entry. Data is written as it stands, so both sizes are equal.
// A nonempty localName makes the local header disagree with the directory.
QByteArray builtArchive(const QList<BuiltEntry> &entries, quint8 system)
{
    QByteArray out;
    QByteArray directory;
    for (const BuiltEntry &entry : entries) {
        ZipFormat::EntryRecord record;
        // The high byte holds the host system and the low byte the version: system 3 gives 3 * 256
        // + 20 = 788.
        record.versionMadeBy = quint16(system << 8 | 20);
        record.crc = crcOf(entry.data);
        record.size = record.compressedSize = quint64(entry.data.size());
        record.dosTime = ZipFormat::dosDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)));
        // Must be read before the local header is appended, while the output's size is still this
        // entry's start.
        record.localHeaderOffset = quint64(out.size());
        record.extra = entry.extra;
        record.name = entry.localName.isEmpty() ? entry.name : entry.localName;
        out += ZipFormat::localHeader(record, entry.extra, false) + entry.data;
        record.name = entry.name;
        directory += ZipFormat::centralHeader(record);
    }
    ZipFormat::DirectoryPlace place;
    place.entries = place.entriesOnLastDisk = quint64(entries.size());
    // Taken before the directory is appended, so it marks the directory's start; endRecords then
    // gets the size after it, where the end records begin.
    place.directoryOffset = quint64(out.size());
    place.directorySize = quint64(directory.size());
    out += directory;
    out += ZipFormat::endRecords(place, {}, quint64(out.size()));
    return out;
}

// The CRC in this field covers the name bytes in the entry's header, not the UTF-8 name that
// follows. Readers use the field only when the two match, so the caller decides whether it counts.
QByteArray unicodePathField(const QString &name, quint32 crc)
{
    QByteArray data;
    ZipFormat::Writer(data).u8(1).u32(crc).bytes(name.toUtf8());
    return ZipFormat::extraField(ZipFormat::TagUnicodePath, data);
}

QString zipbench()
{
    return TestEnvironment::binaryDir() + QStringLiteral("/bench/zipbench");
}

Outcome operate(const QString &archive, const std::function<int(ZipEngine &)> &start, const QString &password)
{
    ZipEngine engine;
    engine.setArchivePath(archive);
    engine.setArchivePassword(password);
    Outcome outcome;
    // The signals are connected before start runs, so warnings raised during the operation are
    // caught. Names and codes are appended together and share an index.
    QObject::connect(&engine, &ZipEngine::Warning, [&](const QString &name, int warning) {
        outcome.warnedNames << name;
        outcome.warnings << warning;
    });
    QObject::connect(&engine, &ZipEngine::ListingFile,
                     [&](const QString &name, const QString &, qint64, qint64, short, int, quint32, const QDateTime &,
                         const QDateTime &, const QDateTime &, int, bool, qint32, bool, int) { outcome.listed << name; });
    outcome.result = start(engine);
    return outcome;
}

Outcome extractOf(const QString &archive, const QString &folder, const QString &password)
{
    return operate(
        archive,
        [&](ZipEngine &e) {
            e.setExtractFolder(folder);
            return e.StartUnzip();
        },
        password);
}

// Tries wrong0 to wrong63 and returns the first for which the test raises warnings and all of them
// are WarnWrongPassword. With traditional ZIP encryption a wrong password can pass the short
// header check by chance and fail later in another way, so one fixed wrong password wouldn't be
// dependable. An empty string means none qualified, as for an archive that tests without warnings.
QString refusedPassword(const QString &archive)
{
    for (int n = 0; n < 64; ++n) {
        const QString candidate = QStringLiteral("wrong%1").arg(n);
        const Outcome test = operate(archive, [](ZipEngine &e) { return e.StartTest(); }, candidate);
        if (!test.warnings.isEmpty() && test.warnings.count(ZipResult::WarnWrongPassword) == test.warnings.size())
            return candidate;
    }
    return {};
}

} // namespace ZipTestTools
