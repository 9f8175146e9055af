#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

// The menus, toolbars and pop-up menus of a main window as one set of commands. Every
// command is one QAction named by its key (objectName, e.g. "miBRun"), with its caption
// as text and its description as status tip; the same action stands in every place that
// shows the command, so enabling or checking it once shows everywhere. Menu heads and
// pop-up menus are commands too: the action that opens the menu carries the key.
// Bands are the window's menu bar and toolbars, named by their keys; a band's tools are
// its actions in order.
class CommandFrame : public QObject
{
    Q_OBJECT

public:
    explicit CommandFrame(QMainWindow *window);

    // A new command. Picking it raises CommandClick.
    QAction *AddCommand(const QString &key, const QString &caption, const QString &description = {});
    // A new menu whose head is the command key; commands are added to it by the caller.
    QMenu *AddMenu(const QString &key, const QString &caption, const QString &description = {});

    // The window's menu bar as a band, and a new toolbar band.
    QMenuBar *AddMenuBand(const QString &key);
    QToolBar *AddToolBand(const QString &key);

    // The command with exactly that key (case counts), or null.
    QAction *Commands(const QString &key) const;
    // The band with that key, or null.
    QWidget *Bands(const QString &key) const;
    // The tools of the band in order; none for a key no band has.
    QList<QAction *> Tools(const QString &bandKey) const;

    // Opens the pop-up menu of the command key at the mouse pointer. Nothing when the
    // command has no menu.
    void ShowPopup(const QString &key);

    // The check mark as a number: 1 shown, 0 hidden.
    static int Checked(const QAction *command);
    // 1 shows the check mark, any other value hides it.
    static void SetChecked(QAction *command, int value);

signals:
    // The user picked a command (menu entry, tool or pop-up entry).
    void CommandClick(QAction *Command);

private:
    QAction *registerCommand(QAction *command, const QString &key, const QString &caption,
                             const QString &description);

    QMainWindow *m_window;
    QHash<QString, QAction *> m_commands;
    QHash<QString, QWidget *> m_bands;
};
