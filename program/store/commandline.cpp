#include "program/store/commandline.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/ole/componenterror.h"
#include "platform/system/nativename.h"
#include "program/store/archiveviewerlink.h"
#include "program/store/clsstringfunctions.h"
#include "program/store/pathlevels.h"
#include "program/wizard/templateeditor.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

// True when the text holds "/autostart" (case matters) at the start of a word: at the
// start, after a blank or after a double quote, a longer word included. Inside a word
// it is part of a path ("/home/me/autostart.zvb"), not the switch.
bool HoldsAutoStartSwitch(const QString &text)
{
    static const QRegularExpression autoStartSwitch(QStringLiteral("(^|[ \"])/autostart"));
    return text.contains(autoStartSwitch);
}

// True when the argument is one name the user wrote in double quotes: its only quotes
// are its first and last character.
bool IsQuotedName(const QString &argument)
{
    return argument.size() >= 2 && argument.startsWith(u'"') && argument.endsWith(u'"') &&
           clsStringFunctions().StripQuotes(argument).size() == argument.size() - 2;
}

} // namespace

namespace modCommon {

QString CommandLine(const QStringList &arguments)
{
    QStringList parts;
    for (const QString &argument : arguments) {
        if (IsQuotedName(argument)) {
            parts << argument;
            continue;
        }
        QString name = argument.isEmpty() ? argument : FromCurrentFolder(argument);
        if (name.contains(u'"'))
            parts << u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            parts << (name.contains(u' ') ? u'"' + name + u'"' : name);
    }
    return parts.join(u' ');
}

bool AutoStarted(const QString &commandText)
{
    return HoldsAutoStartSwitch(commandText);
}

} // namespace modCommon

namespace modFunctions {

bool LoadConfig = false;

namespace CommandTimers {

namespace {

// A timer's turns: each a pair of the command's number and its names.
constexpr char TurnsProperty[] = "CommandTurns";

// Numbers the commands in the order they came.
qint64 nextCommandNumber()
{
    static qint64 number = 0;
    return ++number;
}

QVariantList turnsOf(const QTimer *timer)
{
    return timer->property(TurnsProperty).toList();
}

// The number of the timer's oldest command; -1 when it holds none.
qint64 oldestNumber(const QTimer *timer)
{
    const QVariantList turns = turnsOf(timer);
    return turns.isEmpty() ? -1 : turns.first().toList().value(0).toLongLong();
}

} // namespace

void add(QTimer *timer, const QStringList &names)
{
    QVariantList turns = turnsOf(timer);
    turns << QVariant(QVariantList{nextCommandNumber(), names});
    timer->setProperty(TurnsProperty, turns);
    timer->start();
}

bool hasTurn(const QTimer *timer)
{
    const qint64 own = oldestNumber(timer);
    if (own < 0 || !timer->parent())
        return true;
    const QList<QTimer *> timers = timer->parent()->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    return std::none_of(timers.cbegin(), timers.cend(), [own](const QTimer *other) {
        const qint64 number = oldestNumber(other);
        return number >= 0 && number < own;
    });
}

QStringList take(QTimer *timer)
{
    QVariantList turns = turnsOf(timer);
    if (turns.isEmpty())
        return {};
    const QStringList names = turns.takeFirst().toList().value(1).toStringList();
    timer->setProperty(TurnsProperty, turns);
    if (!turns.isEmpty())
        timer->start();
    return names;
}

} // namespace CommandTimers

namespace {

// A control of the main window, found by its name.
template <typename T>
T *Control(QWidget *frmMain, const char *name)
{
    if (auto *found = frmMain->findChild<T *>(QLatin1String(name)))
        return found;
    throw ComponentError(91, QStringLiteral("The main window has no control %1").arg(QLatin1String(name)),
                         QStringLiteral("modFunctions.ProcessCommandString"));
}

// Gives one of the main window's command timers the names of this command.
void StartTimer(QWidget *frmMain, const char *name, const QStringList &names)
{
    CommandTimers::add(Control<QTimer>(frmMain, name), names);
}

// The names in a command text as written. Blanks separate names and double quotes
// group a name that holds blanks; the quotes are dropped. Inside quotes a doubled
// double quote stands for one that is part of the name.
QStringList SplitNames(const QString &sCommand)
{
    QStringList names{QString()};
    bool inQuote = false;
    for (qsizetype i = 0; i < sCommand.size(); ++i) {
        const QChar curChar = sCommand.at(i);
        if (curChar == u'"' && inQuote && sCommand.mid(i + 1, 1) == QLatin1String("\"")) {
            names.last() += curChar;
            ++i;
        } else if (curChar == u'"') {
            inQuote = !inQuote;
        } else if (curChar == u' ' && !inQuote) {
            if (i + 1 < sCommand.size())
                names << QString();
        } else {
            names.last() += curChar;
        }
    }
    return names;
}

// Says which names lead to nothing.
void ReportMissing(QWidget *frmMain, const QStringList &missing)
{
    const QString text = missing.size() == 1 ? QStringLiteral("The file was not found:\r\n")
                                             : QStringLiteral("These files were not found:\r\n");
    SystemMessageBox::show(frmMain, text + NativeName::readable(missing.join(QStringLiteral("\r\n"))),
                           MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation);
}

// Says that a file whose name is not text cannot be opened (it can be backed up).
void ReportNotText(QWidget *frmMain, const QString &name)
{
    SystemMessageBox::show(frmMain,
                           QStringLiteral("The file's name is not valid UTF-8 text: Pendrel can back it up, but cannot "
                                          "open it as a configuration, template, log or archive:\r\n") +
                               NativeName::readable(name),
                           MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation);
}

// Selects the first row of the configuration list named like the configuration file.
void SelectConfiguration(QWidget *frmMain, const QString &fileName)
{
    const QString name = fileName.chopped(4);
    auto *lvConfig = Control<QAbstractItemView>(frmMain, "lvConfig");
    const QAbstractItemModel *model = lvConfig->model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data().toString() == name) {
            lvConfig->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            LoadConfig = true;
            return;
        }
    }
}

} // namespace

