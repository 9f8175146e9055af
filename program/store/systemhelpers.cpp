/*
 * Small helpers around the platform layer: process priority, session exit, opening files, an error
 * box, text trimming, a wait cursor and a stopwatch. The functions keep no state of their own; the
 * two classes hold one member each.
 */
#include "program/store/systemhelpers.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/system/powermanager.h"
#include "platform/system/processpriority.h"
#include "platform/system/shellopen.h"

#include <QFileInfo>
#include <QGuiApplication>

namespace modProcessPriority {

void ChangePriority(int dwPriorityClass)
{
    if (!ProcessPriority::setClass(dwPriorityClass))
        SystemMessageBox::show(nullptr, QStringLiteral("Unable To close source handle"),
                               MsgBoxStyle::Information, QStringLiteral("ChangePriority"));
}

} // namespace modProcessPriority

namespace modShutdown {

void ShutDown()
{
    PowerManager::instance().exitSession(PowerManager::Shutdown);
}

void ReStart()
{
    PowerManager::instance().exitSession(PowerManager::Shutdown | PowerManager::Force);
}

} // namespace modShutdown

namespace modShell {

int OpenFile(const QString &filePath, QWidget *, const QString &startupDirectory, int)
{
    constexpr int FileNotFound = 2;
    constexpr int NoAssociation = 31;
    constexpr int Success = 33;
    // Checked first, so that a missing file gives 2 and whatever else fails in ShellOpen gives 31.
    if (!QFileInfo::exists(filePath))
        return FileNotFound;
    return ShellOpen::open(filePath, startupDirectory) ? Success : NoAssociation;
}

} // namespace modShell

namespace modFVDeclares {

int ErrMsgBox(const QString &msg, long number, const QString &description)
{
    // The description is filled in last, so a "%1" inside it is shown as it is and not replaced.
    return SystemMessageBox::show(nullptr,
                                  QStringLiteral("Error: %1. %2").arg(number).arg(description),
                                  MsgBoxStyle::RetryCancel | MsgBoxStyle::Critical, msg);
}

QString StripNull(const QString &strIn)
{
    // Blanks are trimmed only when there is no NUL: "ab " followed by NUL and "cd" gives "ab "
    // with its blank, while " ab " gives "ab".
    const qsizetype nul = strIn.indexOf(QChar(0));
    if (nul >= 0)
        return strIn.left(nul);
    qsizetype start = 0;
    qsizetype end = strIn.size();
    while (start < end && strIn.at(start) == u' ')
        ++start;
    while (end > start && strIn.at(end - 1) == u' ')
        --end;
    return strIn.mid(start, end - start);
}

} // namespace modFVDeclares

CWaitCursor::CWaitCursor() = default;

CWaitCursor::~CWaitCursor()
{
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}

void CWaitCursor::ShowCursor(Qt::CursorShape nPointer)
{
    // Qt keeps override cursors on a stack. The first call pushes one and later calls replace it,
    // so the single restore in the destructor is enough however often the shape changed.
    if (m_shown)
        QGuiApplication::changeOverrideCursor(QCursor(nPointer));
    else
        QGuiApplication::setOverrideCursor(QCursor(nPointer));
    m_shown = true;
}

CStopWatch::CStopWatch()
{
    m_StartTime.start();
}

quint32 CStopWatch::Elapsed() const
{
    // The cast drops the upper bits, so the count starts again from 0 after 4294967296 ms, about
    // 49.7 days.
    return static_cast<quint32>(m_StartTime.elapsed());
}

void CStopWatch::Reset()
{
    m_StartTime.restart();
}
