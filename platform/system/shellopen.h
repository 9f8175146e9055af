#pragma once

#include <QString>
#include <QUrl>

// Opens a file with the program the desktop associates with it.
namespace ShellOpen {

// The local file URL handed to the desktop: an absolute, clean path, so that a name
// starting with "-" or a path starting with "//" still names the file itself.
QUrl urlFor(const QString &path);
// Hands the file to the desktop (shellopendesktop.cpp, a file of its own); false when
// the desktop could not open it.
bool open(const QString &path, const QString &startFolder);

} // namespace ShellOpen
