#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Outside tools as oracles, and small file fixtures.
namespace ZipTestTools {

struct Run
{
    int exitCode = -1;
    QString output; // stdout and stderr
};

// `input` goes to the program's standard input.
Run run(const QString &program, const QStringList &args, const QString &workingDir = {}, const QByteArray &input = {});

// The entry names as `unzip -Z1` lists them, sorted.
QStringList listEntries(const QString &archive);
// `unzip -t` (traditional password with -P) and `7z t` (any password) both pass.
bool unzipTests(const QString &archive, const QString &password = {});
bool sevenZipTests(const QString &archive, const QString &password = {});

// `accessed` defaults to `modified`.
void writeFile(const QString &path, const QByteArray &content, const QDateTime &modified = {},
               const QDateTime &accessed = {});
QByteArray readFile(const QString &path);
// Text that compresses like ordinary documents.
QByteArray sampleText(int lines, int seed);
// Bytes that do not compress, the same on every run.
QByteArray noise(qsizetype size, quint32 seed);
// Data deflated as a zip entry holds them (a raw stream), and their CRC-32.
QByteArray rawDeflate(const QByteArray &data);
quint32 crcOf(const QByteArray &data);

} // namespace ZipTestTools
