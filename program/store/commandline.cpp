#include "program/store/commandline.h"

#include "platform/ole/componenterror.h"
#include "program/store/archiveviewerlink.h"
#include "program/store/clsstringfunctions.h"
#include "program/store/pathlevels.h"
#include "program/wizard/templateeditor.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

namespace {

// True when the text holds "/autostart" (case matters) at the start of a word: at the
// start, after a blank or after a double quote, a longer word included. Inside a word
// it is part of a path ("/home/me/autostart.zvb"), not the switch.
bool HoldsAutoStartSwitch(const QString &text)
{
    static const QRegularExpression autoStartSwitch(QStringLiteral("(^|[ \"])/autostart"));
    return text.contains(autoStartSwitch);
}

} // namespace

namespace modCommon {

QString CommandLine()
{
    return CommandLine(QCoreApplication::arguments().mid(1));
}

QString CommandLine(const QStringList &arguments)
{
    QStringList parts;
    for (const QString &argument : arguments) {
        if (argument.contains(u'"')) {
            parts << argument;
            continue;
        }
        const QString name = argument.isEmpty() ? argument : FromCurrentFolder(argument);
        parts << (name.contains(u' ') ? u'"' + name + u'"' : name);
    }
    return parts.join(u' ');
}

bool AutoStarted()
{
    return HoldsAutoStartSwitch(CommandLine());
}

} // namespace modCommon

namespace modFunctions {

QStringList FileString;
bool LoadConfig = false;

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

// Starts one of the main window's one-shot timers; a non-empty tag names its file.
void StartTimer(QWidget *frmMain, const char *name, const QString &tag = {})
{
    auto *timer = Control<QTimer>(frmMain, name);
    if (!tag.isEmpty())
        timer->setProperty("Tag", tag);
    timer->start();
}

// The names in a command text. Blanks separate names and double quotes group a name
// that holds blanks; the quotes are dropped and every name takes its full form.
QStringList SplitNames(const QString &sCommand)
{
    const clsStringFunctions strings;
    QStringList names{QString()};
    bool inQuote = false;
    bool finished = false;
    const auto finish = [&] {
        names.last() = strings.LongFilename(strings.StripQuotes(names.last()));
        finished = true;
    };
    for (qsizetype i = 0; i < sCommand.size(); ++i) {
        const QChar curChar = sCommand.at(i);
        if (curChar == u'"') {
            inQuote = !inQuote;
        } else if (curChar == u' ' && !inQuote) {
            finish();
            if (i + 1 < sCommand.size()) {
                names << QString();
                finished = false;
            }
        } else {
            names.last() += curChar;
        }
    }
    // A text that ends in a double quote, or inside quotes, finishes its last name too.
    if (!finished)
        finish();
    return names;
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
    FileString = SplitNames(sCommand);
    if (FileString.size() > 1) {
        frmMain->show();
        StartTimer(frmMain, "tmrWizard");
        return;
    }

    // The cleaned name decides, so that a name given in quotes counts like one without.
    const QString name = FileString.first();
    const QString extension = name.right(4).toLower();
    if (extension == QLatin1String(".zvb")) {
        FileString.first() = QFileInfo(name).fileName();
        SelectConfiguration(frmMain, FileString.first());
        frmMain->show();
    } else if (extension == QLatin1String(".zvt")) {
        frmMain->show();
        TemplateEditor::ShowTemplate(name, false);
    } else if (extension == QLatin1String(".zvl")) {
        frmMain->show();
        StartTimer(frmMain, "tmrViewLog", name);
    } else if (ArchiveViewerLink::IsArchiveName(name, true)) {
        frmMain->show();
        StartTimer(frmMain, "tmrZipViewer", name);
    } else {
        frmMain->show();
        StartTimer(frmMain, "tmrWizard");
    }
}

} // namespace modFunctions
