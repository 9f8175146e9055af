#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class QTimer;

// The program's icon in the desktop's notification area. Many desktops have none (and
// an offscreen session never has): IsAvailable tells, and the icon is then only kept
// as state, never shown.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(const QIcon &icon, QObject *parent = nullptr);

    // Puts the icon into the notification area, or takes it out.
    void AddIcon();
    void RemoveIcon();
    // The icon was added and not removed since.
    bool IconAdded() const { return m_added; }
    // Where the desktop shows the icon, in screen pixels; empty while it shows none or
    // does not tell.
    QRect shownPlace() const;

    // The icon's tooltip, plain text: the desktop shows it as it is, never as markup.
    QString ToolTip() const { return m_toolTip; }
    void setToolTip(const QString &text);

    // Shows a warning in a balloon of the icon, where the icon is shown; both texts are
    // plain text, shown as they are by a notification server and by Qt's own balloon.
    void showMessage(const QString &title, const QString &text);

    // 1 cycles the animation frames, 0 shows the plain icon.
    int IconFrame() const { return m_iconFrame; }
    void setIconFrame(int frame);
    // The pictures IconFrame 1 cycles through.
    void setFrames(const QList<QIcon> &frames);
    // What the icon shows now: 0 the plain icon, k (from 1) the k-th animation frame.
    int ShownFrame() const { return m_shownFrame; }

    // The menu the desktop opens on the icon (its right button); the caller keeps it.
    void setMenu(QMenu *menu);

    bool Minimized() const { return m_minimized; }
    void setMinimized(bool minimized) { m_minimized = minimized; }

    // Whether the desktop has a notification area (trayavailability.cpp, a file of its own).
    static bool IsAvailable();

signals:
    // The icon was clicked: 1 the left button. The right button opens the menu instead.
    void MouseUp(int Button);

private:
    void showFrame(int frame);

    QIcon m_icon;
    QList<QIcon> m_frames;
    QSystemTrayIcon *m_trayIcon = nullptr;
    QMenu *m_menu = nullptr;
    QTimer *m_animation;
    bool m_added = false;
    QString m_toolTip;
    int m_iconFrame = 0;
    int m_shownFrame = 0;
    bool m_minimized = false;
};
