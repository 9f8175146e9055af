#pragma once

#include <QString>

// Texts that keep their own direction inside a mirrored (right-to-left) view: a path, a
// sentence of the program's with a count or quotation marks at an end. In a paragraph of
// the view's direction their neutral characters at the ends ("/", digits, quotation marks)
// would take the view's side.
namespace OwnDirection {

// The text embedded in the direction of its first strong character (left to right where
// it has none), each of its lines on its own.
QString embedded(const QString &text);
// The text without the marks embedded() put in.
QString plain(QString text);

} // namespace OwnDirection
