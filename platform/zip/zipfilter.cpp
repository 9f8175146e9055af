/*
 * Holds a file or an entry against the limits in the settings in a fixed order (date, size,
 * attributes), so that the first limit it fails decides the reason given; a limit that is unset
 * lets everything through.
 */
#include "platform/zip/zipfilter.h"

#include "platform/zip/zipresult.h"
#include "platform/zip/zipsettings.h"

namespace ZipFilter {

int reason(const ZipSettings &settings, bool directory, quint64 size, const QDateTime &modified, int attributes)
{
    if (!directory) {
        if ((settings.fromFileDate.isValid() && modified < settings.fromFileDate)
            || (settings.toFileDate.isValid() && modified > settings.toFileDate))
            return ZipResult::SkipDate;
        // Both limits are inclusive. The casts are reached only for limits above 0, so a negative
        // limit counts as unset instead of becoming a huge unsigned size.
        if ((settings.minFileBytes > 0 && size < quint64(settings.minFileBytes))
            || (settings.maxFileBytes > 0 && size > quint64(settings.maxFileBytes)))
            return ZipResult::SkipSize;
    }
    // Folders are tested here too. All the required bits must be there: with 3 required,
    // attributes of 1 give 1 & 3 = 1, which is not 3, and the entry is left out.
    if ((attributes & settings.mustHaveAttributes) != settings.mustHaveAttributes
        || (attributes & settings.mustLackAttributes) != 0)
        return ZipResult::SkipAttributes;
    return ZipResult::SkipNone;
}

bool filters(const ZipSettings &settings)
{
    return settings.fromFileDate.isValid() || settings.toFileDate.isValid() || settings.minFileBytes > 0
        || settings.maxFileBytes > 0 || settings.mustHaveAttributes != 0 || settings.mustLackAttributes != 0;
}

} // namespace ZipFilter
