#include "shortcutbar/format/brenlowerror.h"

#include "shortcutbar/format/brenlowglobal.h"

#include "platform/ole/errorobject.h"

namespace BrenlowError {

void raise(const char *module, const char *procedure, long number, const QString &description,
           const QStringList &parameters)
{
    ErrorObject::raiseUnexpected({QStringLiteral("Brenlow"), QLatin1String(brenlowVersion()), QLatin1String(module)},
                                 procedure, number, description, {}, parameters);
}

void raiseObjectNotSet(const char *module, const char *procedure, const QStringList &parameters)
{
    raise(module, procedure, ObjectNotSet, QStringLiteral("Object variable or With block variable not set"),
          parameters);
}

} // namespace BrenlowError
