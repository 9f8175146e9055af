/*
 * Gives out a string literal with static lifetime, which callers must not free.
 */
#include "shortcutbar/format/brenlowglobal.h"

const char *brenlowVersion()
{
    return "Brenlow 1.0.0";
}
