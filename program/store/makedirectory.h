#pragma once

#include <QString>

class QWidget;

namespace modMakeDir {

// The text of hWnd's first direct child edit box; "" when it has none.
QString GetText(QWidget *hWnd);

// Creates the folder szDirectory level by level, the shortest missing level first, as
// "mkdir -p" does; a relative path is taken from the current folder. True when the folder
// exists at the end. When a level cannot be made (a file stands in its way, access is
// denied) the failure is shown and the result is False; the levels made before it stay.
bool MakeDirectory(const QString &szDirectory);

} // namespace modMakeDir
