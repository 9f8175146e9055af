#pragma once

#include "program/ui/modcredits.h"

#include <functional>

// Puts something in the place of the about box's sleep after each column of its logo; an
// empty function puts the sleep back.
class ColumnPauseSeam
{
public:
    static void set(std::function<void(int milliseconds)> pause)
    {
        modCredits::ColumnSleep::s_replacement = std::move(pause);
    }
};
