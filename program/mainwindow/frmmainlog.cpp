#include "program/mainwindow/frmmain.h"

#include "platform/dialogs/msgboxstyle.h"
#include "program/store/logviewerwindow.h"
#include "program/store/runlog.h"
#include "program/ui/mmanipulatemsgbox.h"

#include <QFile>
#include <QRegularExpression>

void frmMain::ShowLog(const QString &sLogFileName)
{
    QFile file(sLogFileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        MManipulateMsgBox::MessageBox(this, QStringLiteral("Cannot read ") + sLogFileName + u'!', MsgBoxStyle::Critical,
                                      QStringLiteral("Bad Log FileName"), true);
        return;
    }
    LogViewerWindow *viewer = LogViewerWindow::load();
    if (!viewer)
        return;
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = QString::fromUtf8(file.readAll()).split(lineEnd);
    file.close();
    // The break after the last line starts no further line.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : lines) {
        const RunLog::Line parsed = RunLog::parseLine(line);
        viewer->addRow(parsed.text, parsed.error ? QColor(Qt::red) : QColor(Qt::black), parsed.error);
    }
    viewer->setWindowTitle(QStringLiteral("Logviewer - ") + sLogFileName);
    viewer->showModal(this, false);
    if (viewer->m_ClearLog) {
        QFile emptied(sLogFileName);
        emptied.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    LogViewerWindow::release();
}
