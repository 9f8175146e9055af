#include "program/store/ownfolders.h"

#include "platform/profile/sharedfolderfile.h"


namespace OwnFolders {

QString make(const QString &path, const QString &what, std::unique_ptr<SharedFolderFile::Folder> &held,
             RefusalNotice::Box box)
{
    held = std::make_unique<SharedFolderFile::Folder>(path, SharedFolderFile::Within::UsersOwn);
    const SharedFolderFile::Refusal refused = held->refused();
    const int error = held->error();
    if (held->isOpen() && !refused.refused())
        return {};
    held.reset();
    if (!refused.refused()) {
        const QString why = what + u' ' + path + QStringLiteral(" could not be made: ")
            + SharedFolderFile::folderProblem(path, error);
        RefusalNotice::say(why, {}, path, box);
        return why;
    }
    const QString why = SharedFolderFile::refusalText(what, path, refused);
    RefusalNotice::say(why, RefusalNotice::remedy(refused), path, box);
    return why;
}

} // namespace OwnFolders
