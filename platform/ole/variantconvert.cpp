#include "platform/ole/variantconvert.h"

#include <cmath>
#include <limits>

namespace VariantConvert {
namespace {

bool isText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

bool isBool(const QVariant &value)
{
    return value.metaType().id() == QMetaType::Bool;
}

// The value as a finite number; texts must spell one.
std::optional<double> toNumber(const QVariant &value)
{
    double number = 0;
    bool ok = false;
    if (isText(value))
        number = value.toString().trimmed().toDouble(&ok);
    else if (value.canConvert<double>())
        number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

} // namespace

std::optional<qint32> toLong(const QVariant &value, bool *overflow)
{
    *overflow = false;
    if (isBool(value))
        return value.toBool() ? -1 : 0;
    auto number = toNumber(value);
    if (!number)
        return std::nullopt;
    const double whole = std::nearbyint(*number);
    if (whole < std::numeric_limits<qint32>::min() || whole > std::numeric_limits<qint32>::max()) {
        *overflow = true;
        return std::nullopt;
    }
    return qint32(whole);
}

std::optional<quint32> toBits(const QVariant &value)
{
    bool overflow = false;
    if (const auto number = toLong(value, &overflow))
        return quint32(*number);
    const auto number = toNumber(value);
    if (!number || isBool(value))
        return std::nullopt;
    const double whole = std::nearbyint(*number);
    if (whole < 0 || whole > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return quint32(whole);
}

std::optional<bool> toBool(const QVariant &value)
{
    if (isBool(value))
        return value.toBool();
    if (isText(value)) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    const auto number = toNumber(value);
    if (!number)
        return std::nullopt;
    return *number != 0;
}

std::optional<QString> toText(const QVariant &value)
{
    if (isBool(value))
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (!value.isValid() || !value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

} // namespace VariantConvert
