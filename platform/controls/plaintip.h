#pragma once

#include <QString>

// A tool tip that shows its text as it is. Qt reads a tip as markup when it looks like
// markup, so the text is escaped into markup that keeps its spaces and breaks its lines
// only where the text does: a path is never wrapped at its separators. A line wider than
// the narrowest screen could show would be cut off there: such a tip wraps instead, its
// words too long for a line broken where they must, so that the whole text stays readable.
namespace PlainTip {

// The tip for the text; no tip for an empty text.
QString of(const QString &text);

} // namespace PlainTip
