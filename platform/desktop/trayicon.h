#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <optional>

class QSystemTrayIcon;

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

    QString ToolTip() const { return m_toolTip; }
    void setToolTip(const QString &text);

    // The animation frame: 0 the plain icon.
    int IconFrame() const { return m_iconFrame; }
    void setIconFrame(int frame) { m_iconFrame = frame; }

    bool Minimized() const { return m_minimized; }
    void setMinimized(bool minimized) { m_minimized = minimized; }

    // Whether the desktop has a notification area.
    static bool IsAvailable();
    // Replaces what the desktop says (tests); an empty value asks the desktop again.
    static void setAvailableForTests(std::optional<bool> available);

signals:
    // A mouse button was released over the icon: 1 left, 2 right.
    void MouseUp(int Button);
    void MouseMove();

private:
    QIcon m_icon;
    QSystemTrayIcon *m_trayIcon = nullptr;
    bool m_added = false;
    QString m_toolTip;
    int m_iconFrame = 0;
    bool m_minimized = false;
};
