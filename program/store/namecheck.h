#pragma once

#include <QString>

class QWidget;

// Names the user types for a file of one of the program's folders (a template, a
// configuration): the name is joined to the folder, so it must name a file inside it
// that the folder's lists show.
namespace NameCheck {

// True when sName can be joined to a folder as the name of a listed file there: not
// empty nor blanks only, without "/" or a NUL character, not beginning with "." (a
// hidden file, or "." and ".."). Otherwise tells the user over owner that the name cannot be used, with
// sRefusal when given, and returns false.
bool IsPlainName(QWidget *owner, const QString &sName, const QString &sRefusal = {});

} // namespace NameCheck
