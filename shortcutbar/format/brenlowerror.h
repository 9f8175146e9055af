#pragma once

#include "platform/ole/componenterror.h"

#include <QString>
#include <QStringList>

// How the library's procedures fail: an unexpected error is reported once through the
// error object and reaches the caller as ComponentError::AlreadyReported.
namespace BrenlowError {

// Error numbers the library's procedures meet.
constexpr long InvalidArgument = 5;
constexpr long SubscriptOutOfRange = 9;
constexpr long ObjectNotSet = 91;

// Reports the error of the procedure and raises it to the caller.
[[noreturn]] void raise(const char *module, const char *procedure, long number, const QString &description,
                        const QStringList &parameters = {});

// The error raised for a missing object.
[[noreturn]] void raiseObjectNotSet(const char *module, const char *procedure, const QStringList &parameters = {});

// Runs the body of a procedure: an error raised inside it that nobody has reported yet
// is reported as the procedure's own; one already reported passes on unchanged.
template<typename Body>
decltype(auto) guarded(const char *module, const char *procedure, Body &&body)
{
    try {
        return body();
    } catch (const ComponentError &error) {
        if (error.number() == ComponentError::AlreadyReported)
            throw;
        raise(module, procedure, error.number(), error.description());
    }
}

} // namespace BrenlowError
