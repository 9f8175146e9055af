#pragma once

#include <QString>

#include <cstring>

// The system's text for an error number (errno), as the logs and boxes of a run show it.
inline QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
