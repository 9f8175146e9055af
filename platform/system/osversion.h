#pragma once

#include <QString>
#include <QtGlobal>

// The version record of the running system: the kernel's release numbers and the
// system's product name.
struct OsVersionInfo
{
    // The size the record declares itself to have.
    static constexpr quint32 RecordSize = 148;
    // The family number of every system the program runs on.
    static constexpr quint32 CurrentPlatform = 2;
    // The product name holds at most this many characters.
    static constexpr int MaxCSDVersion = 127;

    quint32 dwOSVersionInfoSize = RecordSize;
    quint32 dwMajorVersion = 0;
    quint32 dwMinorVersion = 0;
    quint32 dwBuildNumber = 0;
    quint32 dwPlatformId = CurrentPlatform;
    QString szCSDVersion;
};

namespace OsVersion {

// The running system's record.
OsVersionInfo current();

// The record of a kernel release text ("6.1.0-13-amd64": major 6, minor 1, build 0):
// its first three dot-separated numbers, each 0 where missing.
OsVersionInfo fromKernelRelease(const QString &release, const QString &productName);

} // namespace OsVersion
