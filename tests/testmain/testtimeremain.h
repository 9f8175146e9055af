#pragma once

#include <QtGlobal>
#include <functional>

// The count that paces the estimate of the time remaining in the test binaries that link
// it (LIBS pendrel_test_timeremain) in place of the program's: `TimeRemain::tick()`
// answers what a test sets here; with nothing set, the milliseconds since its first call.
namespace TestTimeRemain {

// An empty function restores the running count.
void setTickSource(std::function<qint64()> source);

} // namespace TestTimeRemain
