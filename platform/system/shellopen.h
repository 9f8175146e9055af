#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Opens a file with the program the desktop associates with it. Tests replace the
// opener so nothing is launched.
namespace ShellOpen {

using Opener = std::function<bool(const QString &path, const QString &startFolder)>;

// The local file URL handed to the desktop: an absolute, clean path, so that a name
// starting with "-" or a path starting with "//" still names the file itself.
QUrl urlFor(const QString &path);
bool open(const QString &path, const QString &startFolder);
// An empty opener restores the desktop's.
void setOpener(Opener opener);

} // namespace ShellOpen