void ProcessCommandString(QWidget *frmMain, const QString &sCommand)
{
    if (sCommand.isEmpty())
        return;
    if (HoldsAutoStartSwitch(sCommand)) {
        frmMain->setWindowState(Qt::WindowMinimized);
        return;
    }
    const clsStringFunctions strings;
    QStringList names;
    QStringList missing;
    for (const QString &written : SplitNames(sCommand)) {
        const QString name = strings.LongFilename(written);
        if (!written.isEmpty() && name.isEmpty())
            missing << written;
        else
            names << name;
    }
    frmMain->show();
    if (!missing.isEmpty())
        ReportMissing(frmMain, missing);
    const bool several = names.size() > 1;
    names.removeAll(QString());
    if (names.isEmpty())
        return;
    if (several) {
        StartTimer(frmMain, "tmrWizard", names);
        return;
    }

    // The cleaned name decides, so that a name given in quotes counts like one without.
    const QString name = names.first();
    const QString extension = name.right(4).toLower();
    const bool opened = extension == QLatin1String(".zvb") || extension == QLatin1String(".zvt") ||
                        extension == QLatin1String(".zvl") || ArchiveViewerLink::IsArchiveName(name, true);
    if (opened && NativeName::holdsBytes(name))
        ReportNotText(frmMain, name);
    else if (extension == QLatin1String(".zvb"))
        SelectConfiguration(frmMain, QFileInfo(name).fileName());
    else if (extension == QLatin1String(".zvt"))
        TemplateEditor::ShowTemplate(name, false);
    else if (extension == QLatin1String(".zvl"))
        StartTimer(frmMain, "tmrViewLog", names);
    else if (ArchiveViewerLink::IsArchiveName(name, true))
        StartTimer(frmMain, "tmrZipViewer", names);
    else
        StartTimer(frmMain, "tmrWizard", names);
}

} // namespace modFunctions
