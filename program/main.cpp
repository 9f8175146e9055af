#include "platform/errors/errorreporter.h"
#include "program/mainwindow/modstartup.h"

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pendrel"));
    QApplication::setOrganizationName(QStringLiteral("Pendrel"));
    QApplication::setApplicationVersion(QStringLiteral(PENDREL_VERSION));

    if (!modStartup::Main())
        return 0;
    return app.exec();
}
