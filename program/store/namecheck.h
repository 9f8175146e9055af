#pragma once

#include <QString>

class QWidget;

// Names the user types for a file of one of the program's folders (a template, a
// configuration): the name is joined to the folder, so it must name a file inside it.
namespace NameCheck {

// True when sName can be joined to a folder as the name of a file there: not empty, not
// "." or "..", without "/" or a NUL character. Otherwise tells the user over owner that
// the name cannot be used and returns false.
bool IsPlainName(QWidget *owner, const QString &sName);

} // namespace NameCheck
