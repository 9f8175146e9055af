/*
 * Drives a child program through a plugin loaded into it, over a local socket that carries one
 * command line out and one answer line back. The constructor listens and sets the child's
 * environment, so it must run before the program starts; reached() then takes the connection the
 * plugin makes. After that every action and query goes through ask(): actions compare the answer
 * with ok, queries parse it as JSON. Without a connection or an answer they give false or an empty
 * list.
 */
#include "tests/program/run/childhand.h"

#include "tests/program/run/childprogram.h"
#include "tests/testmain/testenvironment.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// The program answers each command from its event loop, which a busy machine may hold.
constexpr int AnswerMilliseconds = ChildProgram::GuardMilliseconds;

QString pluginFolder()
{
    return TestEnvironment::binaryDir() + QStringLiteral("/tests/plugins");
}

} // namespace

ChildHand::ChildHand(ChildProgram &child)
{
    // Qt looks for generic plugins in the generic folder below each plugin path, so the file is
    // checked there while QT_PLUGIN_PATH gets the folder above it.
    if (!QFileInfo(pluginFolder() + QStringLiteral("/generic/libpendrel_test_hand.so")).isReadable()) {
        m_why = QStringLiteral("the test hand is not built in ") + pluginFolder();
        return;
    }
    // In the child's world, open to its user.
    const QString socket = child.folder(QStringLiteral("hand")) + QStringLiteral("/socket");
    // The access option has to be set before listen(), which creates the socket with it.
    m_server.setSocketOptions(QLocalServer::WorldAccessOption);
    if (!m_server.listen(socket)) {
        m_why = QStringLiteral("the test hand has no socket: ") + m_server.errorString();
        return;
    }
    // Qt takes the part before the first colon as the plugin's key and hands it the rest, here the
    // socket's path. Both variables are set only once the server listens.
    child.setEnvironment(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("pendreltesthand:") + socket);
    child.setEnvironment(QStringLiteral("QT_PLUGIN_PATH"), pluginFolder());
}

QString ChildHand::unusable() const
{
    return m_why;
}

bool ChildHand::reached(int milliseconds)
{
    // Only the first connection is taken. The socket is kept after the program ends, so later
    // calls still return true; ask() checks the connection's state itself.
    if (!m_socket && m_server.waitForNewConnection(milliseconds))
        m_socket = m_server.nextPendingConnection();
    return m_socket != nullptr;
}

QString ChildHand::ask(const QString &command)
{
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState)
        return {};
    // The newline ends the command, so the text given must not hold one. The waiting calls move
    // the data themselves and need no running event loop.
    m_socket->write(command.toUtf8() + '\n');
    m_socket->waitForBytesWritten(AnswerMilliseconds);
    // An answer may come in pieces, and the time limit applies to each wait, not to the whole
    // answer.
    while (!m_socket->canReadLine()) {
        if (!m_socket->waitForReadyRead(AnswerMilliseconds))
            return {};
    }
    return QString::fromUtf8(m_socket->readLine()).trimmed();
}

bool ChildHand::press(const QString &keys)
{
    return ask(QStringLiteral("key ") + keys) == u"ok";
}

bool ChildHand::type(const QString &text)
{
    return ask(QStringLiteral("type ") + text) == u"ok";
}

bool ChildHand::clickRow(const QString &text)
{
    return ask(QStringLiteral("click ") + text) == u"ok";
}

bool ChildHand::runFromBackupMenu(const QString &configuration)
{
    // The click itself is the test for the row: it is repeated until the hand answers ok.
    if (!ChildProgram::waitFor([&] { return clickRow(configuration); }, ChildProgram::GuardMilliseconds))
        return false;
    // Run and Reset Status share their letter: R picks Run, Return takes it.
    return press(QStringLiteral("Alt+B")) && press(QStringLiteral("R")) && press(QStringLiteral("Return"));
}

bool ChildHand::clickButton(const QString &text)
{
    return ask(QStringLiteral("button ") + text) == u"ok";
}

bool ChildHand::closeActiveWindow()
{
    return ask(QStringLiteral("close")) == u"ok";
}

QJsonArray ChildHand::windows()
{
    // An empty answer parses to a null document, whose array is empty.
    return QJsonDocument::fromJson(ask(QStringLiteral("windows")).toUtf8()).array();
}

QList<QStringList> ChildHand::rows(const QString &list)
{
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(ask(QStringLiteral("rows ") + list).toUtf8()).array()) {
        QStringList cells;
        // A cell that is not a string becomes an empty one, so the columns after it keep their
        // index.
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

QList<ChildHand::ShownRow> ChildHand::shownRows(const QString &list)
{
    QList<ShownRow> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(ask(QStringLiteral("shown ") + list).toUtf8()).array()) {
        // A row {"texts": ["Data"], "lines": 2} gives one text and a height of 2; without a
        // number, lines is 0.
        ShownRow shown;
        for (const QJsonValue &text : row[QStringLiteral("texts")].toArray())
            shown.texts << text.toString();
        shown.lines = row[QStringLiteral("lines")].toInt();
        rows << shown;
    }
    return rows;
}

bool ChildHand::showing(const QString &title, const QString &text)
{
    for (const QJsonValue &window : windows()) {
        if (window[QStringLiteral("title")].toString() == title && window[QStringLiteral("text")].toString() == text)
            return true;
    }
    return false;
}

bool ChildHand::waitForWindow(const QString &title, const QString &text, int milliseconds)
{
    return ChildProgram::waitFor([&] { return showing(title, text); }, milliseconds);
}

bool ChildHand::waitForNoWindow(const QString &title, const QString &text, int milliseconds)
{
    // showing() is also false when the hand does not answer, so a closed connection ends this wait
    // with true.
    return ChildProgram::waitFor([&] { return !showing(title, text); }, milliseconds);
}

bool ChildHand::waitForText(const QString &part, int milliseconds)
{
    return ChildProgram::waitFor(
        [&] {
            const QJsonArray shown = windows();
            return std::any_of(shown.begin(), shown.end(), [&](const QJsonValue &window) {
                return window[QStringLiteral("text")].toString().contains(part);
            });
        },
        milliseconds);
}
