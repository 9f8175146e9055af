// A wall clock a test moves for the built program it runs as a child process: preloaded
// into the program (LD_PRELOAD), it puts the system's wall clock (CLOCK_REALTIME, as
// clock_gettime, gettimeofday and time give it) ahead by the milliseconds that the file
// PENDREL_TEST_CLOCK names holds: a 64-bit number in the machine's byte order, negative
// for a clock behind. The file is read at each reading, so the test moves the clock by
// writing it while the program runs. The program's timers (the monotonic clock) run on
// untouched. Without the variable, or the file, the clock is the system's.
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace {

const volatile std::int64_t *aheadMapping()
{
    static const volatile std::int64_t *const mapping = []() -> const volatile std::int64_t * {
        const char *path = std::getenv("PENDREL_TEST_CLOCK");
        const int file = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
        if (file < 0)
            return nullptr;
        void *mapped = ::mmap(nullptr, sizeof(std::int64_t), PROT_READ, MAP_SHARED, file, 0);
        ::close(file);
        return mapped == MAP_FAILED ? nullptr : static_cast<const volatile std::int64_t *>(mapped);
    }();
    return mapping;
}

// The milliseconds the clock runs ahead; read until two readings agree, so that a reading
// taken while the test writes is never half the old value and half the new.
std::int64_t aheadMilliseconds()
{
    const volatile std::int64_t *ahead = aheadMapping();
    if (!ahead)
        return 0;
    for (;;) {
        const std::int64_t first = *ahead;
        if (first == *ahead)
            return first;
    }
}

template<class Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

constexpr std::int64_t NanosecondsPerSecond = 1000000000;

void shift(timespec &time, std::int64_t milliseconds)
{
    std::int64_t nanoseconds = std::int64_t(time.tv_nsec) + (milliseconds % 1000) * 1000000;
    time.tv_sec += time_t(milliseconds / 1000 + nanoseconds / NanosecondsPerSecond);
    nanoseconds %= NanosecondsPerSecond;
    if (nanoseconds < 0) {
        nanoseconds += NanosecondsPerSecond;
        --time.tv_sec;
    }
    time.tv_nsec = long(nanoseconds);
}

} // namespace

extern "C" int clock_gettime(clockid_t clock, timespec *time) noexcept
{
    static const auto real = next<int (*)(clockid_t, timespec *)>("clock_gettime");
    const int result = real(clock, time);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE))
        shift(*time, aheadMilliseconds());
    return result;
}

extern "C" int gettimeofday(timeval *time, void *zone) noexcept
{
    static const auto real = next<int (*)(timeval *, void *)>("gettimeofday");
    const int result = real(time, zone);
    // The system's header declares `time` never null, yet the call takes a null one: the
    // compiler, told nothing of the copy, keeps the test it would otherwise take away.
    timeval *given = time;
    asm("" : "+r"(given));
    if (result == 0 && given) {
        timespec exact{given->tv_sec, given->tv_usec * 1000};
        shift(exact, aheadMilliseconds());
        *given = timeval{exact.tv_sec, exact.tv_nsec / 1000};
    }
    return result;
}

extern "C" time_t time(time_t *result) noexcept
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (result)
        *result = now.tv_sec;
    return now.tv_sec;
}
