#pragma once

#include "program/ui/designcontrol.h"

#include <QLine>
#include <QVariantMap>

// The etched separator: a dark line with a light line one pixel beside it, horizontal
// or vertical, two pixels thick whatever size it is given along its thickness. Its
// colour, font, enabled and style properties are only kept for the host to store.
class ThreedLine : public DesignControl
{
    Q_OBJECT
    Q_PROPERTY(quint32 BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(quint32 ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledValue)
    Q_PROPERTY(QFont Font READ Font WRITE setFont)
    Q_PROPERTY(qint16 BackStyle READ BackStyle WRITE setBackStyle)
    Q_PROPERTY(qint16 BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(int Orientation READ Orientation WRITE setOrientation)

public:
    enum OrientationValue { Horizontal = 0, Vertical = 1 };

    explicit ThreedLine(QWidget *parent = nullptr);

    quint32 BackColor() const { return m_BackColor; }
    void setBackColor(quint32 value);
    quint32 ForeColor() const { return m_ForeColor; }
    void setForeColor(quint32 value);
    bool Enabled() const { return m_Enabled; }
    // Named apart from QWidget::setEnabled: this flag is only stored.
    void setEnabledValue(bool value);
    qint16 BackStyle() const { return m_BackStyle; }
    void setBackStyle(qint16 value);
    qint16 BorderStyle() const { return m_BorderStyle; }
    void setBorderStyle(qint16 value);
    int Orientation() const { return m_Orientation; }
    void setOrientation(int value);

    // A newly placed instance: every property takes its default.
    void InitProperties();
    // The stored properties, by name; values equal to their default are left out.
    void ReadProperties(const QVariantMap &bag);
    QVariantMap WriteProperties() const;

    // The lines, in pixels.
    QLine DarkLine() const { return m_DarkLine; }
    QLine LightLine() const { return m_LightLine; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutLines();

    quint32 m_BackColor = 0;
    quint32 m_ForeColor = 0;
    bool m_Enabled = false;
    qint16 m_BackStyle = 0;
    qint16 m_BorderStyle = 0;
    int m_Orientation = Horizontal;
    QLine m_DarkLine;
    QLine m_LightLine;
};
