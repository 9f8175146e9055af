#pragma once

// Memory the process has freed goes back to the system, so that a window that held
// many lines for a while leaves the program no larger than before.
namespace FreedMemory {

void giveBack();

} // namespace FreedMemory
