#pragma once

#include "program/schedule/configurationlist.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Where the configuration of that name is kept.
inline QString configurationFile(const QString &name)
{
    return ConfigurationList::folder() + '/' + name + ".ZVB";
}

// What a file holds; empty when it cannot be read.
inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
