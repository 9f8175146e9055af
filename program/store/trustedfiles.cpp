/*
 * Asks SharedFolderFile whether a file is refused and passes the reason to RefusalNotice;
 * filtered() applies the same check to a list.
 */
#include "program/store/trustedfiles.h"

#include "platform/profile/sharedfolderfile.h"

namespace TrustedFiles {

bool trusted(const QString &path, const QString &what, RefusalNotice::Box box)
{
    const SharedFolderFile::Refusal refused = SharedFolderFile::untrusted(path);
    if (!refused.refused())
        return true;
    RefusalNotice::say(SharedFolderFile::refusalText(what, path, refused), RefusalNotice::remedy(refused), path, box);
    return false;
}

QStringList filtered(const QStringList &paths, const QString &what)
{
    QStringList kept;
    for (const QString &path : paths) {
        // The box argument keeps its default, so every refused path is reported with Box::Shown.
        if (trusted(path, what))
            kept << path;
    }
    return kept;
}

} // namespace TrustedFiles
