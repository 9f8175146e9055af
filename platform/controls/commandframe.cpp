/*
 * Builds a main window's commands, menus and bands and files them in two tables by key, so that a
 * later look-up gives back the same object. Each new command or menu head passes through
 * registerCommand, which sets its texts; a plain command is also wired to CommandClick, while a
 * menu's head action is only registered. Look-ups with an unknown key give null or an empty list.
 */
#include "platform/controls/commandframe.h"

#include <QAction>
#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

CommandFrame::CommandFrame(QMainWindow *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("DSXP"));
}

QAction *CommandFrame::registerCommand(QAction *command, const QString &key, const QString &caption,
                                       const QString &description)
{
    command->setObjectName(key);
    command->setText(caption);
    command->setStatusTip(description);
    // The tip shows no mnemonic mark: "&Run" becomes "Run".
    command->setToolTip(QString(caption).remove(u'&'));
    // A key used twice replaces the table entry; the earlier action stays alive with the window.
    m_commands.insert(key, command);
    return command;
}

QAction *CommandFrame::AddCommand(const QString &key, const QString &caption, const QString &description)
{
    auto *command = registerCommand(new QAction(m_window), key, caption, description);
    connect(command, &QAction::triggered, this, [this, command] { emit CommandClick(command); });
    return command;
}

QMenu *CommandFrame::AddMenu(const QString &key, const QString &caption, const QString &description)
{
    auto *menu = new QMenu(caption, m_window);
    menu->setObjectName(key);
    registerCommand(menu->menuAction(), key, caption, description);
    return menu;
}

QMenuBar *CommandFrame::AddMenuBand(const QString &key)
{
    QMenuBar *band = m_window->menuBar();
    band->setObjectName(key);
    m_bands.insert(key, band);
    return band;
}

QToolBar *CommandFrame::AddToolBand(const QString &key)
{
    auto *band = m_window->addToolBar(key);
    band->setObjectName(key);
    m_bands.insert(key, band);
    return band;
}

QAction *CommandFrame::Commands(const QString &key) const
{
    return m_commands.value(key);
}

QWidget *CommandFrame::Bands(const QString &key) const
{
    return m_bands.value(key);
}

QList<QAction *> CommandFrame::Tools(const QString &bandKey) const
{
    const QWidget *band = Bands(bandKey);
    return band ? band->actions() : QList<QAction *>();
}

void CommandFrame::ShowPopup(const QString &key)
{
    const QAction *command = Commands(key);
    if (command && command->menu())
        command->menu()->popup(QCursor::pos());
}

int CommandFrame::Checked(const QAction *command)
{
    return command->isChecked() ? 1 : 0;
}

void CommandFrame::SetChecked(QAction *command, int value)
{
    // Checkable comes first, since an action that is not checkable shows no check mark.
    command->setCheckable(true);
    command->setChecked(value == 1);
}
