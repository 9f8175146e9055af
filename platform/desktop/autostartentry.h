#pragma once

#include <QString>
#include <optional>

// The user's autostart entries: "$XDG_CONFIG_HOME/autostart/<name>.desktop", each
// starting a command when the user logs in. Names match without regard to case.
namespace AutostartEntry {

QString folder();

// The command line of the entry (its program quoted when it holds blanks); nothing when
// there is no such entry or the entry is hidden.
std::optional<QString> command(const QString &name);

// Writes the entry for a classic command line (see DesktopEntry::splitCommandLine).
// False for a name that cannot be a file name, an empty command or a failed write.
bool write(const QString &name, const QString &commandLine);

// Removes the entry; true when none is left.
bool remove(const QString &name);

} // namespace AutostartEntry
