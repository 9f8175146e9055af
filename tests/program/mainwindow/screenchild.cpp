/*
 * Runs this same test program again as a child process, limited to the tests a filter selects, and
 * collects its exit code and output. A marker in the child's environment lets a test tell which of
 * the two processes it is in. Screens, when given, reach the child through a temporary
 * configuration file for Qt's offscreen platform.
 */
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
    // A default QSize is invalid, so leaving the size unset adds no screen setting and dpi goes
    // unused.
    if (!screen.isValid())
        return run(filter, QList<Screen>{}, more);
    return run(filter, {Screen{QRect(QPoint(), screen), dpi}}, more);
}

Result run(const QString &filter, const QList<Screen> &screens, const QProcessEnvironment &more)
{
    Result result;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(Marker), QStringLiteral("1"));
    // Inserted last, so the caller's values replace inherited ones of the same name.
    environment.insert(more);
    // Removed with its contents on return, so it has to outlive the child that reads from it.
    QTemporaryDir folder;
    if (!screens.isEmpty()) {
        QFile file(folder.filePath(QStringLiteral("screens.json")));
        if (!folder.isValid() || !file.open(QIODevice::WriteOnly)) {
            result.output = QStringLiteral("no screens file could be written in ") + folder.path();
            return result;
        }
        QStringList entries;
        for (qsizetype k = 0; k < screens.size(); ++k) {
            const Screen &screen = screens[k];
            entries << QStringLiteral(R"({"name": "screen%1", "x": %2, "y": %3, "width": %4, "height": %5, )"
                                      R"("logicalDpi": %6})")
                           .arg(k)
                           .arg(screen.place.x())
                           .arg(screen.place.y())
                           .arg(screen.place.width())
                           .arg(screen.place.height())
                           .arg(screen.dpi);
        }
        file.write(QStringLiteral(R"({"screens": [%1]})").arg(entries.join(QStringLiteral(", "))).toUtf8());
        // Closing flushes the buffered text before the child opens the file.
        file.close();
        environment.insert(QStringLiteral("PENDREL_TEST_PLATFORM"), "offscreen:configfile=" + file.fileName());
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
    // After two minutes without an end this yields false, and the exit code then says nothing
    // about the tests.
    result.finished = child.waitForFinished(120000);
    result.exitCode = child.exitCode();
    result.output = QString::fromUtf8(child.readAll());
    return result;
}

} // namespace ScreenChild
