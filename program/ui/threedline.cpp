#include "program/ui/threedline.h"

#include "platform/ole/olecolor.h"
#include "program/ui/designproperties.h"

#include <QPainter>

namespace {

// A line of two pixels, light over dark, at any resolution.
constexpr int Thickness = 2;

} // namespace

ThreedLine::ThreedLine(QWidget *parent)
    : DesignControl(parent)
{
    layoutLines();
}

void ThreedLine::setBackColor(quint32 value)
{
    assign(m_BackColor, value, "BackColor");
}

void ThreedLine::setForeColor(quint32 value)
{
    assign(m_ForeColor, value, "ForeColor");
}

void ThreedLine::setEnabledValue(bool value)
{
    assign(m_Enabled, value, "Enabled");
}

void ThreedLine::setBackStyle(qint16 value)
{
    assign(m_BackStyle, value, "BackStyle");
}

void ThreedLine::setBorderStyle(qint16 value)
{
    assign(m_BorderStyle, value, "BorderStyle");
}

void ThreedLine::setOrientation(int value)
{
    assign(m_Orientation, value, "Orientation");
    layoutLines();
}

void ThreedLine::InitProperties()
{
    ReadProperties({});
}

void ThreedLine::ReadProperties(const QVariantMap &bag)
{
    using DesignProperties::read;
    {
        const ReadingScope reading(*this);
        m_BackColor = read<quint32>(bag, QStringLiteral("BackColor"), 0);
        m_ForeColor = read<quint32>(bag, QStringLiteral("ForeColor"), 0);
        m_Enabled = read<bool>(bag, QStringLiteral("Enabled"), false);
        setFont(read<QFont>(bag, QStringLiteral("Font"), DesignProperties::ambientFont(*this)));
        m_BackStyle = read<qint16>(bag, QStringLiteral("BackStyle"), 0);
        m_BorderStyle = read<qint16>(bag, QStringLiteral("BorderStyle"), 0);
        m_Orientation = read<int>(bag, QStringLiteral("Orientation"), Horizontal);
    }
    // The thickness is a size limit, which must follow the orientation before the host
    // gives the line its size.
    layoutLines();
}

QVariantMap ThreedLine::WriteProperties() const
{
    using DesignProperties::write;
    QVariantMap bag;
    write<quint32>(bag, QStringLiteral("BackColor"), m_BackColor, 0);
    write<quint32>(bag, QStringLiteral("ForeColor"), m_ForeColor, 0);
    write<bool>(bag, QStringLiteral("Enabled"), m_Enabled, false);
    write<QFont>(bag, QStringLiteral("Font"), font(), DesignProperties::ambientFont(*this));
    write<qint16>(bag, QStringLiteral("BackStyle"), m_BackStyle, 0);
    write<qint16>(bag, QStringLiteral("BorderStyle"), m_BorderStyle, 0);
    write<int>(bag, QStringLiteral("Orientation"), m_Orientation, Horizontal);
    return bag;
}

// Horizontal: the dark line on the first pixel row, the light one on the second, and
// the height fixed at two pixels; vertical likewise in columns. Any other orientation
// leaves the lines where they are and the size free.
void ThreedLine::layoutLines()
{
    if (m_Orientation == Horizontal) {
        m_DarkLine = QLine(0, 0, width(), 0);
        m_LightLine = QLine(0, 1, width(), 1);
        setMinimumSize(0, Thickness);
        setMaximumSize(QWIDGETSIZE_MAX, Thickness);
    } else if (m_Orientation == Vertical) {
        m_DarkLine = QLine(0, 0, 0, height());
        m_LightLine = QLine(1, 0, 1, height());
        setMinimumSize(Thickness, 0);
        setMaximumSize(Thickness, QWIDGETSIZE_MAX);
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    update();
}

void ThreedLine::resizeEvent(QResizeEvent *)
{
    layoutLines();
}

void ThreedLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(OleColors::toColor(OleColors::system(OleColors::ButtonShadow)));
    painter.drawLine(m_DarkLine);
    painter.setPen(OleColors::toColor(OleColors::system(OleColors::Window)));
    painter.drawLine(m_LightLine);
}
