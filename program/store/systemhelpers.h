#pragma once

#include <QString>
#include <QElapsedTimer>
#include <Qt>

class QWidget;

// The program's priority class for a run's work.
namespace modProcessPriority {
// 32 normal, 64 idle, 128 high. A class the system rejects shows "Unable To close
// source handle" and leaves the priority as it was.
void ChangePriority(int dwPriorityClass);
} // namespace modProcessPriority

namespace modShutdown {
// Asks the system to shut down.
void ShutDown();
// Asks the system to shut down without waiting for programs that hold it up.
void ReStart();
} // namespace modShutdown

namespace modShell {
// Opens the file with its associated program. Above 32 means success; 2 when the file
// does not exist, 31 when nothing could open it.
int OpenFile(const QString &filePath, QWidget *owner, const QString &startupDirectory, int nShowCmd);
} // namespace modShell

namespace modFVDeclares {
// Shows a failure with Retry and Cancel: "Error: <number>. <description>", captioned msg.
// Returns 4 (Retry) or 2 (Cancel).
int ErrMsgBox(const QString &msg, long number, const QString &description);
// The text before its first NUL character; without one, the text trimmed of blanks.
QString StripNull(const QString &strIn);
} // namespace modFVDeclares

// Shows a mouse pointer program-wide and restores the one before when it goes.
class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor &) = delete;
    CWaitCursor &operator=(const CWaitCursor &) = delete;

    void ShowCursor(Qt::CursorShape nPointer);

private:
    bool m_shown = false;
};

// Milliseconds since creation or the last Reset, wrapping at 2^32.
class CStopWatch
{
public:
    CStopWatch();
    quint32 Elapsed() const;
    int MinimumResolution() const { return 1; }
    int MaximumResolution() const { return 1000000; }
    void Reset();

private:
    QElapsedTimer m_StartTime;
};
