#include "program/store/configurationpasswords.h"

#include <QFileInfo>

namespace ConfigurationPasswords {

namespace {

std::unique_ptr<Keyring> &installedKeyring()
{
    static std::unique_ptr<Keyring> current;
    return current;
}

} // namespace

Keyring &keyring()
{
    std::unique_ptr<Keyring> &current = installedKeyring();
    if (!current)
        current = std::make_unique<SystemKeyring>(QStringLiteral("Pendrel"));
    return *current;
}

void setKeyring(std::unique_ptr<Keyring> replacement)
{
    installedKeyring() = std::move(replacement);
}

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
