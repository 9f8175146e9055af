#include "program/ui/toolwindowkeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

// The menu of a window's menu bars whose letter is the key, or null.
QAction *menuOfLetter(const QWidget &window, const QKeySequence &key, QMenuBar **bar)
{
    for (QMenuBar *menuBar : window.findChildren<QMenuBar *>()) {
        if (menuBar->window() != &window || !menuBar->isVisible())
            continue;
        for (QAction *menu : menuBar->actions()) {
            if (menu->isVisible() && menu->isEnabled() && QKeySequence::mnemonic(menu->text()) == key) {
                *bar = menuBar;
                return menu;
            }
        }
    }
    return nullptr;
}

// The enabled command of the window that the key starts, or null.
QAction *commandOfKey(const QWidget &window, const QKeySequence &key)
{
    for (QAction *action : window.findChildren<QAction *>())
        if (action->isEnabled() && action->shortcutContext() != Qt::WidgetShortcut && action->shortcuts().contains(key))
            return action;
    return nullptr;
}

bool takesKey(const QWidget &window, const QKeySequence &key)
{
    QMenuBar *bar = nullptr;
    return menuOfLetter(window, key, &bar) || commandOfKey(window, key);
}

} // namespace

ToolWindowKeys::ToolWindowKeys(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    qApp->installEventFilter(this);
}

bool ToolWindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType()
        || static_cast<QWidget *>(watched)->window() != m_window || !m_window->parentWidget())
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const QKeySequence key(keyEvent->keyCombination());
    if (!takesKey(*m_window->parentWidget()->window(), key))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // No shortcut acts on it: the key comes to the focus widget, and so here.
        event->accept();
        return true;
    }
    QMenuBar *bar = nullptr;
    if (QAction *menu = menuOfLetter(*m_window, key, &bar))
        bar->setActiveAction(menu);
    else if (QAction *command = commandOfKey(*m_window, key))
        command->trigger();
    return true;
}
