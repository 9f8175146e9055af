#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Conversions of stored values to the types of the properties they load into. The
// throwing forms raise ComponentError TypeMismatch for a value of the wrong kind and
// Overflow for a number out of range; Empty converts to 0, False and the empty text.
namespace VariantConversion {

// The text form of a value: texts as they are, True and False, numbers in the user's
// locale without group separators, dates in the locale's short form. Null, arrays,
// byte blocks and objects have none.
std::optional<QString> toText(const QVariant &value);
QString toTextOrRaise(const QVariant &value);

// A number as text: no trailing zeros, no group separators, the user's decimal separator.
QString numberText(double value, int significantDigits = 15);

// A 32-bit integer; fractions round half to even. True is -1.
qint32 toLong(const QVariant &value);
double toDouble(const QVariant &value);
// Numbers are true when not 0.
bool toBoolean(const QVariant &value);
// A byte block; no other kind converts to one.
QByteArray toBytes(const QVariant &value);

} // namespace VariantConversion
