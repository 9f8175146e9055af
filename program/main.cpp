#include "platform/disc/discdrive.h"
#include "platform/errors/errorreporter.h"
#include "platform/system/nativename.h"
#include "platform/system/localtimezone.h"
#include "program/mainwindow/modstartup.h"

int main(int argc, char *argv[])
{
    LocalTimeZone::readOnce();
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pendrel"));
    QApplication::setOrganizationName(QStringLiteral("Pendrel"));
    QApplication::setApplicationVersion(QStringLiteral(PENDREL_VERSION));
    // Image files named here (separated by ':') are offered as writers beside the real
    // ones, so disc writing can be tried without a writer.
    if (const QString files = qEnvironmentVariable("PENDREL_DISC_FILES"); !files.isEmpty())
        DiscDevices::setPseudoDrives(files.split(u':', Qt::SkipEmptyParts));

    if (!modStartup::Main(NativeName::arguments(argc, argv)))
        return 0;
    return app.exec();
}
