/*
 * Works out percentages and ratios from the running counts and raises the engine's progress
 * events. Each report goes out in two forms, one with 64-bit counts cut into halves and one with
 * single numbers, so a handler may listen to either. The functions keep no state: the caller owns
 * the ZipCounts and passes the current values.
 */
#include "platform/zip/zipprogress.h"

#include "platform/zip/zipengine.h"

#include <algorithm>
#include <cmath>

namespace {

// Larger counts stop at the greatest qint32 instead of wrapping to a negative number: 5 GiB is
// reported as 2147483647.
qint32 clamp32(quint64 v)
{
    return qint32(std::min<quint64>(v, 0x7fffffff));
}

short percent(quint64 part, quint64 whole)
{
    // Nothing to do counts as done, which also avoids a division by zero.
    if (whole == 0)
        return 100;
    // Rounded down, so 999 of 1000 gives 99 and 100 is not shown too early; a file that grew while
    // it was read stays at 100.
    return short(std::min<quint64>(100, part * 100 / whole));
}

} // namespace

short ZipCounts::ratio(quint64 size, quint64 compressed)
{
    // Data that did not shrink saves nothing; the check also keeps the unsigned subtraction below
    // from wrapping. For 1000 bytes packed into 333 the result is 66.7, rounded to 67.
    if (size == 0 || compressed >= size)
        return 0;
    return short(std::lround(100.0 * double(size - compressed) / double(size)));
}

short ZipCounts::filesPercent() const
{
    // Skipped files count as dealt with: 6 processed and 3 skipped of 10 give 90.
    return percent(quint64(filesProcessed + filesSkipped), quint64(filesTotal));
}

short ZipCounts::bytesPercent() const
{
    return percent(bytesProcessed + bytesSkipped, bytesTotal);
}

namespace ZipEvents {

void fileStatus(ZipEngine &engine, const QString &name, quint64 size, quint64 compressed, quint64 processed, bool completed)
{
    const short bytesPercent = percent(processed, size);
    // Measured against the bytes processed so far, not the full size.
    const short ratio = ZipCounts::ratio(processed, compressed);
    emit engine.FileStatus64(name, lowHalf(size), highHalf(size), lowHalf(compressed), highHalf(compressed), lowHalf(processed), highHalf(processed),
                             bytesPercent, ratio, completed);
    emit engine.FileStatus(name, qint64(size), qint64(compressed), qint64(processed), bytesPercent, ratio, completed);
}

void globalStatus(ZipEngine &engine, const ZipCounts &c)
{
    emit engine.GlobalStatus64(c.filesTotal, c.filesProcessed, c.filesSkipped, c.filesPercent(), lowHalf(c.bytesTotal),
                               highHalf(c.bytesTotal), lowHalf(c.bytesProcessed), highHalf(c.bytesProcessed), lowHalf(c.bytesSkipped),
                               highHalf(c.bytesSkipped), c.bytesPercent(), lowHalf(c.bytesOutput), highHalf(c.bytesOutput),
                               c.compressionRatio());
    emit engine.GlobalStatus(c.filesTotal, c.filesProcessed, c.filesSkipped, c.filesPercent(), qint64(c.bytesTotal),
                             qint64(c.bytesProcessed), qint64(c.bytesSkipped), c.bytesPercent(), qint64(c.bytesOutput),
                             c.compressionRatio());
}

void skipping(ZipEngine &engine, const QString &name, const QString &sourcePath, quint64 size, int attributes, int reason)
{
    emit engine.SkippingFile64(name, sourcePath, lowHalf(size), highHalf(size), attributes, reason);
    // This form has no place for the source path; only SkippingFile64 carries it.
    emit engine.SkippingFile(name, qint64(size), attributes, reason);
}

void completed(ZipEngine &engine, const ZipCounts &c, int result)
{
    // The older form has 32-bit counts and gets them clamped. The other gets exact halves: 5 GiB
    // is high 1 and low 1073741824.
    emit engine.ProcessCompleted(c.filesTotal, c.filesProcessed, c.filesSkipped, clamp32(c.bytesTotal),
                                 clamp32(c.bytesProcessed), clamp32(c.bytesSkipped), clamp32(c.bytesOutput),
                                 c.compressionRatio(), result);
    emit engine.ProcessCompleted64(c.filesTotal, c.filesProcessed, c.filesSkipped, lowHalf(c.bytesTotal), highHalf(c.bytesTotal),
                                   lowHalf(c.bytesProcessed), highHalf(c.bytesProcessed), lowHalf(c.bytesSkipped),
                                   highHalf(c.bytesSkipped), lowHalf(c.bytesOutput), highHalf(c.bytesOutput),
                                   c.compressionRatio(), result);
}

} // namespace ZipEvents
