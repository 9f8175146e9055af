/*
 * Keeps a configuration's password in one of two stores, the keyring or a user-only file, under a
 * key made from the configuration's path. Reading and storing both look at the file first, because
 * a password found there still waits to move into the keyring.
 */
#include "program/store/configurationpasswords.h"

#include "program/store/passwordfile.h"

#include <QFileInfo>

namespace ConfigurationPasswords {

QString key(const QString &pZVBFile)
{
    return QFileInfo(pZVBFile).absoluteFilePath();
}

Keyring::Result read(const QString &pZVBFile, QString &password)
{
    const QString entry = key(pZVBFile);
    if (PasswordFile::read(entry, password) != Keyring::Result::Found)
        return keyring().read(entry, password);
    // The file's copy goes only after the keyring has accepted the password, so a failed write
    // leaves it readable next time.
    if (keyring().answers() && keyring().write(entry, password))
        PasswordFile::remove(entry);
    return Keyring::Result::Found;
}

Kept store(const QString &pZVBFile, const QString &password)
{
    const QString entry = key(pZVBFile);
    QString inFile;
    const bool keptInFile = PasswordFile::read(entry, inFile) == Keyring::Result::Found;
    if (keyring().write(entry, password)) {
        if (keptInFile)
            PasswordFile::remove(entry);
        return Kept::InKeyring;
    }
    // A keyring that answers but refuses a new password gets no fallback to the file.
    if (!keptInFile && keyring().answers())
        return Kept::Nowhere;
    if (keptInFile && inFile == password)
        return Kept::StillInFile;
    return PasswordFile::write(entry, password) ? Kept::PutInFile : Kept::Nowhere;
}

void forget(const QString &pZVBFile)
{
    const QString entry = key(pZVBFile);
    PasswordFile::remove(entry);
    keyring().remove(entry);
}

} // namespace ConfigurationPasswords
