#pragma once

#include <QString>

class ctxBrenlow;

// The stored designs of the program's shortcut bars: property bags written at build time
// into designs/ beside the program, one file a bar ("frmMain.ListBar.bag").
namespace StoredDesign {

// The file that holds the design of a window's bar.
QString path(const QString &windowName, const QString &barName);

// Loads the bar from its window's stored design. False, with the bar as it was, when the
// file is missing or unreadable or holds no design.
bool load(ctxBrenlow &bar, const QString &windowName, const QString &barName);

} // namespace StoredDesign
