#include "tests/program/run/runwindow.h"

#include "platform/dialogs/dialogrunner.h"
#include "program/mainwindow/frmmain.h"
#include "program/store/namedcontrols.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

FakeCDPage::FakeCDPage(QWidget *host) : OptionPage(host)
{
    setObjectName(QStringLiteral("CDRWOptions"));
}

FakeDrives &FakeDrives::install()
{
    auto drives = std::make_unique<FakeDrives>();
    FakeDrives &installed = *drives;
    DriveInfoProvider::setInstance(std::move(drives));
    return installed;
}

DriveInfo &FakeDrives::add(const QString &root, DriveInfo::Kind kind, const QString &device, qint64 available)
{
    DriveInfo drive;
    drive.rootPath = root;
    drive.device = device;
    drive.kind = kind;
    drive.removable = kind == DriveInfo::Removable;
    drive.bytesAvailable = drive.bytesFree = available;
    drive.bytesTotal = available * 2;
    mounts.append(drive);
    return mounts.last();
}

MessageRecorder::MessageRecorder()
{
    DialogRunner::setHandler([this](QDialog &dialog) {
        auto *box = qobject_cast<QMessageBox *>(&dialog);
        if (!box) {
            if (otherDialog)
                otherDialog(dialog);
            return int(QDialog::Rejected);
        }
        const QString defaultCaption = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        const QString caption = box->windowTitle();
        boxes << (caption.isEmpty() || caption == defaultCaption ? QString() : caption + QStringLiteral(" | ")) +
                     box->text();
        if (!answers.isEmpty())
            return int(answers.takeFirst());
        if (box->escapeButton())
            return int(box->standardButton(box->escapeButton()));
        return int(box->standardButton(box->defaultButton()));
    });
}

MessageRecorder::~MessageRecorder()
{
    DialogRunner::setHandler({});
}

RunWindow::RunWindow()
{
    RunState::InScheduled = false;
    RunState::InQuickBackup = false;
    RunState::InPreview = false;
    window = new frmMain;
    cd = new FakeCDPage(window->TabPage(frmMain::TabOptions));
    // The window's first activation (which leaves no configuration selected) comes before
    // any test opens one, as it does long before a run.
    window->show();
    window->activateWindow();
    QCoreApplication::processEvents();
}

RunWindow::~RunWindow()
{
    delete window.data();
    DriveInfoProvider::setInstance(nullptr);
    RunState::InScheduled = false;
    RunState::InQuickBackup = false;
    RunState::InPreview = false;
}

void RunWindow::setDestination(const QString &folder, const QString &fileName, int ifExist, const QString &keepLast)
{
    NamedControls::require<QLineEdit>(window, "txtDest").setText(folder);
    NamedControls::require<QLineEdit>(window, "txtFileName").setText(fileName);
    NamedControls::require<QComboBox>(window, "cmbIfExist").setCurrentIndex(ifExist);
    NamedControls::require<QLineEdit>(window, "KeepLast").setText(keepLast);
}

void RunWindow::addSource(const QString &spec)
{
    NamedControls::addItem(NamedControls::require(window, "lstSource"), spec);
}

QStringList RunWindow::trace() const
{
    QStringList lines;
    for (int row = 0; row < NamedControls::itemCount(*window->txTrace); ++row)
        lines << NamedControls::itemText(*window->txTrace, row);
    return lines;
}
