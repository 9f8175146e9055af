#pragma once

#include <QString>

// The family this machine draws for a family a design or a stored font names. A design
// names the faces of the desktop it was drawn on (Tahoma, MS Sans Serif, Arial, Verdana,
// Times New Roman); where such a face is not installed, fontconfig would answer with the
// desktop's default, whatever its widths. The mapper takes instead, in this order:
//   1. the family itself, when it is installed;
//   2. the first installed of its stand-ins, families drawn with the same or nearly the
//      same widths, so that captions keep their designed places:
//        sans serif dialog faces (Tahoma, MS Sans Serif, Microsoft Sans Serif, Arial):
//          Liberation Sans, Arimo;
//        Verdana: DejaVu Sans;
//        Times New Roman: Liberation Serif, Tinos;
//        Courier New: Liberation Mono, Cousine;
//   3. the family the desktop's own font is really drawn in.
// An empty name stays empty (the desktop's font).
namespace FontMapper {

QString family(const QString &requested);

} // namespace FontMapper
