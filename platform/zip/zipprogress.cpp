#include "platform/zip/zipprogress.h"

#include "platform/zip/zipengine.h"

#include <algorithm>
#include <cmath>

namespace {

quint32 low(quint64 v)
{
    return quint32(v & 0xffffffffu);
}

quint32 high(quint64 v)
{
    return quint32(v >> 32);
}

qint32 clamp32(quint64 v)
{
    return qint32(std::min<quint64>(v, 0x7fffffff));
}

short percent(quint64 part, quint64 whole)
{
    if (whole == 0)
        return 100;
    return short(std::min<quint64>(100, part * 100 / whole));
}

} // namespace

short ZipCounts::ratio(quint64 size, quint64 compressed)
{
    if (size == 0 || compressed >= size)
        return 0;
    return short(std::lround(100.0 * double(size - compressed) / double(size)));
}

short ZipCounts::filesPercent() const
{
    return percent(quint64(filesProcessed + filesSkipped), quint64(filesTotal));
}

short ZipCounts::bytesPercent() const
{
    return percent(bytesProcessed + bytesSkipped, bytesTotal);
}

namespace ZipEvents {

void fileStatus(ZipEngine &engine, const QString &name, quint64 size, quint64 compressed, quint64 processed, bool completed)
{
    emit engine.FileStatus64(name, low(size), high(size), low(compressed), high(compressed), low(processed), high(processed),
                             percent(processed, size), ZipCounts::ratio(processed, compressed), completed);
}

void globalStatus(ZipEngine &engine, const ZipCounts &c)
{
    emit engine.GlobalStatus64(c.filesTotal, c.filesProcessed, c.filesSkipped, c.filesPercent(), low(c.bytesTotal),
                               high(c.bytesTotal), low(c.bytesProcessed), high(c.bytesProcessed), low(c.bytesSkipped),
                               high(c.bytesSkipped), c.bytesPercent(), low(c.bytesOutput), high(c.bytesOutput),
                               c.compressionRatio());
}

void completed(ZipEngine &engine, const ZipCounts &c, int result)
{
    emit engine.ProcessCompleted(c.filesTotal, c.filesProcessed, c.filesSkipped, clamp32(c.bytesTotal),
                                 clamp32(c.bytesProcessed), clamp32(c.bytesSkipped), clamp32(c.bytesOutput),
                                 c.compressionRatio(), result);
    emit engine.ProcessCompleted64(c.filesTotal, c.filesProcessed, c.filesSkipped, low(c.bytesTotal), high(c.bytesTotal),
                                   low(c.bytesProcessed), high(c.bytesProcessed), low(c.bytesSkipped),
                                   high(c.bytesSkipped), low(c.bytesOutput), high(c.bytesOutput),
                                   c.compressionRatio(), result);
}

} // namespace ZipEvents
