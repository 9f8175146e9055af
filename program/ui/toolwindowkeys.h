#pragma once

#include <QObject>

class QKeySequence;
class QWidget;

// Qt lets the window shortcuts of a tool window's owner act while the tool window is
// active, so that the owner's menu letters (Alt+F, ...) and commands would open its
// menus over the tool window or act on it. While the tool window has the focus, a key
// that a menu letter or a command of the owner takes acts on the tool window alone: its
// own menu of that letter or its own command of that key, else nothing.
class ToolWindowKeys : public QObject
{
public:
    // Watches the keys of `window` for as long as it exists.
    explicit ToolWindowKeys(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};
