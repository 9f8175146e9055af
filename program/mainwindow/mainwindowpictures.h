#pragma once

#include <QPixmap>
#include <QString>

// The main window's own pictures, drawn at any size: the menu and summary pictures by
// their keys (a key ending in "Cross" is its picture with a red cross over it), the
// configuration list's status icons and the program's icon.
namespace MainWindowPictures {

// The picture of a MenuIcons key; a plain square for a key it does not know.
QPixmap menuPicture(const QString &key, int size);

// The status icons of the configuration list: 0 never run, 1 running, 2 deferred,
// 3 OK, 4 error.
QPixmap statusPicture(int status, int size);

// The header arrow of a sorted column: up for ascending.
QPixmap sortArrow(bool up, int size);

// The program's icon.
QPixmap applicationPicture(int size);

// The frames of the notification-area icon while a run is under way: the program's
// icon with a mark going round it, frame 0 to TrayFrameCount - 1.
inline constexpr int TrayFrameCount = 7;
QPixmap trayFrame(int frame, int size);

// The splash window's logo: the program's name on a band.
QPixmap logoPicture(const QSize &size);

} // namespace MainWindowPictures
