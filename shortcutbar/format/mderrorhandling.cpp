/*
 * Carries an error from the catch block that handles it to a later raise or message box. PushError
 * copies the pending error into one static record, and the Pop functions read that record without
 * clearing it, so it can be read repeatedly until the next PushError replaces it.
 */
#include "shortcutbar/format/mderrorhandling.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"

#include <QApplication>
#include <QSysInfo>

#include <exception>

namespace mdErrorHandling {

namespace {

const QString CrLf = QStringLiteral("\r\n");

struct SavedError
{
    long number = 0;
    QString description;
    QString source;
};

SavedError &saved()
{
    static SavedError record;
    return record;
}

// The ComponentError a catch block is handling; none gives number 0.
SavedError pendingError()
{
    // Rethrowing is how the type of the current exception is recovered. Exceptions other than
    // ComponentError end in the empty handler and count as no error.
    if (const std::exception_ptr pending = std::current_exception()) {
        try {
            std::rethrow_exception(pending);
        } catch (const ComponentError &error) {
            return {error.number(), error.description(), error.source()};
        } catch (...) {
        }
    }
    return {};
}

// The critical-stop box with Abort, Retry and Ignore, run as every box of the program is.
int messageBox(const QString &sCaption, const QString &sText)
{
    switch (SystemMessageBox::show(QApplication::activeWindow(), sText,
                                   MsgBoxStyle::Critical + MsgBoxStyle::AbortRetryIgnore, sCaption)) {
    case MsgBoxStyle::Abort:
        return ErrAbort;
    case MsgBoxStyle::Retry:
        return ErrRetry;
    // An answer other than Abort or Retry counts as Ignore.
    default:
        return ErrIgnore;
    }
}

} // namespace

QString ErrComputerName()
{
    static QString cache;
    // An empty name does not count as read, so the next call asks the system again.
    if (cache.isEmpty())
        cache = QSysInfo::machineHostName();
    return cache;
}

QString FramedSource(const QString &sFunc, const QString &sModule, const QString &sSource)
{
    // C++ keeps no line numbers, so the frame ends at the routine's name.
    return QStringLiteral("[\\\\") + ErrComputerName() + QStringLiteral("] Brenlow.") + sModule + u'.' + sFunc
         + CrLf + sSource;
}

void PushError(const QString &sFunc, const QString &sModule)
{
    // Called outside a catch block, this replaces the saved error with number 0.
    SavedError error = pendingError();
    if (!sModule.isEmpty())
        error.source = FramedSource(sFunc, sModule, error.source);
    saved() = std::move(error);
}

ComponentError PopError()
{
    const SavedError &error = saved();
    return ComponentError(error.number, error.description, error.source);
}

void PopRaiseError()
{
    throw PopError();
}

int PopShowError(const QString &sCaption)
{
    const SavedError &error = saved();
    // The cast to 32 bits without sign keeps negative numbers to eight digits: -2147467259 shows
    // as 0x80004005.
    const QString text = error.description + CrLf + CrLf + QStringLiteral("Error: 0x")
                       + QString::number(quint32(error.number), 16).toUpper() + CrLf + CrLf
                       + QStringLiteral("Call stack:") + CrLf + error.source;
    return messageBox(sCaption, text);
}

} // namespace mdErrorHandling
