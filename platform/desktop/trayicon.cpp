/*
 * Keeps the wanted state of a notification-area icon apart from the desktop object that displays
 * it. Pictures, tooltip, menu and animation state are stored as they are set and passed on when
 * that object exists; the first AddIcon with a notification area present builds it from them. The
 * frame timer runs on its own, so the shown frame advances even with no icon on the desktop.
 */
#include "platform/desktop/trayicon.h"

#include "platform/desktop/traytext.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {
// The time each animation frame stands.
constexpr int FrameInterval = 150;
} // namespace

TrayIcon::TrayIcon(const QIcon &icon, QObject *parent)
    : QObject(parent)
    , m_icon(icon)
    , m_animation(new QTimer(this))
{
    setObjectName(QStringLiteral("Tray1"));
    m_animation->setInterval(FrameInterval);
    // The frame after k is k % size + 1: with three frames 0 gives 1, 2 gives 3 and 3 gives 1
    // again.
    connect(m_animation, &QTimer::timeout, this, [this] { showFrame(m_shownFrame % int(m_frames.size()) + 1); });
}

void TrayIcon::AddIcon()
{
    m_added = true;
    // A desktop without a notification area gets no icon; the state is kept all the same.
    if (!IsAvailable())
        return;
    if (!m_trayIcon) {
        // Frame k is stored at index k - 1, and 0 stands for the plain icon.
        m_trayIcon = new QSystemTrayIcon(m_shownFrame > 0 ? m_frames.at(m_shownFrame - 1) : m_icon, this);
        m_trayIcon->setToolTip(TrayText::toolTip(m_toolTip));
        m_trayIcon->setContextMenu(m_menu);
        connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                emit MouseUp(1);
        });
    }
    m_trayIcon->show();
}

void TrayIcon::RemoveIcon()
{
    m_added = false;
    // Hidden, not deleted: the next AddIcon shows the same object again with its menu and click
    // connection.
    if (m_trayIcon)
        m_trayIcon->hide();
}

QRect TrayIcon::shownPlace() const
{
    return m_added && m_trayIcon && m_trayIcon->isVisible() ? m_trayIcon->geometry() : QRect();
}

void TrayIcon::setToolTip(const QString &text)
{
    m_toolTip = text;
    if (m_trayIcon)
        m_trayIcon->setToolTip(TrayText::toolTip(text));
}

void TrayIcon::showMessage(const QString &title, const QString &text)
{
    if (m_trayIcon && m_added)
        m_trayIcon->showMessage(title, TrayText::message(text, TrayText::messagesReadMarkup()), QSystemTrayIcon::Warning);
}

void TrayIcon::setIconFrame(int frame)
{
    m_iconFrame = frame;
    if (frame == 1 && !m_frames.isEmpty()) {
        // Asking for 1 again while the animation runs leaves it at its present frame.
        if (!m_animation->isActive()) {
            showFrame(1);
            m_animation->start();
        }
        return;
    }
    m_animation->stop();
    showFrame(0);
}

void TrayIcon::setFrames(const QList<QIcon> &frames)
{
    m_frames = frames;
    // Frames that arrive after setIconFrame(1) start the animation here; an empty list stops the
    // timer, whose step would otherwise divide by zero.
    setIconFrame(m_iconFrame);
}

void TrayIcon::setMenu(QMenu *menu)
{
    m_menu = menu;
    if (m_trayIcon)
        m_trayIcon->setContextMenu(menu);
}

void TrayIcon::showFrame(int frame)
{
    m_shownFrame = frame;
    if (m_trayIcon)
        m_trayIcon->setIcon(frame > 0 ? m_frames.at(frame - 1) : m_icon);
}
