#include "platform/ole/variantconvert.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace VariantConvert {
namespace {

// Enumerations have type ids of their own and are known by their flag instead. Bool is left out,
// so callers must deal with it first to get -1 for true.
bool isWholeNumber(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return type.flags().testFlag(QMetaType::IsEnumeration);
    }
}

bool isFraction(const QMetaType &type)
{
    return type.id() == QMetaType::Double || type.id() == QMetaType::Float;
}

// A finite number written as text, in the user's locale or the plain form.
std::optional<double> parseNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // The locale comes first, so its reading wins where both forms would accept a text: "1.234" is
    // 1234 in a German locale, where the point groups digits.
    double number = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        number = QLocale::c().toDouble(trimmed, &ok);
    // Parsing also accepts words such as "inf" and "nan", which are refused here.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Always raises a type mismatch, since an empty optional cannot tell that a number was out of
// range.
template<typename T>
T valueOrRaise(const std::optional<T> &converted)
{
    if (!converted)
        throw conversionError(false);
    return *converted;
}

} // namespace

std::optional<double> toDouble(const QVariant &value)
{
    if (!value.isValid())
        return 0.0;
    const QMetaType type = value.metaType();
    if (type.id() == QMetaType::Bool)
        return value.toBool() ? -1.0 : 0.0;
    if (isWholeNumber(type) || isFraction(type))
        return value.toDouble();
    if (type.id() == QMetaType::QString)
        return parseNumber(value.toString());
    return std::nullopt;
}

// The overflow pointer must not be null: it is written before anything else. Nothing returned with
// the flag still false means that the value was no number.
std::optional<qint32> toLong(const QVariant &value, bool *overflow)
{
    *overflow = false;
    const auto number = toDouble(value);
    if (!number)
        return std::nullopt;
    // Rounding comes before the range test: 2147483647.4 still fits, while 2147483647.5 becomes
    // 2147483648 and overflows. With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double whole = std::nearbyint(*number);
    // Asking for "not inside" rather than "outside" catches NaN too, for which both comparisons
    // are false; casting it to an integer would be undefined.
    if (!(whole >= std::numeric_limits<qint32>::min() && whole <= std::numeric_limits<qint32>::max())) {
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
    if (!overflow)
        return std::nullopt;
    const double whole = std::nearbyint(*toDouble(value));
    if (!(whole >= 0 && whole <= std::numeric_limits<quint32>::max()))
        return std::nullopt;
    return quint32(whole);
}

std::optional<bool> toBool(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    // The number is not rounded, so the text "0.5" is true; "yes" spells no number and gives
    // nothing. An invalid value counts as 0 and is false.
    const auto number = toDouble(value);
    if (!number)
        return std::nullopt;
    return *number != 0;
}

std::optional<QString> toText(const QVariant &value)
{
    if (!value.isValid())
        return QString();
    const QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return boolText(value.toBool());
    // Kept apart from the default branch, because toLongLong would turn 18446744073709551615 into
    // -1.
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return QString::number(value.toULongLong());
    case QMetaType::Float:
        // Seven digits hide what widening to double adds: the float 0.1 becomes 0.100000001490116
        // and is written with the digits of 0.1 again.
        return numberText(value.toFloat(), std::numeric_limits<float>::digits10 + 1);
    case QMetaType::Double:
        return numberText(value.toDouble(), std::numeric_limits<double>::digits10);
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QTime:
        return QLocale().toString(value.toTime(), QLocale::LongFormat);
    case QMetaType::QDateTime:
        return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
    default:
        if (isWholeNumber(type))
            return QString::number(value.toLongLong());
        return std::nullopt;
    }
}

QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString signedText(qint64 value)
{
    return value < 0 ? QString::number(value) : u' ' + QString::number(value);
}

QString numberText(double value, int significantDigits)
{
    QLocale locale;
    // Changes this copy only, not the default locale. The 'G' format turns to an exponent for very
    // large and very small numbers.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'G', significantDigits);
}

ComponentError conversionError(bool overflow)
{
    if (overflow)
        return ComponentError(ComponentError::Overflow, QStringLiteral("Overflow"));
    return ComponentError(ComponentError::TypeMismatch, QStringLiteral("Type mismatch"));
}

double toDoubleOrRaise(const QVariant &value)
{
    return valueOrRaise(toDouble(value));
}

qint32 toLongOrRaise(const QVariant &value)
{
    // The flag is needed to choose between the two errors, which is why this does not go through
    // valueOrRaise.
    bool overflow = false;
    const auto number = toLong(value, &overflow);
    if (!number)
        throw conversionError(overflow);
    return *number;
}

bool toBoolOrRaise(const QVariant &value)
{
    return valueOrRaise(toBool(value));
}

QString toTextOrRaise(const QVariant &value)
{
    return valueOrRaise(toText(value));
}

QByteArray toBytesOrRaise(const QVariant &value)
{
    // The type is tested first because QVariant would also turn a text into bytes.
    if (value.metaType().id() != QMetaType::QByteArray)
        throw conversionError(false);
    return value.toByteArray();
}

} // namespace VariantConvert
