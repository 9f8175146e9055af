/*
 * Reads and writes registry values and sets up file types through short free functions over
 * RegistryKey and FileAssociations. The functions that take a root and a path work on a key
 * obtained for that one call, while QueryValueEx reads from a key its caller has already opened.
 * Associate and RemoveAssociate are counterparts that identify a file type by AppTitle, and both
 * end by refreshing the desktop.
 */
#include "program/store/modregistry.h"

#include "platform/desktop/desktopentry.h"
#include "platform/desktop/fileassociations.h"

#include <QCoreApplication>

namespace modRegistry {

void CreateKey(quint32 hKey, const QString &strPath)
{
    RegistryKey::create(hKey, strPath);
}

void DeleteKey(quint32 hKey, const QString &strPath)
{
    RegistryKey::remove(hKey, strPath);
}

void DeleteSettingString(quint32 hKey, const QString &strPath, const QString &strValue)
{
    RegistryKey::open(hKey, strPath).deleteValue(strValue);
}

QString GetSettingString(quint32 hKey, const QString &strPath, const QString &strValue, const QString &sDefault)
{
    Registry::ValueType type = Registry::None;
    QVariant data;
    // Both tests are needed: a number read successfully must still give sDefault, not its digits
    // as text.
    if (RegistryKey::open(hKey, strPath).query(strValue, &type, &data) == Registry::Success && type == Registry::String)
        return StripTerminator(data.toString());
    return sDefault;
}

void SaveSettingString(quint32 hKey, const QString &strPath, const QString &strValue, const QString &strData)
{
    RegistryKey::create(hKey, strPath).setString(strValue, strData);
}

QString StripTerminator(const QString &sInput)
{
    // Without a NUL, indexOf gives -1, and left() returns the whole text for a negative length.
    return sInput.left(sInput.indexOf(QChar(0)));
}

void Associate(const QString &AppTitle, const QString &FileExtension, const QString &FileType,
               const QString &IconFileName, const QString &Parameters)
{
    if (AppTitle.isEmpty())
        return;
    // The program's path is quoted, so a folder with blanks still opens the file.
    const QString program = DesktopEntry::joinCommandLine({QCoreApplication::applicationFilePath()});
    // An existing type keeps its description, but the open command below is still written again,
    // so it follows the program when its path changes.
    if (!FileAssociations::typeExists(AppTitle))
        FileAssociations::createType(AppTitle, FileType);
    FileAssociations::setExtension(AppTitle, FileExtension);
    const QString arguments = Parameters.trimmed();
    // Parameters take the place of "%1" rather than being added to it, so a caller that passes any
    // must include "%1" itself if the file is to be handed over.
    FileAssociations::setOpenCommand(AppTitle, program + u' ' + (arguments.isEmpty() ? QStringLiteral("%1") : arguments));
    if (!IconFileName.isEmpty())
        FileAssociations::setIcon(AppTitle, IconFileName);
    FileAssociations::refresh();
}

void RemoveAssociate(const QString &AppTitle, const QString &FileExtension)
{
    FileAssociations::removeExtension(AppTitle, FileExtension);
    FileAssociations::removeIcon(AppTitle);
    FileAssociations::removeOpenCommand(AppTitle);
    FileAssociations::removeType(AppTitle);
    // The desktop hears of a removal even when there was nothing to remove.
    FileAssociations::refresh(FileAssociations::Rebuild::All);
}

qint32 QueryValueEx(const RegistryKey &lhKey, const QString &szValueName, QVariant &vValue)
{
    Registry::ValueType type = Registry::None;
    QVariant data;
    const qint32 status = lhKey.query(szValueName, &type, &data);
    if (status != Registry::Success)
        return status;
    switch (type) {
    case Registry::String:
        // The NUL is added here, so "abc" comes back with four characters and even an empty string
        // has length 1; StripTerminator takes it off again.
        vValue = QString(data.toString() + QChar(0));
        return status;
    case Registry::DWord:
        vValue = data.value<qint32>();
        return status;
    default:
        return -1;
    }
}

} // namespace modRegistry
