#include "platform/errors/errorreporter.h"
#include "platform/system/localtimezone.h"
#include "program/mainwindow/modstartup.h"

int main(int argc, char *argv[])
{
    LocalTimeZone::readOnce();
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pendrel"));
    QApplication::setOrganizationName(QStringLiteral("Pendrel"));
    QApplication::setApplicationVersion(QStringLiteral(PENDREL_VERSION));

    if (!modStartup::Main())
        return 0;
    return app.exec();
}
