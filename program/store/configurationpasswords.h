#pragma once

#include "platform/desktop/keyring.h"

// The archive passwords of configuration and template files, kept in the user's keyring
// under the service "Pendrel" and the file's absolute path; never in the file itself.
namespace ConfigurationPasswords {

// The keyring in use: the session's (configurationkeyring.cpp, a file of its own).
Keyring &keyring();

// The key of a file's entry: its absolute, cleaned path.
QString key(const QString &pZVBFile);

// The password kept for the file.
Keyring::Result read(const QString &pZVBFile, QString &password);
// Keeps password for the file; the empty password removes the entry. False when the
// keyring could not be written.
bool store(const QString &pZVBFile, const QString &password);

} // namespace ConfigurationPasswords
