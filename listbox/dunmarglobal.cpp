/*
 * Holds the version string that MLListBox passes along with the errors it raises.
 */
#include "listbox/dunmarglobal.h"

const char *dunmarVersion()
{
    return "2.0.0";
}
