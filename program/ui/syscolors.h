#pragma once

#include <QColor>

// The program's 32-bit colours: 0x00BBGGRR for a fixed colour, or the top bit set and a
// system colour's index in the low byte. System colours come from one fixed table of
// the classic desktop colours, so that drawing is the same on every desktop.
namespace SysColors {

inline constexpr quint32 SystemFlag = 0x80000000u;
inline constexpr quint32 Window = 0x80000005u;
inline constexpr quint32 WindowText = 0x80000008u;
inline constexpr quint32 ButtonFace = 0x8000000Fu;
inline constexpr quint32 ButtonShadow = 0x80000010u;

// Indices of the system colours the program draws with.
enum Index {
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_WINDOWTEXT = 8,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
};

// The fixed 0x00BBGGRR value of system colour index; 0 (black) for an unknown index.
quint32 GetSysColor(int index);

// The colour a 32-bit colour stands for; one that does not translate gives black.
QColor translate(quint32 color);

} // namespace SysColors
