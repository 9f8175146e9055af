#include "platform/ole/olecolor.h"

#include <array>

namespace OleColors {
namespace {

constexpr ColorRef rgb(int r, int g, int b) { return ColorRef(r) | ColorRef(g) << 8 | ColorRef(b) << 16; }

// The classic scheme, indexes 0 to 30 (25 is unused and black).
constexpr std::array<ColorRef, 31> ClassicScheme = {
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
    rgb(64, 64, 64),    // 3D dark shadow
    rgb(212, 208, 200), // 3D light
    rgb(0, 0, 0),       // info text
    rgb(255, 255, 225), // info background
    rgb(0, 0, 0),       // unused
    rgb(0, 0, 128),     // hot light
    rgb(166, 202, 240), // gradient active caption
    rgb(192, 192, 192), // gradient inactive caption
    rgb(10, 36, 106),   // menu highlight
    rgb(212, 208, 200), // menu bar
};

} // namespace

ColorRef systemColor(int index)
{
    if (index < 0 || index >= int(ClassicScheme.size()))
        return 0;
    return ClassicScheme[std::size_t(index)];
}

std::optional<ColorRef> translate(OleColor color)
{
    switch (color >> 24) {
    case 0x00:
    case 0x02:
        return color & 0x00FFFFFFu;
    case 0x80:
        if ((color & 0x00FFFF00u) != 0 || (color & 0xFFu) >= ClassicScheme.size())
            return std::nullopt;
        return systemColor(int(color & 0xFFu));
    default:
        return std::nullopt;
    }
}

ColorRef toColorRef(OleColor color)
{
    return translate(color).value_or(0);
}

QColor toColor(OleColor color)
{
    return fromColorRef(toColorRef(color));
}

QColor toColor(OleColor color, const QPalette &palette)
{
    switch (color) {
    case system(Window):
        return palette.color(QPalette::Base);
    case system(WindowText):
        return palette.color(QPalette::Text);
    case system(ButtonFace):
        return palette.color(QPalette::Window);
    case system(ButtonText):
        return palette.color(QPalette::ButtonText);
    default:
        return toColor(color);
    }
}

QColor fromColorRef(ColorRef color)
{
    return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

ColorRef fromColor(const QColor &color)
{
    return rgb(color.red(), color.green(), color.blue());
}

} // namespace OleColors
