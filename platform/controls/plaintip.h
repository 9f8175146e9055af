#pragma once

#include <QString>

// A tool tip that shows its text as it is. Qt reads a tip as markup when it looks like
// markup, so the text is escaped into markup that keeps its spaces and breaks its lines
// only where the text does: a path is never wrapped at its separators.
namespace PlainTip {

// The tip for the text; no tip for an empty text.
QString of(const QString &text);

} // namespace PlainTip
