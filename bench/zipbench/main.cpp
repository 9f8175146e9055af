// zipbench: the zip engine from the command line.
//   zipbench zip SOURCE ARCHIVE [--level N] [--threads N] [--password P] [--split BYTES] [--sfx] [--seal FILE]
//       --seal: the seal of ARCHIVE kept in FILE from the zip that wrote it (as a run's
//       record keeps it, one a line: a split set's pieces, then its last) is given to the
//       update, and the seals of the files written are kept there
//   zipbench test ARCHIVE [--password P]
//   zipbench list ARCHIVE
//       one line per entry: name, size, compressed size, CRC (hex), modified time
//       (ISO 8601, UTC), separated by tabs
//   zipbench extract ARCHIVE FOLDER [--password P]
// Exits 0 on success (also with warnings for a zip), 1 on a failed result, 2 on bad usage.

#include "platform/system/localtimezone.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: zipbench zip SOURCE ARCHIVE [--level N] [--threads N] [--password P] [--split BYTES] [--sfx]"
               " [--seal FILE]\n"
               "       zipbench test ARCHIVE [--password P]\n"
               "       zipbench list ARCHIVE\n"
               "       zipbench extract ARCHIVE FOLDER [--password P]\n"
               "       zipbench remove ARCHIVE ENTRY...\n",
               stderr);
    return 2;
}

struct Options
{
    QStringList positional;
    int level = 6;
    int threads = 0;
    QString password;
    qint64 split = 0;
    bool sfx = false;
    QString sealFile;
};

// Appends the number in decimal, at least `width` digits (zeros in front).
char *decimal(char *out, long long value, int width = 1)
{
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    for (int pad = width - int(end - digits); pad > 0; --pad)
        *out++ = '0';
    return std::copy(digits, end, out);
}

// One line of the listing: name, size, compressed size, CRC (eight hex digits), time of
// modification as Qt::ISODate writes it in UTC. Written without printf, whose parsing
// of the format took longer than reading the entry.
void writeListing(const QString &name, qint64 size, qint64 compressed, quint32 crc, const QDateTime &modified)
{
    const QByteArray utf8 = name.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    char line[128];
    char *out = line;
    *out++ = '\t';
    out = decimal(out, size);
    *out++ = '\t';
    out = decimal(out, compressed);
    *out++ = '\t';
    for (int shift = 28; shift >= 0; shift -= 4)
        *out++ = "0123456789abcdef"[(crc >> shift) & 0xf];
    // The civil date of the day since 1970 (the proleptic Gregorian calendar), as QDate
    // reckons it, without its conversions.
    const qint64 seconds = modified.toSecsSinceEpoch();
    const qint64 days = seconds / 86400 - (seconds % 86400 < 0);
    const qint64 secondOfDay = seconds - days * 86400;
    const qint64 shifted = days + 719468; // from 1 March of year 0
    const qint64 era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const qint64 dayOfEra = shifted - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthFromMarch = (5 * dayOfYear + 2) / 153;
    const qint64 day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const qint64 month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const qint64 year = yearOfEra + era * 400 + (month <= 2);
    *out++ = '\t';
    out = decimal(out, year, 4);
    *out++ = '-';
    out = decimal(out, month, 2);
    *out++ = '-';
    out = decimal(out, day, 2);
    *out++ = 'T';
    out = decimal(out, secondOfDay / 3600, 2);
    *out++ = ':';
    out = decimal(out, secondOfDay / 60 % 60, 2);
    *out++ = ':';
    out = decimal(out, secondOfDay % 60, 2);
    *out++ = 'Z';
    *out++ = '\n';
    std::fwrite(line, 1, size_t(out - line), stdout);
}

