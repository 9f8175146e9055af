#include "platform/profile/checkedsave.h"

#include "platform/profile/sharedfolderfile.h"

#include <QFileInfo>

namespace CheckedSave {

bool write(const QString &path, const QByteArray &bytes, SharedFolderFile::Identity *written)
{
    SharedFolderFile::Refusal refused;
    if (!SharedFolderFile::makeFolder(QFileInfo(path).absolutePath(), refused))
        return false;
    SharedFolderFile::SaveFile file(path, SharedFolderFile::SaveFile::Writers::UserAlone);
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
