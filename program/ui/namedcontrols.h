#pragma once

#include <QString>
#include <QWidget>

// Windows are reached by their names and controls by the names they carry (objectName),
// the way code that looks a control up by name expects. Member k of a control array
// (`chkDays(3)`) is the control named with the array's name, "_" and k ("chkDays_3").
namespace NamedControls {

QString arrayMemberName(const QString &name, int index);

// The loaded top-level window with that name, or nullptr.
QWidget *topLevelWindow(const QString &name);

// A name the window does not carry is an unexpected error (ComponentError).
[[noreturn]] void raiseNotFound(const QWidget *window, const QString &name);

template <class Control>
Control *find(const QWidget *window, const QString &name)
{
    Control *control = window ? window->findChild<Control *>(name) : nullptr;
    if (!control)
        raiseNotFound(window, name);
    return control;
}

template <class Control>
Control *find(const QWidget *window, const QString &name, int index)
{
    return find<Control>(window, arrayMemberName(name, index));
}

} // namespace NamedControls
