/*
 * Checks how a kernel release text and a product name become an OsVersionInfo record: the leading
 * numbers of the release give major, minor and build, and the name is kept to its first 127
 * characters.
 */
#include "platform/system/osversion.h"

#include <QSysInfo>
#include <gtest/gtest.h>

namespace {

TEST(OsVersion, KernelReleaseGivesMajorMinorAndBuild)
{
    struct Case
    {
        const char *release;
        quint32 major, minor, build;
    };
    const Case cases[] = {
        {"6.1.0-13-amd64", 6, 1, 0},
        {"5.15.90.1-microsoft-standard-WSL2", 5, 15, 90},
        {"4.19", 4, 19, 0},
        {"3", 3, 0, 0},
        {"6.8.0-rc3", 6, 8, 0},
        {"", 0, 0, 0},
        {"unknown", 0, 0, 0},
    };
    for (const Case &c : cases) {
        const OsVersionInfo info = OsVersion::fromKernelRelease(c.release, "Debian");
        EXPECT_EQ(info.dwMajorVersion, c.major) << c.release;
        EXPECT_EQ(info.dwMinorVersion, c.minor) << c.release;
        EXPECT_EQ(info.dwBuildNumber, c.build) << c.release;
    }
}

TEST(OsVersion, RecordOfTheRunningSystem)
{
    const OsVersionInfo info = OsVersion::current();
    EXPECT_EQ(info.dwOSVersionInfoSize, 148u);
    EXPECT_EQ(info.dwPlatformId, OsVersionInfo::CurrentPlatform);
    EXPECT_GT(info.dwMajorVersion, 3u); // every kernel the program runs on
    EXPECT_EQ(info.szCSDVersion, QSysInfo::prettyProductName().left(127));

    // 200 characters force the cut, which the running system's own name may be too short to reach.
    const OsVersionInfo longName = OsVersion::fromKernelRelease("6.1", QString(200, u'n'));
    EXPECT_EQ(longName.szCSDVersion, QString(127, u'n'));
}

} // namespace
