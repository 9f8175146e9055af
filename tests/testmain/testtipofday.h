#pragma once

#include "program/wizard/frmtipofday.h"

// The random source of the tip of the day in the test binaries that link it (LIBS
// pendrel_test_tipofday) in place of the program's: the windows loaded from now on draw
// from the source a test sets here. With none set, from a generator of a fixed seed, so
// that no test depends on the time it runs at.
namespace TestTipOfDay {

// An empty source restores the generator of a fixed seed.
void setRandomSource(frmTipofDay::RandomSource source);

} // namespace TestTipOfDay
