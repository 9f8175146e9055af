#include "listbox/dunmarglobal.h"

const char *dunmarVersion()
{
    return "Dunmar 1.0.0";
}