bool parse(const QStringList &args, Options &options)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QStringLiteral("--sfx")) {
            options.sfx = true;
        } else if (arg.startsWith(QStringLiteral("--"))) {
            if (i + 1 >= args.size())
                return false;
            const QString value = args[++i];
            bool ok = true;
            if (arg == QStringLiteral("--level"))
                options.level = value.toInt(&ok);
            else if (arg == QStringLiteral("--threads"))
                options.threads = value.toInt(&ok);
            else if (arg == QStringLiteral("--password"))
                options.password = value;
            else if (arg == QStringLiteral("--split"))
                options.split = value.toLongLong(&ok);
            else if (arg == QStringLiteral("--seal"))
                options.sealFile = value;
            else
                return false;
            if (!ok)
                return false;
        } else {
            options.positional.append(arg);
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    LocalTimeZone::readOnce();
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(app.arguments().mid(1), options) || options.positional.isEmpty())
        return usage();
    const QString command = options.positional.takeFirst();

    ZipEngine engine;
    if (options.threads > 0)
        engine.setWorkerThreads(options.threads);
    engine.setPassword(options.password);
    QObject::connect(&engine, &ZipEngine::Warning, [](const QString &name, int warning) {
        std::fprintf(stderr, "warning: %s: %s\n", qPrintable(name), qPrintable(ZipEngine::CodeText(1, warning)));
    });

    QElapsedTimer timer;
    timer.start();
    int result = 0;
    bool failed = false;
    if (command == QStringLiteral("zip") && options.positional.size() == 2) {
        engine.setCompressionStrength(options.level);
        engine.setRecurseSubfolders(true);
        engine.setStorePaths(true);
        engine.AddFileSpec(QFileInfo(options.positional[0]).absoluteFilePath());
        engine.setArchivePath(options.positional[1]);
        engine.setSplitPieceSize(options.split);
        if (options.sfx)
            engine.setSelfExtractorModule(QStringLiteral(PENDREL_SFX_MODULE));
        // One seal a line, as the files were written: a split set's pieces in order, its
        // last piece (the archive's own file) last.
        QFile seal(options.sealFile);
        if (!options.sealFile.isEmpty() && seal.open(QIODevice::ReadOnly)) {
            QStringList seals = QString::fromLatin1(seal.readAll()).split(u'\n', Qt::SkipEmptyParts);
            if (!seals.isEmpty())
                engine.setExistingSeal(seals.takeLast());
            engine.setExistingPieceSeals(seals);
        }
        seal.close();
        QStringList written;
        QObject::connect(&engine, &ZipEngine::FileWritten,
                         [&written](const QString &, qint64, const QByteArray &, const QString &sealed) { written << sealed; });
        result = engine.StartZip();
        if (QFile kept(options.sealFile); !written.isEmpty() && !options.sealFile.isEmpty()
            && kept.open(QIODevice::WriteOnly | QIODevice::Truncate))
            kept.write(written.join(u'\n').toLatin1() + '\n');
        const ZipUpdateCounts update = engine.LastUpdate();
        if (update.update)
            std::fprintf(stderr, "update: %d carried over, %d compressed anew, %d kept%s\n", update.carried,
                         update.compressed, update.kept, update.written ? "" : "; nothing written");
        failed = result != ZipResult::Success && result != ZipResult::CompletedWithWarnings
            && result != ZipResult::CompletedWithErrors;
    } else if (command == QStringLiteral("test") && options.positional.size() == 1) {
        engine.setArchivePath(options.positional[0]);
        result = engine.StartTest();
        failed = result != ZipResult::Success && result != ZipResult::CompletedWithWarnings;
    } else if (command == QStringLiteral("list") && options.positional.size() == 1) {
        static char output[1 << 16];
        std::setvbuf(stdout, output, _IOFBF, sizeof output);
        QObject::connect(&engine, &ZipEngine::ListingFile,
                         [](const QString &name, const QString &, qint64 size, qint64 compressed, short, int, quint32 crc,
                            const QDateTime &modified) { writeListing(name, size, compressed, crc, modified); });
        engine.setArchivePath(options.positional[0]);
        result = engine.ListArchive();
        failed = result != ZipResult::Success && result != ZipResult::CompletedWithWarnings;
    } else if (command == QStringLiteral("extract") && options.positional.size() == 2) {
        engine.setArchivePath(options.positional[0]);
        engine.setExtractFolder(options.positional[1]);
        result = engine.StartUnzip();
        failed = result != ZipResult::Success && result != ZipResult::CompletedWithWarnings;
    } else if (command == QStringLiteral("remove") && options.positional.size() >= 2) {
        engine.setArchivePath(options.positional.takeFirst());
        for (const QString &name : options.positional)
            engine.AddFileSpec(name);
        result = engine.StartRemove();
        failed = result != ZipResult::Success;
    } else {
        return usage();
    }
    std::fprintf(stderr, "%s: %s (%d) in %.3f s\n", qPrintable(command), qPrintable(ZipEngine::CodeText(0, result)), result,
                 double(timer.elapsed()) / 1000.0);
    return failed ? 1 : 0;
}
