/*
 * Registers file types with the desktop through files in the user's data and configuration
 * folders: a MIME package for each type, one desktop entry that the types share for the open
 * command, the default application in mimeapps.list, and icons in the hicolor theme. Package, icon
 * and MIME names all come from typeToken, so calls for one type meet at the same files. Writing or
 * removing a package or the desktop entry only marks its database as pending. refresh runs the
 * update tools for the marked databases, and a RefreshBatch holds that back until the last batch
 * ends.
 */
#include "platform/desktop/fileassociations.h"

#include "platform/desktop/desktopentry.h"
#include "platform/desktop/xdgfolders.h"
#include "platform/profile/checkedsave.h"
#include "platform/profile/inifile.h"
#include "platform/profile/regularfile.h"
#include "platform/profile/sharedfolderfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <utility>

namespace FileAssociations {

namespace {

const QString mimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

// Gives a name fit for both a MIME type and a file: "My Type" becomes "my-type". Names that differ
// only in case or in replaced characters share one token, and so the same files.
QString typeToken(const QString &typeName)
{
    QString token = typeName.toLower();
    static const QRegularExpression invalid(QStringLiteral("[^a-z0-9+.-]"));
    token.replace(invalid, QStringLiteral("-"));
    return token;
}

// Takes the extension with or without its dot: "zip" and ".ZIP" both give "*.zip". Adding and
// removing must both go through here, since globs are compared as text.
QString glob(const QString &extension)
{
    const QString ext = extension.trimmed().toLower();
    return ext.startsWith(u'.') ? u'*' + ext : QStringLiteral("*.") + ext;
}

// Icon themes name a type's icon after the MIME type with a dash for the slash: application/x-foo
// looks for application-x-foo.
QString iconName(const QString &typeName)
{
    return mimeType(typeName).replace(u'/', u'-');
}

QString iconThemeFolder()
{
    return XdgFolders::dataHome() + QStringLiteral("/icons/hicolor");
}

QString mimeAppsPath()
{
    return XdgFolders::configHome() + QStringLiteral("/mimeapps.list");
}

// The databases that files written since the last refresh() are part of, and how many
// RefreshBatch objects hold refresh() back.
struct PendingRefresh
{
    bool mimeDatabase = false;
    bool desktopDatabase = false;
    int heldBy = 0;
};

PendingRefresh &pending()
{
    static PendingRefresh state;
    return state;
}

// Whether the regular file holds exactly the bytes: writing them would change nothing.
bool holdsAlready(const QString &path, const QByteArray &bytes)
{
    // Comparing sizes first spares reading a file that cannot match.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != bytes.size())
        return false;
    QFile file;
    return SharedFolderFile::openForReading(file, path) && file.readAll() == bytes;
}

// The picture at `path` read whole, when it is a regular file of the user's own (or
// root's) that nobody else may write: a picture another user put there (in a program
// folder others can write) is not shown as the program's.
bool readOwnPicture(const QString &path, QByteArray &bytes)
{
    QFile picture;
    // The check looks at the open handle, so it applies to the very file that is read below, even
    // if the path is replaced meanwhile.
    if (!SharedFolderFile::openForReading(picture, path) || RegularFile::othersCanWrite(picture.handle()))
        return false;
    bytes = picture.readAll();
    return picture.error() == QFileDevice::NoError;
}

// Writes the file unless it holds the bytes already; whether it holds them now. A file
// written marks its database for the next refresh().
bool writeChanged(const QString &path, const QByteArray &bytes, bool &database)
{
    if (holdsAlready(path, bytes))
        return true;
    if (!CheckedSave::write(path, bytes))
        return false;
    // Set only after a real write, so repeating a registration that changes nothing does not start
    // the update tools.
    database = true;
    return true;
}

bool saveDesktopEntry(const DesktopEntry &entry)
{
    return writeChanged(desktopEntryPath(), entry.toBytes(), pending().desktopDatabase);
}

void removeFile(const QString &path, bool &database)
{
    if (SharedFolderFile::remove(path))
        database = true;
}

// One file type of a package: its description and globs.
struct MimePackage
{
    QString comment;
    QStringList globs;

