#pragma once

#include "platform/desktop/keyring.h"

// The archive passwords of configuration and template files, kept in the user's keyring
// under the service "Pendrel" and the file's absolute path; where no keyring answers, in
// a file only the user may read and write (PasswordFile) until one does; never in the
// configuration file itself.
namespace ConfigurationPasswords {

// The keyring in use: the session's (configurationkeyring.cpp, a file of its own).
Keyring &keyring();

// The key of a file's entry: its absolute, cleaned path.
QString key(const QString &pZVBFile);

// The password kept for the file: in the user-only file where it was kept while no
// keyring answered (it moves into the keyring once one takes it), else in the keyring.
Keyring::Result read(const QString &pZVBFile, QString &password);

// Where store() keeps a password.
enum class Kept {
    InKeyring,
    // Put in the user-only file now: no keyring answers, or the keyring does not take it
    // and the file kept the file's password before.
    PutInFile,
    // The user-only file keeps it as it did before.
    StillInFile,
    // Nowhere: the keyring did not take it, nor could the user-only file.
    Nowhere,
};
// Keeps the password (not empty) for the file: in the keyring; in the user-only file
// where no keyring answers, or where that file kept the file's password before and the
// keyring does not take it.
Kept store(const QString &pZVBFile, const QString &password);
// Takes the file's password out of the keyring and the user-only file.
void forget(const QString &pZVBFile);

} // namespace ConfigurationPasswords
