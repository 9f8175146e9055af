#pragma once

#include "platform/ole/errorobject.h"

#include <QApplication>
#include <QString>

namespace ErrorReporter {

// The context text (shared with the libraries, which report through the error object).
using ErrorObject::contextText;

// The report as text, one "Field: value" line each.
QString format(const ErrorReport &report);

// Writes the report to stderr and appends it to "Errors.log" in the Log folder below
// the program folder (created when missing), then shows it in a message box.
// An error numbered ComponentError::AlreadyReported is passed over.
void report(const ErrorReport &report);

} // namespace ErrorReporter

// The application object of the program: an exception that escapes an event handler
// (a slot, a timer, an engine event) is reported as an unexpected error and the
// program ends, as the program's error handling asks. It also makes the reporter the
// error object's handler, so the libraries' unexpected errors are reported the same way.
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
