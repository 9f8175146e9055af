#pragma once

#include <QPixmap>

// The pictures of the option pages: each page's 32 by 32 icon and the 16 by 16 icons of
// the add and remove buttons, drawn by the program.
namespace PageIcons {

QPixmap general();
QPixmap file();
QPixmap filter();
QPixmap spanning();
QPixmap zip();
QPixmap disc();
QPixmap add();
QPixmap remove();

} // namespace PageIcons
