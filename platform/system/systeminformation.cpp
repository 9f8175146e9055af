#include "platform/system/systeminformation.h"

#include <QProcess>
#include <QStandardPaths>

namespace SystemInformation {

namespace {

QStringList &replacedNames()
{
    static QStringList names;
    return names;
}

} // namespace

QStringList programNames()
{
    if (!replacedNames().isEmpty())
        return replacedNames();
    // Programs that show the computer's hardware and system, of the common desktops.
    return {QStringLiteral("kinfocenter"), QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"),
            QStringLiteral("cpu-x"), QStringLiteral("lshw-gtk"), QStringLiteral("xfce4-about")};
}

bool start()
{
    for (const QString &name : programNames()) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty())
            return QProcess::startDetached(program, {});
    }
    return false;
}

void setProgramNames(const QStringList &names)
{
    replacedNames() = names;
}

} // namespace SystemInformation
