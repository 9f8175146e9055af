#include "shortcutbar/format/variantconversion.h"

#include "shortcutbar/format/brenlowerror.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace VariantConversion {
namespace {

[[noreturn]] void typeMismatch()
{
    throw ComponentError(BrenlowError::TypeMismatch, QStringLiteral("Type mismatch"));
}

bool isWholeNumber(int type)
{
    switch (type) {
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
        return false;
    }
}

bool isFraction(int type)
{
    return type == QMetaType::Double || type == QMetaType::Float;
}

// A number written as text, in the user's locale or the plain form.
std::optional<double> parseNumber(const QString &text)
{
    bool ok = false;
    // The user's locale has priority, and the plain form is tried when it fails. Under a German
    // locale "1.500" is therefore 1500, not 1.5.
    double number = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        number = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

} // namespace

std::optional<QString> toText(const QVariant &value)
{
    // Empty yields an empty text rather than nullopt, so toTextOrRaise accepts it.
    if (!value.isValid())
        return QString();
    const int type = value.metaType().id();
    if (type == QMetaType::QString)
        return value.toString();
    if (type == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // The unsigned types must come before the general whole-number test, because toLongLong would
    // turn values above 9223372036854775807 negative.
    if (type == QMetaType::ULongLong || type == QMetaType::ULong)
        return QString::number(value.toULongLong());
    if (isWholeNumber(type))
        return QString::number(value.toLongLong());
    // A float gets 7 digits. With the 15 used for double, 0.1f would read 0.100000001490116.
    if (type == QMetaType::Float)
        return numberText(value.toFloat(), std::numeric_limits<float>::digits10 + 1);
    if (type == QMetaType::Double)
        return numberText(value.toDouble(), std::numeric_limits<double>::digits10);
    if (type == QMetaType::QDate)
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    if (type == QMetaType::QTime)
        return QLocale().toString(value.toTime(), QLocale::LongFormat);
    if (type == QMetaType::QDateTime)
        return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
    return std::nullopt;
}

QString toTextOrRaise(const QVariant &value)
{
    const auto text = toText(value);
    if (!text)
        typeMismatch();
    return *text;
}

QString numberText(double value, int significantDigits)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'G', significantDigits);
}

double toDouble(const QVariant &value)
{
    if (!value.isValid())
        return 0.0;
    const int type = value.metaType().id();
    // Handled apart from the numbers because QVariant itself converts true to 1, not -1.
    if (type == QMetaType::Bool)
        return value.toBool() ? -1.0 : 0.0;
    if (isWholeNumber(type) || isFraction(type))
        return value.toDouble();
    if (type == QMetaType::QString) {
        if (const auto number = parseNumber(value.toString()))
            return *number;
    }
    // Text that does not parse as a number also ends here.
    typeMismatch();
}

qint32 toLong(const QVariant &value)
{
    const double number = std::nearbyint(toDouble(value));
    // The test runs after rounding, so 2147483647.4 passes while 2147483647.5 becomes 2147483648
    // and overflows. Written as a negation, it also rejects NaN, which fails both comparisons. The
    // cast below needs a value in range.
    if (!(number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max()))
        throw ComponentError(BrenlowError::Overflow, QStringLiteral("Overflow"));
    return qint32(number);
}

bool toBoolean(const QVariant &value)
{
    // The two words are matched in any letter case. Other text must be a number: "0" is false,
    // "-1" is true, "yes" is a type mismatch.
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return toDouble(value) != 0.0;
}

QByteArray toBytes(const QVariant &value)
{
    // The exact type is required because QVariant would turn a string into bytes by itself. Empty
    // is refused here too.
    if (value.metaType().id() != QMetaType::QByteArray)
        typeMismatch();
    return value.toByteArray();
}

} // namespace VariantConversion
