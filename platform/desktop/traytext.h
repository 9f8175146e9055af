#pragma once

#include <QString>

// Texts the program hands the desktop's notification area. Its tooltip is taken for rich
// text where it looks like markup, and a notification's body is markup to the
// notification servers that read markup: a text that holds names others chose (a
// configuration's name in the window's title) is given so that it shows as it is.
namespace TrayText {

// The tooltip that shows `plain` as it is: unchanged where it cannot be taken for
// markup, else as rich text that spells it out.
QString toolTip(const QString &plain);

// The body of a notification that shows `plain` as it is: the characters of markup
// written as entities.
QString message(const QString &plain);

} // namespace TrayText
