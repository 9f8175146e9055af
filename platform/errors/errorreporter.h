#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>

// One unexpected error, as the reporter writes it.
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

namespace ErrorReporter {

// The context text: the fixed tags, each on its own line, with the rendered values
// ("name = value" lines) between them.
QString contextText(const QStringList &localVariables = {}, const QStringList &moduleVariables = {},
                    const QStringList &globalVariables = {}, const QStringList &parameters = {});

// The report as text, one "Field: value" line each.
QString format(const ErrorReport &report);

// Writes the report to stderr and appends it to "Errors.log" in the Log folder below
// the program folder (created when missing), then shows it in a message box.
// An error numbered ComponentError::AlreadyReported is passed over.
void report(const ErrorReport &report);

} // namespace ErrorReporter

// The application object of the program: an exception that escapes an event handler
// (a slot, a timer, an engine event) is reported as an unexpected error and the
// program ends, as the program's error handling asks.
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
