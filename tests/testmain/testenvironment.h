#pragma once

#include <QString>

// The private world of a test binary: a fresh temporary folder that HOME,
// PENDREL_HOME and the XDG folders point into, set up before the QApplication exists.
namespace TestEnvironment {

// Creates the folders and sets the environment. Called once by the shared main.
void setUp();

// The temporary root folder and the program folder inside it.
QString root();
QString programFolder();

// The source and build trees (for fixtures and built helper programs).
QString sourceDir();
QString binaryDir();

} // namespace TestEnvironment
