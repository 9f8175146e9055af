#pragma once

#include <QString>
#include <QtGlobal>

namespace ModeText {

// The type and permission bits as `ls -l` writes them: the type ("-" for a file, and for
// a mode that keeps only permissions), then read, write and run for the owner, the group
// and others, with set-user-ID, set-group-ID and the sticky bit in the run places ("s",
// "s" and "t" where the run bit is set too, else "S", "S" and "T").
QString of(quint16 mode);

} // namespace ModeText
