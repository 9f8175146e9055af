#pragma once

#include <QString>
#include <functional>

// The desktop's opener of files in the test binaries that link it (LIBS
// pendrel_test_shellopen) in place of the program's: `ShellOpen::open` hands the file to
// the opener a test sets here, so that nothing is launched; with none set, to the desktop.
namespace TestShellOpen {

// Takes the file and the folder to start in; answers whether the file was opened.
using Opener = std::function<bool(const QString &path, const QString &startFolder)>;

// An empty opener restores the desktop's.
void setOpener(Opener opener);

} // namespace TestShellOpen
