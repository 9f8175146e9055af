/*
 * Starts the first listed program found; if that start fails, no later name is tried.
 */
#include "platform/system/systeminformation.h"

#include <QProcess>
#include <QStandardPaths>

bool SystemInformation::start()
{
    for (const QString &name : programNames()) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty())
            return QProcess::startDetached(program, {});
    }
    return false;
}
