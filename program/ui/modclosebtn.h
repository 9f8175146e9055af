#pragma once

class QWidget;

// The close switch of a window: while it is off the window's close button is greyed
// and every request to close the window is refused.
namespace modCloseBtn {

// Switches the close of the top-level window hWnd on (Enable true) or off. A call in
// the state it produces, a null pointer and a widget that is no window change nothing.
void EnableCloseButton(QWidget *hWnd, bool Enable);

} // namespace modCloseBtn
