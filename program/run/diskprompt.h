#pragma once

#include <QString>
#include <QStringList>

// What a run or the viewer asks of the user when a set of parts is read and some are
// not at hand.
namespace DiskPrompt {

// For a set on a disk that is never exchanged: the parts missing beside the archive at
// `archivePath`, by their file names, to be copied into its folder (OK looks again,
// Cancel reads what the others hold). Names are shown escaped.
QString missingParts(const QStringList &names, const QString &archivePath);

} // namespace DiskPrompt
