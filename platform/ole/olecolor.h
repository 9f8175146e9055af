#pragma once

#include <QColor>
#include <QPalette>
#include <QtGlobal>

#include <optional>

// An OLE colour: an RGB value (0x00BBGGRR), or with the high byte 0x80 the number of a
// system colour in the low byte.
using OleColor = quint32;

// A colour as the drawing calls take it: 0x00BBGGRR.
using ColorRef = quint32;

namespace OleColors {

// The system colours, by index.
enum SystemColorIndex : int {
    ScrollBar = 0,
    Desktop = 1,
    ActiveCaption = 2,
    InactiveCaption = 3,
    Menu = 4,
    Window = 5,
    WindowFrame = 6,
    MenuText = 7,
    WindowText = 8,
    CaptionText = 9,
    ActiveBorder = 10,
    InactiveBorder = 11,
    AppWorkspace = 12,
    Highlight = 13,
    HighlightText = 14,
    ButtonFace = 15,
    ButtonShadow = 16,
    GrayText = 17,
    ButtonText = 18,
    InactiveCaptionText = 19,
    ButtonHighlight = 20,
    DarkShadow3D = 21,
    Light3D = 22,
    InfoText = 23,
    InfoBackground = 24,
    HotLight = 26,
    GradientActiveCaption = 27,
    GradientInactiveCaption = 28,
    MenuHighlight = 29,
    MenuBar = 30,
};

// The OLE colour that names a system colour.
constexpr OleColor system(SystemColorIndex index) { return 0x80000000u | quint32(index); }

// The value of a system colour. Every machine here shows the classic scheme, from a
// fixed table, so drawings come out the same everywhere. Unknown indexes give black.
ColorRef systemColor(int index);

// Translates an OLE colour without a palette: an RGB value (high byte 0, or 2 for the
// palette-relative form) stays itself, a system colour becomes its value; every other
// form, and a system colour index past the table, cannot be translated.
std::optional<ColorRef> translate(OleColor color);

// translate(), black when the colour cannot be translated.
ColorRef toColorRef(OleColor color);

// The colour that translate() gives, black when it fails, ready for a painter.
QColor toColor(OleColor color);

// The colour as a window shows it on the desktop: the system colours of ordinary text
// and backgrounds are the palette's (the window colour is its base, the window text its
// text, the button face its window colour, the button text its button text), so that they
// read in light and dark schemes alike; every other colour as toColor() gives it.
QColor toColor(OleColor color, const QPalette &palette);

QColor fromColorRef(ColorRef color);
ColorRef fromColor(const QColor &color);

} // namespace OleColors
