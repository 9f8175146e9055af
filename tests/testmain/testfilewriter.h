#pragma once

#include <QString>
#include <functional>

class IniFile;

// The writer of the configuration files modProfile saves, in the test binaries that link
// it (LIBS pendrel_test_filewriter) in place of the program's: `modProfile::FileWriter::
// write` hands the finished file to the writer a test sets here; with none, IniFile::save.
namespace TestFileWriter {

// An empty writer restores IniFile::save.
void set(std::function<bool(const IniFile &document, const QString &path)> writer);

} // namespace TestFileWriter
