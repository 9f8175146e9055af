#pragma once

#include "platform/ole/componenterror.h"

#include <functional>

// The number of the ComponentError that call raises; 0 when it raises none.
inline long errorNumberOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ComponentError &error) {
        return error.number();
    }
    return 0;
}
