#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Paths inside a disc image: "/" is the root, "/Data/Notes.txt" a file. Callers may hand
// "\" separators, a path without its leading "/" or a folder path ending in "/"; all of
// them name the same item below the root.
namespace DiscImagePath {

// The names from the root down ({} for the root); nothing when a part is "." or "..".
std::optional<QStringList> parts(const QString &path);
// The path of the given names ("/" for none).
QString join(const QStringList &parts);
// The path of `name` inside the folder `parent`.
QString child(const QString &parent, const QString &name);
// A new name for an item: not empty, not "." or "..", without "/" or a NUL.
bool isValidName(const QString &name);

} // namespace DiscImagePath
