#pragma once

#include "shortcutbar/format/brenlowglobal.h"

#include "platform/ole/olefont.h"

#include <QString>
#include <QVariant>

// Font and value helpers shared by the formats and the control.
namespace mdGlobals {

// Gives oDest the look of oSrc attribute by attribute (bold, charset, italic, name,
// size, strikethrough, underline, weight), so that oDest keeps its identity and its
// watchers see one change per attribute. The weight comes last, so the exact weight of
// oSrc survives what writing bold did to it. A missing font on either side is an
// unexpected error; attributes written before a failure stay written.
BRENLOW_EXPORT void CopyFont(const OleFontPtr &oDest, const OleFontPtr &oSrc);

// The text form of a value; an empty text for a value that has none (Null, an array,
// an object). Never fails.
BRENLOW_EXPORT QString C2Str(const QVariant &v);

} // namespace mdGlobals
