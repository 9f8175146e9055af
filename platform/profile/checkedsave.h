#pragma once

class QByteArray;
class QSaveFile;
class QString;

namespace CheckedSave {

// Puts a file written through QSaveFile in place of the old one only when every byte
// reached the file. Qt keeps small writes in a buffer that reaches the disk only inside
// commit(), and renames the temporary file over the old one even when that last write
// failed (a full disk, a quota, a file-size limit): the buffer is written and checked
// here first. On any error the save is cancelled, the old file stays and the result is
// false.
bool commit(QSaveFile &file);

// Writes the bytes to the file (creating its folder) through a temporary file that
// replaces it only when every byte reached the disk; the old file stays on failure.
bool write(const QString &path, const QByteArray &bytes);

} // namespace CheckedSave
