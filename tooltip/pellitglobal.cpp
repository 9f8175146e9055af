/*
 * Hands out a string literal, so callers must not free it.
 */
#include "tooltip/pellitglobal.h"

const char *pellitVersion()
{
    return "Pellit 1.0.0";
}
