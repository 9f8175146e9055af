#pragma once

#include "program/schedule/configurationlist.h"

#include <QString>

// Where the configuration of that name is kept.
inline QString configurationFile(const QString &name)
{
    return ConfigurationList::folder() + '/' + name + ".ZVB";
}
