#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class ZipEngine;

// Outside tools as oracles, and small file fixtures.
namespace ZipTestTools {

struct Run
{
    int exitCode = -1;
    QString output; // stdout and stderr
};

// `input` goes to the program's standard input.
Run run(const QString &program, const QStringList &args, const QString &workingDir = {}, const QByteArray &input = {});

// Python's zipfile writing to a pipe, its entries stored: "a.txt" (1,100 bytes of text),
// then "b.bin" (2,048 bytes), the sizes of each told only in the descriptor after its data.
Run writeStreamedStoredArchive(const QString &archive);

// Python's backup of "a.txt", "inner.zip" (a zip of 36 entries, stored as zip files are)
// and "z.txt": the inner zip's end records stand among the backup's bytes. `streamed`:
// written to a pipe (each entry's sizes only in the descriptor after its data).
Run writeBackupHoldingAZip(const QString &archive, bool streamed = false);

// The entry names as `unzip -Z1` lists them, sorted.
QStringList listEntries(const QString &archive);
// `unzip -t` (traditional password with -P) and `7z t` (any password) both pass.
bool unzipTests(const QString &archive, const QString &password = {});
bool sevenZipTests(const QString &archive, const QString &password = {});

// `accessed` defaults to `modified`.
void writeFile(const QString &path, const QByteArray &content, const QDateTime &modified = {},
               const QDateTime &accessed = {});
QByteArray readFile(const QString &path);
// The files below `root`: path relative to it -> bytes.
QMap<QString, QByteArray> filesOf(const QString &root);
// Everything below `root`, by path relative to it: each file with its bytes, each link
// (never followed) with its target, each folder by its path ending in "/".
QMap<QString, QByteArray> treeOf(const QString &root);
// Text that compresses like ordinary documents.
QByteArray sampleText(int lines, int seed);
// Bytes that do not compress, the same on every run.
QByteArray noise(qsizetype size, quint32 seed);
// Data deflated as a zip entry holds them (a raw stream), and their CRC-32.
QByteArray rawDeflate(const QByteArray &data);
quint32 crcOf(const QByteArray &data);

// An entry of an archive built byte by byte, for what no tool on this system writes:
// the name of its record, its data (stored), its extra fields (in its record and its
// local header), and the name of its local header where that differs.
struct BuiltEntry
{
    QByteArray name;
    QByteArray data;
    QByteArray extra = {};
    QByteArray localName = {};
};
// The archive of those entries, made on `system` (0 MS-DOS and Windows, 3 Unix).
QByteArray builtArchive(const QList<BuiltEntry> &entries, quint8 system);
// Info-ZIP's Unicode path field (version 1): `crc` (that of the name field it stands
// for, where it holds), then the name in UTF-8.
QByteArray unicodePathField(const QString &name, quint32 crc);

// The engine from the command line, as restores and tests run it.
QString zipbench();

// What one operation of the engine gave: its result, its warnings and the names it listed.
struct Outcome
{
    int result = -1;
    QStringList warnedNames; // in the order warned
    QList<int> warnings;
    QStringList listed;
};
// Runs one operation on the archive, gathering its warnings and listed names.
Outcome operate(const QString &archive, const std::function<int(ZipEngine &)> &start, const QString &password = {});
Outcome extractOf(const QString &archive, const QString &folder, const QString &password = {});
// A wrong password that the engine refuses as wrong on every encrypted entry of the archive.
// A wrong password passes the check of an entry's random header now and then (one time in
// 256 under the traditional cipher), and then reads as damage: a test that wants it refused
// takes its wrong password here.
QString refusedPassword(const QString &archive);

} // namespace ZipTestTools
