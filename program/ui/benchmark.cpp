#include "program/ui/benchmark.h"

#include "program/store/systemhelpers.h"

namespace modFunctions {

int GetBenchmark()
{
    constexpr int Steps = 100000;
    CStopWatch watch;
    // A floating-point division and two conversions each step, which leave the counter
    // as it was; volatile so that the compiler keeps every step.
    volatile int ct = 1;
    while (ct <= Steps) {
        ct = int(double(ct) / 1.0);
        ct = ct + 1;
    }
    return int(watch.Elapsed());
}

} // namespace modFunctions
