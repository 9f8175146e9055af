#include "platform/profile/checkedsave.h"

#include "platform/profile/sharedfolderfile.h"

#include <QDir>
#include <QFileInfo>

namespace CheckedSave {

bool write(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    SharedFolderFile::SaveFile file(path);
    return file.open() && file.file().write(bytes) == bytes.size() && file.commit();
}

} // namespace CheckedSave
