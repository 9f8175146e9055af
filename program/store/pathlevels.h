#pragma once

#include <QString>
#include <QStringList>

// Every level of a path, shortest first: the text up to each "/" that ends a name, and
// the whole text when it does not end in "/". Empty names ("//") are passed over, so
// "/a//b/" gives "/a" and "/a//b", and "/" gives none.
QStringList PathLevels(const QString &path);
