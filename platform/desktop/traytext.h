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

// The body of a notification that shows `plain` as it is: for a notification server that
// reads markup, the characters of markup written as entities; for one that does not (and
// for Qt's own balloon, plain text) `plain` itself.
QString message(const QString &plain, bool markup);

// Whether the notifications of a tray icon go to a notification server that reads markup
// in their bodies. Qt hands them to the session's notification server
// (org.freedesktop.Notifications) when its icon stands in a notification area on the
// session bus (a StatusNotifierWatcher with a host), and shows a balloon of its own,
// plain text, otherwise. A server that does not answer within a second is taken to read
// none.
bool messagesReadMarkup();

} // namespace TrayText
