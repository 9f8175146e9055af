#pragma once

#include <QProcessEnvironment>
#include <QSize>
#include <QString>

// This test binary run again in a child process, only the tests the filter names, with more
// in its environment and, where a screen is given, on the offscreen platform with one
// screen of that size and resolution (the resolution is fixed when an application starts).
namespace ScreenChild {

// The environment variable set in the child.
inline constexpr char Marker[] = "PENDREL_SCREEN_CHILD";

bool isChild();

struct Result
{
    bool finished = false;
    int exitCode = -1;
    QString output;
};

Result run(const QString &filter, const QProcessEnvironment &more = {}, const QSize &screen = {}, int dpi = 0);

} // namespace ScreenChild
