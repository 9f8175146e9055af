#include "program/store/passwordfile.h"

#include "platform/desktop/xdgfolders.h"
#include "platform/profile/sharedfolderfile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

#include <sys/stat.h>

namespace PasswordFile {

namespace {

// The passwords the file keeps, by key, into `kept` (none where there is no file); false
// when the file is not to be used: not the user's alone to write, unreadable or damaged.
bool loadKeptPasswords(QJsonObject &kept)
{
    kept = {};
    const QString file = path();
    if (SharedFolderFile::untrusted(file).refused())
        return false;
    QFile opened;
    if (!SharedFolderFile::openForReading(opened, file))
        return errno == ENOENT;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(opened.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    kept = document.object();
    return true;
}

// Writes the passwords in place of the file, made for the user alone to read and write
// whatever its mode was; the file goes when none is left.
bool saveKeptPasswords(const QJsonObject &kept)
{
    const QString file = path();
    if (kept.isEmpty())
        return SharedFolderFile::remove(file) || errno == ENOENT;
    const SharedFolderFile::Folder folder(QFileInfo(file).absolutePath(), SharedFolderFile::Within::UsersOwn);
    if (!folder.isOpen() || folder.refused().refused())
        return false;
    SharedFolderFile::SaveFile saved(file);
    // Closed to others before a byte is written.
    return saved.open() && ::fchmod(saved.file().handle(), S_IRUSR | S_IWUSR) == 0
        && saved.file().write(QJsonDocument(kept).toJson()) >= 0 && saved.commit();
}

} // namespace

QString path()
{
    return XdgFolders::configHome() + QStringLiteral("/Pendrel/Passwords.json");
}

Keyring::Result read(const QString &key, QString &password)
{
    QJsonObject kept;
    if (!loadKeptPasswords(kept))
        return Keyring::Result::Failed;
    const QJsonValue value = kept.value(key);
    if (!value.isString())
        return Keyring::Result::NotFound;
    password = value.toString();
    return Keyring::Result::Found;
}

bool write(const QString &key, const QString &password)
{
    // A file not to be used keeps nothing of the user's: it is replaced.
    QJsonObject kept;
    loadKeptPasswords(kept);
    kept.insert(key, password);
    return saveKeptPasswords(kept);
}

bool remove(const QString &key)
{
    QJsonObject kept;
    if (!loadKeptPasswords(kept))
        return false;
    if (!kept.contains(key))
        return true;
    kept.remove(key);
    return saveKeptPasswords(kept);
}

} // namespace PasswordFile
