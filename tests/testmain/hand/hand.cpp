// A hand inside the built program for the tests that run it as a child process: a Qt
// generic plugin, loaded at the program's start through QT_QPA_GENERIC_PLUGINS=
// "pendreltesthand:<socket>", that connects to the test's local socket and takes one
// command a line, answering each with one line:
//   key <sequence>   presses and releases the keys ("Alt+C") where the keyboard goes now:
//                    an open menu, else the focused control, else the active window
//   type <text>      types the text where the keyboard goes now, as an input method
//                    commits it (any script: Greek as well as Latin)
//   click <text>     clicks the row showing the text in a list of the active window
//   button <text>    clicks the visible button or tab of the active window that shows the
//                    text (its mnemonic's "&" and the blanks around it left out)
//   close            closes the active window (a modal box first) as its title bar's close
//                    button does
//   windows          the visible top-level windows as a JSON array of {"name", "title",
//                    "text", "labels", "buttons", "active"} ("text": a message box's text;
//                    "labels": the texts of the window's visible labels, one a line;
//                    "buttons": its visible buttons' texts as read, likewise)
//   rows <name>      the rows of the list of that object name (a visible one before a
//                    hidden one of the same name), shown or not, as a JSON
//                    array of arrays of the texts of their columns
//   shown <name>     the rows of that list as it draws them, as a JSON array of {"texts":
//                    each column's text as its delegate shows it, "lines": how many lines
//                    of the list's font the row is tall}
// Keys and clicks are real events through the program's event system, sent from the
// program's own event loop after the answer "ok": what they start (a run, a modal box)
// may hold that loop for a long while, and later commands are still answered meanwhile.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QGenericPlugin>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Where typed keys go now, as the window system sends them.
QWidget *keyboardTarget()
{
    if (QWidget *grabber = QWidget::keyboardGrabber())
        return grabber;
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

// A text as read, its mnemonic's "&" and the blanks around it left out.
QString shownText(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)"))).trimmed();
}

QJsonArray visibleWindows()
{
    QJsonArray windows;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        const auto *box = qobject_cast<QMessageBox *>(window);
        QStringList labels;
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            if (label->isVisible() && !label->text().isEmpty())
                labels << label->text();
        }
        QStringList buttons;
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && !button->text().isEmpty())
                buttons << shownText(button->text());
        }
        windows.append(QJsonObject{{QStringLiteral("name"), window->objectName()},
                                   {QStringLiteral("title"), window->windowTitle()},
                                   {QStringLiteral("text"), box ? box->text() : QString()},
                                   {QStringLiteral("labels"), labels.join(u'\n')},
                                   {QStringLiteral("buttons"), buttons.join(u'\n')},
                                   {QStringLiteral("active"), window->isActiveWindow()}});
    }
    return windows;
}

// The list of the object name with a model: a visible one first (two windows may name
// their lists alike, and one of them be hidden), else the first; none when there is none.
QAbstractItemView *namedList(const QString &name)
{
    QAbstractItemView *hidden = nullptr;
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *view = qobject_cast<QAbstractItemView *>(widget);
        if (!view || view->objectName() != name || !view->model())
            continue;
        if (view->isVisible())
            return view;
        if (!hidden)
            hidden = view;
    }
    return hidden;
}

// The rows of that list, each the texts of its columns.
QJsonArray listRows(const QString &name)
{
    QJsonArray rows;
    if (const QAbstractItemView *view = namedList(name)) {
        const QAbstractItemModel &model = *view->model();
        for (int row = 0; row < model.rowCount(); ++row) {
            QJsonArray cells;
            for (int column = 0; column < model.columnCount(); ++column)
                cells.append(model.index(row, column).data().toString());
            rows.append(cells);
        }
    }
    return rows;
}

// The rows of that list as it draws them: the texts its delegate shows, and the row's
// height in lines.
QJsonArray shownRows(const QString &name)
{
    QJsonArray rows;
    if (QAbstractItemView *view = namedList(name)) {
        const QAbstractItemModel &model = *view->model();
        const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegate());
        for (int row = 0; row < model.rowCount(); ++row) {
            QJsonArray texts;
            for (int column = 0; column < model.columnCount(); ++column) {
                const QVariant value = model.index(row, column).data();
                texts.append(delegate ? delegate->displayText(value, view->locale()) : value.toString());
            }
            const int height = view->visualRect(model.index(row, 0)).height();
            rows.append(QJsonObject{{QStringLiteral("texts"), texts},
                                    {QStringLiteral("lines"), height / view->fontMetrics().lineSpacing()}});
        }
    }
    return rows;
}

