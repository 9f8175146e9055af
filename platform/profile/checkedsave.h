#pragma once

class QByteArray;
class QString;

namespace CheckedSave {

// Writes the bytes to the file (creating its folder) through a working file that
// replaces it only when every byte reached the disk; the old file stays on failure.
bool write(const QString &path, const QByteArray &bytes);

} // namespace CheckedSave
