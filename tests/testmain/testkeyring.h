#pragma once

#include "platform/desktop/keyring.h"

#include <memory>

// The keyring of the configurations' passwords in the test binaries that link it (LIBS
// pendrel_test_keyring) in place of the program's: `ConfigurationPasswords::keyring()`
// answers with the keyring a test installs here (a MemoryKeyring, tests/testmain/
// memorykeyring.h). With none installed, every read and write fails, as a keyring that
// answers but refuses does (locked): no test keeps a password where it did not ask to.
namespace TestKeyring {

// Installs the keyring; null takes it out again.
void install(std::unique_ptr<Keyring> keyring);

} // namespace TestKeyring
