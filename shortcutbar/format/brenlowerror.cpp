/*
 * Turns a failure into a ComponentError whose source lists the procedures it left. An error goes
 * through raise once, where it is reported, and then through passOn in each further guarded
 * procedure, which only adds a frame line.
 */
#include "shortcutbar/format/brenlowerror.h"

#include "shortcutbar/format/brenlowglobal.h"
#include "shortcutbar/format/mderrorhandling.h"

#include "platform/ole/errorobject.h"

namespace BrenlowError {

void raise(const char *module, const char *procedure, long number, const QString &description,
           const QStringList &parameters, const QString &sSource)
{
    try {
        ErrorObject::raiseUnexpected({QStringLiteral("Brenlow"), QLatin1String(brenlowVersion()), QLatin1String(module)},
                                     procedure, number, description, {}, parameters);
    } catch (const ComponentError &reported) {
        // The number and description from the error object are kept, but the source is rebuilt:
        // this procedure's frame line goes in front of the frames collected so far in sSource.
        throw ComponentError(reported.number(), reported.description(),
                             mdErrorHandling::FramedSource(QLatin1String(procedure), QLatin1String(module), sSource));
    }
}

void passOn(const char *module, const char *procedure, const ComponentError &error)
{
    throw ComponentError(error.number(), error.description(),
                         mdErrorHandling::FramedSource(QLatin1String(procedure), QLatin1String(module), error.source()));
}

void raiseObjectNotSet(const char *module, const char *procedure, const QStringList &parameters)
{
    raise(module, procedure, ObjectNotSet, QStringLiteral("Object variable or With block variable not set"),
          parameters);
}

} // namespace BrenlowError
