#pragma once

#include <QString>
#include <QStringList>

// The configurations, templates and run journals the program runs, offers or acts on:
// only those it may trust (see SharedFolderFile::untrusted()). Each one left out is named
// once in the application log, with why.
namespace TrustedFiles {

// Whether the file at `path` may be used; `what` names it in the log ("The configuration").
bool trusted(const QString &path, const QString &what);
// The paths of those files that may be used, in their order.
QStringList filtered(const QStringList &paths, const QString &what);

} // namespace TrustedFiles
