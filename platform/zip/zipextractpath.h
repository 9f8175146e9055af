#pragma once

#include <QString>

// Where the entries of an archive go inside an extraction folder. Entry names are
// outside input: a name that would lead outside the folder has no destination.
namespace ZipExtractPath {

// The destination of the entry inside `folder` (an absolute, clean path): its name
// with its folders, or its bare name without stored paths; "\" counts as a separator.
// Empty for an absolute name, a name with a drive prefix ("C:") or a ".." part, and a
// name with nothing left.
QString destination(const QString &folder, const QString &entryName, bool storedPaths);

// Whether writing `path` would go through a symbolic link at `path` itself or at one
// of its folders below `folder`.
bool throughLink(const QString &folder, const QString &path);

} // namespace ZipExtractPath
