#include "program/mainwindow/frmmain.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/shownname.h"
#include "program/store/logviewerwindow.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/openbackup.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"
#include "program/ui/mmanipulatemsgbox.h"

#include <QFile>
#include <QRegularExpression>

void frmMain::ShowLog(const QString &sLogFileName)
{
    // Opened once, never waiting on a pipe nor through another's link: what is shown and
    // what Clear empties is that file, whatever has its name meanwhile.
    QFile file;
    SharedFolderFile::Refusal refused;
    if (!SharedFolderFile::openOwnForReading(file, sLogFileName, refused)) {
        const QString why = refused.refused() ? SharedFolderFile::refusalText(QStringLiteral("The log file"), sLogFileName, refused)
                                              : QStringLiteral("Cannot read ") + sLogFileName + u'!';
        MManipulateMsgBox::MessageBox(this, ShownName::escapedLines(why), MsgBoxStyle::Critical,
                                      QStringLiteral("Bad Log FileName"), true);
        return;
    }
    LogViewerWindow *viewer = LogViewerWindow::load();
    if (!viewer)
        return;
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = QString::fromUtf8(file.readAll()).split(lineEnd);
    // The break after the last line starts no further line.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : lines) {
        const RunLog::Line parsed = RunLog::parseLine(line);
        // An ordinary line keeps the list's own text colour; errors are red.
        viewer->addRow(parsed.text, parsed.error ? QColor(Qt::red) : QColor(), parsed.error);
    }
    // The file's name as it is, on one line, whoever chose it.
    viewer->setWindowTitle(QStringLiteral("Logviewer - ") + ShownName::escaped(sLogFileName));
    viewer->showModal(this, false);
    if (viewer->m_ClearLog && !SharedFolderFile::empty(file))
        MManipulateMsgBox::MessageBox(this, QStringLiteral("The log file ") + ShownName::escaped(sLogFileName) + QStringLiteral(" could not be cleared."),
                                      MsgBoxStyle::Exclamation);
    LogViewerWindow::release();
}

void frmMain::cmdLog_Click()
{
    if (RunState::EditingBackup) {
        // The name as the page shows it now, saved or not.
        const auto *general = dynamic_cast<const RunLogOptions *>(NamedControls::find(this, QStringLiteral("GeneralOptions")));
        ShowLog(general ? general->LogFileName() : QString());
        return;
    }
    const QList<QTreeWidgetItem *> selected = lvConfig->selectedItems();
    const QString configuration = modFunctions::ConfigurationPath(selected.isEmpty() ? QString() : selected.first()->text(0));
    const QString logFile =
        modProfile::GetProfileString(QStringLiteral("GeneralOptions"), QStringLiteral("LogFileName"), configuration);
    if (logFile.isEmpty()) {
        MManipulateMsgBox::MessageBox(this, QStringLiteral("Application Log File not set/unreadable!"),
                                      MsgBoxStyle::Exclamation);
        return;
    }
    ShowLog(logFile);
}

void frmMain::miLApplication_Click()
{
    ShowLog(RunLog::applicationLogPath());
}
