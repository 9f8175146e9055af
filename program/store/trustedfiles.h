#pragma once

#include "program/store/refusalnotice.h"

#include <QString>
#include <QStringList>

// The configurations, templates and run journals the program runs, offers or acts on:
// only those it may trust (see SharedFolderFile::untrusted()). Each one left out is said
// once, with why, where the user looks (see RefusalNotice).
namespace TrustedFiles {

// Whether the file at `path` may be used; `what` names it ("The configuration"). `box`:
// whether one left out is said in a box too (NotShown: the program does without it).
bool trusted(const QString &path, const QString &what, RefusalNotice::Box box = RefusalNotice::Box::Shown);
// The paths of those files that may be used, in their order.
QStringList filtered(const QStringList &paths, const QString &what);

} // namespace TrustedFiles
