#pragma once

#include <QApplication>
#include <QFont>
#include <QString>
#include <QVariantMap>
#include <QWidget>

// The design-time properties a host window stores for a control it carries: named
// values with defaults, of which only those that differ from their default are stored.
namespace DesignProperties {

// The value stored under name, or the default when none is.
template<typename T>
T read(const QVariantMap &bag, const QString &name, const T &defaultValue)
{
    const auto found = bag.constFind(name);
    return found == bag.cend() ? defaultValue : found->value<T>();
}

// Stores value under name unless it equals the default.
template<typename T>
void write(QVariantMap &bag, const QString &name, const T &value, const T &defaultValue)
{
    if (value == defaultValue)
        bag.remove(name);
    else
        bag.insert(name, QVariant::fromValue(value));
}

// The font the host gives a control that has none of its own: its window's font.
inline QFont ambientFont(const QWidget &control)
{
    return control.parentWidget() ? control.parentWidget()->font() : QApplication::font();
}

} // namespace DesignProperties
