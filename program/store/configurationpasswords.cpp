#include "program/store/configurationpasswords.h"

#include <QFileInfo>

namespace ConfigurationPasswords {

QString key(const QString &pZVBFile)
{
    return QFileInfo(pZVBFile).absoluteFilePath();
}

Keyring::Result read(const QString &pZVBFile, QString &password)
{
    return keyring().read(key(pZVBFile), password);
}

bool store(const QString &pZVBFile, const QString &password)
{
    if (password.isEmpty())
        return keyring().remove(key(pZVBFile));
    return keyring().write(key(pZVBFile), password);
}

} // namespace ConfigurationPasswords
