/*
 * Answers questions about the program's loaded windows, deletes a file without reporting a
 * failure, and waits while events go on being handled. The window questions read ProgramWindows
 * afresh at each call; nothing is kept here between calls.
 */
#include "program/ui/windowhelpers.h"

#include "platform/profile/sharedfolderfile.h"
#include "program/store/programwindows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace modFunctions {

bool InModalForm()
{
    static const QStringList passedOver = {QStringLiteral("frmMain"), QStringLiteral("frmSplash"),
                                           QStringLiteral("frmTip")};
    const auto windows = ProgramWindows::loaded();
    for (QWidget *window : windows) {
        if (window->isVisible() && !passedOver.contains(window->objectName()))
            return true;
    }
    return false;
}

bool IsLoaded(const QString &strFormName)
{
    return ProgramWindows::find(strFormName) != nullptr;
}

void KillFile(const QString &sFilename)
{
    if (!sFilename.isEmpty())
        SharedFolderFile::remove(sFilename);
}

void SafeSleep(float inWaitSeconds)
{
    // A monotonic clock: a wait across midnight or a change of the system time ends on time.
    const qint64 total = std::llround(double(inWaitSeconds) * 1000.0);
    QElapsedTimer elapsed;
    elapsed.start();
    // The clock already runs, so the time the pending handlers take counts towards the wait.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The rest is measured anew each round: of 250 ms, a round that ends at 249 is followed by one
    // of 1 ms.
    for (qint64 remaining = total - elapsed.elapsed(); remaining > 0; remaining = total - elapsed.elapsed()) {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(remaining), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace modFunctions
