#include "platform/desktop/trayicon.h"

#include <QSystemTrayIcon>

namespace {
std::optional<bool> &availabilityOverride()
{
    static std::optional<bool> available;
    return available;
}
} // namespace

TrayIcon::TrayIcon(const QIcon &icon, QObject *parent)
    : QObject(parent)
    , m_icon(icon)
{
    setObjectName(QStringLiteral("Tray1"));
}

bool TrayIcon::IsAvailable()
{
    if (availabilityOverride())
        return *availabilityOverride();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setAvailableForTests(std::optional<bool> available)
{
    availabilityOverride() = available;
}

void TrayIcon::AddIcon()
{
    m_added = true;
    // A desktop without a notification area gets no icon; the state is kept all the same.
    if (availabilityOverride() || !IsAvailable())
        return;
    if (!m_trayIcon) {
        m_trayIcon = new QSystemTrayIcon(m_icon, this);
        m_trayIcon->setToolTip(m_toolTip);
    }
    m_trayIcon->show();
}

void TrayIcon::RemoveIcon()
{
    m_added = false;
    if (m_trayIcon)
        m_trayIcon->hide();
}

void TrayIcon::setToolTip(const QString &text)
{
    m_toolTip = text;
    if (m_trayIcon)
        m_trayIcon->setToolTip(text);
}
