#pragma once

#include "program/settings/optionpageshell.h"

#include <QFont>
#include <QVariantMap>

// An option page whose host stores its appearance: colours, styles, an enabled flag and a
// font. The values are only stored: they do not change how the page looks or whether it
// is enabled.
class AppearancePage : public OptionPageShell
{
    Q_OBJECT
    Q_PROPERTY(quint32 BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(qint16 BackStyle READ BackStyle WRITE setBackStyle)
    Q_PROPERTY(qint16 BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledValue)
    Q_PROPERTY(QFont Font READ Font WRITE setFontValue)
    Q_PROPERTY(quint32 ForeColor READ ForeColor WRITE setForeColor)

public:
    quint32 BackColor() const { return m_BackColor; }
    void setBackColor(quint32 value) { m_BackColor = value; }
    quint32 ForeColor() const { return m_ForeColor; }
    void setForeColor(quint32 value) { m_ForeColor = value; }
    qint16 BackStyle() const { return m_BackStyle; }
    void setBackStyle(qint16 value) { m_BackStyle = value; }
    qint16 BorderStyle() const { return m_BorderStyle; }
    void setBorderStyle(qint16 value) { m_BorderStyle = value; }
    bool Enabled() const { return m_Enabled; }
    // Named apart from QWidget::setEnabled: this flag is only stored.
    void setEnabledValue(bool value) { m_Enabled = value; }
    QFont Font() const { return m_Font; }
    // Named apart from QWidget::setFont: the font is only stored.
    void setFontValue(const QFont &value) { m_Font = value; }

protected:
    using OptionPageShell::OptionPageShell;

    // The appearance from the host's stored properties, in the order "BackColor",
    // "ForeColor", "Enabled", "Font", "BackStyle", "BorderStyle"; a missing one takes its
    // default (0, 0, false, the host's ambient font, 0, 0). An empty bag gives a newly
    // placed page's values.
    void readAppearance(const QVariantMap &bag);
    // Stores, in the same order, the values that differ from their defaults.
    void writeAppearance(QVariantMap &bag) const;

private:
    quint32 m_BackColor = 0;
    quint32 m_ForeColor = 0;
    qint16 m_BackStyle = 0;
    qint16 m_BorderStyle = 0;
    bool m_Enabled = false;
    QFont m_Font;
};
