/*
 * Keeps the installed disc step in one plain pointer that it never deletes.
 */
#include "program/disc/discstep.h"

namespace {
DiscStep *g_step = nullptr;
} // namespace

DiscStep *DiscStep::installed()
{
    return g_step;
}

void DiscStep::install(DiscStep *step)
{
    g_step = step;
}
