#pragma once

#include "platform/ole/componenterror.h"

#include <QString>
#include <QStringList>

// How the library's procedures fail: an unexpected error is reported once through the
// error object and reaches the caller as ComponentError::AlreadyReported. Its source
// collects one call-frame line for each procedure it passes out of, outermost first
// (mdErrorHandling::FramedSource).
namespace BrenlowError {

// Error numbers the library's procedures meet.
constexpr long InvalidArgument = 5;
constexpr long SubscriptOutOfRange = 9;
constexpr long ObjectNotSet = 91;

// Reports the error of the procedure and raises it to the caller, with the procedure's
// frame line in front of sSource.
[[noreturn]] void raise(const char *module, const char *procedure, long number, const QString &description,
                        const QStringList &parameters = {}, const QString &sSource = {});

// Raises an error already reported again, with the procedure's frame line in front of
// its source.
[[noreturn]] void passOn(const char *module, const char *procedure, const ComponentError &error);

// The error raised for a missing object.
[[noreturn]] void raiseObjectNotSet(const char *module, const char *procedure, const QStringList &parameters = {});

// Runs the body of a procedure: an error raised inside it that nobody has reported yet
// is reported as the procedure's own; one already reported passes on, both with the
// procedure's frame line added.
template<typename Body>
decltype(auto) guarded(const char *module, const char *procedure, Body &&body)
{
    try {
        return body();
    } catch (const ComponentError &error) {
        if (error.number() == ComponentError::AlreadyReported)
            passOn(module, procedure, error);
        raise(module, procedure, error.number(), error.description(), {}, error.source());
    }
}

} // namespace BrenlowError
