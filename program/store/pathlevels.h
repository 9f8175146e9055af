#pragma once

#include <QString>
#include <QStringList>

// Every level of a path, shortest first: the text up to each "/" that ends a name, and
// the whole text when it does not end in "/". Empty names ("//") are passed over, so
// "/a//b/" gives "/a" and "/a//b", and "/" gives none.
QStringList PathLevels(const QString &path);

// A path from folder: as it stands when it starts with "/", otherwise below folder.
// Unlike Qt's own path functions, a leading ":" is taken as part of a file's name, never
// as one of the program's built-in resources.
QString PathFrom(const QString &folder, const QString &path);
// A path from the current folder, by the rules of PathFrom.
QString FromCurrentFolder(const QString &path);
