#pragma once

#include "shortcutbar/format/brenlowglobal.h"

#include "platform/ole/componenterror.h"

#include <QString>

// Handling of an error already on its way: one saved-error record for the library, a
// call-frame line ("[\\computer] Brenlow.module.routine") put in front of the error's
// source, and the ways back out: pending again, raised again, or shown to the user.
// The pending error is the ComponentError being handled (the one a catch block holds);
// outside a catch block there is none (number 0, empty texts). Used on the
// user-interface thread only.
namespace mdErrorHandling {

// What the user chose in the error box.
enum ShowErrorAnswer : int { ErrAbort = 3, ErrRetry = 4, ErrIgnore = 5 };

// Saves the pending error. With a module name the saved source is the frame line of
// sFunc in sModule, CR LF, then the pending source; without one, the pending source.
BRENLOW_EXPORT void PushError(const QString &sFunc = {}, const QString &sModule = {});
// The saved error, to be pending again (thrown, or kept by the caller). The record stays.
BRENLOW_EXPORT ComponentError PopError();
// Raises the saved error to the caller.
[[noreturn]] BRENLOW_EXPORT void PopRaiseError();
// Shows the saved error (description, number in hexadecimal, call stack) in a critical
// box titled sCaption with Abort, Retry and Ignore; returns the answer.
BRENLOW_EXPORT int PopShowError(const QString &sCaption);
// The computer's name, kept once read.
BRENLOW_EXPORT QString ErrComputerName();

// The source of an error raised by sFunc of sModule: its frame line, CR LF, and the
// source the error carried so far.
BRENLOW_EXPORT QString FramedSource(const QString &sFunc, const QString &sModule, const QString &sSource);

} // namespace mdErrorHandling
