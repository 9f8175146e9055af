#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// One unexpected error, as the error object receives it.
struct ErrorReport
{
    long number = 0;
    QString project;
    QString module;
    QString procedure;
    QString description;
    int line = 0;
    QString context;
    QString version;
};

// The library module a procedure belongs to, as its error reports name it.
struct ErrorSource
{
    QString project;
    // The library's version text; its last word, the version number, is reported.
    QString version;
    QString module;
};

// The error object that every deliverable hands its unexpected errors to. The program
// installs its reporter as the handler; until then reports go to stderr.
namespace ErrorObject {

using Handler = std::function<void(const ErrorReport &report)>;

// Installs the handler; an empty one restores the stderr default.
void setHandler(Handler handler);

// Hands the report to the handler. An error numbered ComponentError::AlreadyReported
// was reported where it arose and is passed over.
void report(const ErrorReport &report);

// Reports the error, then raises it to the caller as ComponentError::AlreadyReported,
// which is how a library's unexpected failure reaches its host.
[[noreturn]] void raiseReported(const ErrorReport &report);

// Reports the unexpected error of a procedure of the source, with the rendered values of
// its module's variables and of its parameters as the context, and raises it to the caller
// as ComponentError::AlreadyReported.
[[noreturn]] void raiseUnexpected(const ErrorSource &source, const char *procedure, long number,
                                  const QString &description, const QStringList &moduleVariables,
                                  const QStringList &parameters);

// The context text: the fixed tags, each on its own line, with the rendered values
// ("name = value" lines) between them.
QString contextText(const QStringList &localVariables = {}, const QStringList &moduleVariables = {},
                    const QStringList &globalVariables = {}, const QStringList &parameters = {});

} // namespace ErrorObject