// The visible list of the active window that shows a row with the text, and that row.
QAbstractItemView *listShowing(const QString &text, QModelIndex &row)
{
    QWidget *window = QApplication::activeWindow();
    if (!window)
        return nullptr;
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        if (!view->isVisible() || !view->model())
            continue;
        const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                           Qt::MatchExactly | Qt::MatchRecursive);
        if (!found.isEmpty()) {
            row = found.first();
            return view;
        }
    }
    return nullptr;
}

// The visible button or tab of the active window that shows the text: the widget to click
// and where; no widget when none shows it.
QPointer<QWidget> controlShowing(const QString &text, QPoint &where)
{
    QWidget *window = QApplication::activeWindow();
    if (!window)
        return nullptr;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && shownText(button->text()) == text) {
            where = button->rect().center();
            return button;
        }
    }
    for (QTabBar *bar : window->findChildren<QTabBar *>()) {
        for (int tab = 0; bar->isVisible() && tab < bar->count(); ++tab) {
            if (shownText(bar->tabText(tab)) == text) {
                where = bar->tabRect(tab).center();
                return bar;
            }
        }
    }
    return nullptr;
}

class TestHand : public QObject
{
public:
    explicit TestHand(const QString &socketName)
    {
        connect(&m_socket, &QLocalSocket::readyRead, this, &TestHand::readCommands);
        m_socket.connectToServer(socketName);
        m_socket.waitForConnected(10000);
    }

private:
    void readCommands()
    {
        while (m_socket.canReadLine()) {
            const QString line = QString::fromUtf8(m_socket.readLine()).trimmed();
            const QString argument = line.section(u' ', 1);
            QByteArray answer = "ok";
            if (line == u"windows")
                answer = QJsonDocument(visibleWindows()).toJson(QJsonDocument::Compact);
            else if (line.startsWith(u"rows "))
                answer = QJsonDocument(listRows(argument)).toJson(QJsonDocument::Compact);
            else if (line.startsWith(u"shown "))
                answer = QJsonDocument(shownRows(argument)).toJson(QJsonDocument::Compact);
            else if (line.startsWith(u"key "))
                answer = pressKeys(argument);
            else if (line.startsWith(u"type "))
                answer = typeText(argument);
            else if (line.startsWith(u"click "))
                answer = clickRow(argument);
            else if (line.startsWith(u"button "))
                answer = clickControl(argument);
            else if (line == u"close")
                answer = closeActiveWindow();
            else
                answer = "unknown command";
            m_socket.write(answer + '\n');
            m_socket.flush();
        }
    }

    static QByteArray pressKeys(const QString &sequence)
    {
        const QKeySequence keys = QKeySequence::fromString(sequence, QKeySequence::PortableText);
        if (keys.isEmpty())
            return "no such keys";
        const QKeyCombination combination = keys[0];
        later([combination] {
            if (QWidget *target = keyboardTarget())
                QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
        });
        return "ok";
    }

    static QByteArray typeText(const QString &text)
    {
        later([text] {
            if (QWidget *target = keyboardTarget()) {
                QInputMethodEvent commit;
                commit.setCommitString(text);
                QApplication::sendEvent(target, &commit);
            }
        });
        return "ok";
    }

    static QByteArray clickRow(const QString &text)
    {
        QModelIndex row;
        QAbstractItemView *view = listShowing(text, row);
        if (!view)
            return "no row shows it";
        view->scrollTo(row);
        const QPoint centre = view->visualRect(row).center();
        QPointer<QWidget> viewport = view->viewport();
        later([viewport, centre] {
            if (viewport)
                QTest::mouseClick(viewport, Qt::LeftButton, {}, centre);
        });
        return "ok";
    }

    static QByteArray clickControl(const QString &text)
    {
        QPoint where;
        QPointer<QWidget> control = controlShowing(text, where);
        if (!control)
            return "no button shows it";
        later([control, where] {
            if (control)
                QTest::mouseClick(control, Qt::LeftButton, {}, where);
        });
        return "ok";
    }

    static QByteArray closeActiveWindow()
    {
        QPointer<QWidget> window = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                     : QApplication::activeWindow();
        if (!window)
            return "no window is active";
        later([window] {
            if (window)
                window->close();
        });
        return "ok";
    }

    // Runs the action from the event loop, once this command has been answered.
    static void later(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

    QLocalSocket m_socket;
};

} // namespace

class TestHandPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "hand.json")

public:
    QObject *create(const QString &key, const QString &socketName) override
    {
        if (key.compare(QLatin1String("pendreltesthand"), Qt::CaseInsensitive) != 0 || socketName.isEmpty())
            return nullptr;
        return new TestHand(socketName);
    }
};

#include "hand.moc"
