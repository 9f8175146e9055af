#pragma once

#include "tests/program/run/childprogram.h"

#include <QJsonArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QString>
#include <QStringList>

// A hand inside the child program (the test plugin of tests/testmain/hand): keys and
// clicks given there as real events, and what its windows show. Put into the program
// before it starts; it reaches back once the program's application object exists.
class ChildHand
{
public:
    explicit ChildHand(ChildProgram &child);
    ChildHand(const ChildHand &) = delete;
    ChildHand &operator=(const ChildHand &) = delete;

    // Why no hand can be put into the program here; empty when one can.
    QString unusable() const;
    // Waits until the started program's hand has reached back; whether it did.
    bool reached(int milliseconds = ChildProgram::GuardMilliseconds);

    // Presses and releases the keys ("Alt+C") where the program's keyboard goes now, once
    // the program's event loop comes to it; false when the hand did not take them.
    bool press(const QString &keys);
    // Types the text where the program's keyboard goes now (as an input method commits
    // it: any script), once the program's event loop comes to it; false when the hand did
    // not take it.
    bool type(const QString &text);
    // Clicks the row showing the text in a list of the active window, likewise.
    bool clickRow(const QString &text);
    // Selects the configuration's row once the list shows it and runs it from the Backup menu
    // (Alt+B, R, Return), as a user runs it by hand; false when a step was not taken.
    bool runFromBackupMenu(const QString &configuration);
    // Clicks the button or tab of the active window that shows the text ("Manual"; a
    // mnemonic's "&" and the blanks around it left out), likewise.
    bool clickButton(const QString &text);
    // Closes the active window (a modal box first) as its title bar's close button does,
    // likewise.
    bool closeActiveWindow();
    // The visible top-level windows: {"name", "title", "text" (a message box's), "labels"
    // (the texts of its visible labels, one a line), "buttons" (its visible buttons'
    // texts as read, likewise), "active"}.
    QJsonArray windows();
    // The rows of the list of that object name, shown or not: the texts of each row's
    // columns.
    QList<QStringList> rows(const QString &list);
    // The rows of that list as it draws them: each row's column texts as shown (the line
    // breaks it draws as U+2028), and how many lines of its font the row is tall.
    struct ShownRow
    {
        QStringList texts;
        int lines = 0;
    };
    QList<ShownRow> shownRows(const QString &list);
    // Waits until a visible window has the title and text; whether one came.
    bool waitForWindow(const QString &title, const QString &text, int milliseconds = ChildProgram::GuardMilliseconds);
    // Waits until no visible window has the title and text; whether that came.
    bool waitForNoWindow(const QString &title, const QString &text, int milliseconds = ChildProgram::GuardMilliseconds);
    // Whether a visible window has the title and text now.
    bool showing(const QString &title, const QString &text);
    // Waits until a visible window's text holds the part; whether one came.
    bool waitForText(const QString &part, int milliseconds = ChildProgram::GuardMilliseconds);

private:
    // Sends one command and waits for its answer line.
    QString ask(const QString &command);

    QString m_why;
    QLocalServer m_server;
    QPointer<QLocalSocket> m_socket;
};
