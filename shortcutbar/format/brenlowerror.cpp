#include "shortcutbar/format/brenlowerror.h"

#include "shortcutbar/format/brenlowglobal.h"

#include "platform/ole/errorobject.h"

namespace BrenlowError {

void raise(const char *module, const char *procedure, long number, const QString &description,
           const QStringList &parameters)
{
    ErrorReport report;
    report.number = number;
    report.project = QStringLiteral("Brenlow");
    report.module = QLatin1String(module);
    report.procedure = QLatin1String(procedure);
    report.description = description;
    report.context = ErrorObject::contextText({}, {}, {}, parameters);
    report.version = QString::fromLatin1(brenlowVersion()).section(u' ', -1);
    ErrorObject::raiseReported(report);
}

void raiseObjectNotSet(const char *module, const char *procedure, const QStringList &parameters)
{
    raise(module, procedure, ObjectNotSet, QStringLiteral("Object variable or With block variable not set"),
          parameters);
}

} // namespace BrenlowError
