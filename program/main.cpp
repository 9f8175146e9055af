#include "platform/errors/errorreporter.h"
#include "platform/system/instancechannel.h"
#include "program/mainwindow/handoverreceiver.h"
#include "program/store/commandline.h"
#include "program/store/singleinstance.h"

#include <QMainWindow>

int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pendrel"));
    QApplication::setOrganizationName(QStringLiteral("Pendrel"));
    QApplication::setApplicationVersion(QStringLiteral(PENDREL_VERSION));

    // A second start hands its command line to the running instance and ends.
    if (const auto running = modCommon::EnumerateWindows()) {
        modCommon::SendData(*running, modCommon::CommandLine(), 0);
        return 0;
    }

    QMainWindow window;
    window.setObjectName(QStringLiteral("frmMain"));
    window.setWindowTitle(QStringLiteral("Pendrel"));
    window.resize(9000 / 15, 9000 / 15);
    if (auto *channel = modCommon::TagWindow(&window)) {
        // PENDREL_HANDOVER_TRACE lets tests see what a running program was handed.
        auto *receiver = new HandOverReceiver(channel, qEnvironmentVariable("PENDREL_HANDOVER_TRACE"), &window);
        QObject::connect(receiver, &HandOverReceiver::commandReceived, &window, [&window] {
            window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
            window.show();
        });
    }
    window.show();
    return app.exec();
}
