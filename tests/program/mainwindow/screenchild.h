#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QRect>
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

// One offscreen screen: its place on the desktop and its resolution. The first is primary.
struct Screen
{
    QRect place;
    int dpi = 96;
};

// The same on offscreen screens side by side (a desk of several monitors).
Result run(const QString &filter, const QList<Screen> &screens, const QProcessEnvironment &more = {});

} // namespace ScreenChild
