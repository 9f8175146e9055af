#pragma once

#include <QString>

// The user's freedesktop base folders.
namespace XdgFolders {

// $XDG_CONFIG_HOME (default ~/.config).
QString configHome();
// $XDG_DATA_HOME (default ~/.local/share).
QString dataHome();

// Whether name can be used as a file name inside a folder: not empty, not "." or "..",
// without "/" or a NUL character.
bool isPlainFileName(const QString &name);

} // namespace XdgFolders
