/*
 * Turns a name into a .desktop file in the autostart folder and reads, writes or deletes that
 * file. The three operations first resolve the name through entryFile, so they meet at the same
 * existing file whatever its case; an empty path from it means the name is refused.
 */
#include "platform/desktop/autostartentry.h"

#include "platform/desktop/desktopentry.h"
#include "platform/desktop/xdgfolders.h"
#include "platform/profile/sharedfolderfile.h"

#include <QDir>
#include <QFile>

namespace AutostartEntry {

namespace {

const QString suffix = QStringLiteral(".desktop");

// The file of the entry: an existing one whose name matches without regard to case,
// else the name as given. Empty for a name that would leave the folder.
QString entryFile(const QString &name)
{
    if (!XdgFolders::isPlainFileName(name))
        return {};
    const QDir dir(folder());
    const QStringList existing = dir.entryList({QStringLiteral("*") + suffix}, QDir::Files);
    for (const QString &file : existing) {
        if (file.compare(name + suffix, Qt::CaseInsensitive) == 0)
            return dir.filePath(file);
    }
    return dir.filePath(name + suffix);
}

} // namespace

QString folder()
{
    return XdgFolders::configHome() + QStringLiteral("/autostart");
}

std::optional<QString> command(const QString &name)
{
    const QString file = entryFile(name);
    if (file.isEmpty())
        return std::nullopt;
    const DesktopEntry entry = DesktopEntry::load(file);
    if (!entry.contains(QStringLiteral("Exec")) || entry.value(QStringLiteral("Hidden")) == QStringLiteral("true"))
        return std::nullopt;
    // Splitting and joining again replaces the Exec quoting by the classic one.
    return DesktopEntry::joinCommandLine(DesktopEntry::splitExec(entry.value(QStringLiteral("Exec"))));
}

bool write(const QString &name, const QString &commandLine)
{
    const QString file = entryFile(name);
    const QStringList command = DesktopEntry::splitCommandLine(commandLine);
    if (file.isEmpty() || command.isEmpty())
        return false;
    // Starts from an empty entry, so keys of an existing file, Hidden among them, do not survive
    // the write.
    DesktopEntry entry;
    entry.setValue(QStringLiteral("Type"), QStringLiteral("Application"));
    entry.setValue(QStringLiteral("Name"), name);
    entry.setValue(QStringLiteral("Exec"), DesktopEntry::execLine(command));
    entry.setValue(QStringLiteral("Terminal"), QStringLiteral("false"));
    return entry.save(file);
}

bool remove(const QString &name)
{
    const QString file = entryFile(name);
    // A refused name and a file that is not there both count as removed.
    return file.isEmpty() || !QFile::exists(file) || SharedFolderFile::remove(file);
}

} // namespace AutostartEntry
