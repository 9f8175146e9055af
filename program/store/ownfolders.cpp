#include "program/store/ownfolders.h"

#include "platform/profile/sharedfolderfile.h"

#include <cerrno>
#include <cstring>

namespace OwnFolders {

QString make(const QString &path, const QString &what, RefusalNotice::Box box)
{
    SharedFolderFile::Refusal refused;
    if (SharedFolderFile::makeFolder(path, refused))
        return {};
    const int error = errno;
    if (!refused.refused()) {
        const QString why =
            what + u' ' + path + QStringLiteral(" could not be made: ") + QString::fromLocal8Bit(std::strerror(error));
        RefusalNotice::say(why, {}, path, box);
        return why;
    }
    const QString why = SharedFolderFile::refusalText(what, path, refused);
    RefusalNotice::say(why, RefusalNotice::remedy(refused), path, box);
    return why;
}

} // namespace OwnFolders
