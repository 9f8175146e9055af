/*
 * Fills the version record by matching the kernel's release text against a pattern; current feeds
 * it the running system's values.
 */
#include "platform/system/osversion.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace OsVersion {

OsVersionInfo current()
{
    return fromKernelRelease(QSysInfo::kernelVersion(), QSysInfo::prettyProductName());
}

OsVersionInfo fromKernelRelease(const QString &release, const QString &productName)
{
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    OsVersionInfo info;
    const QRegularExpressionMatch match = numbers.match(release);
    // A group that did not match is captured as empty text, which toUInt turns into 0: "5.15"
    // gives 5, 15 and 0.
    info.dwMajorVersion = match.captured(1).toUInt();
    info.dwMinorVersion = match.captured(2).toUInt();
    info.dwBuildNumber = match.captured(3).toUInt();
    info.szCSDVersion = productName.left(OsVersionInfo::MaxCSDVersion);
    return info;
}

} // namespace OsVersion
