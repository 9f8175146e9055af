#pragma once

#include <functional>

// The pause after each column of the about box's logo in the test binaries that link it
// (LIBS pendrel_test_columnsleep) in place of the program's: `modCredits::ColumnSleep::
// sleep` calls what a test sets here; with nothing set, it sleeps.
namespace TestColumnSleep {

// An empty function puts the sleep back.
void set(std::function<void(int milliseconds)> pause);

} // namespace TestColumnSleep
