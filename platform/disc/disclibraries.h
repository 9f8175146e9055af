#pragma once

#include <QString>
#include <QStringList>

// The disc libraries (libisofs, libburn and libisoburn), initialised once per process on first use
// and released at exit. Their messages are queued, never printed: the engine collects
// them after each operation.
namespace DiscLibraries {

// Initialises the libraries when that has not happened yet; false when they cannot be
// used.
bool ensureInitialised();

// Takes the messages queued since the last call (severity and text, one a line),
// oldest first: all of them into `lines`, those that report an error (severity SORRY
// or above, or a file that could not be read) into `errors`, and the first error's code
// into `errorCode`. Returns true when there was an error.
bool takeMessages(QStringList *lines = nullptr, QStringList *errors = nullptr,
                  int *errorCode = nullptr);

} // namespace DiscLibraries
