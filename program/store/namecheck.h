#pragma once

#include <QString>

class QWidget;

// Names the user types for a file of one of the program's folders (a template, a
// configuration): the name is joined to the folder, so it must name a file inside it
// that the folder's lists show, and every file the program makes under the name must fit
// the file system's limit on a file name.
namespace NameCheck {

// The most bytes (in the file system's encoding) a typed name may take: the file system's
// limit less the longest suffix the program puts after a name for one of its files (the
// configuration, the text a save writes beside it first, the run's journal and the
// temporary name it is made under, the log file the wizard proposes).
int LongestName();

// Why the name cannot be used for its length (the limit, and what the name takes); empty
// when it fits.
QString LengthRefusal(const QString &sName);

// True when sName can be joined to a folder as the name of a listed file there: not
// empty nor blanks only, without "/" or a NUL character, not beginning with "." (a
// hidden file, or "." and ".."), and not longer than LongestName(). Otherwise tells the
// user over owner that the name cannot be used, with sRefusal when given (a name too long
// is told so with its limit), and returns false.
bool IsPlainName(QWidget *owner, const QString &sName, const QString &sRefusal = {});

} // namespace NameCheck
