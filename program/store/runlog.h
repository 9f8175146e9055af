#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// What the run log writer reads of the main window's General page; the General page
// implements it.
class RunLogOptions
{
public:
    virtual ~RunLogOptions() = default;

    // The value of the box "Write to log": 0 or 1.
    virtual int UseLog() const = 0;
    // The selected level (RunLog::Minimal, ErrorWarning, Full); -1 when none is selected.
    virtual int LogLevel() const = 0;
    // The path of the configuration's run log.
    virtual QString LogFileName() const = 0;
    // True to append to the run log, false to start it afresh each run.
    virtual bool AppendLog() const = 0;
};

// The two log files of a run: the configuration's run log and the program's application
// log. A line is the message, "|", "True" for an error line or "False", and CRLF.
namespace RunLog {

inline constexpr int Minimal = 0;
inline constexpr int ErrorWarning = 1;
inline constexpr int Full = 2;
// The level of a configuration whose logging is switched on without a level chosen (one
// the wizard makes without a template): a line for every file.
inline constexpr int DefaultLevel = Full;

// The line that begins every run in both logs: 52 underscores.
QString separator();

// "Log/PendrelApp.ZVL" below the program folder.
QString applicationLogPath();

// One log line. A line break inside the text becomes a blank, so that a message (a file
// name may hold line breaks) stays one line and cannot pass for lines of its own.
QByteArray formatLine(const QString &text, bool error);

// A log line as the viewers read it back: the text before the last "|", an error line
// when the part after it is exactly "True". A line without "|" is a normal line, shown
// whole.
struct Line
{
    QString text;
    bool error = false;
};
Line parseLine(QStringView line);

// Opens both files for a run, unless they are open: creates the Log folder, opens the
// application log for appending and, when the General page asks for a run log and names
// one, the run log for appending or afresh; then writes the separator and, when a log
// could not be opened, a line saying so. The run goes on without a log it cannot open.
void open();
// Writes error lines found outside a run (what runs that never ended left behind) to the
// application log, after the separator; whether they were written.
bool appendToApplicationLog(const QStringList &lines);
// An error line for the application log, whether a run has its logs open or not: among the
// run's lines (and in its trace), else after a separator of its own.
void applicationError(const QString &line);
// Closes both files at the end of a run.
void close();
bool LogFilesOpen();
// What open() said of the logs it could not open, and why (their owners and permissions):
// the lines for the run's result, which nothing else may tell when the application log is
// the one not opened. Empty when both opened, and once the logs are closed.
QStringList unopenedLogs();

} // namespace RunLog

namespace modCommon {

// Reports one step of a run: Error marks an error line (shown red), AppLog a line for
// the application log and the run trace. Every line goes to the main window's minor
// status; the run log takes the lines its level lets through: all at Full, application
// lines at every level, error lines from ErrorWarning up. Failing writes are passed over.
void Trace(const QString &sStatus, bool Error = false, bool AppLog = false);

// Puts a status text ("Loading Configuration...", "Ready...") into the main window's
// status bar.
void ShowStatus(const QString &sStatus);

} // namespace modCommon
