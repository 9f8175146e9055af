#pragma once

class QByteArray;
class QString;

namespace SharedFolderFile {
struct Identity;
}

namespace CheckedSave {

// Writes the bytes to the file (creating its folder) through a working file that
// replaces it only when every byte reached the disk; the old file stays on failure.
// A file of the program's own: made new, it is the user's alone, whatever the umask.
// `written`, when given, is told which file was written.
bool write(const QString &path, const QByteArray &bytes, SharedFolderFile::Identity *written = nullptr);

} // namespace CheckedSave
