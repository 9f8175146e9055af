#include "platform/desktop/shellintegration.h"

#include "platform/desktop/desktopentry.h"
#include "platform/desktop/xdgfolders.h"

#include "platform/profile/sharedfolderfile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace ShellIntegration {

namespace {

// Writes the text through the door's working file, marked executable before it takes its
// name (current file managers run only service menus and scripts that are).
bool writeExecutable(const QString &path, const QByteArray &text)
{
    // Held while the file is saved in it: reached through its descriptor, not its path again.
    const SharedFolderFile::Folder folder(QFileInfo(path).absolutePath(), SharedFolderFile::Within::UsersOwn);
    if (!folder.isOpen() || folder.refused().refused())
        return false;
    SharedFolderFile::SaveFile file(path);
    return file.open() && file.file().write(text) == text.size() && ::fchmod(file.file().handle(), 0755) == 0
        && file.commit();
}

} // namespace

QString serviceMenuPath()
{
    return XdgFolders::dataHome() + QStringLiteral("/kio/servicemenus/pendrel.desktop");
}

QString sendToScriptPath()
{
    return XdgFolders::dataHome() + QStringLiteral("/nautilus/scripts/Pendrel");
}

QString shellQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

bool install(const QString &program)
{
    const QString menu = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Service\n"
                                        "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                                        "MimeType=all/all;\n"
                                        "Actions=pendrel;\n"
                                        "\n"
                                        "[Desktop Action pendrel]\n"
                                        "Name=Back up with Pendrel\n"
                                        "Exec=%1\n")
                             .arg(DesktopEntry::execLine({program, QStringLiteral("%F")}));
    // The chosen names reach the program as arguments, never through a command string.
    const QString script = QStringLiteral("#!/bin/sh\nexec %1 \"$@\"\n").arg(shellQuote(program));
    const bool menuWritten = writeExecutable(serviceMenuPath(), menu.toUtf8());
    return writeExecutable(sendToScriptPath(), script.toUtf8()) && menuWritten;
}

void remove()
{
    SharedFolderFile::remove(serviceMenuPath());
    SharedFolderFile::remove(sendToScriptPath());
}

} // namespace ShellIntegration
