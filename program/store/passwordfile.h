#pragma once

#include "platform/desktop/keyring.h"

#include <QString>

// The archive passwords kept where no keyring answers: one file in the user's own
// configuration folder ($XDG_CONFIG_HOME/Pendrel/Passwords.json), which only he may read
// and write (mode 0600), never a configuration itself. Each is kept under its
// configuration's key (see ConfigurationPasswords::key()), until the keyring takes it.
namespace PasswordFile {

// The file's path.
QString path();
// The password kept under the key: Found fills `password`; NotFound when none is kept
// there (or there is no file); Failed when the file cannot be read, is damaged, or is not
// the user's alone to write (it is then not used).
Keyring::Result read(const QString &key, QString &password);
// Keeps the password under the key, in place of one kept before; false when the file
// could not be written.
bool write(const QString &key, const QString &password);
// Takes the key's password out (the file goes with its last one); true also when none
// was kept.
bool remove(const QString &key);

} // namespace PasswordFile
