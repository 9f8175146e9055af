/*
 * Turns the figures of a run into finished lines of text and keeps nothing between calls, so the
 * functions can be called in any order. Sizes given in bytes pass through WholeKilobytes and then
 * KilobyteCount, which gives them one rounding and one digit grouping. PreviewSummary also asks
 * about the destination: its drive decides whether disks are counted, its capacity how many, and
 * its free space whether that line is an error.
 */
#include "program/run/runresults.h"

#include "platform/ole/variantconvert.h"
#include "platform/system/driveinfo.h"
#include "platform/system/regionalformat.h"
#include "program/store/modfreespace.h"

#include <QLocale>

namespace RunResults {

namespace {

// A drive whose disks are counted: a removable one, or a disc writer of the CD page.
bool IsDiskMedium(const QString &destination)
{
    const DriveInfo drive = DriveInfoProvider::instance().driveFor(destination);
    return drive.kind == DriveInfo::Removable ||
           (drive.kind == DriveInfo::CdRom && modFreeSpace::IsOnDiscWriter(destination));
}

// The unit brings its own leading space, and the trailing one parts it from the next unit: 2 with
// " Hour" gives "2 Hours ". A count of 0 would get the singular, so DurationText writes its zero
// itself.
QString Counted(qint64 count, const char *unit)
{
    return QString::number(count) + QLatin1String(unit) + (count > 1 ? QStringLiteral("s ") : QStringLiteral(" "));
}

} // namespace

qint64 DiskCount(qint64 bytes, qint64 size)
{
    // Keeps a size of 0 out of the division below. An estimate of 0 or less still takes one disk.
    if (size <= 0 || bytes <= 0)
        return 1;
    // Adds one for a remainder: 2500 bytes on disks of 1000 make 2 + 1 = 3, while 2000 make
    // exactly 2. Adding size - 1 before dividing could overflow for very large byte counts.
    return qMax<qint64>(1, bytes / size + (bytes % size != 0 ? 1 : 0));
}

qint64 WholeKilobytes(qint64 bytes)
{
    // 1536 bytes are 1.5 and become 2, while 511 bytes become 0, so a small file can show as 0.
    return qRound64(double(bytes) / 1024);
}

QString KilobyteCount(qint64 kilobytes)
{
    QLocale locale;
    // The flag is cleared on this copy only; the default locale stays as it is.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(kilobytes);
}

QString Kilobytes(qint64 bytes)
{
    return KilobyteCount(WholeKilobytes(bytes));
}

QList<ResultLine> PreviewSummary(const PreviewFigures &figures)
{
    QList<ResultLine> lines;
    const auto add = [&lines](const QString &text, bool error = false) { lines.append({text, error}); };
    const qint64 out = figures.bytesOutput;
    // Drops to 0 or below when the left-out files make up the whole output.
    const qint64 estimate = out - figures.previewByteCount;

    add(QString());
    add(QStringLiteral("=================Summary==================="));
    add(QString());
    add(QStringLiteral("    Total number of Files: ") + QString::number(figures.filesTotal - figures.previewFileCount));
    if (out > 0) {
        add(QString());
        add(QStringLiteral("    Estimated compressed Size using current settings: ") + Kilobytes(estimate) +
            QStringLiteral("Kb"));
        if (IsDiskMedium(figures.destination)) {
            add(QString());
            const qint64 capacity = qint64(modFreeSpace::GetCapacity(figures.destination));
            // Text that is not a plain whole number gives 0, which counts as no split size, so the
            // medium's capacity is used instead.
            const qint64 splitKb = figures.splitSize.trimmed().toLongLong();
            const QString disksLine = QStringLiteral("    Estimated disks required for backup: ");
            // Must come first: DiskCount would answer 1 for a capacity of 0, which would look like
            // a real estimate.
            if (capacity == 0) {
                add(QStringLiteral("    Disks required for backup cannot be calculated using present media"), true);
            } else if (figures.splitting && splitKb > 0 && splitKb * 1024 < capacity) {
                // With a split size of 1440 Kb, or 1474560 bytes, an estimate of 3000000 bytes
                // fills two parts and leaves 50880 bytes, hence 3 disks.
                add(disksLine + QString::number(DiskCount(estimate, splitKb * 1024)));
                add(QStringLiteral("    (Using split size of ") + figures.splitSize + QStringLiteral("Kb)"));
            } else {
                // Also taken when the split size is no smaller than the medium, since the medium
                // is then the limit.
                add(disksLine + QString::number(DiskCount(estimate, capacity)));
            }
        }
    } else {
        add(QString());
        add(QStringLiteral("    Total size of files (no filters, no compression): ") + Kilobytes(figures.bytesTotal) +
            QStringLiteral("Kb"));
    }
    add(QString());
    // The free space is weighed against the whole output, the left-out files included.
    add(QStringLiteral("    Target Disk Free Space: ") + modFreeSpace::FormatFreeSpace(figures.destination),
        double(out) > modFreeSpace::GetFreeSpace(figures.destination));
    add(QString());
    add(QStringLiteral("==========================================="));
    return lines;
}

QString ProcessedLine(const QString &archive, qint32 processed, qint32 total, qint32 skipped)
{
    using VariantConvert::signedText;
    return archive + QStringLiteral(" Processed ") + signedText(processed) + QStringLiteral(" of ") + signedText(total) +
           QStringLiteral(" files (") + signedText(skipped) + QStringLiteral(" files skipped)");
}

// The ratio is written as given, not worked out from the two sizes.
QString CompressedLine(qint64 bytesProcessed, qint64 bytesOutput, int ratio, const QTime &start, const QTime &end,
                       const QDate &date)
{
    const QLocale locale;
    return Kilobytes(bytesProcessed) + QStringLiteral(" Kb compressed to ") + Kilobytes(bytesOutput) +
           QStringLiteral(" Kb (") + QString::number(ratio) + QStringLiteral("%), From ") +
           locale.toString(start, QLocale::ShortFormat) + QStringLiteral(" to ") +
           locale.toString(end, QLocale::ShortFormat) + QStringLiteral(" on ") +
           locale.toString(date, RegionalFormat::shortDateFormat()) + u'.';
}

QStringList RefreshLines(const ZipUpdateCounts &counts)
{
    const QLocale locale;
    QStringList lines{QStringLiteral("Refreshed: ") + locale.toString(counts.carried) +
                      QStringLiteral(" entries carried over unchanged, ") + locale.toString(counts.compressed) +
                      QStringLiteral(" files compressed anew, ") + locale.toString(counts.kept) +
                      QStringLiteral(" entries of files gone left in the archive.")};
    if (!counts.written)
        lines << QStringLiteral("Nothing had changed since the archive was written: it was left as it was.");
    return lines;
}

QString DurationText(qint64 seconds)
{
    // A negative span counts as 0. 3725 seconds give 1 hour, 125 / 60 = 2 minutes and 5 seconds;
    // 3600 give "1 Hour " alone.
    const qint64 elapsed = qMax<qint64>(0, seconds);
    QString text = QStringLiteral("Backup Duration: ");
    if (const qint64 hours = elapsed / 3600)
        text += Counted(hours, " Hour");
    if (const qint64 minutes = elapsed % 3600 / 60)
        text += Counted(minutes, " Minute");
    // A run under a second lasted 0 seconds, not nothing.
    if (const qint64 rest = elapsed % 60; rest != 0 || elapsed == 0)
        text += rest == 0 ? QStringLiteral("0 Seconds ") : Counted(rest, " Second");
    return text;
}

QStringList Statistics(qint64 seconds, const FileCounts &counts)
{
    const QString lineBreak = QStringLiteral("\r\n");
    // The total is the caller's own figure, not the sum of the other two.
    return {DurationText(seconds) + lineBreak,
            QString::number(counts.processed) + QStringLiteral(" Files Processed") + lineBreak,
            QString::number(counts.skipped) + QStringLiteral(" Files Skipped") + lineBreak,
            QString::number(counts.total) + QStringLiteral(" Files Total") + lineBreak};
}

} // namespace RunResults
