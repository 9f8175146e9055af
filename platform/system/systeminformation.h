#pragma once

#include <QStringList>

// The desktop's system-information program: the first of a short list of known programs
// that is found on the search path, started on its own, without arguments.
namespace SystemInformation {

// The program names looked for, in order (systeminformationnames.cpp, which stands
// alone: a test binary links names of its own in its place).
QStringList programNames();

// Starts the first program of the list that the search path holds, as a process of its
// own (no shell, no arguments) that is not waited for. False when none is found or the
// one found could not be started.
bool start();

} // namespace SystemInformation
