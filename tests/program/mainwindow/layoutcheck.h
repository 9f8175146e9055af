#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What a person sees wrong in a window's layout, as lines of text: a caption cut short
// by its control (a wrapping one too short for its lines, a tab's by its tab or its row of
// tabs, a status bar's panel by its size, lines printed into a picture box below its
// border), a caption another control covers, a control that reaches outside the
// container that holds it or outside the window. Only what is shown counts: hidden
// controls, and the parts of controls Qt draws itself (a list's scroll bars, a combo
// box's field), are not looked at; what a scrolling area holds is, whole.
namespace LayoutCheck {

QStringList faults(const QWidget &window);

// What a person sees wrong in a shown window's place on its screen: a window (or its
// smallest size) larger than the work area of its screen, and a frame (title bar
// included) that reaches outside that work area.
QStringList screenFaults(const QWidget &window);

// The shown controls that are lower than one line of their text, as a squeezed layout
// leaves them: a field, list box or spin box, a button, or a caption. Such a control shows
// its text cut, or not at all.
QStringList flattenedControls(const QWidget &window);

// What keeps a person from the named buttons of a shown window: a button missing or hidden,
// one not wholly in sight in the window, one inside a scrolling area (it scrolls away with
// what the area shows), and one a click on does not reach (another control lies over it).
QStringList buttonFaults(const QWidget &window, const QStringList &buttons);

} // namespace LayoutCheck

// Faults as one text, a line each, for a failure message.
inline QString joined(const QStringList &lines)
{
    return lines.join('\n');
}
