/*
 * Defines modProfile::FileWriter::write for the test binaries: it looks up the writer kept in one
 * static and calls it, or saves the document to the path when that writer is empty.
 */
#include "tests/testmain/testfilewriter.h"

#include "platform/profile/inifile.h"
#include "program/store/modprofile.h"

namespace TestFileWriter {

namespace {

std::function<bool(const IniFile &document, const QString &path)> &installedTestWriter()
{
    static std::function<bool(const IniFile &document, const QString &path)> current;
    return current;
}

} // namespace

void set(std::function<bool(const IniFile &document, const QString &path)> writer)
{
    installedTestWriter() = std::move(writer);
}

} // namespace TestFileWriter

bool modProfile::FileWriter::write(const IniFile &document, const QString &path, QString &why)
{
    // A test's writer is not handed why, so when it answers false the caller's text stays as it
    // was.
    if (const auto &installed = TestFileWriter::installedTestWriter())
        return installed(document, path);
    return document.save(path, why);
}
