#pragma once

#include <QString>

// The program's file types on a freedesktop desktop. What the classic classes root
// keeps under a type name T and an extension E lives here as:
// - the type T with its description: a shared-mime-info package
//   "$XDG_DATA_HOME/mime/packages/<t>.xml" declaring the MIME type "application/x-<t>";
// - E naming T: the glob "*.<e>" in T's package (globs match without regard to case);
// - T's open command: the program's desktop entry "$XDG_DATA_HOME/applications/<program>.desktop",
//   whose Exec line runs the command and whose MimeType line lists T's MIME type, and the
//   entry as T's default application in "$XDG_CONFIG_HOME/mimeapps.list";
// - T's icon: the picture in the user's hicolor icon theme under the MIME type's icon name.
// Type names match without regard to case. Changes take effect after refresh().
namespace FileAssociations {

// "application/x-" and the type name in lower case (characters a MIME type cannot
// hold become "-").
QString mimeType(const QString &typeName);
// The program's desktop entry: the application name and ".desktop".
QString desktopEntryId();
QString desktopEntryPath();
QString packagePath(const QString &typeName);

bool typeExists(const QString &typeName);
bool createType(const QString &typeName, const QString &description);
bool setExtension(const QString &typeName, const QString &extension);
// commandLine is a classic command line: the program (in double quotes when it holds
// blanks), then its arguments, where "%1" stands for the file opened.
bool setOpenCommand(const QString &typeName, const QString &commandLine);
// iconFile names a picture (PNG, SVG, ...); a classic ",<index>" after it is ignored. It
// is taken only when it is a regular file of the user's or root's, read as the read door
// reads (SharedFolderFile::openForReading()), and copied as it was read.
bool setIcon(const QString &typeName, const QString &iconFile);

void removeExtension(const QString &typeName, const QString &extension);
void removeIcon(const QString &typeName);
void removeOpenCommand(const QString &typeName);
void removeType(const QString &typeName);

// Rebuilds the user's databases that files written or removed since the last refresh
// belong to: the MIME database (update-mime-database) after a type's package changed,
// the desktop database (update-desktop-database) after the program's desktop entry
// changed, where those tools are installed. Nothing runs when no such file changed: the
// functions above leave a file that already holds what they would write untouched.
// Rebuild::All rebuilds both databases whatever changed.
enum class Rebuild { Changed, All };
void refresh(Rebuild which = Rebuild::Changed);

// Holds refresh() back while it lives, then refreshes once: registering several types
// rebuilds each database at most once.
class RefreshBatch
{
public:
    RefreshBatch();
    ~RefreshBatch();
    RefreshBatch(const RefreshBatch &) = delete;
    RefreshBatch &operator=(const RefreshBatch &) = delete;
};

} // namespace FileAssociations
