/*
 * Formats sizes twice at most: in megabytes, then in bytes if texts coincide.
 */
#include "platform/system/shownsize.h"

#include <QLocale>
#include <QSet>

namespace ShownSize {

QStringList apart(const QList<qint64> &bytes)
{
    const QLocale locale;
    QStringList megabytes;
    for (const qint64 size : bytes)
        megabytes << locale.toString(double(size) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
    // The set merges equal texts: 1048576 and 1048577 both round to 1.0 MB, leaving one entry for
    // two sizes.
    if (QSet<QString>(megabytes.cbegin(), megabytes.cend()).size() == megabytes.size())
        return megabytes;
    QStringList exact;
    for (const qint64 size : bytes)
        exact << locale.toString(size) + (size == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    return exact;
}

} // namespace ShownSize
