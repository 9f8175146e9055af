#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The conversions that components apply to the VARIANT arguments of their callers: an
// argument that cannot be converted is a type mismatch (or an overflow) for the caller.
namespace VariantConvert {

// A 32-bit integer: numbers round to the nearest whole (halves to even), texts must spell
// a number, true is -1. Nothing for other values; *overflow tells a number out of range.
std::optional<qint32> toLong(const QVariant &value, bool *overflow);

// A 32-bit value whose bits matter rather than its sign (a colour): as toLong, but numbers
// up to 0xFFFFFFFF are taken as they are.
std::optional<quint32> toBits(const QVariant &value);

// A truth value: numbers are true unless 0, texts "True" and "False" (any case) or a
// number. Nothing for other values.
std::optional<bool> toBool(const QVariant &value);

// A text: texts as they are, numbers and truth values in their plain spelling ("True",
// "False"). Nothing for values that have no text (objects, lists).
std::optional<QString> toText(const QVariant &value);

} // namespace VariantConvert
