#include "program/ui/syscolors.h"

#include <array>

namespace SysColors {

namespace {

constexpr quint32 rgb(int r, int g, int b)
{
    return quint32(r) | (quint32(g) << 8) | (quint32(b) << 16);
}

// The classic desktop scheme, by system colour index.
constexpr std::array<quint32, 31> Classic = {
    rgb(212, 208, 200), // scroll bar
    rgb(58, 110, 165),  // desktop
    rgb(10, 36, 106),   // active caption
    rgb(128, 128, 128), // inactive caption
    rgb(212, 208, 200), // menu
    rgb(255, 255, 255), // window
    rgb(0, 0, 0),       // window frame
    rgb(0, 0, 0),       // menu text
    rgb(0, 0, 0),       // window text
    rgb(255, 255, 255), // caption text
    rgb(212, 208, 200), // active border
    rgb(212, 208, 200), // inactive border
    rgb(128, 128, 128), // application workspace
    rgb(10, 36, 106),   // highlight
    rgb(255, 255, 255), // highlight text
    rgb(212, 208, 200), // button face
    rgb(128, 128, 128), // button shadow
    rgb(128, 128, 128), // grey text
    rgb(0, 0, 0),       // button text
    rgb(212, 208, 200), // inactive caption text
    rgb(255, 255, 255), // button highlight
    rgb(64, 64, 64),    // 3-D dark shadow
    rgb(212, 208, 200), // 3-D light
    rgb(0, 0, 0),       // tooltip text
    rgb(255, 255, 225), // tooltip background
    rgb(181, 181, 181), // (unused)
    rgb(0, 0, 128),     // hot-tracked item
    rgb(166, 202, 240), // active caption gradient
    rgb(192, 192, 192), // inactive caption gradient
    rgb(49, 106, 197),  // menu highlight
    rgb(236, 233, 216), // menu bar
};

} // namespace

quint32 GetSysColor(int index)
{
    if (index < 0 || index >= int(Classic.size()))
        return 0;
    return Classic[std::size_t(index)];
}

QColor translate(quint32 color)
{
    quint32 value = 0;
    switch (color >> 24) {
    case 0x00:
        value = color;
        break;
    case 0x80:
        value = (color & 0x00FFFF00u) ? 0 : GetSysColor(int(color & 0xFF));
        break;
    default:
        return QColor(Qt::black);
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace SysColors
