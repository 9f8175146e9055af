/*
 * Moves a page's appearance values between its fields and a property bag, under the same keys in
 * both directions.
 */
#include "program/settings/appearancepage.h"

#include "program/ui/designproperties.h"

void AppearancePage::readAppearance(const QVariantMap &bag)
{
    using DesignProperties::read;
    m_BackColor = read<quint32>(bag, QStringLiteral("BackColor"), 0);
    m_ForeColor = read<quint32>(bag, QStringLiteral("ForeColor"), 0);
    m_Enabled = read<bool>(bag, QStringLiteral("Enabled"), false);
    // The font's default is asked for on each call, so a font missing from the bag follows the
    // host's ambient font at loading.
    m_Font = read<QFont>(bag, QStringLiteral("Font"), DesignProperties::ambientFont(*this));
    m_BackStyle = read<qint16>(bag, QStringLiteral("BackStyle"), 0);
    m_BorderStyle = read<qint16>(bag, QStringLiteral("BorderStyle"), 0);
}

void AppearancePage::writeAppearance(QVariantMap &bag) const
{
    using DesignProperties::write;
    // Each default here must match the one in readAppearance, or a value left out would come back
    // changed.
    write<quint32>(bag, QStringLiteral("BackColor"), m_BackColor, 0);
    write<quint32>(bag, QStringLiteral("ForeColor"), m_ForeColor, 0);
    write<bool>(bag, QStringLiteral("Enabled"), m_Enabled, false);
    write<QFont>(bag, QStringLiteral("Font"), m_Font, DesignProperties::ambientFont(*this));
    write<qint16>(bag, QStringLiteral("BackStyle"), m_BackStyle, 0);
    write<qint16>(bag, QStringLiteral("BorderStyle"), m_BorderStyle, 0);
}
