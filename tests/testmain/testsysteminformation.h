#pragma once

#include "platform/system/systeminformation.h"

// The system-information programs of the test binaries that link them (LIBS
// pendrel_test_systeminformation) in place of the program's: `SystemInformation::
// programNames()` answers with the names a test sets here (stubs of its own). With none
// set, with none at all: no test starts a real program.
namespace TestSystemInformation {

void setProgramNames(const QStringList &names);

} // namespace TestSystemInformation
