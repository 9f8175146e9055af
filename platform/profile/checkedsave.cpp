#include "platform/profile/checkedsave.h"

#include "platform/profile/sharedfolderfile.h"

#include <QFileInfo>

namespace CheckedSave {

bool write(const QString &path, const QByteArray &bytes, SharedFolderFile::Identity *written)
{
    // Held while the file is saved in it: reached through its descriptor, not its path again.
    const SharedFolderFile::Folder folder(QFileInfo(path).absolutePath(), SharedFolderFile::Within::UsersOwn);
    if (!folder.isOpen() || folder.refused().refused())
        return false;
    SharedFolderFile::SaveFile file(path);
    if (!file.open() || file.file().write(bytes) != bytes.size())
        return false;
    const SharedFolderFile::Identity made = SharedFolderFile::identity(file.file());
    if (!file.commit())
        return false;
    if (written)
        *written = made;
    return true;
}

} // namespace CheckedSave
