#pragma once

#include <QString>
#include <functional>

// Opens a file with the program the desktop associates with it. Tests replace the
// opener so nothing is launched.
namespace ShellOpen {

using Opener = std::function<bool(const QString &path, const QString &startFolder)>;

bool open(const QString &path, const QString &startFolder);
// An empty opener restores the desktop's.
void setOpener(Opener opener);

} // namespace ShellOpen
