#include "tests/program/mainwindow/screenchild.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace ScreenChild {

bool isChild()
{
    return qEnvironmentVariableIsSet(Marker);
}

Result run(const QString &filter, const QProcessEnvironment &more, const QSize &screen, int dpi)
{
    Result result;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(Marker), QStringLiteral("1"));
    environment.insert(more);
    QTemporaryDir folder;
    if (screen.isValid()) {
        QFile file(folder.filePath(QStringLiteral("screens.json")));
        if (!folder.isValid() || !file.open(QIODevice::WriteOnly)) {
            result.output = QStringLiteral("no screens file could be written in ") + folder.path();
            return result;
        }
        file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2, )"
                                  R"("logicalDpi": %3}]})")
                       .arg(screen.width())
                       .arg(screen.height())
                       .arg(dpi)
                       .toUtf8());
        file.close();
        environment.insert(QStringLiteral("PENDREL_TEST_PLATFORM"), "offscreen:configfile=" + file.fileName());
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
    result.finished = child.waitForFinished(120000);
    result.exitCode = child.exitCode();
    result.output = QString::fromUtf8(child.readAll());
    return result;
}

} // namespace ScreenChild
