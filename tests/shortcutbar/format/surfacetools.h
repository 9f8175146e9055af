#pragma once

#include "platform/ole/gdi.h"
#include "platform/ole/olecolor.h"

// The colours the surface tests paint with (a colour reference holds 0x00BBGGRR).
inline constexpr ColorRef Red = 0x0000FF;
inline constexpr ColorRef Green = 0x00FF00;
inline constexpr ColorRef Blue = 0xFF0000;
inline constexpr ColorRef Magenta = 0xFF00FF;
inline constexpr ColorRef White = 0xFFFFFF;
inline constexpr ColorRef Black = 0x000000;
// What a surface is filled with before a test draws on it.
inline constexpr ColorRef Paper = 0x336699;

// Whether a drawing object still exists.
inline bool alive(Gdi::Handle handle)
{
    return Gdi::objectType(handle) != Gdi::ObjectType::None;
}
