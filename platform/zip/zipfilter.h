#pragma once

#include <QDateTime>

struct ZipSettings;

// The date, size and attribute filters of the settings, for a file on disk as for an
// entry of an archive: the reason (ZipResult::SkipReason) they leave it out, or
// SkipNone. The date and size filters apply to files, not to folders.
namespace ZipFilter {

int reason(const ZipSettings &settings, bool directory, quint64 size, const QDateTime &modified, int attributes);
// Whether any filter is set: without, reason() leaves nothing out.
bool filters(const ZipSettings &settings);

} // namespace ZipFilter
