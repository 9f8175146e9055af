#pragma once

#include <QFont>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

class OleFont;

// Font objects are shared: whoever holds one sees the changes others make to it.
using OleFontPtr = std::shared_ptr<OleFont>;

// A font object: face name, size in points as a fixed-point value with four decimals,
// the four styles, weight and character set. Every write of an attribute announces
// itself through fontChanged with the attribute's name, also when the value stays.
class OleFont : public QObject
{
    Q_OBJECT

public:
    static constexpr short NormalWeight = 400;
    static constexpr short BoldWeight = 700;

    // A new font: the application's face, 8.25 points, normal weight, character set 0.
    OleFont();

    static OleFontPtr create();
    // A new font with the look of a widget's font (a container's ambient font).
    static OleFontPtr fromQFont(const QFont &font);

    const QString &name() const { return m_name; }
    void setName(const QString &name);

    // The size in points, to four decimals.
    double size() const { return double(m_sizeTenThousandths) / 10000.0; }
    // The size in ten-thousandths of a point: the fixed-point value itself.
    qint64 sizeTenThousandths() const { return m_sizeTenThousandths; }
    // Rounds to four decimals (halves to even).
    void setSize(double points);
    void setSizeTenThousandths(qint64 value);

    // Bold is a weight above 550; setting it makes the weight 700 or 400.
    bool bold() const { return m_weight > 550; }
    void setBold(bool bold);

    bool italic() const { return m_italic; }
    void setItalic(bool italic);
    bool underline() const { return m_underline; }
    void setUnderline(bool underline);
    bool strikethrough() const { return m_strikethrough; }
    void setStrikethrough(bool strikethrough);

    short weight() const { return m_weight; }
    void setWeight(short weight);
    short charset() const { return m_charset; }
    void setCharset(short charset);

    // A new font object with the same attributes.
    OleFontPtr clone() const;
    // Same attributes (the name compared exactly).
    bool isEqual(const OleFont &other) const;

    // The font for drawing: its pixel size is the point size at 96 dots per inch, as the
    // font objects' handles have it, so text measures alike on every screen.
    QFont toQFont() const;

signals:
    void fontChanged(const QString &propertyName);

private:
    QString m_name;
    qint64 m_sizeTenThousandths = 82500;
    short m_weight = NormalWeight;
    short m_charset = 0;
    bool m_italic = false;
    bool m_underline = false;
    bool m_strikethrough = false;
};

Q_DECLARE_METATYPE(OleFontPtr)
