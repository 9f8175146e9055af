/*
 * Defines SystemInformation::programNames() for the test binaries as a copy of one static list,
 * empty until setProgramNames replaces it.
 */
#include "tests/testmain/testsysteminformation.h"

namespace TestSystemInformation {

namespace {

QStringList &installedTestProgramNames()
{
    static QStringList names;
    return names;
}

} // namespace

void setProgramNames(const QStringList &names)
{
    installedTestProgramNames() = names;
}

} // namespace TestSystemInformation

QStringList SystemInformation::programNames()
{
    return TestSystemInformation::installedTestProgramNames();
}
