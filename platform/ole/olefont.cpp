/*
 * Holds the attributes of a shared font object and converts them from and to QFont. The setters
 * store a value and then announce it, so listeners already read the new one; fromQFont and clone
 * write the fields of a fresh object directly and announce nothing.
 */
#include "platform/ole/olefont.h"

#include "platform/ole/fontmapper.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

OleFont::OleFont()
    : m_name(QGuiApplication::font().family())
{
}

OleFontPtr OleFont::create()
{
    return std::make_shared<OleFont>();
}

OleFontPtr OleFont::fromQFont(const QFont &font)
{
    auto result = create();
    result->m_name = font.family();
    // QFont reports a point size of -1 when it was set in pixels; these are then converted at 96
    // dots per inch, so 16 pixels become 12 points.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
    result->m_sizeTenThousandths = std::llrint(points * 10000.0);
    result->m_weight = short(font.weight());
    result->m_italic = font.italic();
    result->m_underline = font.underline();
    result->m_strikethrough = font.strikeOut();
    return result;
}

void OleFont::setName(const QString &name)
{
    m_name = name;
    emit fontChanged(QStringLiteral("Name"));
}

void OleFont::setSize(double points)
{
    setSizeTenThousandths(std::llrint(points * 10000.0));
}

void OleFont::setSizeTenThousandths(qint64 value)
{
    m_sizeTenThousandths = value;
    emit fontChanged(QStringLiteral("Size"));
}

// Bold has no field of its own: this overwrites any finer weight, yet announces only "Bold" and
// not "Weight".
void OleFont::setBold(bool bold)
{
    m_weight = bold ? BoldWeight : NormalWeight;
    emit fontChanged(QStringLiteral("Bold"));
}

void OleFont::setItalic(bool italic)
{
    m_italic = italic;
    emit fontChanged(QStringLiteral("Italic"));
}

void OleFont::setUnderline(bool underline)
{
    m_underline = underline;
    emit fontChanged(QStringLiteral("Underline"));
}

void OleFont::setStrikethrough(bool strikethrough)
{
    m_strikethrough = strikethrough;
    emit fontChanged(QStringLiteral("Strikethrough"));
}

// Stores the weight as given; toQFont() limits it to QFont's range.
void OleFont::setWeight(short weight)
{
    m_weight = weight;
    emit fontChanged(QStringLiteral("Weight"));
}

void OleFont::setCharset(short charset)
{
    m_charset = charset;
    emit fontChanged(QStringLiteral("Charset"));
}

// Later changes to either object do not reach the other, and listeners of this one are not
// connected to the copy.
OleFontPtr OleFont::clone() const
{
    auto copy = create();
    copy->m_name = m_name;
    copy->m_sizeTenThousandths = m_sizeTenThousandths;
    copy->m_weight = m_weight;
    copy->m_charset = m_charset;
    copy->m_italic = m_italic;
    copy->m_underline = m_underline;
    copy->m_strikethrough = m_strikethrough;
    return copy;
}

bool OleFont::isEqual(const OleFont &other) const
{
    return m_name == other.m_name && m_sizeTenThousandths == other.m_sizeTenThousandths
        && m_weight == other.m_weight && m_charset == other.m_charset && m_italic == other.m_italic
        && m_underline == other.m_underline && m_strikethrough == other.m_strikethrough;
}

QFont OleFont::toQFont() const
{
    QFont font(FontMapper::family(m_name));
    // 8.25 points give 11 pixels. The minimum of 1 is needed because QFont rejects pixel sizes of
    // 0 or less.
    font.setPixelSize(std::max(1, int(std::lround(size() * 96.0 / 72.0))));
    // Weight 0 asks for the face's regular weight.
    font.setWeight(m_weight <= 0 ? QFont::Normal : QFont::Weight(std::clamp(int(m_weight), 1, 1000)));
    font.setItalic(m_italic);
    font.setUnderline(m_underline);
    font.setStrikeOut(m_strikethrough);
    return font;
}
