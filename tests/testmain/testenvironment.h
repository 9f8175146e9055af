#pragma once

#include <QString>

// The private world of a test binary: a fresh temporary folder that HOME,
// PENDREL_HOME and the XDG folders point into, set up before the QApplication exists.
namespace TestEnvironment {

// True in the sanitizer build, where every memory access is checked and freed memory is
// held back for a while: bounds on time and peak memory are about our code only without.
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif

// Creates the folders and sets the environment. Called once by the shared main.
void setUp();

// The temporary root folder and the program folder inside it.
QString root();
QString programFolder();

// The source and build trees (for fixtures and built helper programs).
QString sourceDir();
QString binaryDir();

// The system's Python, which starts at once: a version manager's "python3" first in the
// path can take seconds to start while other tests run beside it.
QString python();

// desktop-file-validate's complaints about a desktop entry; empty when it accepts it.
QString desktopEntryErrors(const QString &path);

} // namespace TestEnvironment
