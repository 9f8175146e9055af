#pragma once

#include <QString>

class DiscEngine;

// What the disc in a writer holds, as a question before its erase tells it: the names in
// its root and, for each name a part of a backup takes, whose backup it is (the open
// configuration's, another's). Names are shown escaped.
namespace DiscContents {

// "The disc in <writer> holds: …." for the open configuration of file `configurationFile`,
// whose archive is named `archiveName`; the other configurations' names are read from
// their files.
QString described(DiscEngine &writer, const QString &writerName, const QString &configurationFile,
                  const QString &archiveName);

} // namespace DiscContents
