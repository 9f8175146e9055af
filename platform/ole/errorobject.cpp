/*
 * Passes error reports to one handler shared by the process, or to stderr while none is set. A
 * library calls raiseUnexpected, which builds the report and its context; raiseReported then
 * delivers it and throws ComponentError::AlreadyReported. That number makes report ignore the
 * error if a caller hands it in again.
 */
#include "platform/ole/errorobject.h"

#include "platform/ole/componenterror.h"

#include <cstdio>

namespace ErrorObject {
namespace {

void writeToStderr(const ErrorReport &report)
{
    const QString text = QStringLiteral("%1 %2.%3.%4: error %5: %6\n")
                             .arg(report.project, report.version, report.module, report.procedure)
                             .arg(report.number)
                             .arg(report.description);
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

Handler &installedHandler()
{
    // Created on first use, so setHandler works even during the start-up of other static objects.
    static Handler handler;
    return handler;
}

} // namespace

void setHandler(Handler handler)
{
    installedHandler() = std::move(handler);
}

void report(const ErrorReport &report)
{
    if (report.number == ComponentError::AlreadyReported)
        return;
    // An empty std::function tests false, which selects the stderr default.
    if (const Handler &handler = installedHandler())
        handler(report);
    else
        writeToStderr(report);
}

void raiseReported(const ErrorReport &error)
{
    // The parameter is called error because one named report would hide the function called here.
    report(error);
    throw ComponentError(ComponentError::AlreadyReported, error.description,
                         error.project + u'.' + error.module + u'.' + error.procedure);
}

void raiseUnexpected(const ErrorSource &source, const char *procedure, long number, const QString &description,
                     const QStringList &moduleVariables, const QStringList &parameters)
{
    ErrorReport report;
    report.number = number;
    report.project = source.project;
    report.module = source.module;
    report.procedure = QLatin1String(procedure);
    report.description = description;
    report.context = contextText({}, moduleVariables, {}, parameters);
    // Takes the text after the last space: "Disc Tools 1.4" gives "1.4", and a text without spaces
    // is kept whole.
    report.version = source.version.section(u' ', -1);
    raiseReported(report);
}

QString contextText(const QStringList &localVariables, const QStringList &moduleVariables,
                    const QStringList &globalVariables, const QStringList &parameters)
{
    QStringList lines;
    auto block = [&lines](const QString &tag, const QStringList &values) {
        // An empty list still writes both tags, so the layout is fixed: with no values at all the
        // text has ten lines.
        lines << u'<' + tag + u'>';
        lines << values;
        lines << QStringLiteral("</") + tag + u'>';
    };
    lines << QStringLiteral("<Variables>");
    block(QStringLiteral("LocalVariables"), localVariables);
    block(QStringLiteral("ModuleVariables"), moduleVariables);
    block(QStringLiteral("GlobalVariables"), globalVariables);
    lines << QStringLiteral("</Variables>");
    block(QStringLiteral("Parameters"), parameters);
    return lines.join(u'\n');
}

} // namespace ErrorObject
