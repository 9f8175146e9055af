#pragma once

#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// The program's message box: the plain system box (classic style numbers and result
// codes, MsgBoxStyle) with its owner restored first, centring over the owner within the
// screen, an optional check box under the text and an optional automatic close.
namespace MManipulateMsgBox {

// Shows lpText with the buttons and icon of wType and returns the button that answered
// it (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
// - hWnd: the owner; it is restored and shown first. Without one the box is a plain
//   box: no centring, check box or automatic close.
// - lpCaption: empty gives the program file's name without its extension.
// - lbCentered: centre the box over the owner, held within the screen; also the
//   condition for the check box.
// - lpCheckBoxText: a check box with this text; its state at the answer comes back in
//   CheckboxReturn (false when there is none).
// - lAutoCloseSeconds: above 0, the box is asked to close after that many seconds: a box
//   with only OK answers OK, one with Cancel answers Cancel, a Yes/No box stays open.
//   More than 2147483 seconds is an unexpected error.
int MessageBox(QWidget *hWnd, const QString &lpText, int wType = 0, const QString &lpCaption = {},
               bool lbCentered = true, const QString &lpCheckBoxText = {},
               bool *CheckboxReturn = nullptr, int lAutoCloseSeconds = 0);

// As MessageBox, centred over hWnd with the default caption, with one more button
// beside those of wType: the standard button `extra`, shown as `extraText`; it
// answers with its own result code (MsgBoxStyle).
int MessageBoxWithButton(QWidget *hWnd, const QString &lpText, int wType, QMessageBox::StandardButton extra,
                         const QString &extraText);

// Where a box of the given size goes to stand centred over the owner's rectangle: its
// top-left corner moved onto the screen's left and top edges when it would lie beyond
// them, then back from the right and bottom edges (which may put it before the left or
// top edge when the box is larger than the screen).
QPoint centredPosition(const QRect &owner, const QSize &box, const QRect &screen);

} // namespace MManipulateMsgBox