    // Reads the untranslated comment and the globs; anything else in the file is dropped when the
    // package is saved again. A file that cannot be opened gives an empty package.
    static MimePackage load(const QString &path)
    {
        MimePackage package;
        QFile file;
        if (!SharedFolderFile::openForReading(file, path))
            return package;
        QXmlStreamReader xml(&file);
        // readNextStartElement returns false at the end of the element it is in. Children are
        // consumed whole, so the loop stops at the end of the first mime-type and reads only that
        // one.
        while (xml.readNextStartElement()) {
            if (xml.name() == QStringLiteral("mime-info") || xml.name() == QStringLiteral("mime-type"))
                continue; // descend
            if (xml.name() == QStringLiteral("comment") && xml.attributes().value(QStringLiteral("xml:lang")).isEmpty()) {
                package.comment = xml.readElementText(); // ends on the comment's end
                continue;
            }
            if (xml.name() == QStringLiteral("glob"))
                package.globs.append(xml.attributes().value(QStringLiteral("pattern")).toString());
            xml.skipCurrentElement();
        }
        return package;
    }

    QByteArray toXml(const QString &type) const
    {
        QByteArray bytes;
        QXmlStreamWriter xml(&bytes);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        // Declared before the root starts, so the declaration lands on the root and its elements
        // need no prefix.
        xml.writeDefaultNamespace(mimeNamespace);
        xml.writeStartElement(mimeNamespace, QStringLiteral("mime-info"));
        xml.writeStartElement(mimeNamespace, QStringLiteral("mime-type"));
        xml.writeAttribute(QStringLiteral("type"), type);
        xml.writeTextElement(mimeNamespace, QStringLiteral("comment"), comment);
        for (const QString &pattern : globs) {
            xml.writeEmptyElement(mimeNamespace, QStringLiteral("glob"));
            xml.writeAttribute(QStringLiteral("pattern"), pattern);
        }
        // Also closes the mime-type and mime-info elements still open.
        xml.writeEndDocument();
        return bytes;
    }

