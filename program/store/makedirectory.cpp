/*
 * Reads a folder name from an edit box and creates a folder path one level at a time. The levels
 * come parents first, so each new folder already has its parent, and the first failure is shown
 * and ends the work.
 */
#include "program/store/makedirectory.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/shownname.h"
#include "program/store/pathlevels.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>

namespace modMakeDir {

QString GetText(QWidget *hWnd)
{
    const auto *edit = hWnd->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    return edit ? edit->text() : QString();
}

bool MakeDirectory(const QString &szDirectory)
{
    // User input stays queued while events run, so a click cannot start a second action in the
    // middle of the loop.
    for (const QString &level : PathLevels(szDirectory)) {
        // Levels on a slow network share take time: timers go on meanwhile.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // A plain file of this name is no folder, so it goes on to makeFolder and its failure is
        // reported.
        if (QFileInfo(level).isDir())
            continue;
        SharedFolderFile::Refusal refused;
        if (!SharedFolderFile::makeFolder(level, refused, SharedFolderFile::Within::AnyFolder)) {
            // Without a refusal the reason is taken from errno, so add no call after makeFolder
            // that could overwrite it.
            const QString why = refused.refused() ? SharedFolderFile::refusalText(QStringLiteral("The folder"), level, refused)
                                                  : SharedFolderFile::folderProblem(level, errno);
            SystemMessageBox::show(nullptr, QStringLiteral("Could not Create Destination Folder.\r\n\r\n") + ShownName::escaped(why),
                                   MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation);
            return false;
        }
    }
    return true;
}

} // namespace modMakeDir
