// The keyring the configurations' passwords are kept in. It stands alone (compiled on its
// own, see pendrel_stand_alone): a test binary links a keyring of its own in its place.
#include "program/store/configurationpasswords.h"

namespace ConfigurationPasswords {

Keyring &keyring()
{
    static SystemKeyring session(QStringLiteral("Pendrel"));
    return session;
}

} // namespace ConfigurationPasswords
