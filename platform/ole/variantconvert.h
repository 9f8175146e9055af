#pragma once

#include "platform/ole/componenterror.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// The conversions that components apply to the VARIANT values of their callers and of
// their stored properties. Empty converts to 0, False and the empty text. A value that
// cannot be converted is a type mismatch for the caller, a number out of range an
// overflow: the primitives give nothing then, the OrRaise forms raise the error.
namespace VariantConvert {

// A number: numbers as they are, True is -1, texts must spell a finite number in the
// user's locale or the plain form. Nothing for other values.
std::optional<double> toDouble(const QVariant &value);

// A 32-bit integer: as toDouble, rounded to the nearest whole (halves to even). Nothing
// for other values; *overflow tells a number out of range.
std::optional<qint32> toLong(const QVariant &value, bool *overflow);

// A 32-bit value whose bits matter rather than its sign (a colour): as toLong, but numbers
// up to 0xFFFFFFFF are taken as they are.
std::optional<quint32> toBits(const QVariant &value);

// A truth value: numbers are true unless 0, texts "True" and "False" (any case) or a
// number. Nothing for other values.
std::optional<bool> toBool(const QVariant &value);

// A text: texts as they are, "True" and "False", numbers in the user's locale without
// group separators, dates in the locale's short form. Nothing for values that have no
// text (Null, lists, byte blocks, objects).
std::optional<QString> toText(const QVariant &value);

// A truth value as text: "True" or "False".
QString boolText(bool value);

// A number as text: no trailing zeros, no group separators, the user's decimal separator.
QString numberText(double value, int significantDigits = 15);

// A whole number as the classic number-to-text conversion writes it: one blank before a
// number that is not negative.
QString signedText(qint64 value);

// The error a failed conversion raises: Overflow when the number was out of range, else
// Type mismatch.
ComponentError conversionError(bool overflow);

double toDoubleOrRaise(const QVariant &value);
qint32 toLongOrRaise(const QVariant &value);
bool toBoolOrRaise(const QVariant &value);
QString toTextOrRaise(const QVariant &value);
// A byte block; no other kind converts to one.
QByteArray toBytesOrRaise(const QVariant &value);

} // namespace VariantConvert
