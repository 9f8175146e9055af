#pragma once

class QSaveFile;

namespace CheckedSave {

// Puts a file written through QSaveFile in place of the old one only when every byte
// reached the file. Qt keeps small writes in a buffer that reaches the disk only inside
// commit(), and renames the temporary file over the old one even when that last write
// failed (a full disk, a quota, a file-size limit): the buffer is written and checked
// here first. On any error the save is cancelled, the old file stays and the result is
// false.
bool commit(QSaveFile &file);

} // namespace CheckedSave
