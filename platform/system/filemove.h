#pragma once

#include <QString>

// Moving a file to a name without ever replacing what another program may have put
// under that name meanwhile.
namespace FileMove {

// Gives the file `from` the name `to` only when no file has that name: in one step
// where the file system can (renameat2 with RENAME_NOREPLACE), else by a second name
// (link) and the removal of the first, which fails likewise when `to` exists; where
// neither can be had, the name is looked at just before the move. False with errno set
// (EEXIST when `to` exists).
bool withoutReplacing(const QString &from, const QString &to);

} // namespace FileMove
