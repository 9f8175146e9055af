#pragma once

#include "platform/zip/zipprogress.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <QDate>
#include <QTime>

// The texts a run writes when the engine completes: the preview's summary, the zip's
// result lines and the run's duration.
namespace RunResults {

// One line of the run log, and whether it is an error line.
struct ResultLine
{
    QString text;
    bool error = false;

    bool operator==(const ResultLine &other) const = default;
};

// What a preview's summary is made of.
struct PreviewFigures
{
    qint64 filesTotal = 0;
    qint64 bytesTotal = 0;
    // The estimated compressed size; 0 when no compressed sizes were computed.
    qint64 bytesOutput = 0;
    // What the folder lists of the File page leave out: files and compressed bytes.
    qint64 previewFileCount = 0;
    qint64 previewByteCount = 0;
    // The destination folder, and the zip page's splitting switch and size (Kb, as typed).
    QString destination;
    bool splitting = false;
    QString splitSize;
};

// The summary lines of a preview that succeeded, in order. The destination's drive
// decides the disk lines: only a removable drive or one of the CD page's disc writers
// counts disks.
QList<ResultLine> PreviewSummary(const PreviewFigures &figures);

// The disks of the given size that bytes need: the whole number of sizes, rounded up,
// at least 1.
qint64 DiskCount(qint64 bytes, qint64 size);

// Bytes as whole kilobytes, to the nearest.
qint64 WholeKilobytes(qint64 bytes);

// A number of kilobytes as the run's lines and chart write it: with the user's digit grouping.
QString KilobyteCount(qint64 kilobytes);

// Bytes as whole kilobytes with the user's digit grouping.
QString Kilobytes(qint64 bytes);

// The zip's first result line: "<archive> Processed  12 of  15 files ( 3 files skipped)".
QString ProcessedLine(const QString &archive, qint32 processed, qint32 total, qint32 skipped);

// The zip's second result line: sizes, ratio, start and end times and the start date.
QString CompressedLine(qint64 bytesProcessed, qint64 bytesOutput, int ratio, const QTime &start, const QTime &end,
                       const QDate &date);

// What a refresh made of the archive it updated, in a line: its entries carried over
// unchanged, the files compressed anew and the entries of files gone it left in the
// archive; and where it found nothing to change, a second line that says the archive was
// left as it was.
QStringList RefreshLines(const ZipUpdateCounts &counts);

// The files a zip took, left out and considered (folders are not counted).
struct FileCounts
{
    qint32 processed = 0;
    qint32 skipped = 0;
    qint32 total = 0;
};

// The results window's statistics, in order: the duration (the whole seconds the run
// lasted), then the files processed, skipped and in total, each ending with a line break.
QStringList Statistics(qint64 seconds, const FileCounts &counts);

// "Backup Duration: " and the hours, minutes and seconds of the whole seconds given that
// are not 0 ("0 Seconds" for a run under a second).
QString DurationText(qint64 seconds);

} // namespace RunResults
