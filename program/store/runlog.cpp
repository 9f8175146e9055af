#include "program/store/runlog.h"

#include "platform/system/apppath.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/shownname.h"
#include "program/store/mainwindowlink.h"
#include "program/store/namedcontrols.h"
#include "program/store/ownfolders.h"
#include "program/store/programwindows.h"

#include <QFile>
#include <QPointer>
#include <QWidget>

#include <cerrno>

namespace {

// The main window's controls a line reaches, and its General page.
struct TraceTargets
{
    QPointer<QWidget> window;
    QPointer<QWidget> trace;
    QPointer<QWidget> minorStatus;
    QPointer<QWidget> general;

    static TraceTargets find()
    {
        QWidget *main = ProgramWindows::mainWindow();
        return {main, NamedControls::find(main, QStringLiteral("txTrace")),
                NamedControls::find(main, QStringLiteral("lblMinorStatus")),
                NamedControls::find(main, QStringLiteral("GeneralOptions"))};
    }
    const RunLogOptions *options() const { return dynamic_cast<const RunLogOptions *>(general.data()); }
};

struct LogFiles
{
    QFile application;
    QFile run;
    bool open = false;
    // What was said of a log that could not be opened, and why.
    QStringList unopened;
    // Found when the files opened: a run may write a line for every file it takes.
    TraceTargets targets;

    // The targets of the open run's window; found again for each line outside a run.
    TraceTargets current() const { return open && targets.window ? targets : TraceTargets::find(); }
};

LogFiles &logFiles()
{
    static LogFiles files;
    return files;
}

void writeLine(QFile &file, const QString &text, bool error)
{
    if (!file.isOpen())
        return;
    file.write(RunLog::formatLine(text, error));
    file.flush();
}

// Why the log file at `name` was not opened: what the program refused there, else what
// the system answered (`error`), with whose the file is and its permissions.
QString unopenedReason(const QString &name, const SharedFolderFile::Refusal &refused, int error)
{
    return refused.refused() ? SharedFolderFile::refusalText(QStringLiteral("The log file"), name, refused)
                             : QStringLiteral("The log file ") + name + QStringLiteral(" cannot be written: ") +
                                   SharedFolderFile::fileProblem(name, error);
}

// Opens the application log for appending, making the Log folder first (a folder it may
// not use is said, and the log is not opened). Empty when it opened, else why not.
QString openApplicationLog(QFile &file)
{
    std::unique_ptr<SharedFolderFile::Folder> folder;
    if (QString why = OwnFolders::make(AppPath::inProgramFolder(QStringLiteral("Log")), QStringLiteral("The log folder"),
                                       folder);
        !why.isEmpty())
        return why;
    const QString path = RunLog::applicationLogPath();
    SharedFolderFile::Refusal refused;
    if (SharedFolderFile::openForWriting(file, path, true, refused))
        return {};
    const int error = errno;
    return unopenedReason(path, refused, error);
}

QString openFailure(const QString &name)
{
    return QStringLiteral("Failed to open LogFile (") + name + QStringLiteral(")!");
}

// A log that was not opened, and why: said in the log that was opened, and kept for the
// run's result.
void traceOpenFailure(const QString &name, const QString &why, QStringList &said)
{
    for (const QString &line : {openFailure(name), why}) {
        modCommon::Trace(line, true, true);
        said << line;
    }
}

} // namespace

namespace RunLog {

QString separator()
{
    return QString(52, u'_');
}

QString applicationLogPath()
{
    return AppPath::inProgramFolder(QStringLiteral("Log/PendrelApp.ZVL"));
}

QByteArray formatLine(const QString &text, bool error)
{
    QString line = text;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    line = ShownName::escaped(line);
    return (line + (error ? QStringLiteral("|True\r\n") : QStringLiteral("|False\r\n"))).toUtf8();
}

Line parseLine(QStringView line)
{
    if (line.endsWith(u'\n'))
        line.chop(1);
    if (line.endsWith(u'\r'))
        line.chop(1);
    // The writer appends the flag after the message, which may hold "|" itself.
    const qsizetype bar = line.lastIndexOf(u'|');
    if (bar < 0)
        return {line.toString(), false};
    return {line.left(bar).toString(), line.mid(bar + 1) == u"True"};
}

void open()
{
    LogFiles &files = logFiles();
    if (files.open)
        return;
    const QString applicationUnopened = openApplicationLog(files.application);
    files.targets = TraceTargets::find();

    QString runLogName;
    QString runLogUnopened;
    const RunLogOptions *options = files.targets.options();
    if (options && options->UseLog() == 1)
        runLogName = options->LogFileName();
    SharedFolderFile::Refusal refused;
    if (!runLogName.isEmpty() && !SharedFolderFile::openForWriting(files.run, runLogName, options->AppendLog(), refused)) {
        const int error = errno;
        runLogUnopened = unopenedReason(runLogName, refused, error);
    }

    modCommon::Trace(separator(), false, true);
    files.unopened.clear();
    if (!applicationUnopened.isEmpty())
        traceOpenFailure(applicationLogPath(), applicationUnopened, files.unopened);
    if (!runLogUnopened.isEmpty())
        traceOpenFailure(runLogName, runLogUnopened, files.unopened);
    files.open = true;
}

bool appendToApplicationLog(const QStringList &lines)
{
    QFile log;
    if (!openApplicationLog(log).isEmpty())
        return false;
    bool written = log.write(formatLine(separator(), false)) >= 0;
    for (const QString &line : lines)
        written = log.write(formatLine(line, true)) >= 0 && written;
    return written && log.flush();
}

void applicationError(const QString &line)
{
    if (logFiles().open)
        modCommon::Trace(line, true, true);
    else
        appendToApplicationLog({line});
}

void close()
{
    LogFiles &files = logFiles();
    files.run.close();
    files.application.close();
    files.open = false;
    files.unopened.clear();
    files.targets = {};
}

bool LogFilesOpen()
{
    return logFiles().open;
}

QStringList unopenedLogs()
{
    return logFiles().unopened;
}

} // namespace RunLog

namespace modCommon {

void Trace(const QString &sStatus, bool Error, bool AppLog)
{
    LogFiles &files = logFiles();
    const TraceTargets targets = files.current();
    // Lines hold names: shown with their control characters and direction marks escaped.
    // The line breaks of the program's own messages ("\r\n", as the engines give them) stay.
    const QString shown = ShownName::escapedLines(sStatus);
    if (targets.trace && (Error || AppLog)) {
        NamedControls::addItem(*targets.trace, shown, Error ? QColor(Qt::red) : QColor());
        NamedControls::scrollToItem(*targets.trace, NamedControls::itemCount(*targets.trace) - 1);
    }
    if (targets.minorStatus)
        NamedControls::setText(*targets.minorStatus, shown);

    const RunLogOptions *options = targets.options();
    if (options && options->UseLog() != 0) {
        const int level = options->LogLevel();
        if (level == RunLog::Full || AppLog || (level > RunLog::Minimal && Error))
            writeLine(files.run, sStatus, Error);
    }
    if (AppLog)
        writeLine(files.application, sStatus, Error);
}

void ShowStatus(const QString &sStatus)
{
    if (MainWindowLink *link = MainWindowLink::find())
        link->setStatusText(sStatus);
}

} // namespace modCommon
