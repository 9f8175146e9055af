#pragma once

#include <QRect>

class QWidget;

// How the program's windows appear and go away: an animated frame from the window or
// control that asked for a window to the window, and back again when it closes, hides
// or shrinks into the notification area. Windows are measured in twips (Left, Top,
// Width, Height of the window's frame), window rectangles in screen pixels.
namespace wEffects {

// Loads ToWindow (owned by OwnerOfNewWindow), centres it over the owner when asked
// (inside the work area of the owner's screen), animates from From_Object_hWnd to it,
// keeps it inside the screen's right and top edges and shows it: ShowModal 0 modeless,
// 1 modal (returns when it has been hidden or unloaded). Any other ShowModal throws
// error 15448 and opens nothing.
void ShowWindow(QWidget *From_Object_hWnd, QWidget *ToWindow, int ShowModal,
                QWidget *OwnerOfNewWindow, bool CenterWindow);

// Animates from the window to Close_To_Object_hWnd, then hides the window.
void HideWindow(QWidget *WindowToClose, QWidget *Close_To_Object_hWnd);

// Animates from the window to Close_To_Object_hWnd, unloads the window (closes it and
// deletes it once control returns to the event loop) and clears the caller's pointer.
void UnloadWindow(QWidget *&WindowToClose, QWidget *Close_To_Object_hWnd);

// The closing animation of a window that is being unloaded, from the window to
// Close_To_Object_hWnd, run by the window as it closes; nothing when it is not on show.
void UnloadAnimation(QWidget *WindowToClose, QWidget *Close_To_Object_hWnd);

// Animates between the window and the notification area: into it, or out of it when
// Reverse is set; from where a centred window would stand when IsFormCentered is set.
// Shows, hides and moves nothing.
void ImplodeFormToTray(QWidget *hWnd, bool Reverse, bool IsFormCentered);

// Gives the control the thin static edge (bState true) or the sunken client edge (false).
// Neither edge is ever taken away.
void ThinBorder(QWidget *lhWnd, bool bState);

// Places Child centred over Parent, moved as little as needed to lie inside the work area
// of Parent's screen; nothing when Parent is minimised.
void CenterChild(QWidget *Parent, QWidget *Child);

// The screen rectangle of the notification area; all zero when there is none.
QRect GetTrayRect();

// The height in twips of the band below the work area (0 when the taskbar is elsewhere).
int GetTaskbarHeight();

// Moves R, keeping its size to within a pixel, so that it is centred on the screen area
// above the taskbar.
void CenterRect(QRect &R);

// The window rectangle of a window (its frame) or control, in screen pixels; all zero
// for none.
QRect windowRect(const QWidget *widget);

} // namespace wEffects
