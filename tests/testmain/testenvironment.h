#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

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

// A configuration file as crudini reads it: by section, its "key = value" lines in order.
QMap<QString, QStringList> crudini(const QString &path);
// The value of a key among such lines; "<none>" when the key is missing.
QString crudiniValue(const QStringList &lines, const QString &key);

// desktop-file-validate's complaints about a desktop entry; empty when it accepts it.
QString desktopEntryErrors(const QString &path);

} // namespace TestEnvironment
