/*
 * Keeps the chosen class in one atomic, which threads read when they set their own nice value; a
 * later setClass leaves threads already set as they are.
 */
#include "platform/system/processpriority.h"

#include <atomic>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ProcessPriority {

namespace {
std::atomic<int> current{Normal};
}

bool setClass(int priorityClass)
{
    if (priorityClass != Normal && priorityClass != Idle && priorityClass != High)
        return false;
    current = priorityClass;
    return true;
}

int currentClass()
{
    return current;
}

int niceValue(int priorityClass)
{
    switch (priorityClass) {
    case Idle:
        return 19;
    case High:
        return -5;
    default:
        return 0;
    }
}

void applyToCurrentThread()
{
    // Linux keeps nice values per thread, so passing the thread's id leaves the others alone.
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, thread, niceValue(current)) != 0)
        setpriority(PRIO_PROCESS, thread, 0);
}

} // namespace ProcessPriority
