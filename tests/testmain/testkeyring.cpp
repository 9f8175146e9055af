/*
 * Defines ConfigurationPasswords::keyring() for the test binaries: each call answers with the
 * installed keyring, which one static pointer owns, or else with a shared fallback set to fail.
 */
#include "tests/testmain/testkeyring.h"

#include "program/store/configurationpasswords.h"
#include "tests/testmain/memorykeyring.h"

namespace TestKeyring {

namespace {

std::unique_ptr<Keyring> &installedTestKeyring()
{
    static std::unique_ptr<Keyring> current;
    return current;
}

MemoryKeyring &unreachableTestKeyring()
{
    static MemoryKeyring unreachable = [] {
        MemoryKeyring keyring;
        keyring.readFails = true;
        keyring.writeFails = true;
        return keyring;
    }();
    return unreachable;
}

} // namespace

void install(std::unique_ptr<Keyring> keyring)
{
    // The assignment destroys the keyring installed before, so references that keyring() gave out
    // earlier end here.
    installedTestKeyring() = std::move(keyring);
}

} // namespace TestKeyring

Keyring &ConfigurationPasswords::keyring()
{
    const auto &installed = TestKeyring::installedTestKeyring();
    return installed ? *installed : TestKeyring::unreachableTestKeyring();
}
