#pragma once

#include <QMessageBox>

// The classic message-box style numbers (buttons + icon + default button) and result
// codes, and their translation to Qt's message box.
namespace MsgBoxStyle {

// Buttons
inline constexpr int OKOnly = 0;
inline constexpr int OKCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;

// Icon
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;

// DefaultButton
inline constexpr int DefaultButton1 = 0;
inline constexpr int DefaultButton2 = 256;
inline constexpr int DefaultButton3 = 512;
inline constexpr int DefaultButton4 = 768;

// Modality: the box stays above every window (system-modal).
inline constexpr int SystemModal = 4096;

// Result
inline constexpr int OK = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;

// The standard buttons of a style, in the order they stand.
QList<QMessageBox::StandardButton> buttons(int style);
QMessageBox::Icon icon(int style);
// The default button of a style, or NoButton when the style names none that exists.
QMessageBox::StandardButton defaultButton(int style);
// The button that Escape and the window's close button stand for, NoButton when none
// does (Yes/No and Abort/Retry/Ignore boxes are closed only by a choice).
QMessageBox::StandardButton escapeButton(int style);
// The result code of a standard button (0 for none).
int result(QMessageBox::StandardButton button);

// Sets up box with the text, caption, buttons, icon, default and escape buttons of style.
// A box without an escape button cannot be closed from its window: only a choice answers it.
void apply(QMessageBox &box, const QString &text, const QString &title, int style);

} // namespace MsgBoxStyle
