#pragma once

#include <QSize>
#include <QString>

// This test binary run again in a child process on the offscreen platform with one screen
// of the given size and resolution (the resolution is fixed when an application starts),
// only the tests the filter names.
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

Result run(const QSize &screen, int dpi, const QString &filter);

} // namespace ScreenChild
