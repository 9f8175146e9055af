#include "program/store/trustedfiles.h"

#include "platform/profile/sharedfolderfile.h"
#include "program/store/runlog.h"

#include <QSet>

namespace TrustedFiles {

bool trusted(const QString &path, const QString &what)
{
    const SharedFolderFile::Refusal refused = SharedFolderFile::untrusted(path);
    if (!refused.refused())
        return true;
    static QSet<QString> named;
    if (!named.contains(path)) {
        named.insert(path);
        RunLog::appendToApplicationLog({SharedFolderFile::refusalText(what, path, refused)});
    }
    return false;
}

QStringList filtered(const QStringList &paths, const QString &what)
{
    QStringList kept;
    for (const QString &path : paths) {
        if (trusted(path, what))
            kept << path;
    }
    return kept;
}

} // namespace TrustedFiles