    bool save(const QString &typeName) const
    {
        return writeChanged(packagePath(typeName), toXml(mimeType(typeName)), pending().mimeDatabase);
    }
};

// Removes the program's entry from the lists of a MIME type in mimeapps.list.
void removeDefault(const QString &type)
{
    Profile::rewrite(mimeAppsPath(), Profile::Missing::Leave, [&](IniFile &list) {
        bool changed = false;
        for (const QString &section : {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")}) {
            if (!list.contains(section, type))
                continue;
            // Other applications keep their place: "a.desktop;own.desktop;" becomes "a.desktop;"
            // when own.desktop is this program's id. The key goes away only when no id is left.
            QStringList ids = list.value(section, type).split(u';', Qt::SkipEmptyParts);
            if (ids.removeAll(desktopEntryId()) == 0)
                continue;
            changed = true;
            if (ids.isEmpty())
                list.removeKey(section, type);
            else
                list.setValue(section, type, ids.join(u';') + u';');
        }
        return changed;
    });
}

void runTool(const QString &tool, const QString &folder)
{
    const QString program = QStandardPaths::findExecutable(tool);
    // A tool that is not installed or a folder that does not exist is passed over silently; the
    // registration files stay written.
    if (program.isEmpty() || !QDir(folder).exists())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, {folder});
    // Blocks the caller for up to a minute. A tool still running then is killed when the QProcess
    // is destroyed.
    process.waitForFinished(60000);
}

} // namespace

QString mimeType(const QString &typeName)
{
    return QStringLiteral("application/x-") + typeToken(typeName);
}

// The id depends on the application name alone, so one entry serves the program's types. The name
// must be set before the first call and stay the same, or earlier registrations are not found.
QString desktopEntryId()
{
    return QCoreApplication::applicationName() + QStringLiteral(".desktop");
}

QString desktopEntryPath()
{
    return XdgFolders::dataHome() + QStringLiteral("/applications/") + desktopEntryId();
}

QString packagePath(const QString &typeName)
{
    return XdgFolders::dataHome() + QStringLiteral("/mime/packages/") + typeToken(typeName) + QStringLiteral(".xml");
}

bool typeExists(const QString &typeName)
{
    return QFileInfo::exists(packagePath(typeName));
}

bool createType(const QString &typeName, const QString &description)
{
    // Starts from an empty package, so creating a type again drops its globs; setExtension has to
    // come after this.
    MimePackage package;
    package.comment = description;
    return package.save(typeName);
}

bool setExtension(const QString &typeName, const QString &extension)
{
    MimePackage package = MimePackage::load(packagePath(typeName));
    if (!package.globs.contains(glob(extension)))
        package.globs.append(glob(extension));
    return package.save(typeName);
}

bool setOpenCommand(const QString &typeName, const QString &commandLine)
{
    QStringList command = DesktopEntry::splitCommandLine(commandLine);
    if (command.isEmpty())
        return false;
    // Splitting has already taken the quotes off, so a quoted "%1" matches as well. Only a whole
    // argument is replaced, because execLine leaves a field code bare only when it stands alone.
    for (QString &argument : command) {
        if (argument == QStringLiteral("%1"))
            argument = QStringLiteral("%f"); // the file opened
    }

    // Loaded rather than built anew to keep the other types in its MimeType list. Exec is shared
    // too: the command set last opens all of them.
    DesktopEntry entry = DesktopEntry::load(desktopEntryPath());
    entry.setValue(QStringLiteral("Type"), QStringLiteral("Application"));
    entry.setValue(QStringLiteral("Name"), QCoreApplication::applicationName());
    entry.setValue(QStringLiteral("Exec"), DesktopEntry::execLine(command));
    entry.setValue(QStringLiteral("Terminal"), QStringLiteral("false"));
    // The entry is there to open the program's files, not to show in menus.
    entry.setValue(QStringLiteral("NoDisplay"), QStringLiteral("true"));
    QStringList types = entry.list(QStringLiteral("MimeType"));
    if (!types.contains(mimeType(typeName)))
        types.append(mimeType(typeName));
    entry.setList(QStringLiteral("MimeType"), types);
    if (!saveDesktopEntry(entry))
        return false;

    // The program becomes the first choice; the applications after it stay as fallbacks. The
    // folder is held while the list is rewritten in it (reached through its descriptor).
    const SharedFolderFile::Folder configuration(XdgFolders::configHome(), SharedFolderFile::Within::UsersOwn);
    bool unchanged = false;
    const bool written = Profile::rewrite(mimeAppsPath(), Profile::Missing::Create, [&](IniFile &list) {
        const QString section = QStringLiteral("Default Applications");
        const QString type = mimeType(typeName);
        QStringList ids = list.value(section, type).split(u';', Qt::SkipEmptyParts);
        // Removing before prepending moves the program to the front without a duplicate:
        // "a.desktop;own.desktop;" becomes "own.desktop;a.desktop;".
        ids.removeAll(desktopEntryId());
        ids.prepend(desktopEntryId());
        const QString value = ids.join(u';') + u';';
        // The callback returns false both when nothing needs writing and when setValue fails; this
        // flag tells the two apart, so that a list already right counts as success.
        unchanged = list.contains(section, type) && list.value(section, type) == value;
        return !unchanged && list.setValue(section, type, value);
    });
    return written || unchanged;
}

bool setIcon(const QString &typeName, const QString &iconFile)
{
    // Cuts off an icon index after the file name: "app.png,0" and "app.png, -3" both give
    // "app.png".
    static const QRegularExpression index(QStringLiteral(",\\s*-?\\d+$"));
    const QString file = QString(iconFile).remove(index).trimmed();
    QByteArray picture;
    if (!readOwnPicture(file, picture))
        return false;
    const QString suffix = QFileInfo(file).suffix().toLower();
    QString sizeFolder = QStringLiteral("scalable");
    // An SVG fits any size and goes to the scalable folder. Another picture is filed by its pixel
    // size, 48 by 48 under "48x48", and must be square and readable to QImageReader.
    if (suffix != QStringLiteral("svg")) {
        QBuffer bytes(&picture);
        const QSize size = QImageReader(&bytes).size();
        if (!size.isValid() || size.width() != size.height())
            return false;
        sizeFolder = QStringLiteral("%1x%1").arg(size.width());
    }
    const QString target = QStringLiteral("%1/%2/mimetypes/%3.%4").arg(iconThemeFolder(), sizeFolder, iconName(typeName), suffix);
    if (holdsAlready(target, picture))
        return true;
    // An earlier icon may have another size or suffix and would stay beside the new one. The
    // picture is already in memory, so its source may even be among the files removed.
    removeIcon(typeName);
    return CheckedSave::write(target, picture);
}

void removeExtension(const QString &typeName, const QString &extension)
{
    if (!typeExists(typeName))
        return;
    MimePackage package = MimePackage::load(packagePath(typeName));
    if (package.globs.removeAll(glob(extension)) > 0)
        package.save(typeName);
}

void removeIcon(const QString &typeName)
{
    const QDir theme(iconThemeFolder());
    // The size and suffix an icon was stored with are not recorded, so every size folder is
    // searched.
    for (const QString &size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir folder(theme.filePath(size + QStringLiteral("/mimetypes")));
        for (const QString &icon : folder.entryList({iconName(typeName) + QStringLiteral(".*")}, QDir::Files)) {
            // Only the name and one suffix: "<name>.<more>.png" is another type's icon.
            if (QFileInfo(icon).completeBaseName() == iconName(typeName))
                SharedFolderFile::remove(folder.filePath(icon));
        }
    }
}

void removeOpenCommand(const QString &typeName)
{
    const QString type = mimeType(typeName);
    // Done before the entry is looked at, so a default is cleared even when the entry no longer
    // lists the type.
    removeDefault(type);
    DesktopEntry entry = DesktopEntry::load(desktopEntryPath());
    QStringList types = entry.list(QStringLiteral("MimeType"));
    if (types.removeAll(type) == 0)
        return;
    // With no type left the shared entry has no use and is deleted whole.
    if (types.isEmpty()) {
        removeFile(desktopEntryPath(), pending().desktopDatabase);
        return;
    }
    entry.setList(QStringLiteral("MimeType"), types);
    saveDesktopEntry(entry);
}

// Deletes the package only; the icon and the open command have their own calls.
void removeType(const QString &typeName)
{
    removeFile(packagePath(typeName), pending().mimeDatabase);
}

void refresh(Rebuild which)
{
    PendingRefresh &state = pending();
    if (which == Rebuild::All)
        state.mimeDatabase = state.desktopDatabase = true;
    // The marks stay set while a batch holds the refresh, so the work is postponed, not lost.
    if (state.heldBy > 0)
        return;
    // The mark is cleared before the tool runs, so a tool that fails is not tried again until
    // something marks the database anew.
    if (std::exchange(state.mimeDatabase, false))
        runTool(QStringLiteral("update-mime-database"), XdgFolders::dataHome() + QStringLiteral("/mime"));
    if (std::exchange(state.desktopDatabase, false))
        runTool(QStringLiteral("update-desktop-database"), XdgFolders::dataHome() + QStringLiteral("/applications"));
}

RefreshBatch::RefreshBatch()
{
    ++pending().heldBy;
}

RefreshBatch::~RefreshBatch()
{
    // The count must drop before refresh, or this batch would hold back its own. With two nested
    // batches the inner one leaves 1 and nothing runs; the outer one leaves 0 and the marked tools
    // run once.
    --pending().heldBy;
    refresh();
}

} // namespace FileAssociations
