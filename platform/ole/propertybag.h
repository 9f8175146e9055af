#pragma once

#include "platform/ole/olefont.h"
#include "platform/ole/olepicture.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The store of named values in which a host keeps the design-time properties of its
// controls, and which the controls use for their own serialised parts.
//
// Names are matched without regard to case and kept in lower case; writes are kept in
// the order made (a name written twice is stored twice, a read takes the first). Values
// are QVariants of these kinds: empty, bool, the integer kinds, float and double, text,
// byte array, date and time, a font (OleFontPtr; stored as its attributes, read back
// as a new font object) and a picture (OlePicture). Anything else cannot be stored.
class PropertyBag
{
public:
    // The error raised for a value the bag cannot store and for bytes it cannot load.
    static constexpr long InvalidValue = 380;
    static constexpr long InvalidContents = 321;

    // Stores the value, whatever it is.
    void writeProperty(const QString &name, const QVariant &value);
    // Stores the value unless it equals the default: numbers by value (across their
    // kinds), texts exactly, fonts and pictures when they are the same object (or both
    // absent), empty with empty. A byte array is stored whatever its default.
    void writeProperty(const QString &name, const QVariant &value, const QVariant &defaultValue);

    // The first value stored under the name, or the default when there is none.
    QVariant readProperty(const QString &name, const QVariant &defaultValue = {}) const;
    // The stored names (lower case), in the order written.
    QStringList names() const;

    // The bag's bytes: a self-describing encoding that keeps each value's kind.
    QByteArray contents() const;
    // Replaces the bag with the one the bytes hold; raises InvalidContents (leaving the
    // bag as it was) for bytes that hold no bag.
    void setContents(const QByteArray &bytes);

    // Whether two values count as equal for the default rule of writeProperty.
    static bool equalsDefault(const QVariant &value, const QVariant &defaultValue);

private:
    struct Entry
    {
        QString name;
        QVariant value;
    };

    static QVariant storable(const QVariant &value);

    QList<Entry> m_entries;
};
