#include "platform/system/freedmemory.h"

#include <malloc.h>

namespace FreedMemory {

void giveBack()
{
    // The C library keeps freed blocks for reuse until asked to trim its heaps.
    ::malloc_trim(0);
}

} // namespace FreedMemory
