#include "program/store/ownfolders.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/profile/sharedfolderfile.h"
#include "program/store/runlog.h"

#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace OwnFolders {

namespace {

bool &attendedStart()
{
    static bool attended = false;
    return attended;
}

// Says why a folder is not there to use: in the application log, else (its own folder
// refused, say) where the user may see it.
void sayFolderRefusal(const QString &text)
{
    if (RunLog::appendToApplicationLog({text}))
        return;
    std::fputs(qPrintable(text + u'\n'), stderr);
    std::fflush(stderr);
    if (attendedStart())
        SystemMessageBox::show(nullptr, text, MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation);
}

} // namespace

void setAttended(bool attended)
{
    attendedStart() = attended;
}

QString make(const QString &path, const QString &what, std::unique_ptr<SharedFolderFile::Folder> &held)
{
    held = std::make_unique<SharedFolderFile::Folder>(path, SharedFolderFile::Within::UsersOwn);
    const SharedFolderFile::Refusal refused = held->refused();
    const int error = held->error();
    if (held->isOpen() && !refused.refused())
        return {};
    held.reset();
    const QString why = refused.refused()
        ? SharedFolderFile::refusalText(what, path, refused)
        : what + u' ' + path + QStringLiteral(" could not be made: ") + QString::fromLocal8Bit(std::strerror(error));
    // Said once: the application log's own folder is made again for each line it takes.
    static QSet<QString> said;
    if (!said.contains(why)) {
        said.insert(why);
        sayFolderRefusal(why);
    }
    return why;
}

} // namespace OwnFolders
