#pragma once

namespace modFunctions {

// The milliseconds this computer takes for a fixed loop of 100000 steps: a rough
// measure of its speed, by which animations pace themselves.
int GetBenchmark();

} // namespace modFunctions
